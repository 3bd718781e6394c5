// The object structure of one INTERLIS 1 data definition: transfer definition, model, topics,
// tables, attributes, named domains, format and coding.
//
// The structure is an ownership tree: an owner holds its parts in std::unique_ptr, and every
// part keeps a plain back pointer to its owner, so a part that is deleted on its own first
// takes itself out of its owner; an owner that is deleted clears the back pointers of its
// parts before deleting them. Objects are created only by the DatenDefinitionFactory and
// handed to attach_/add_ as std::unique_ptr&&: the part moves in only when it is taken, so after
// a refusal (a duplicate name, a link set twice) the caller still holds it unchanged. Plain
// pointers are only borrowed: back pointers, references to domains and tables.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Attributtyp;
class TransferDef;
class DatenModell;
class Thema;
class Tabelle;
class AttrDef;
class IdentDef;
class Attribut;
class LokalAttribut;
class BezAttribut;
class Wertebereich;
class WertebereichDef;
class WertebereichDefMap;
class Format;
class Kodierung;
class TransferID;
class Auswertung;
class Sicht;

// The parts in `owned` as plain pointers, for a walk over them; a list of borrowed pointers
// passes as it is.
// (A small view of its own: clang 14, which builds the sanitizer and fuzz targets, cannot
// compile the standard library's range views.)
template <class T>
class PartsView {
public:
    using Owned = std::vector<std::unique_ptr<T>>;
    class iterator {
    public:
        explicit iterator(typename Owned::const_iterator at) : at_(at) {}
        T* operator*() const { return at_->get(); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }
        bool operator!=(const iterator& other) const { return at_ != other.at_; }

    private:
        typename Owned::const_iterator at_;
    };
    explicit PartsView(const Owned& owned) : owned_(owned) {}
    iterator begin() const { return iterator(owned_.begin()); }
    iterator end() const { return iterator(owned_.end()); }

private:
    const Owned& owned_;
};
template <class T>
PartsView<T> partsOf(const std::vector<std::unique_ptr<T>>& owned) {
    return PartsView<T>(owned);
}
template <class T>
const std::vector<T*>& partsOf(const std::vector<T*>& borrowed) {
    return borrowed;
}

class WertebereichDefMap {
public:
    WertebereichDefMap();
    virtual ~WertebereichDefMap();
    WertebereichDefMap(const WertebereichDefMap&) = delete;
    WertebereichDefMap& operator=(const WertebereichDefMap&) = delete;

    void add_wertebereichdef(const std::string& key,
                             std::unique_ptr<WertebereichDef>&& wertebereichdef);
    WertebereichDef& get_wertebereichdef(const std::string& key) const;
    bool has_wertebereichdef(const std::string& key) const;

    std::map<std::string, std::unique_ptr<WertebereichDef>> wertebereichdefs;
};

class WertebereichDef {
public:
    WertebereichDef();
    virtual ~WertebereichDef();
    WertebereichDef(const WertebereichDef&) = delete;
    WertebereichDef& operator=(const WertebereichDef&) = delete;

    void attach_attributtyp(std::unique_ptr<Attributtyp>&& typ);
    Attributtyp& get_attributtyp() const;

    // Not owned: every reference that points to this domain, in the order they were made. A
    // list, so that each of the many references to a common domain leaves it in constant time.
    std::list<Wertebereich*> benutzer;
    std::unique_ptr<Attributtyp> attributtyp;
    std::string name;
};

class Wertebereich {
public:
    Wertebereich();
    virtual ~Wertebereich();
    Wertebereich(const Wertebereich&) = delete;
    Wertebereich& operator=(const Wertebereich&) = delete;

    void attach_Definition(WertebereichDef* definition);
    WertebereichDef& get_Definition() const;

    WertebereichDef* Definition = nullptr;  // not owned

private:
    std::list<Wertebereich*>::iterator userEntry_;  // this reference in Definition->benutzer
};

class TransferDef {
public:
    TransferDef();
    virtual ~TransferDef();
    TransferDef(const TransferDef&) = delete;
    TransferDef& operator=(const TransferDef&) = delete;

    void attach_datenmodell(std::unique_ptr<DatenModell>&& model);
    DatenModell& get_datenmodell() const;
    void attach_auswertung(std::unique_ptr<Auswertung>&& part);
    void attach_sicht(std::unique_ptr<Sicht>&& part);
    void attach_format(std::unique_ptr<Format>&& part);
    void attach_kodierung(std::unique_ptr<Kodierung>&& part);
    void attach_wertebereichdefmap(std::unique_ptr<WertebereichDefMap>&& map);
    WertebereichDef& findWertebereich(const std::string& name) const;

    std::unique_ptr<DatenModell> datenmodell;
    std::unique_ptr<Auswertung> auswertung;
    std::unique_ptr<Sicht> sicht;
    std::unique_ptr<Format> format;
    std::unique_ptr<Kodierung> kodierung;
    std::unique_ptr<WertebereichDefMap> wertebereichdefmap;
    std::string name;
};

class DatenModell {
public:
    DatenModell();
    virtual ~DatenModell();
    DatenModell(const DatenModell&) = delete;
    DatenModell& operator=(const DatenModell&) = delete;

    void add_thema(const std::string& key, std::unique_ptr<Thema>&& thema);
    Thema& get_thema(const std::string& key) const;
    bool has_thema(const std::string& key) const;
    void attach_wertebereichdefmap(std::unique_ptr<WertebereichDefMap>&& map);
    WertebereichDef& findWertebereich(const std::string& name) const;

    std::map<std::string, std::unique_ptr<Thema>> themen;
    TransferDef* transferdef = nullptr;
    std::unique_ptr<WertebereichDefMap> wertebereichdefmap;
    std::string name;
};

class Thema {
public:
    Thema();
    virtual ~Thema();
    Thema(const Thema&) = delete;
    Thema& operator=(const Thema&) = delete;

    void add_tabelle(const std::string& key, std::unique_ptr<Tabelle>&& tabelle);
    Tabelle& get_tabelle(const std::string& key) const;
    bool has_tabelle(const std::string& key) const;
    void attach_wertebereichdefmap(std::unique_ptr<WertebereichDefMap>&& map);
    WertebereichDef& findWertebereich(const std::string& name) const;

    DatenModell* datenmodell = nullptr;
    std::map<std::string, std::unique_ptr<Tabelle>> tabellen;
    std::unique_ptr<WertebereichDefMap> wertebereichdefmap;
    std::string name;
};

class Tabelle {
public:
    Tabelle();
    virtual ~Tabelle();
    Tabelle(const Tabelle&) = delete;
    Tabelle& operator=(const Tabelle&) = delete;

    void attach_attrdef(std::unique_ptr<AttrDef>&& part);
    AttrDef& get_attrdef() const;

    Thema* thema = nullptr;
    std::unique_ptr<AttrDef> attrdef;
    std::string name;
    int optional = 0;
};

class AttrDef {
public:
    AttrDef();
    virtual ~AttrDef();
    AttrDef(const AttrDef&) = delete;
    AttrDef& operator=(const AttrDef&) = delete;

    void add_attribut(std::unique_ptr<Attribut>&& attribut);
    void add_identdef(std::unique_ptr<IdentDef>&& identdef);
    Attribut& findAttribut(const std::string& name) const;
    bool hasAttribut(const std::string& name) const;

    std::vector<std::unique_ptr<IdentDef>> identdefs;
    std::vector<std::unique_ptr<Attribut>> attribute;
};

class IdentDef {
public:
    IdentDef();
    virtual ~IdentDef();
    IdentDef(const IdentDef&) = delete;
    IdentDef& operator=(const IdentDef&) = delete;

    void add_attribut(Attribut* attribut);

    AttrDef* attrdef = nullptr;
    std::vector<Attribut*> attribute;  // not owned, in the order written
};

class Attribut {
public:
    Attribut();
    virtual ~Attribut();
    Attribut(const Attribut&) = delete;
    Attribut& operator=(const Attribut&) = delete;

    void attach_lokalattribut(std::unique_ptr<LokalAttribut>&& part);
    LokalAttribut& get_lokalattribut() const;
    bool has_lokalattribut() const { return lokalattribut != nullptr; }
    void attach_bezattribut(std::unique_ptr<BezAttribut>&& part);
    BezAttribut& get_bezattribut() const;

    AttrDef* attrdef = nullptr;
    IdentDef* identdef = nullptr;
    std::unique_ptr<LokalAttribut> lokalattribut;
    std::unique_ptr<BezAttribut> bezattribut;
    std::string name;
    int optional = 0;
    std::string erklaerung;
};

class LokalAttribut {
public:
    LokalAttribut();
    virtual ~LokalAttribut();
    LokalAttribut(const LokalAttribut&) = delete;
    LokalAttribut& operator=(const LokalAttribut&) = delete;

    void attach_direct(std::unique_ptr<Attributtyp>&& typ);
    void attach_indirect(std::unique_ptr<Wertebereich>&& wertebereich);
    // The effective type: the one written in place, else the named domain's.
    Attributtyp& get_typ() const;
    // The same without throwing: null while a link on the way is missing.
    Attributtyp* find_typ() const;

    std::unique_ptr<Attributtyp> direct;
    std::unique_ptr<Wertebereich> indirect;
};

class BezAttribut {
public:
    BezAttribut();
    virtual ~BezAttribut();
    BezAttribut(const BezAttribut&) = delete;
    BezAttribut& operator=(const BezAttribut&) = delete;

    void attach_Definition(Tabelle* tabelle);
    Tabelle& get_Definition() const;

    Tabelle* Definition = nullptr;  // not owned
};

class Format {
public:
    Format();
    virtual ~Format();
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;

    TransferDef* transferdef = nullptr;
    int frei = 0;
    std::int32_t linesize = 0;
    std::int32_t tidsize = 0;
};

class Kodierung {
public:
    Kodierung();
    virtual ~Kodierung();
    Kodierung(const Kodierung&) = delete;
    Kodierung& operator=(const Kodierung&) = delete;

    void attach_transferid(std::unique_ptr<TransferID>&& part);

    TransferDef* transferdef = nullptr;
    std::unique_ptr<TransferID> transferid;
    std::string font;
    std::int32_t blankCode = 0;
    std::int32_t undefinedCode = 0;
    std::int32_t continueCode = 0;
};

class TransferID {
public:
    TransferID();
    virtual ~TransferID();
    TransferID(const TransferID&) = delete;
    TransferID& operator=(const TransferID&) = delete;

    Kodierung* kodierung = nullptr;
    std::int32_t art = 0;  // 1 I16, 2 I32, 3 ANY, 4 explanation
    std::string erklaerung;
};

class Auswertung {
public:
    Auswertung();
    virtual ~Auswertung();
    Auswertung(const Auswertung&) = delete;
    Auswertung& operator=(const Auswertung&) = delete;

    TransferDef* transferdef = nullptr;
};

class Sicht {
public:
    Sicht();
    virtual ~Sicht();
    Sicht(const Sicht&) = delete;
    Sicht& operator=(const Sicht&) = delete;

    TransferDef* transferdef = nullptr;
};

// Walks the polyline attributes of one attribute definition, in declaration order. It keeps
// the polylines of the attribute list as it is at construction.
class LinAttrIt {
public:
    explicit LinAttrIt(const AttrDef& attrdef);
    virtual ~LinAttrIt();

    void first();
    void next();
    Attribut* current() const;

private:
    std::vector<Attribut*> attribute_;  // the polylines, in their order
    std::size_t position_;
};
