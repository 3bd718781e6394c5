// The model structure's links, keyed collections, lookups and the polyline walk.
#include <gtest/gtest.h>

#include <functional>

#include "ili_test_util.h"

using ilitest::thrown;

namespace {

// One row of a failure table. provoke does the failing work only when checkFailure calls it, so
// the list can be built without anything being thrown. The expected source file is not a field,
// because checkFailure demands the same one for all rows.
struct AssocFailure {
    const char* what;
    std::function<void()> provoke;
    int number;
    const char* className;
    const char* methodName;
    std::string message;
};

// Ex selects the C++ type and exName is compared with the name the object reports about itself, so
// the two cannot drift apart unnoticed. The checks are EXPECT, so one row shows all its wrong
// fields and the later rows still run.
template <class Ex>
void checkFailure(const AssocFailure& row, const char* exName) {
    SCOPED_TRACE(row.what);
    Ex e = thrown<Ex>(row.provoke);
    EXPECT_EQ(e.exName, exName);
    EXPECT_EQ(e.number, row.number);
    EXPECT_EQ(e.className, row.className);
    EXPECT_EQ(e.methodName, row.methodName);
    EXPECT_EQ(e.getMessage(), row.message);
    EXPECT_EQ(e.file, "interlis/iliDatDef");
}

// Runs `f` on a fresh object of type T that already has its first part attached.
template <class T, class F>
std::function<void()> on(F f) {
    // f is captured by value because the parameter is gone when the returned function runs. The
    // object is default constructed on each call, so rows cannot influence each other, and a first
    // part is there only if f attaches it.
    return [f] {
        T object;
        f(object);
    };
}

// The number gives the kind of failure: 1 for a key already taken, 2 for a key not found, 3 for a
// single part attached a second time, 4 for a single part asked for while there is none. The class
// name belongs to the object whose method refused, which need not be the T given to on: the second
// domain reference runs on a WertebereichDef but is refused by a Wertebereich.
TEST(ModelAssociations, EveryFailureCarriesItsNumberClassMethodAndMessage) {
    const std::vector<AssocFailure> rows = {
        {"duplicate thema", on<DatenModell>([](DatenModell& m) {
             m.add_thema("Strasse", adopt(new Thema()));
             std::unique_ptr<Thema> second(new Thema());  // stays ours when refused
             m.add_thema("Strasse", std::move(second));
         }),
         1, "DatenModell", "add_thema", "Thema <Strasse> ist doppelt definiert"},
        {"missing thema", on<DatenModell>([](DatenModell& m) { m.get_thema("Strasse"); }), 2,
         "DatenModell", "get_thema", "Thema <Strasse> ist nicht definiert"},
        {"duplicate tabelle", on<Thema>([](Thema& t) {
             t.add_tabelle("Strasse", adopt(new Tabelle()));
             std::unique_ptr<Tabelle> second(new Tabelle());  // stays ours when refused
             t.add_tabelle("Strasse", std::move(second));
         }),
         1, "Thema", "add_tabelle", "Tabelle <Strasse> ist doppelt definiert"},
        {"missing tabelle", on<Thema>([](Thema& t) { t.get_tabelle("Haus"); }), 2, "Thema",
         "get_tabelle", "Tabelle <Haus> ist nicht definiert"},
        {"duplicate domain", on<WertebereichDefMap>([](WertebereichDefMap& m) {
             m.add_wertebereichdef("Art", adopt(new WertebereichDef()));
             std::unique_ptr<WertebereichDef> second(
                 new WertebereichDef());  // stays ours when refused
             m.add_wertebereichdef("Art", std::move(second));
         }),
         1, "WertebereichDefMap", "add_wertebereichdef",
         "Wertebereich <Art> ist doppelt definiert"},
        {"missing domain",
         on<WertebereichDefMap>([](WertebereichDefMap& m) { m.get_wertebereichdef("Art"); }), 2,
         "WertebereichDefMap", "get_wertebereichdef", "Wertebereich <Art> ist nicht definiert"},
        {"second datenmodell", on<TransferDef>([](TransferDef& t) {
             t.attach_datenmodell(adopt(new DatenModell()));
             std::unique_ptr<DatenModell> second(new DatenModell());  // stays ours when refused
             t.attach_datenmodell(std::move(second));
         }),
         3, "TransferDef", "attach_datenmodell", "schon ein <datenmodell> verbunden"},
        {"no datenmodell", on<TransferDef>([](TransferDef& t) { t.get_datenmodell(); }), 4,
         "TransferDef", "get_datenmodell", "kein <datenmodell> verbunden"},
        {"second format", on<TransferDef>([](TransferDef& t) {
             t.attach_format(adopt(new Format()));
             std::unique_ptr<Format> second(new Format());  // stays ours when refused
             t.attach_format(std::move(second));
         }),
         3, "TransferDef", "attach_format", "schon ein <format> verbunden"},
        {"second kodierung", on<TransferDef>([](TransferDef& t) {
             t.attach_kodierung(adopt(new Kodierung()));
             std::unique_ptr<Kodierung> second(new Kodierung());  // stays ours when refused
             t.attach_kodierung(std::move(second));
         }),
         3, "TransferDef", "attach_kodierung", "schon ein <kodierung> verbunden"},
        {"second transfer domains", on<TransferDef>([](TransferDef& t) {
             t.attach_wertebereichdefmap(adopt(new WertebereichDefMap()));
             std::unique_ptr<WertebereichDefMap> second(
                 new WertebereichDefMap());  // stays ours when refused
             t.attach_wertebereichdefmap(std::move(second));
         }),
         3, "TransferDef", "attach_wertebereichdefmap", "schon ein <wertebereichdefmap> verbunden"},
        {"second model domains", on<DatenModell>([](DatenModell& m) {
             // TransferDef, DatenModell and Thema each hold their own domain map and fail with the
             // same number, method and text; only the class name tells them apart.
             m.attach_wertebereichdefmap(adopt(new WertebereichDefMap()));
             std::unique_ptr<WertebereichDefMap> second(
                 new WertebereichDefMap());  // stays ours when refused
             m.attach_wertebereichdefmap(std::move(second));
         }),
         3, "DatenModell", "attach_wertebereichdefmap", "schon ein <wertebereichdefmap> verbunden"},
        {"second topic domains", on<Thema>([](Thema& t) {
             t.attach_wertebereichdefmap(adopt(new WertebereichDefMap()));
             std::unique_ptr<WertebereichDefMap> second(
                 new WertebereichDefMap());  // stays ours when refused
             t.attach_wertebereichdefmap(std::move(second));
         }),
         3, "Thema", "attach_wertebereichdefmap", "schon ein <wertebereichdefmap> verbunden"},
        {"second attrdef", on<Tabelle>([](Tabelle& t) {
             t.attach_attrdef(adopt(new AttrDef()));
             std::unique_ptr<AttrDef> second(new AttrDef());  // stays ours when refused
             t.attach_attrdef(std::move(second));
         }),
         3, "Tabelle", "attach_attrdef", "schon ein <attrdef> verbunden"},
        {"no attrdef", on<Tabelle>([](Tabelle& t) { t.get_attrdef(); }), 4, "Tabelle",
         "get_attrdef", "kein <attrdef> verbunden"},
        {"second lokalattribut", on<Attribut>([](Attribut& a) {
             a.attach_lokalattribut(adopt(new LokalAttribut()));
             std::unique_ptr<LokalAttribut> second(new LokalAttribut());  // stays ours when refused
             a.attach_lokalattribut(std::move(second));
         }),
         3, "Attribut", "attach_lokalattribut", "schon ein <lokalattribut> verbunden"},
        {"no lokalattribut", on<Attribut>([](Attribut& a) { a.get_lokalattribut(); }), 4,
         "Attribut", "get_lokalattribut", "kein <lokalattribut> verbunden"},
        {"second bezattribut", on<Attribut>([](Attribut& a) {
             a.attach_bezattribut(adopt(new BezAttribut()));
             std::unique_ptr<BezAttribut> second(new BezAttribut());  // stays ours when refused
             a.attach_bezattribut(std::move(second));
         }),
         3, "Attribut", "attach_bezattribut", "schon ein <bezattribut> verbunden"},
        {"no bezattribut", on<Attribut>([](Attribut& a) { a.get_bezattribut(); }), 4, "Attribut",
         "get_bezattribut", "kein <bezattribut> verbunden"},
        {"second direct", on<LokalAttribut>([](LokalAttribut& l) {
             l.attach_direct(adopt(new Text()));
             // Declared with the base type, so std::move offers this very pointer. A unique_ptr to
             // Text would first be converted into a temporary that takes the object along and
             // destroys it after a refusal.
             std::unique_ptr<Attributtyp> second(new Text());  // stays ours when refused
             l.attach_direct(std::move(second));
         }),
         3, "LokalAttribut", "attach_direct", "schon ein <direct> verbunden"},
        {"second indirect", on<LokalAttribut>([](LokalAttribut& l) {
             l.attach_indirect(adopt(new Wertebereich()));
             std::unique_ptr<Wertebereich> second(new Wertebereich());  // stays ours when refused
             l.attach_indirect(std::move(second));
         }),
         3, "LokalAttribut", "attach_indirect", "schon ein <indirect> verbunden"},
        {"second domain reference", on<WertebereichDef>([](WertebereichDef& d) {
             Wertebereich ref;
             ref.attach_Definition(&d);
             // The target is the same as before and the call still fails: what counts is that a
             // link exists, not where it points.
             ref.attach_Definition(&d);
         }),
         3, "Wertebereich", "attach_Definition", "schon ein <Definition> verbunden"},
        {"no domain reference", on<Wertebereich>([](Wertebereich& w) { w.get_Definition(); }), 4,
         "Wertebereich", "get_Definition", "kein <Definition> verbunden"},
        {"second relation target", on<BezAttribut>([](BezAttribut& b) {
             Tabelle t;
             b.attach_Definition(&t);
             b.attach_Definition(&t);
         }),
         3, "BezAttribut", "attach_Definition", "schon ein <Definition> verbunden"},
        {"no relation target", on<BezAttribut>([](BezAttribut& b) { b.get_Definition(); }), 4,
         "BezAttribut", "get_Definition", "kein <Definition> verbunden"},
        {"second attributtyp", on<WertebereichDef>([](WertebereichDef& d) {
             d.attach_attributtyp(adopt(new Datum()));
             std::unique_ptr<Attributtyp> second(new Datum());  // stays ours when refused
             d.attach_attributtyp(std::move(second));
         }),
         3, "WertebereichDef", "attach_attributtyp", "schon ein <attributtyp> verbunden"},
        {"no attributtyp", on<WertebereichDef>([](WertebereichDef& d) { d.get_attributtyp(); }), 4,
         "WertebereichDef", "get_attributtyp", "kein <attributtyp> verbunden"},
        {"second transferid", on<Kodierung>([](Kodierung& k) {
             k.attach_transferid(adopt(new TransferID()));
             std::unique_ptr<TransferID> second(new TransferID());  // stays ours when refused
             k.attach_transferid(std::move(second));
         }),
         3, "Kodierung", "attach_transferid", "schon ein <transferid> verbunden"},
    };
    for (const AssocFailure& row : rows) checkFailure<EXassoc>(row, "EXassoc");
}

// These searches throw EXili, where the numbers mean something else: 3 is an undefined domain here
// but an already attached part in EXassoc. A handler must look at the type before the number. The
// domain search runs on a transfer without a domain map; with a map the miss ends as EXassoc 2.
TEST(ModelAssociations, ModelReadingFailuresAreEXili) {
    const std::vector<AssocFailure> rows = {
        {"unknown attribute", on<AttrDef>([](AttrDef& a) { a.findAttribut("Nr"); }), 6, "AttrDef",
         "findAttribut", "kein Attribut <Nr> definiert"},
        {"domain nowhere", on<TransferDef>([](TransferDef& t) { t.findWertebereich("Xy"); }), 3,
         "TransferDef", "findWertebereich", "Wertebereich <Xy> nicht definiert"},
    };
    for (const AssocFailure& row : rows) checkFailure<EXili>(row, "EXili");
}

TEST(ModelAssociations, FailedAddOrAttachLeavesTheObjectUnchanged) {
    Thema topic;
    auto* first = new Tabelle();
    topic.add_tabelle("Haus", adopt(first));
    auto second = std::make_unique<Tabelle>();
    // std::move only offers the pointer. The add has to check the key before it takes the object
    // or sets its back pointer, so second still holds its table after the throw. The read of
    // second->thema below relies on that: had the add taken the pointer first, second would be
    // null.
    EXPECT_THROW(topic.add_tabelle("Haus", std::move(second)), EXassoc);
    EXPECT_EQ(&topic.get_tabelle("Haus"), first);
    EXPECT_EQ(second->thema, nullptr);
    EXPECT_EQ(topic.tabellen.size(), 1u);

    TransferDef td;
    auto* model = new DatenModell();
    td.attach_datenmodell(adopt(model));
    auto other = std::make_unique<DatenModell>();
    EXPECT_THROW(td.attach_datenmodell(std::move(other)), EXassoc);
    EXPECT_EQ(&td.get_datenmodell(), model);
    EXPECT_EQ(other->transferdef, nullptr);
}

// The links run both ways: attach and add hand the part to its parent and set a plain pointer
// back. Ownership moves but the object does not, so coding can still get its transferid after td
// has taken it.
TEST(ModelAssociations, AttachAndAddSetTheBackPointers) {
    TransferDef td;
    auto* model = new DatenModell();
    auto* format = new Format();
    auto* coding = new Kodierung();
    auto* tid = new TransferID();
    td.attach_datenmodell(adopt(model));
    td.attach_format(adopt(format));
    td.attach_kodierung(adopt(coding));
    coding->attach_transferid(adopt(tid));
    EXPECT_EQ(model->transferdef, &td);
    EXPECT_EQ(format->transferdef, &td);
    EXPECT_EQ(coding->transferdef, &td);
    EXPECT_EQ(tid->kodierung, coding);

    auto* topic = new Thema();
    model->add_thema("P", adopt(topic));
    auto* table = new Tabelle();
    topic->add_tabelle("A", adopt(table));
    EXPECT_EQ(topic->datenmodell, model);
    EXPECT_EQ(table->thema, topic);
    EXPECT_TRUE(model->has_thema("P"));
    EXPECT_EQ(&model->get_thema("P"), topic);
}

// The names are added in the reverse of the expected order. Comparison goes by character code,
// where capitals come before small letters: A is 65, Z is 90 and g is 103, so Zone precedes
// gebaeude.
TEST(KeyedCollections, IterateInByteOrderNotDeclarationOrder) {
    Thema topic;
    for (const char* name : {"gebaeude", "Zone", "Anlage"}) {
        auto* t = new Tabelle();
        t->name = name;
        topic.add_tabelle(name, adopt(t));
    }
    std::vector<std::string> order;
    for (auto& [name, table] : topic.tabellen) order.push_back(table->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Anlage", "Zone", "gebaeude"}));
}

// has also answers for an empty collection, so it is the way to ask first where get would throw on
// a miss and add on a duplicate. Keys are compared with case: haus is not Haus.
TEST(KeyedCollections, HasAnswersWithoutThrowing) {
    Thema topic;
    EXPECT_FALSE(topic.has_tabelle("Haus"));
    topic.add_tabelle("Haus", adopt(new Tabelle()));
    EXPECT_TRUE(topic.has_tabelle("Haus"));
    EXPECT_FALSE(topic.has_tabelle("haus"));
    WertebereichDefMap map;
    EXPECT_FALSE(map.has_wertebereichdef("Art"));
}

// Unlike the keyed collections, this list accepts a repeated name without an error. The search
// stops at the first match, so the second Nr can be reached through the list but not by name.
TEST(AttrDefLists, KeepDeclarationOrderAndFindTheFirstOfTwoEqualNames) {
    AttrDef def;
    auto* first = new Attribut();
    first->name = "Nr";
    auto* second = new Attribut();
    second->name = "Nr";
    def.add_attribut(adopt(first));
    def.add_attribut(adopt(second));
    ASSERT_EQ(def.attribute.size(), 2u);
    EXPECT_EQ(def.attribute[0].get(), first);
    EXPECT_EQ(def.attribute[1].get(), second);
    EXPECT_EQ(&def.findAttribut("Nr"), first);
    EXPECT_TRUE(def.hasAttribut("Nr"));
    EXPECT_FALSE(def.hasAttribut("nr"));
    EXPECT_THROW(def.findAttribut("nr"), EXili);
}

// def owns the attributes and an IdentDef lists plain pointers to them, so one attribute may stand
// in several lists. Its identdef field has room for one: adding a to first sets it, adding a to
// second overwrites it. To find all identifications of an attribute, go through the lists of def.
TEST(AttrDefLists, IdentDefListsItsAttributesAndEachKnowsItsLastIdentification) {
    AttrDef def;
    auto* a = new Attribut();
    auto* b = new Attribut();
    def.add_attribut(adopt(a));
    def.add_attribut(adopt(b));
    auto* first = new IdentDef();
    first->add_attribut(a);
    def.add_identdef(adopt(first));
    auto* second = new IdentDef();
    second->add_attribut(b);
    second->add_attribut(a);
    def.add_identdef(adopt(second));
    EXPECT_EQ(second->attribute, (std::vector<Attribut*>{b, a}));
    EXPECT_EQ(a->identdef, second);
    EXPECT_EQ(b->identdef, second);
    EXPECT_EQ(first->attrdef, &def);
    EXPECT_EQ(a->attrdef, &def);
}

// With a reference, get_typ goes on to the domain and returns the domain's own type object, not a
// copy. The caller need not know which way the type was given.
TEST(LokalAttributTyp, IsTheDirectTypeOrTheDomainsType) {
    LokalAttribut direct;
    auto* text = new Text();
    direct.attach_direct(adopt(text));
    EXPECT_EQ(&direct.get_typ(), text);

    // Declared before indirect and so destroyed after it, which keeps the domain alive as long as
    // the reference to it.
    WertebereichDef domain;
    auto* date = new Datum();
    domain.attach_attributtyp(adopt(date));
    LokalAttribut indirect;
    auto* ref = new Wertebereich();
    ref->attach_Definition(&domain);
    indirect.attach_indirect(adopt(ref));
    EXPECT_EQ(&indirect.get_typ(), date);
    EXPECT_EQ(domain.benutzer, (std::list<Wertebereich*>{ref}));

    LokalAttribut empty;
    EXPECT_EQ(thrown<EXassoc>([&] { empty.get_typ(); }).number, 4);
    WertebereichDef untyped;
    LokalAttribut dangling;
    auto* ref2 = new Wertebereich();
    ref2->attach_Definition(&untyped);
    dangling.attach_indirect(adopt(ref2));
    // The reference is set but its domain has no type. The message names attributtyp, so the
    // domain's failure passes through get_typ unchanged.
    EXPECT_EQ(thrown<EXassoc>([&] { dangling.get_typ(); }).getMessage(),
              "kein <attributtyp> verbunden");
}

// Three levels, each with a domain map holding `names`.
struct DomainLevels {
    TransferDef td;
    // td takes over both objects in the constructor; these pointers remain as handles. No domain
    // map is attached here, since a level without a map is a case of its own and each test chooses
    // which levels get one.
    DatenModell* model = new DatenModell();
    Thema* topic = new Thema();

    DomainLevels() {
        td.attach_datenmodell(adopt(model));
        model->add_thema("P", adopt(topic));
    }
    static std::unique_ptr<WertebereichDefMap> mapOf(std::initializer_list<const char*> names) {
        auto map = std::make_unique<WertebereichDefMap>();
        for (const char* n : names) {
            auto* def = new WertebereichDef();
            def->name = n;
            map->add_wertebereichdef(n, adopt(def));
        }
        return map;
    }
};

// A search starts at the level it is called on and goes outwards, stopping at the first map that
// has the name. Art is in all three maps, so topic and model each find their own. M is missing in
// the topic and found one level up; T is missing in topic and model and found in the transfer.
TEST(FindWertebereich, InnerLevelsHideOuterOnes) {
    DomainLevels levels;
    levels.td.attach_wertebereichdefmap(DomainLevels::mapOf({"Art", "T"}));
    levels.model->attach_wertebereichdefmap(DomainLevels::mapOf({"Art", "M"}));
    levels.topic->attach_wertebereichdefmap(DomainLevels::mapOf({"Art"}));
    EXPECT_EQ(&levels.topic->findWertebereich("Art"),
              &levels.topic->wertebereichdefmap->get_wertebereichdef("Art"));
    EXPECT_EQ(&levels.model->findWertebereich("Art"),
              &levels.model->wertebereichdefmap->get_wertebereichdef("Art"));
    EXPECT_EQ(&levels.topic->findWertebereich("M"),
              &levels.model->wertebereichdefmap->get_wertebereichdef("M"));
    EXPECT_EQ(&levels.topic->findWertebereich("T"),
              &levels.td.wertebereichdefmap->get_wertebereichdef("T"));
}

// A miss at an inner level only moves the search outwards. At the transfer the outcome depends on
// its map: without one the search ends as EXili 3, with one as EXassoc 2, the failure
// get_wertebereichdef gives for a missing key. Code that handles an undefined domain must expect
// both types.
TEST(FindWertebereich, UndefinedNameFailsByWhetherTheTransferHasDomains) {
    DomainLevels without;
    without.topic->attach_wertebereichdefmap(DomainLevels::mapOf({"Art"}));
    EXili e = thrown<EXili>([&] { without.topic->findWertebereich("Xy"); });
    EXPECT_EQ(e.number, 3);
    EXPECT_EQ(e.getMessage(), "Wertebereich <Xy> nicht definiert");

    DomainLevels with;
    with.td.attach_wertebereichdefmap(DomainLevels::mapOf({"Art"}));
    EXassoc a = thrown<EXassoc>([&] { with.topic->findWertebereich("Xy"); });
    EXPECT_EQ(a.number, 2);
    EXPECT_EQ(a.getMessage(), "Wertebereich <Xy> ist nicht definiert");
}

// Nothing was attached, so these objects have no outer level. The search must cope with a null
// back pointer at each step up, and running out of levels gives the same EXili 3 as a transfer
// without domains.
TEST(FindWertebereich, ATopicOutsideAnyModelStillFailsCleanly) {
    Thema loose;
    EXPECT_EQ(thrown<EXili>([&] { loose.findWertebereich("Xy"); }).number, 3);
    DatenModell alone;
    EXPECT_EQ(thrown<EXili>([&] { alone.findWertebereich("Xy"); }).number, 3);
}

// Adds an attribute with the given type written in place (or through `domain`).
Attribut* addTyped(AttrDef& def, const char* name, Attributtyp* typ,
                   WertebereichDef* domain = nullptr) {
    auto* attr = new Attribut();
    attr->name = name;
    auto* local = new LokalAttribut();
    // typ is not looked at in this branch, so a caller that gives a domain passes nullptr for it.
    if (domain) {
        auto* ref = new Wertebereich();
        ref->attach_Definition(domain);
        local->attach_indirect(adopt(ref));
    } else {
        local->attach_direct(adopt(typ));
    }
    attr->attach_lokalattribut(adopt(local));
    // From here def owns the attribute, so the returned pointer is valid only as long as def holds
    // it.
    def.add_attribut(adopt(attr));
    return attr;
}

// The walk stops at Geometrie and Grenze and then gives null. Grenze counts because its domain
// leads to a Linientyp. The two surface types do not count as polylines, and current is null until
// first is called.
TEST(LinAttrItWalk, VisitsPolylinesWrittenInPlaceOrThroughADomain) {
    WertebereichDef grenze;
    grenze.attach_attributtyp(adopt(new Linientyp()));
    AttrDef def;
    // The relation stands at the front, so first itself has to skip. It has no lokalattribut, and
    // asking for one unchecked would throw EXassoc 4.
    auto* relation = new Attribut();
    relation->attach_bezattribut(adopt(new BezAttribut()));
    def.add_attribut(adopt(relation));
    Attribut* geometrie = addTyped(def, "Geometrie", new Linientyp());
    addTyped(def, "Name", new Text());
    Attribut* grenzeAttr = addTyped(def, "Grenze", nullptr, &grenze);
    addTyped(def, "Flaeche", new Einzelflaeche());
    addTyped(def, "Gebiet", new Gebiet());

    LinAttrIt it(def);
    EXPECT_EQ(it.current(), nullptr);
    it.first();
    EXPECT_EQ(it.current(), geometrie);
    it.next();
    EXPECT_EQ(it.current(), grenzeAttr);
    it.next();
    EXPECT_EQ(it.current(), nullptr);
    it.first();
    EXPECT_EQ(it.current(), geometrie);
}

TEST(LinAttrItWalk, WorksOnACopyAndFindsNothingWithoutPolylines) {
    AttrDef def;
    addTyped(def, "Name", new Text());
    // The list is copied here, so Linie, added on the next line, stays unseen. Only the list is
    // copied: current returns the attribute itself, as the comparison with late shows.
    LinAttrIt it(def);
    Attribut* late = addTyped(def, "Linie", new Linientyp());
    it.first();
    EXPECT_EQ(it.current(), nullptr);
    LinAttrIt fresh(def);
    fresh.first();
    EXPECT_EQ(fresh.current(), late);
}

}  // namespace
