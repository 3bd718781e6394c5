// The database-side classes of the model: one per concrete attribute type (the type's name
// with the prefix "dao"), the relation attribute and the table. The factory creates these in
// place of the model's classes, so every type of a model read for a conversion knows its
// columns and values.
#pragma once

#include <string_view>

#include "interlis/iliDatDef.h"
#include "itf/Tid2Oid.h"
#include "opengis/daoAttribut.h"

class daoTabelle : public Tabelle {
public:
    daoTabelle();
    ~daoTabelle() override;

    // The object number of a TID: numbers are handed out 0, 1, 2 ... in the order in which
    // TIDs are first met, in the table's own objects or in references to it.
    int getOid(std::string_view tid);

    std::string daoName;
    Tid2Oid oids;
    int nextOid = 0;
};

// Types whose cell is the token itself, converted by the engine to the column's type.
template <class ModelType, engine::ColumnType kType>
class daoTokenType : public daoAttribut, public ModelType {
public:
    const std::vector<Column>& columns() const override {
        static const std::vector<Column> list = {{"", kType}};
        return list;
    }
};

// A text is stored with the model's blank mark turned back into the blank it stands for.
class daoText : public daoTokenType<Text, engine::ColumnType::Text> {
public:
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override;

private:
    std::string decoded_;
};
// Types whose cell is a number, which the file may write with a scale factor ("2S10").
template <class ModelType>
class daoNumberType : public daoTokenType<ModelType, engine::ColumnType::Double> {
public:
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override {
        this->setNumberToken(attribute, line, index++, recordSet, 0);
    }
};

class daoAufzaehlung : public daoTokenType<Aufzaehlung, engine::ColumnType::Long> {};
class daoBereich : public daoNumberType<Bereich> {};
class daoLaenge : public daoNumberType<Laenge> {};
class daoFlaechenmass : public daoNumberType<Flaechenmass> {};
class daoWinkel : public daoNumberType<Winkel> {};
class daoHorizAlignment : public daoTokenType<HorizAlignment, engine::ColumnType::Integer> {};
class daoVertAlignment : public daoTokenType<VertAlignment, engine::ColumnType::Integer> {};

class daoDatum : public daoTokenType<Datum, engine::ColumnType::Date> {
public:
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override;
};

class daoKoord2 : public daoAttribut, public Koord2 {
public:
    const std::vector<Column>& columns() const override;
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override;
};

class daoKoord3 : public daoAttribut, public Koord3 {
public:
    const std::vector<Column>& columns() const override;
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override;
};

// An area: the object holds its point; each boundary line of the line table is a geometry of
// its own.
class daoGebiet : public daoAttribut, public Gebiet {
public:
    const std::vector<Column>& columns() const override;
    bool hasGeom() const override { return true; }
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override;
    void setLineObject(const Attribut& attribute, LineTokenizer& line) override;
};

class daoBezAttribut : public daoAttribut, public BezAttribut {
public:
    const std::vector<Column>& columns() const override;
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override;
};

class daoLinientyp : public daoAttribut, public Linientyp {
public:
    const std::vector<Column>& columns() const override;
    bool hasGeom() const override { return true; }
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override;
};

// A surface: all boundary lines of one object are elements of the object's one geometry.
class daoEinzelflaeche : public daoAttribut, public Einzelflaeche {
public:
    const std::vector<Column>& columns() const override;
    bool hasGeom() const override { return true; }
    void setField(const Attribut& attribute, LineTokenizer& line, int& index,
                  engine::Recordset& recordSet) override;
    void setLineObject(const Attribut& attribute, LineTokenizer& line) override;
};

// The database-side object of an attribute: its type (or its relation) seen as daoAttribut;
// null for a model that was not read with the database-side factory.
daoAttribut* daoAttributOf(const Attribut& attribute);

// The attributes of the boundary lines (LINEATTR) of a surface or area attribute; null for an
// attribute that has none.
const AttrDef* lineAttributesOf(const Attribut& attribute);
