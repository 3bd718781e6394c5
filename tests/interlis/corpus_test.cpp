// Real INTERLIS 1 models read into the structure they describe.
#include <gtest/gtest.h>

#include "ili_test_util.h"

namespace {

// One row per model: the file to read and what its structure must show. The transfer and model
// names come from inside the file and may differ from each other and from the file name, as in
// surface.ili with SURFC_TRA and SURFC.
struct CorpusModel {
    const char* file;
    const char* transfer;
    const char* model;
    std::size_t topics;
    std::size_t tables;
};

// GoogleTest finds this overload through the argument's namespace and prints the file name for a
// failing row; without it the row would appear as a dump of its bytes.
void PrintTo(const CorpusModel& m, std::ostream* os) { *os << m.file; }

// Tables are held per topic, so the model's total is a sum over its topics; for
// ItfReader2_Test1.ili six topics together give 10.
std::size_t tableCount(const DatenModell& model) {
    std::size_t n = 0;
    for (auto& [name, topic] : model.themen) n += topic->tabellen.size();
    return n;
}

class CorpusModels : public ::testing::TestWithParam<CorpusModel> {};

TEST_P(CorpusModels, ReadWithTheirTopicsAndTables) {
    const CorpusModel& m = GetParam();
    // Subscribed before the read, so that a message raised while parsing is caught and fails the
    // check for an empty list below.
    ilitest::CollectedMessages messages;
    auto td = readili(ilitest::dataFile(m.file), nullptr);
    EXPECT_EQ(td->name, m.transfer);
    const DatenModell& model = td->get_datenmodell();
    EXPECT_EQ(model.name, m.model);
    EXPECT_EQ(model.themen.size(), m.topics);
    EXPECT_EQ(tableCount(model), m.tables);
    EXPECT_TRUE(messages.messages.empty());
    // Assertions that stop the test, because each following line goes through the pointer checked
    // before it.
    ASSERT_NE(td->format, nullptr);
    ASSERT_NE(td->kodierung, nullptr);
    ASSERT_NE(td->kodierung->transferid, nullptr);
    for (auto& [topicName, topic] : model.themen)
        for (auto& [tableName, table] : topic->tabellen)
            for (Attribut* attr : partsOf(table->get_attrdef().attribute)) {
                // Two truth values that must differ: an attribute has either a local part or a
                // relation, never both and never neither.
                EXPECT_NE(attr->has_lokalattribut(), attr->bezattribut != nullptr) << tableName;
                if (attr->has_lokalattribut()) {
                    // The accessors return references and report a missing part by throwing, so a
                    // call that completes shows that the attribute has its type.
                    EXPECT_NO_THROW(attr->get_lokalattribut().get_typ());
                }
            }
}

// The two numbers in each row are topics and then tables over all topics. A new row needs its file
// in the directory that dataFile() points to, and its names must match the spelling inside the
// model, since they are compared as exact strings.
INSTANTIATE_TEST_SUITE_P(
    Files, CorpusModels,
    ::testing::Values(CorpusModel{"DM01AVCH24LV95D.ili", "INTERLIS1", "DM01AVCH24LV95D", 20, 134},
                      CorpusModel{"dm01avso24lv95.ili", "INTERLIS1", "DM01AVSO24LV95", 20, 138},
                      CorpusModel{"surface.ili", "SURFC_TRA", "SURFC", 1, 1},
                      CorpusModel{"enum-test.ili", "EnumTest", "EnumTest", 1, 1},
                      CorpusModel{"format-test.ili", "FormatDefault", "FormatDefault", 1, 1},
                      CorpusModel{"multigeom.ili", "Multigeom", "Multigeom", 1, 1},
                      CorpusModel{"code_AcceptHexCode.ili", "INTERLIS1", "Model", 1, 1},
                      CorpusModel{"ilifmt_AllIli1Datatypes.ili", "Ili1FmtTest", "Model", 1, 2},
                      CorpusModel{"surface_AcceptIli1Surface.ili", "INTERLIS1", "Model", 1, 1},
                      CorpusModel{"references_AcceptIdentOn2RefAttrs.ili", "INTERLIS1", "Model", 1,
                                  3},
                      CorpusModel{"schema_Ili1SchemaWithIdentDef.ili", "transfer", "model", 1, 3},
                      CorpusModel{"ModelAsimpleOk.ili", "ModelA", "ModelA", 1, 1},
                      CorpusModel{"Beispiel1.ili", "INTERLIS1", "Beispiel1", 1, 3},
                      CorpusModel{"ItfReader2_Test1.ili", "Test1", "Test1", 6, 10}));

// Looks both names up from the model downwards. The returned reference belongs to td, so the
// caller has to keep the transfer definition alive for as long as it uses the table.
const Tabelle& tableOf(const TransferDef& td, const char* topic, const char* table) {
    return td.get_datenmodell().get_thema(topic).get_tabelle(table);
}

TEST(CadastralModel, SurfaceWithBaseOverlapsAndLineAttributes) {
    auto td = readili(ilitest::dataFile("DM01AVCH24LV95D.ili"), nullptr);
    const AttrDef& def = tableOf(*td, "Liegenschaften", "ProjLiegenschaft").get_attrdef();
    const Attribut& rel = def.findAttribut("ProjLiegenschaft_von");
    // Addresses are compared, not contents: the relation must lead to the very table object that
    // its topic holds, not to a table that merely looks the same.
    EXPECT_EQ(&rel.get_bezattribut().get_Definition(),
              &tableOf(*td, "Liegenschaften", "ProjGrundstueck"));
    // A cast to a reference throws std::bad_cast when the type is another one, which fails the
    // test, so no null check follows here or at the similar casts below.
    auto& surface =
        dynamic_cast<Einzelflaeche&>(def.findAttribut("Geometrie").get_lokalattribut().get_typ());
    EXPECT_EQ(surface.form->formen, 3);
    EXPECT_DOUBLE_EQ(surface.schnittdef->ueberlappung, 0.05);
    // The vertices take their coordinates from a named domain instead of a type written in place.
    // The reference must end at the model's own LKoord entry, again the same object.
    EXPECT_EQ(&surface.stuetzpunkte->koordtyp->indirect->get_Definition(),
              &td->get_datenmodell().wertebereichdefmap->get_wertebereichdef("LKoord"));
    // Stops here if the surface has no line attributes, since the next line looks one up through
    // this pointer.
    ASSERT_NE(surface.linattrDef, nullptr);
    const Attribut& linienart = surface.linattrDef->findAttribut("Linienart");
    EXPECT_EQ(linienart.optional, 1);
    EXPECT_EQ(dynamic_cast<Aufzaehlung&>(linienart.get_lokalattribut().get_typ()).elemente.size(),
              2u);
    // The type carries its bounds itself, so the limits written in the model are read straight
    // from it.
    auto& area =
        dynamic_cast<Flaechenmass&>(def.findAttribut("Flaechenmass").get_lokalattribut().get_typ());
    EXPECT_EQ(area.min, 1);
    EXPECT_EQ(area.max, 999999999);
}

TEST(CadastralModel, TopicDomainsAndDeepEnumerations) {
    auto td = readili(ilitest::dataFile("DM01AVCH24LV95D.ili"), nullptr);
    // Domains are kept at the level that declares them: BBArt is looked up in the map of this
    // topic, HKoord further down in the map of the model.
    const Thema& bb = td->get_datenmodell().get_thema("Bodenbedeckung");
    ASSERT_NE(bb.wertebereichdefmap, nullptr);
    auto& art = dynamic_cast<Aufzaehlung&>(
        bb.wertebereichdefmap->get_wertebereichdef("BBArt").get_attributtyp());
    // Index 2 is read next, so at least three elements have to be there.
    ASSERT_GE(art.elemente.size(), 3u);
    const Element& humusiert = *art.elemente[2];
    EXPECT_EQ(humusiert.name, "humusiert");
    // Each element may own a further enumeration. The path goes from the third element, humusiert,
    // to its second, Intensivkultur, and on to the first of that, Reben, so both the nesting and
    // the order of the text must survive the read.
    const Element& intensiv = *humusiert.unterAufzaehlung->elemente[1];
    EXPECT_EQ(intensiv.name, "Intensivkultur");
    EXPECT_EQ(intensiv.unterAufzaehlung->elemente[0]->name, "Reben");
    auto& hkoord = dynamic_cast<Koord3&>(
        td->get_datenmodell().wertebereichdefmap->get_wertebereichdef("HKoord").get_attributtyp());
    // The lower height bound is negative, so the sign must survive as well.
    EXPECT_EQ(hkoord.minHoehe, -200);
    EXPECT_EQ(hkoord.maxHoehe, 5000);
}

TEST(CadastralModel, IdentificationsWithSeveralAttributesAndSeveralLines) {
    auto td = readili(ilitest::dataFile("DM01AVCH24LV95D.ili"), nullptr);
    std::size_t multiAttribute = 0, multiLine = 0;
    for (auto& [n, topic] : td->get_datenmodell().themen)
        for (auto& [tn, table] : topic->tabellen) {
            const AttrDef& def = table->get_attrdef();
            // Counts a table once however many identifications it has, whereas the counter below
            // goes up for each identification that names more than one attribute.
            if (def.identdefs.size() > 1) ++multiLine;
            for (IdentDef* id : partsOf(def.identdefs)) {
                if (id->attribute.size() > 1) ++multiAttribute;
                // Every identification must point back to the definition that holds it.
                EXPECT_EQ(id->attrdef, &def);
            }
        }
    // Lower bounds, not exact counts: they show that both forms occur often enough in the model
    // for the back link check above to have covered them.
    EXPECT_GE(multiAttribute, 30u);
    EXPECT_GE(multiLine, 4u);
}

TEST(SmallModels, HexCodesDecimalCodesAndTwoLevelsOfDomains) {
    auto hex = readili(ilitest::dataFile("code_AcceptHexCode.ili"), nullptr);
    // The code was written in hexadecimal and must arrive as its plain value, 32; the next model
    // writes its codes in decimal.
    EXPECT_EQ(hex->kodierung->blankCode, 0x20);
    auto codes = readili(ilitest::dataFile("format-test.ili"), nullptr);
    EXPECT_EQ(codes->kodierung->blankCode, 94);
    EXPECT_EQ(codes->kodierung->undefinedCode, 34);
    EXPECT_EQ(codes->kodierung->continueCode, 96);
    auto enums = readili(ilitest::dataFile("enum-test.ili"), nullptr);
    // This map hangs on the transfer definition itself, one level above the model's map used in
    // the tests before.
    ASSERT_NE(enums->wertebereichdefmap, nullptr);
    EXPECT_TRUE(enums->wertebereichdefmap->has_wertebereichdef("LKoord"));
    const Attribut& nested =
        tableOf(*enums, "Bodenbedeckung", "BoFlaechen").get_attrdef().findAttribut("NestedEnum");
    auto& e = dynamic_cast<Aufzaehlung&>(nested.get_lokalattribut().get_typ());
    // The second element of the attribute's enumeration opens a nested one with two elements.
    EXPECT_EQ(e.elemente[1]->unterAufzaehlung->elemente.size(), 2u);
}

TEST(SmallModels, ScaledNumbersGiveTheRangeItsPowerOfTen) {
    ilitest::CollectedMessages messages;
    auto td = readili(ilitest::dataFile("decimal_GenerateIli1DecWithScaling.ili"), nullptr);
    const Attribut& a = tableOf(*td, "topic", "Knoten").get_attrdef().findAttribut("Name_Nummer");
    auto& range = dynamic_cast<Bereich&>(a.get_lokalattribut().get_typ());
    // Both bounds are scaled, not only one: 1 and 9 times ten to the tenth. The expected values
    // are whole numbers that a double holds exactly, so plain equality is enough.
    EXPECT_EQ(range.min, 1e10);
    EXPECT_EQ(range.max, 9e10);
    // Compared with an empty list instead of asking empty(), so that a failure prints the texts
    // that arrived.
    EXPECT_EQ(messages.messages, std::vector<std::string>{});
}

TEST(SmallModels, SurfaceModelWithCrLfAndIdentOnItsOwnLine) {
    auto td = readili(ilitest::dataFile("surface.ili"), nullptr);
    const AttrDef& def = tableOf(*td, "SURFC_TOP", "SURFC_TBL").get_attrdef();
    // The next line reads the first identification, so there must be exactly one before it goes
    // on.
    ASSERT_EQ(def.identdefs.size(), 1u);
    EXPECT_EQ(def.identdefs[0]->attribute[0]->name, "ID1");
    LinAttrIt it(def);
    // first() places the iterator, and only then does current() have a meaning; null says there is
    // nothing to visit.
    it.first();
    EXPECT_EQ(it.current(), nullptr);  // a surface is not a polyline
}

}  // namespace
