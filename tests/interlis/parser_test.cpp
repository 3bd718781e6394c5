// What the parser builds for each construct of a model.
#include <gtest/gtest.h>

#include "ili_test_util.h"

using ilitest::inTopic;
using ilitest::readText;
using ilitest::withDomains;

namespace {

// The result points into td, so td must outlive it. A missing topic or table throws instead of
// giving null.
const AttrDef& tableA(const TransferDef& td) {
    return td.get_datenmodell().get_thema("P").get_tabelle("A").get_attrdef();
}

// The type of attribute X of table A in a model whose table A holds `attributes`.
template <class T>
class TypeOf {
public:
    explicit TypeOf(const std::string& type)
        : td_(readText(inTopic("TABLE A = X: " + type + "; NO IDENT END A;"))) {}
    // The cast to a reference throws std::bad_cast when the parser built another type, so using
    // the wrapper already checks the type. get_typ also follows a domain, should the text name
    // one.
    T& operator*() const {
        return dynamic_cast<T&>(tableA(*td_).findAttribut("X").get_lokalattribut().get_typ());
    }
    T* operator->() const { return &**this; }

private:
    // Owns the whole model behind the returned type, so a pointer or reference taken from a TypeOf
    // ends with it.
    std::unique_ptr<TransferDef> td_;
};

TEST(SmallestModel, YieldsOneTopicTableAttributeFormatAndCoding) {
    auto td = readText(ilitest::kSmallestModel);
    EXPECT_EQ(td->name, "T");
    DatenModell& model = td->get_datenmodell();
    EXPECT_EQ(model.name, "M");
    // ASSERT rather than EXPECT where the lines below index the list or follow the pointer: going
    // on after a failure would read past the end or through null.
    ASSERT_EQ(model.themen.size(), 1u);
    Thema& topic = model.get_thema("P");
    EXPECT_EQ(topic.name, "P");
    EXPECT_EQ(topic.datenmodell, &model);
    ASSERT_EQ(topic.tabellen.size(), 1u);
    Tabelle& table = topic.get_tabelle("A");
    EXPECT_EQ(table.name, "A");
    EXPECT_EQ(table.optional, 0);
    EXPECT_EQ(table.thema, &topic);
    ASSERT_EQ(table.get_attrdef().attribute.size(), 1u);
    Attribut* x = table.get_attrdef().attribute[0].get();
    EXPECT_EQ(x->name, "X");
    EXPECT_EQ(x->optional, 0);
    EXPECT_EQ(x->erklaerung, "");
    EXPECT_TRUE(table.get_attrdef().identdefs.empty());
    EXPECT_EQ(dynamic_cast<Text&>(x->get_lokalattribut().get_typ()).laenge, 10);
    ASSERT_NE(td->format, nullptr);
    EXPECT_EQ(td->format->frei, 1);
    EXPECT_EQ(td->format->linesize, 0);
    ASSERT_NE(td->kodierung, nullptr);
    EXPECT_EQ(td->kodierung->blankCode, 95);
    EXPECT_EQ(td->kodierung->undefinedCode, 64);
    EXPECT_EQ(td->kodierung->continueCode, 92);
    ASSERT_NE(td->kodierung->transferid, nullptr);
    EXPECT_EQ(td->kodierung->transferid->art, 3);
    // Where no domains are declared the map is null, not empty, so code must test the pointer
    // before a lookup.
    EXPECT_EQ(td->wertebereichdefmap, nullptr);
    EXPECT_EQ(model.wertebereichdefmap, nullptr);
    EXPECT_EQ(td->auswertung, nullptr);
    EXPECT_EQ(td->sicht, nullptr);
}

// The model ends table A with B, topic P with Q and model M with N, and is accepted. The objects
// are filed under their opening names.
TEST(ClosingNames, AreNotCompared) {
    auto td = readText(
        "TRANSFER T; MODEL M TOPIC P = TABLE A = X: TEXT*10; NO IDENT END B; END Q. END N. "
        "FORMAT FREE; CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; "
        "END.");
    EXPECT_TRUE(td->get_datenmodell().get_thema("P").has_tabelle("A"));
}

// The flag is a number, 1 or 0, and is set for relations as well as for typed attributes. B comes
// first because a relation can point only to an earlier table.
TEST(Tables, OptionalTableAndOptionalAttributesAreFlagged) {
    auto td =
        readText(inTopic("TABLE B = Z: DATE; NO IDENT END B;\n"
                         "OPTIONAL TABLE A = X: OPTIONAL DATE; Y: OPTIONAL -> B; NO IDENT END A;"));
    const Tabelle& a = td->get_datenmodell().get_thema("P").get_tabelle("A");
    EXPECT_EQ(a.optional, 1);
    EXPECT_EQ(a.get_attrdef().findAttribut("X").optional, 1);
    EXPECT_EQ(a.get_attrdef().findAttribut("Y").optional, 1);
    EXPECT_EQ(td->get_datenmodell().get_thema("P").get_tabelle("B").optional, 0);
}

// Attributes are kept in a list and tables in a map sorted by name, so Zone, declared first, comes
// after Anlage. The file order of tables cannot be recovered from tabellen.
TEST(Tables, AttributesKeepFileOrderAndTablesNameOrder) {
    auto td =
        readText(inTopic("TABLE Zone = c: DATE; a: DATE; b: DATE; NO IDENT END Zone;\n"
                         "TABLE Anlage = x: DATE; NO IDENT END Anlage;"));
    const Thema& p = td->get_datenmodell().get_thema("P");
    std::vector<std::string> attrs;
    for (Attribut* a : partsOf(p.get_tabelle("Zone").get_attrdef().attribute))
        attrs.push_back(a->name);
    EXPECT_EQ(attrs, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(p.tabellen.begin()->first, "Anlage");
}

// A relation has a bezattribut and no lokalattribut, so code going through attributes must ask
// has_lokalattribut before it asks for a type. The explanation after the target is accepted, but
// its text is not kept: erklaerung stays empty.
TEST(Relations, PointToAnEarlierTableOfTheTopic) {
    auto td =
        readText(inTopic("TABLE A = X: DATE; NO IDENT END A;\n"
                         "TABLE B = R: -> A // Art = x //; NO IDENT END B;"));
    const Thema& p = td->get_datenmodell().get_thema("P");
    const Attribut& r = p.get_tabelle("B").get_attrdef().findAttribut("R");
    EXPECT_FALSE(r.has_lokalattribut());
    EXPECT_EQ(&r.get_bezattribut().get_Definition(), &p.get_tabelle("A"));
    EXPECT_EQ(r.erklaerung, "");
}

// A semicolon ends one identification, a comma only separates its attributes: N, Nr; and G; make
// two. The entries point to the table's own attributes.
TEST(Identifications, EachLineIsOneIdentDefInOrder) {
    auto td =
        readText(inTopic("TABLE A = N: DATE; Nr: DATE; G: DATE;\n"
                         "IDENT\n N, Nr;\n G;\nEND A;"));
    const AttrDef& def = tableA(*td);
    ASSERT_EQ(def.identdefs.size(), 2u);
    EXPECT_EQ(def.identdefs[0]->attribute,
              (std::vector<Attribut*>{&def.findAttribut("N"), &def.findAttribut("Nr")}));
    EXPECT_EQ(def.identdefs[1]->attribute, (std::vector<Attribut*>{&def.findAttribut("G")}));
    EXPECT_EQ(def.identdefs[0]->attrdef, &def);
    EXPECT_EQ(def.findAttribut("N").identdef, def.identdefs[0].get());
    EXPECT_EQ(def.findAttribut("G").identdef, def.identdefs[1].get());
}

// Each attribute has its own reference, but both lead to the one type object of the domain. A
// change to it through X would show in Y too. The two references are also listed in benutzer,
// hence the size of 2.
TEST(Domains, AttributesNamingADomainShareItsTypeObject) {
    auto td = readText(withDomains("", "D = TEXT*5;", "TABLE A = X: D; Y: D; NO IDENT END A;"));
    const AttrDef& def = tableA(*td);
    const LokalAttribut& x = def.findAttribut("X").get_lokalattribut();
    const LokalAttribut& y = def.findAttribut("Y").get_lokalattribut();
    WertebereichDef& d = td->get_datenmodell().wertebereichdefmap->get_wertebereichdef("D");
    EXPECT_EQ(x.direct, nullptr);
    EXPECT_EQ(&x.indirect->get_Definition(), &d);
    EXPECT_EQ(&x.get_typ(), &y.get_typ());
    EXPECT_EQ(&x.get_typ(), &d.get_attributtyp());
    EXPECT_EQ(d.name, "D");
    EXPECT_EQ(d.benutzer.size(), 2u);
}

// Art is declared at all three levels, and X gets the topic's VALIGNMENT, not the model's
// HALIGNMENT or the transfer's DATE. M and T are missing further in, so Y ends at the model and Z
// at the transfer.
TEST(Domains, ThreeLevelsWithInnerOnesWinning) {
    auto td = readText(
        withDomains("Art = DATE; T = DATE;", "Art = HALIGNMENT; M = DATE;",
                    "DOMAIN Art = VALIGNMENT;\nTABLE A = X: Art; Y: M; Z: T; NO IDENT END A;"));
    const AttrDef& def = tableA(*td);
    EXPECT_EQ(dynamicType(def.findAttribut("X").get_lokalattribut().get_typ()),
              typeid(VertAlignment));
    EXPECT_EQ(&def.findAttribut("Y").get_lokalattribut().indirect->get_Definition(),
              &td->get_datenmodell().wertebereichdefmap->get_wertebereichdef("M"));
    EXPECT_EQ(&def.findAttribut("Z").get_lokalattribut().indirect->get_Definition(),
              &td->wertebereichdefmap->get_wertebereichdef("T"));
    ASSERT_NE(td->get_datenmodell().get_thema("P").wertebereichdefmap, nullptr);
}

// Pt is looked up while the section that declares it is still being read. The domains must
// therefore be findable one by one as they are read, not only once the section is complete.
TEST(Domains, ALaterDomainOfTheSameSectionSeesTheEarlierOnes) {
    auto td =
        readText(inTopic("DOMAIN Pt = COORD2 0 0 1 1;\n S = SURFACE WITH (STRAIGHTS) VERTEX Pt;\n"
                         "TABLE A = X: S; NO IDENT END A;"));
    const WertebereichDefMap& map = *td->get_datenmodell().get_thema("P").wertebereichdefmap;
    auto& surface = dynamic_cast<Einzelflaeche&>(map.get_wertebereichdef("S").get_attributtyp());
    EXPECT_EQ(&surface.stuetzpunkte->koordtyp->get_typ(),
              &map.get_wertebereichdef("Pt").get_attributtyp());
}

// The text gives all lower bounds first and then all upper ones: in COORD2 100 200 300 400 the
// second number is minNord, not maxOst. The numbers within a type differ, so two swapped fields
// would be noticed.
TEST(SimpleTypes, CarryTheirBoundsInTheRightFields) {
    TypeOf<Koord2> k2("COORD2 100 200 300 400");
    EXPECT_EQ(k2->minOst, 100);
    EXPECT_EQ(k2->minNord, 200);
    EXPECT_EQ(k2->maxOst, 300);
    EXPECT_EQ(k2->maxNord, 400);
    TypeOf<Koord3> k3("COORD3 100 200 0 300 400 50");
    EXPECT_EQ(k3->minOst, 100);
    EXPECT_EQ(k3->minNord, 200);
    EXPECT_EQ(k3->minHoehe, 0);
    EXPECT_EQ(k3->maxOst, 300);
    EXPECT_EQ(k3->maxNord, 400);
    EXPECT_EQ(k3->maxHoehe, 50);
    TypeOf<Laenge> dim1("DIM1 -200.000 5000.000");
    EXPECT_EQ(dim1->min, -200);
    EXPECT_EQ(dim1->max, 5000);
    TypeOf<Flaechenmass> dim2("DIM2 1 999999999");
    EXPECT_EQ(dim2->max, 999999999);
    TypeOf<Bereich> range("[-99 .. 99]");
    EXPECT_EQ(range->min, -99);
    EXPECT_EQ(range->max, 99);
    TypeOf<Text> text("TEXT*30");
    EXPECT_EQ(text->laenge, 30);
    // The temporary TypeOf keeps its model alive to the end of the full expression, which is long
    // enough for dynamicType to look at the object.
    EXPECT_EQ(dynamicType(*TypeOf<Datum>("DATE")), typeid(Datum));
    EXPECT_EQ(dynamicType(*TypeOf<HorizAlignment>("HALIGNMENT")), typeid(HorizAlignment));
    EXPECT_EQ(dynamicType(*TypeOf<VertAlignment>("VALIGNMENT")), typeid(VertAlignment));
}

TEST(SimpleTypes, AngleUnits) {
    const std::pair<const char*, int> units[] = {
        {"RADIANS 0 6.2", 1}, {"GRADS 0 400", 2}, {"DEGREES 0.0 359.9", 3}};
    for (auto [type, unit] : units) {
        TypeOf<Winkel> w(type);
        EXPECT_EQ(w->einheit, unit) << type;
    }
    TypeOf<Winkel> grads("GRADS 0 400");
    EXPECT_EQ(grads->max, 400);
}

// Links run both ways: an element points to the enumeration that holds it, and a sub-enumeration
// to the element it hangs under. The outermost enumeration has a null element, which ends a walk
// upwards.
TEST(Enumerations, NestedElementsAndBackPointers) {
    TypeOf<Aufzaehlung> e("( rot, gruen ( hell, dunkel ), blau )");
    ASSERT_EQ(e->elemente.size(), 3u);
    EXPECT_EQ(e->elemente[0]->name, "rot");
    EXPECT_EQ(e->elemente[0]->unterAufzaehlung, nullptr);
    Element* gruen = e->elemente[1].get();
    ASSERT_NE(gruen->unterAufzaehlung, nullptr);
    EXPECT_EQ(gruen->unterAufzaehlung->element, gruen);
    ASSERT_EQ(gruen->unterAufzaehlung->elemente.size(), 2u);
    EXPECT_EQ(gruen->unterAufzaehlung->elemente[1]->name, "dunkel");
    EXPECT_EQ(gruen->unterAufzaehlung->elemente[1]->aufzaehlung, gruen->unterAufzaehlung.get());
    EXPECT_EQ(e->elemente[2]->aufzaehlung, &*e);
    EXPECT_EQ(e->element, nullptr);
}

// Elements are kept in a list without a check for duplicates, neither on one level nor between
// levels, so a name alone does not identify an element.
TEST(Enumerations, RepeatedNamesAreKept) {
    TypeOf<Aufzaehlung> e("(a (a, b), a)");
    EXPECT_EQ(e->elemente.size(), 2u);
    EXPECT_EQ(e->elemente[1]->name, "a");
}

// For (a (b, c), d) the calls are b, the inner enumeration, c, then a, the outer enumeration, d.
// An enumeration is created after its first element, and a only once everything inside its
// parentheses has been read. A factory cannot rely on the outer object being there first.
TEST(Enumerations, ElementsAreBuiltAfterTheirSubEnumeration) {
    ilitest::CountingFactory factory;
    auto td = readText(inTopic("TABLE A = X: (a (b, c), d); NO IDENT END A;"), &factory);
    std::vector<std::string> calls;
    for (const std::string& c : factory.calls)
        if (c == "Element" || c == "Aufzaehlung") calls.push_back(c);
    EXPECT_EQ(calls, (std::vector<std::string>{"Element", "Aufzaehlung", "Element", "Element",
                                               "Aufzaehlung", "Element"}));
    const auto& e =
        dynamic_cast<Aufzaehlung&>(tableA(*td).findAttribut("X").get_lokalattribut().get_typ());
    EXPECT_EQ(e.elemente[0]->name, "a");
    EXPECT_EQ(e.elemente[0]->unterAufzaehlung->elemente[0]->name, "b");
}

// The text has 400 nested levels inside the outermost one, so 401 enumerations, and the loop takes
// 400 steps down through the first elements. Each level closes with a second element x, so the
// parser must also carry on correctly after returning from a deep level.
TEST(Enumerations, AFewHundredLevelsParse) {
    std::string type;
    for (int i = 0; i < 400; ++i) type += "e" + std::to_string(i) + " (";
    type += "leaf";
    for (int i = 0; i < 400; ++i) type += ", x)";
    TypeOf<Aufzaehlung> e("(" + type + ")");
    const Aufzaehlung* level = &*e;
    int depth = 0;
    while (level->elemente[0]->unterAufzaehlung) {
        level = level->elemente[0]->unterAufzaehlung.get();
        ++depth;
    }
    EXPECT_EQ(depth, 400);
}

// ARCS alone gives 2, ARCS with STRAIGHTS 3 and an explanation alone 0, which fits bit flags with
// 1 for STRAIGHTS. The text after BASE is read but basis stays empty.
TEST(Lines, FormsVerticesAndOverlaps) {
    TypeOf<Linientyp> line(
        "POLYLINE WITH (STRAIGHTS, ARCS) VERTEX COORD2 0 0 10 10 BASE // b // WITHOUT OVERLAPS > "
        "0.05");
    EXPECT_EQ(line->form->formen, 3);
    EXPECT_TRUE(line->form->kommentare.empty());
    EXPECT_EQ(line->form->linientyp, &*line);
    EXPECT_EQ(dynamicType(line->stuetzpunkte->koordtyp->get_typ()), typeid(Koord2));
    EXPECT_EQ(line->stuetzpunkte->linientyp, &*line);
    EXPECT_EQ(line->stuetzpunkte->basis, "");
    ASSERT_NE(line->schnittdef, nullptr);
    EXPECT_DOUBLE_EQ(line->schnittdef->ueberlappung, 0.05);

    TypeOf<Linientyp> bare("POLYLINE WITH (ARCS, // Klothoide //) VERTEX COORD3 0 0 0 1 1 1");
    EXPECT_EQ(bare->form->formen, 2);
    // An explanation among the forms adds an entry to kommentare, though without its text, so only
    // the number of explanations can be learned from the list.
    ASSERT_EQ(bare->form->kommentare.size(), 1u);
    EXPECT_EQ(bare->form->kommentare[0]->erklaerung, "");
    EXPECT_EQ(bare->form->kommentare[0]->form, bare->form.get());
    EXPECT_EQ(bare->schnittdef, nullptr);
    EXPECT_EQ(dynamicType(bare->stuetzpunkte->koordtyp->get_typ()), typeid(Koord3));

    TypeOf<Linientyp> onlyExplanation("POLYLINE WITH (// x //) VERTEX COORD2 0 0 1 1");
    EXPECT_EQ(onlyExplanation->form->formen, 0);
}

// The vertex type is held like an attribute's type, directly or through a reference, so code
// should ask get_typ and not read direct, which is null here.
TEST(Lines, VertexDomainIsReferencedIndirectly) {
    auto td =
        readText(withDomains("", "LK = COORD2 0 0 1 1;",
                             "TABLE A = X: POLYLINE WITH (STRAIGHTS) VERTEX LK; NO IDENT END A;"));
    auto& line =
        dynamic_cast<Linientyp&>(tableA(*td).findAttribut("X").get_lokalattribut().get_typ());
    EXPECT_EQ(line.stuetzpunkte->koordtyp->direct, nullptr);
    EXPECT_EQ(&line.stuetzpunkte->koordtyp->indirect->get_Definition(),
              &td->get_datenmodell().wertebereichdefmap->get_wertebereichdef("LK"));
}

// While LINEATTR is read, new attributes go to the surface's own list; at its END the parser must
// return to the table's list. Otherwise After would land beside Art, or Art would turn up in the
// table.
TEST(Surfaces, LineAttributesGoToTheSurfaceAndTheTableContinues) {
    auto td = readText(inTopic(
        "TABLE A = S: SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 100 100 LINEATTR = Art: (a, b); "
        "NO IDENT END; After: DATE; NO IDENT END A;"));
    const AttrDef& def = tableA(*td);
    ASSERT_EQ(def.attribute.size(), 2u);
    EXPECT_EQ(def.attribute[1]->name, "After");
    EXPECT_EQ(def.attribute[1]->attrdef, &def);
    auto& surface =
        dynamic_cast<Einzelflaeche&>(def.findAttribut("S").get_lokalattribut().get_typ());
    EXPECT_EQ(surface.schnittdef, nullptr);
    ASSERT_NE(surface.linattrDef, nullptr);
    ASSERT_EQ(surface.linattrDef->attribute.size(), 1u);
    EXPECT_EQ(surface.linattrDef->attribute[0]->name, "Art");
    EXPECT_EQ(surface.linattrDef->attribute[0]->attrdef, surface.linattrDef.get());
    EXPECT_FALSE(def.hasAttribut("Art"));
}

// The two IDENT parts must not mix: L belongs to the list of the area and K to that of the table.
// The !! comment ends with its line, so the END below it still counts.
TEST(Surfaces, LineAttributesHaveTheirOwnIdentifications) {
    auto td = readText(
        inTopic("TABLE A = G: AREA WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 WITHOUT OVERLAPS > 0.1\n"
                "  LINEATTR = L: TEXT*4; M: OPTIONAL (x, y);\n  IDENT L; !! a comment\n  END;\n"
                "K: DATE; IDENT K; END A;"));
    const AttrDef& def = tableA(*td);
    auto& area = dynamic_cast<Gebiet&>(def.findAttribut("G").get_lokalattribut().get_typ());
    ASSERT_NE(area.schnittdef, nullptr);
    EXPECT_EQ(area.schnittdef->flaechentyp, &area);
    EXPECT_DOUBLE_EQ(area.schnittdef->ueberlappung, 0.1);
    ASSERT_EQ(area.linattrDef->identdefs.size(), 1u);
    EXPECT_EQ(area.linattrDef->identdefs[0]->attribute[0]->name, "L");
    ASSERT_EQ(def.identdefs.size(), 1u);
    EXPECT_EQ(def.identdefs[0]->attribute[0]->name, "K");
}

// For SURFACE the overlap part may be given or left out, while AREA without it is a syntax error.
// Without LINEATTR the pointer linattrDef is null.
TEST(Surfaces, SurfaceMayHaveOverlaps) {
    TypeOf<Einzelflaeche> s(
        "SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 1 1 WITHOUT OVERLAPS > 0.2");
    ASSERT_NE(s->schnittdef, nullptr);
    EXPECT_EQ(s->linattrDef, nullptr);
    EXPECT_EQ(s->stuetzpunkte->flaechentyp, &*s);
}

std::string withTail(const std::string& format, const std::string& code) {
    return "TRANSFER T; MODEL M TOPIC P = TABLE A = X: DATE; NO IDENT END A; END P. END M.\n" +
           format + "\n" + code;
}

// Codes may be written in decimal or in hexadecimal: 0x5F is 5 * 16 + 15 = 95 and 0x20 is 32. The
// FONT explanation is accepted, but font stays empty.
TEST(FormatAndCode, FixFormatSizesAndCodeValues) {
    auto td = readText(
        withTail("FORMAT FIX WITH LINESIZE = 80, TIDSIZE = 12;",
                 "CODE FONT = // Latin-1 //; BLANK = 0x5F, UNDEFINED = 64, CONTINUE = 0x20;\n"
                 "  TID = I32; END."));
    EXPECT_EQ(td->format->frei, 0);
    EXPECT_EQ(td->format->linesize, 80);
    EXPECT_EQ(td->format->tidsize, 12);
    EXPECT_EQ(td->format->transferdef, td.get());
    EXPECT_EQ(td->kodierung->blankCode, 95);
    EXPECT_EQ(td->kodierung->undefinedCode, 64);
    EXPECT_EQ(td->kodierung->continueCode, 32);
    EXPECT_EQ(td->kodierung->font, "");
    EXPECT_EQ(td->kodierung->transferid->art, 2);
    EXPECT_EQ(td->kodierung->transferid->kodierung, td->kodierung.get());
}

// art numbers the four ways to write a TID. For an explanation only the kind 4 is kept, not its
// text.
TEST(FormatAndCode, TidKinds) {
    const std::pair<const char*, int> kinds[] = {
        {"I16", 1}, {"I32", 2}, {"ANY", 3}, {"// eigene //", 4}};
    for (auto [kind, art] : kinds) {
        auto td = readText(
            withTail("FORMAT FREE;", std::string("CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, "
                                                 "CONTINUE = DEFAULT; TID = ") +
                                         kind + "; END."));
        EXPECT_EQ(td->kodierung->transferid->art, art) << kind;
        EXPECT_EQ(td->kodierung->transferid->erklaerung, "");
    }
}

// The derived topics repeat the name P and the table name B without a duplicate failure, because
// they do not go into the model. They are still checked: a name used there has to resolve, so LK
// is found in the model's domains and DD in those of the derivative.
TEST(ViewsAndDerivatives, AreCheckedButBuildNothing) {
    auto td = readText(
        "TRANSFER T; MODEL M DOMAIN LK = COORD2 0 0 1 1;\n"
        "TOPIC P = TABLE A = X: DATE; G: SURFACE WITH (STRAIGHTS) VERTEX LK; NO IDENT END A; END "
        "P. END M.\n"
        "DERIVATIVES D DOMAIN DD = TEXT*3;\n"
        "TOPIC P = TABLE B = X: DD; Y: LK; NO IDENT END B; TABLE C = R: -> B; NO IDENT END C; END "
        "P.\n"
        "TOPIC Q = DOMAIN QD = DATE; TABLE B = Z: QD; IDENT Z; END B; END Q.\n"
        "END D.\n"
        "VIEW V P.A: VERTEXINFO G // x //, WITH PERIPHERY G, CONTOUR G WITH PERIPHERY, <- P.A;\n"
        "  P.A: CONTOUR G; END V.\n"
        "VIEW W END W.\n"
        "FORMAT FREE; CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; "
        "END.");
    // The one use of LK left at the end is the vertex type of G in the model's table A. Y in the
    // derived table B used it too, so that reference must have been taken out of benutzer when the
    // derived topic was dropped; otherwise the domain would list a user that no longer exists.
    const DatenModell& model = td->get_datenmodell();
    ASSERT_EQ(model.themen.size(), 1u);
    EXPECT_EQ(model.get_thema("P").tabellen.size(), 1u);
    EXPECT_FALSE(model.has_thema("Q"));
    // The derived topic's uses of the model's domain are gone with it.
    EXPECT_TRUE(model.wertebereichdefmap->get_wertebereichdef("LK").benutzer.size() == 1);
    EXPECT_EQ(td->auswertung, nullptr);
    EXPECT_EQ(td->sicht, nullptr);
}

}  // namespace
