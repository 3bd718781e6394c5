// A part deleted on its own leaves its owner; deleting an owner deletes every part exactly once.
#include <gtest/gtest.h>

#include "ili_test_util.h"

namespace {

// The topic owns the table through a unique_ptr while the test keeps the plain pointer to delete
// it directly. The table's destructor must take the entry out without a second delete, or the
// topic's own end would free the table again. The second table shows that only the matching entry
// goes.
TEST(DeletedOnItsOwn, TabelleLeavesItsTopic) {
    Thema topic;
    auto* table = new Tabelle();
    topic.add_tabelle("Haus", adopt(table));
    topic.add_tabelle("Zweitname", adopt(new Tabelle()));
    delete table;
    EXPECT_FALSE(topic.has_tabelle("Haus"));
    EXPECT_TRUE(topic.has_tabelle("Zweitname"));
}

TEST(DeletedOnItsOwn, TabelleUnderTwoKeysLeavesBothEntries) {
    Thema topic;
    auto* table = new Tabelle();
    topic.add_tabelle("A", adopt(table));
    // Written straight into the map, past add_tabelle, so two unique_ptrs claim one object. Both
    // entries must give up their claim when it is deleted; one left behind would free it a second
    // time.
    topic.tabellen.emplace("B", std::unique_ptr<Tabelle>(table));  // the same object again
    delete table;
    EXPECT_TRUE(topic.tabellen.empty());
}

TEST(DeletedOnItsOwn, ThemaLeavesItsModel) {
    DatenModell model;
    auto* topic = new Thema();
    model.add_thema("P", adopt(topic));
    // Gives the topic a part of its own, so that its deletion both leaves the model and frees what
    // it still holds.
    topic->add_tabelle("A", adopt(new Tabelle()));
    delete topic;
    EXPECT_FALSE(model.has_thema("P"));
}

// The definition owns its attributes, while identifications only point to them. Deleting one
// therefore has to clear it from each list that names it, or plain pointers to freed memory would
// remain.
TEST(DeletedOnItsOwn, AttributLeavesItsDefinitionAndEveryIdentification) {
    AttrDef def;
    auto* a = new Attribut();
    auto* b = new Attribut();
    def.add_attribut(adopt(a));
    def.add_attribut(adopt(b));
    auto* first = new IdentDef();
    first->add_attribut(a);
    def.add_identdef(adopt(first));
    auto* second = new IdentDef();
    second->add_attribut(a);
    second->add_attribut(b);
    def.add_identdef(adopt(second));
    delete a;
    EXPECT_EQ(raw(def.attribute), (std::vector<Attribut*>{b}));
    // An identification that loses its last attribute stays in place with an empty list; the
    // second goes from {a, b} to {b}.
    EXPECT_TRUE(first->attribute.empty());
    EXPECT_EQ(second->attribute, (std::vector<Attribut*>{b}));
}

// An attribute has a single link to an identification, and the latest one to add it wins: b is
// first linked to the first, then to the second. Deleting the first must clear a's link but leave
// b's, which by then names the second.
TEST(DeletedOnItsOwn, IdentDefLeavesAndClearsOnlyTheLinksThatNameIt) {
    AttrDef def;
    auto* a = new Attribut();
    auto* b = new Attribut();
    def.add_attribut(adopt(a));
    def.add_attribut(adopt(b));
    auto* first = new IdentDef();
    first->add_attribut(a);
    first->add_attribut(b);
    def.add_identdef(adopt(first));
    auto* second = new IdentDef();
    second->add_attribut(b);
    def.add_identdef(adopt(second));
    delete first;
    EXPECT_EQ(raw(def.identdefs), (std::vector<IdentDef*>{second}));
    EXPECT_EQ(a->identdef, nullptr);
    EXPECT_EQ(b->identdef, second);
    // Identifications do not own attributes, so both are still there.
    EXPECT_EQ(def.attribute.size(), 2u);
}

TEST(DeletedOnItsOwn, DomainAndItsReferencesForgetEachOther) {
    // Neither the domain nor the two references have an owner here, so the test deletes each of
    // them itself.
    auto* domain = new WertebereichDef();
    domain->attach_attributtyp(adopt(new Text()));
    auto* kept = new Wertebereich();
    auto* gone = new Wertebereich();
    kept->attach_Definition(domain);
    gone->attach_Definition(domain);
    // First one direction: a reference that goes leaves the domain's list of users. Then the
    // other: the domain goes and the remaining reference is set to null, which keeps its own
    // deletion at the end from reaching into freed memory.
    delete gone;
    EXPECT_EQ(domain->benutzer, (std::list<Wertebereich*>{kept}));
    delete domain;
    EXPECT_EQ(kept->Definition, nullptr);
    delete kept;
}

TEST(DeletedOnItsOwn, TransferLevelPartsClearTheirRole) {
    TransferDef td;
    auto* model = new DatenModell();
    auto* format = new Format();
    auto* coding = new Kodierung();
    auto* tid = new TransferID();
    auto* evaluation = new Auswertung();
    auto* view = new Sicht();
    td.attach_datenmodell(adopt(model));
    td.attach_format(adopt(format));
    td.attach_kodierung(adopt(coding));
    td.attach_auswertung(adopt(evaluation));
    td.attach_sicht(adopt(view));
    coding->attach_transferid(adopt(tid));
    // Has to come before the coding is deleted: the coding owns the transfer ID, and deleting it
    // first would free the ID as well.
    delete tid;
    EXPECT_EQ(coding->transferid, nullptr);
    delete model;
    delete format;
    delete coding;
    delete evaluation;
    delete view;
    EXPECT_EQ(td.datenmodell, nullptr);
    EXPECT_EQ(td.format, nullptr);
    EXPECT_EQ(td.kodierung, nullptr);
    EXPECT_EQ(td.auswertung, nullptr);
    EXPECT_EQ(td.sicht, nullptr);
    // An empty role shows as null in the field, but the accessor returns a reference and throws
    // instead.
    EXPECT_THROW(td.get_datenmodell(), EXassoc);
}

TEST(DeletedOnItsOwn, LinePartsClearTheirTypesField) {
    Linientyp line;
    auto* vertices = new Stuetzpunkte();
    auto* overlaps = new SchnittDef();
    auto* form = new Form();
    line.attach_stuetzpunkte(adopt(vertices));
    line.attach_schnittdef(adopt(overlaps));
    line.attach_form(adopt(form));
    // Attaching also sets the link back to the type, which a part needs to find the field it must
    // clear when it is deleted.
    EXPECT_EQ(vertices->linientyp, &line);
    delete vertices;
    delete overlaps;
    delete form;
    EXPECT_EQ(line.stuetzpunkte, nullptr);
    EXPECT_EQ(line.schnittdef, nullptr);
    EXPECT_EQ(line.form, nullptr);

    // The same three roles on an area type, whose form points back through flaechentyp.
    Gebiet area;
    auto* areaForm = new Form();
    auto* areaVertices = new Stuetzpunkte();
    auto* areaOverlaps = new SchnittDef();
    area.attach_form(adopt(areaForm));
    area.attach_stuetzpunkte(adopt(areaVertices));
    area.attach_schnittdef(adopt(areaOverlaps));
    EXPECT_EQ(areaForm->flaechentyp, &area);
    delete areaForm;
    delete areaVertices;
    delete areaOverlaps;
    EXPECT_EQ(area.form, nullptr);
    EXPECT_EQ(area.stuetzpunkte, nullptr);
    EXPECT_EQ(area.schnittdef, nullptr);
}

TEST(DeletedOnItsOwn, EnumerationPartsLeaveTheirOwners) {
    Aufzaehlung top;
    auto* rot = new Element();
    auto* gruen = new Element();
    top.add_element(adopt(rot));
    top.add_element(adopt(gruen));
    auto* sub = new Aufzaehlung();
    gruen->attach_unterAufzaehlung(adopt(sub));
    sub->add_element(adopt(new Element()));
    EXPECT_EQ(sub->element, gruen);
    // Deleted with an element still inside: the parent's field is cleared and the inner element is
    // freed with its enumeration.
    delete sub;
    EXPECT_EQ(gruen->unterAufzaehlung, nullptr);
    // The first of two goes, so the list must close up and leave gruen alone in it, with no empty
    // slot.
    delete rot;
    EXPECT_EQ(raw(top.elemente), (std::vector<Element*>{gruen}));

    Form form;
    auto* c1 = new FormCmt();
    auto* c2 = new FormCmt();
    form.add_formcmt(adopt(c1));
    form.add_formcmt(adopt(c2));
    delete c1;
    EXPECT_EQ(raw(form.kommentare), (std::vector<FormCmt*>{c2}));
}

TEST(WholeStructure, DeletingTheTransferDefinitionFreesEveryObjectOnce) {
    ilitest::CountingFactory factory;
    // The counter is static and shared by every test in the process, so it is set to zero before
    // each measurement.
    ilitest::CountingFactory::live = 0;
    {
        // The inner block ends the structure's life before the count is read again, while the
        // factory outlives it.
        auto td = readili(ilitest::dataFile("DM01AVCH24LV95D.ili"), &factory);
        // Shows that objects really were counted, so that the zero below means something.
        // Afterwards a positive count would be a leak and a negative one an object destroyed
        // twice.
        EXPECT_GT(ilitest::CountingFactory::live, 1000);
    }
    EXPECT_EQ(ilitest::CountingFactory::live, 0);
}

TEST(WholeStructure, AFailedReadLeavesNothingBehind) {
    ilitest::CountingFactory factory;
    ilitest::CountingFactory::live = 0;
    ilitest::CollectedMessages messages;
    // A broken model (syntax error deep inside) and one failing in an action.
    testing::internal::CaptureStderr();
    // The error comes only after an enumeration with a nested level, a surface with line
    // attributes and a whole table, so parts of many kinds exist already and have to be freed
    // while the exception passes.
    EXPECT_THROW(ilitest::readText(ilitest::inTopic("TABLE A = X: (a, b (c)); G: SURFACE WITH "
                                                    "(STRAIGHTS) VERTEX COORD2 0 0 1 1 LINEATTR = "
                                                    "L: TEXT*3; NO IDENT END; NO IDENT END A; ?? "
                                                    "TABLE"),
                                   &factory),
                 EXili);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ilitest::CountingFactory::live, 0);
    // This text is well formed. R finds table A, but S names a table C that the topic does not
    // have, so the failure comes from resolving the relation and has another exception type.
    EXPECT_THROW(ilitest::readText(ilitest::inTopic("TABLE A = X: TEXT*3; NO IDENT END A; TABLE "
                                                    "B = R: -> A; S: -> C; NO IDENT END B;"),
                                   &factory),
                 EXassoc);
    EXPECT_EQ(ilitest::CountingFactory::live, 0);
}

}  // namespace
