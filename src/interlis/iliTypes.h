// The attribute types of INTERLIS 1 and the parts that describe a line or an enumeration.
// A type object holds only the parameters written in the model; what a type means for a
// transfer file or a database is added by subclasses that a factory creates instead.
// Kinds are told apart by dynamic type, so none of these classes is final.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interlis/iliModel.h"

class Element;
class Form;
class FormCmt;
class Stuetzpunkte;
class SchnittDef;

class Attributtyp {
public:
    Attributtyp();
    virtual ~Attributtyp();
    Attributtyp(const Attributtyp&) = delete;
    Attributtyp& operator=(const Attributtyp&) = delete;
};

class Basistyp : public Attributtyp {
public:
    Basistyp();
    ~Basistyp() override;
};

class Koord2 : public Basistyp {
public:
    Koord2();
    ~Koord2() override;

    double minOst = 0;
    double maxOst = 0;
    double minNord = 0;
    double maxNord = 0;
};

class Koord3 : public Basistyp {
public:
    Koord3();
    ~Koord3() override;

    double minOst = 0;
    double maxOst = 0;
    double minNord = 0;
    double maxNord = 0;
    double minHoehe = 0;
    double maxHoehe = 0;
};

class Laenge : public Basistyp {
public:
    Laenge();
    ~Laenge() override;

    double min = 0;
    double max = 0;
    std::int32_t decimals = 0;  // the most decimals of the two bounds as written
};

class Flaechenmass : public Basistyp {
public:
    Flaechenmass();
    ~Flaechenmass() override;

    double min = 0;
    double max = 0;
    std::int32_t decimals = 0;  // the most decimals of the two bounds as written
};

class Winkel : public Basistyp {
public:
    Winkel();
    ~Winkel() override;

    std::int32_t einheit = 0;  // 1 RADIANS, 2 GRADS, 3 DEGREES
    double min = 0;
    double max = 0;
    std::int32_t decimals = 0;  // the most decimals of the two bounds as written
};

class Bereich : public Basistyp {
public:
    Bereich();
    ~Bereich() override;

    double min = 0;
    double max = 0;
    std::int32_t decimals = 0;  // the most decimals of the two bounds as written
};

class Text : public Basistyp {
public:
    Text();
    ~Text() override;

    std::int32_t laenge = 0;
};

class Datum : public Basistyp {
public:
    Datum();
    ~Datum() override;
};

class HorizAlignment : public Basistyp {
public:
    HorizAlignment();
    ~HorizAlignment() override;
};

class VertAlignment : public Basistyp {
public:
    VertAlignment();
    ~VertAlignment() override;
};

class Aufzaehlung : public Basistyp {
public:
    Aufzaehlung();
    ~Aufzaehlung() override;

    void add_element(std::unique_ptr<Element>&& element);

    std::vector<std::unique_ptr<Element>> elemente;  // in the order written
    Element* element = nullptr;                      // the element whose sub-enumeration this is
};

class Element {
public:
    Element();
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    void attach_unterAufzaehlung(std::unique_ptr<Aufzaehlung>&& aufzaehlung);

    Aufzaehlung* aufzaehlung = nullptr;
    std::unique_ptr<Aufzaehlung> unterAufzaehlung;
    std::string name;
};

class Linientyp : public Attributtyp {
public:
    Linientyp();
    ~Linientyp() override;

    void attach_stuetzpunkte(std::unique_ptr<Stuetzpunkte>&& part);
    void attach_schnittdef(std::unique_ptr<SchnittDef>&& part);
    void attach_form(std::unique_ptr<Form>&& part);

    std::unique_ptr<Stuetzpunkte> stuetzpunkte;
    std::unique_ptr<SchnittDef> schnittdef;
    std::unique_ptr<Form> form;
};

class Flaechentyp : public Attributtyp {
public:
    Flaechentyp();
    ~Flaechentyp() override;

    void attach_stuetzpunkte(std::unique_ptr<Stuetzpunkte>&& part);
    void attach_linattrDef(std::unique_ptr<AttrDef>&& part);
    void attach_schnittdef(std::unique_ptr<SchnittDef>&& part);
    void attach_form(std::unique_ptr<Form>&& part);

    std::unique_ptr<Stuetzpunkte> stuetzpunkte;
    std::unique_ptr<AttrDef> linattrDef;
    std::unique_ptr<SchnittDef> schnittdef;
    std::unique_ptr<Form> form;
};

class Einzelflaeche : public Flaechentyp {
public:
    Einzelflaeche();
    ~Einzelflaeche() override;
};

class Gebiet : public Flaechentyp {
public:
    Gebiet();
    ~Gebiet() override;
};

class Form {
public:
    Form();
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    void add_formcmt(std::unique_ptr<FormCmt>&& kommentar);

    std::vector<std::unique_ptr<FormCmt>> kommentare;
    Linientyp* linientyp = nullptr;
    Flaechentyp* flaechentyp = nullptr;
    std::int32_t formen = 0;  // bit 1 STRAIGHTS, bit 2 ARCS
};

class FormCmt {
public:
    FormCmt();
    virtual ~FormCmt();
    FormCmt(const FormCmt&) = delete;
    FormCmt& operator=(const FormCmt&) = delete;

    Form* form = nullptr;
    std::string erklaerung;
};

class Stuetzpunkte {
public:
    Stuetzpunkte();
    virtual ~Stuetzpunkte();
    Stuetzpunkte(const Stuetzpunkte&) = delete;
    Stuetzpunkte& operator=(const Stuetzpunkte&) = delete;

    void attach_koordtyp(std::unique_ptr<LokalAttribut>&& part);

    Linientyp* linientyp = nullptr;
    Flaechentyp* flaechentyp = nullptr;
    std::unique_ptr<LokalAttribut> koordtyp;
    std::string basis;
};

class SchnittDef {
public:
    SchnittDef();
    virtual ~SchnittDef();
    SchnittDef(const SchnittDef&) = delete;
    SchnittDef& operator=(const SchnittDef&) = delete;

    Linientyp* linientyp = nullptr;
    Flaechentyp* flaechentyp = nullptr;
    double ueberlappung = 0;
};
