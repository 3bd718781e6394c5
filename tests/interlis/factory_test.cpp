// Reading through a factory: every object comes from it, and an override replaces its class
// everywhere the reader needs one.
#include <gtest/gtest.h>

#include "ili_test_util.h"

namespace {

// Adds nothing to its base; it only has a dynamic type of its own that the test can recognise.
class MyKoord2 : public Koord2 {};

class Koord2Factory : public DatenDefinitionFactory {
public:
    // The only creation function replaced, so the other classes keep the base factory's objects.
    std::unique_ptr<Koord2> createKoord2() override { return std::make_unique<MyKoord2>(); }
};

TEST(FactoryOverride, EveryCoord2IsOfTheSubclassAndNothingElseIs) {
    Koord2Factory factory;
    auto td = ilitest::readText(
        ilitest::withDomains("", "LK = COORD2 0 0 10 10;",
                             "TABLE A = P: COORD2 1 2 3 4; Q: LK; "
                             "L: POLYLINE WITH (STRAIGHTS) VERTEX COORD2 0 0 5 5; "
                             "H: COORD3 0 0 0 1 1 1; NO IDENT END A;"),
        &factory);
    const AttrDef& def = td->get_datenmodell().get_thema("P").get_tabelle("A").get_attrdef();
    auto typeOf = [&](const char* name) -> Attributtyp& {
        return def.findAttribut(name).get_lokalattribut().get_typ();
    };
    // COORD2 reaches the structure in three ways: written at the attribute (P), through the domain
    // LK (Q) and as the vertex type of a line (L). Each must have gone through the override.
    EXPECT_NE(dynamic_cast<MyKoord2*>(&typeOf("P")), nullptr);
    EXPECT_NE(dynamic_cast<MyKoord2*>(&typeOf("Q")), nullptr);
    auto& line = dynamic_cast<Linientyp&>(typeOf("L"));
    EXPECT_NE(dynamic_cast<MyKoord2*>(&line.stuetzpunkte->koordtyp->get_typ()), nullptr);
    // The counterpart: classes without an override stay exactly the base class.
    EXPECT_EQ(dynamicType(typeOf("H")), typeid(Koord3));
    EXPECT_EQ(typeid(line), typeid(Linientyp));
    EXPECT_EQ(dynamicType(*td), typeid(TransferDef));
}

TEST(FactoryUse, EveryObjectComesFromTheFactory) {
    ilitest::CountingFactory factory;
    ilitest::CountingFactory::live = 0;
    {
        auto td = ilitest::readText(ilitest::kSmallestModel, &factory);
        // TransferDef, DatenModell, Thema, Tabelle, AttrDef, Attribut, LokalAttribut, Text,
        // Format, TransferID, Kodierung.
        EXPECT_EQ(ilitest::CountingFactory::live, 11);
        // Asked with count(), because reading the map with [] would add an entry.
        EXPECT_EQ(factory.created.count("BezAttribut"), 0u);
    }
    EXPECT_EQ(ilitest::CountingFactory::live, 0);
}

TEST(FactoryUse, CreationFollowsTheOrderOfTheText) {
    ilitest::CountingFactory factory;
    auto td = ilitest::readText(ilitest::kSmallestModel, &factory);
    // Tables and their definitions are created before their attributes, but an attribute comes
    // from the inside out: first its type, then the local part, then the attribute itself.
    EXPECT_EQ(factory.calls,
              (std::vector<std::string>{"TransferDef", "DatenModell", "Thema", "Tabelle", "AttrDef",
                                        "Text", "LokalAttribut", "Attribut", "Format", "TransferID",
                                        "Kodierung"}));
}

TEST(FactoryUse, AModelWithoutRelationsNeverAsksForABezAttribut) {
    ilitest::CountingFactory factory;
    auto td = readili(ilitest::dataFile("surface.ili"), &factory);
    EXPECT_EQ(factory.created.count("BezAttribut"), 0u);
    // One surface in the text gives one creation call, so nothing is made on trial and thrown
    // away.
    EXPECT_EQ(factory.created["Einzelflaeche"], 1);
}

TEST(FactoryUse, NoFactoryGivesBaseClassesAndTheSameResultTwice) {
    auto first = ilitest::readText(ilitest::kSmallestModel, nullptr);
    auto second = ilitest::readText(ilitest::kSmallestModel, nullptr);
    // Looked up in the first result after the second read, with both alive, so a reader that
    // reused or reset shared state would show here.
    const Attribut& x =
        first->get_datenmodell().get_thema("P").get_tabelle("A").get_attrdef().findAttribut("X");
    EXPECT_EQ(dynamicType(x.get_lokalattribut().get_typ()), typeid(Text));
    EXPECT_EQ(dynamicType(second->get_datenmodell()), typeid(DatenModell));
}

}  // namespace
