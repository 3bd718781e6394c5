// A table of the target is used for a dataset only when its columns are those the model makes:
// the same names in the same order with the same types; the difference is named.
#include <gtest/gtest.h>

#include "opengis/daoDataset.h"

namespace {

using engine::ColumnDescription;
using engine::ColumnType;

// Columns are compared by position, ignoring upper and lower case in names. The third member
// separates a geometry from plain text: both have the type Text, and only the flag makes the
// message say Geometrie.
TEST(DatasetColumns, TheFirstDifferenceIsNamed) {
    const std::vector<ColumnDescription> model = {{"dataset", ColumnType::Text, false},
                                                  {"id", ColumnType::Long, false},
                                                  {"Art", ColumnType::Integer, false},
                                                  {"geom", ColumnType::Text, true}};
    struct Case {
        const char* what;
        std::vector<ColumnDescription> existing;
        const char* difference;  // empty: the same
    };
    // The position in a message counts from 1. With id and Art exchanged, positions 2 and 3 both
    // differ, but only position 2 is named. Without the dataset column the table is also too
    // short, yet the wrong name at position 1 is met first; a column is called missing when all
    // those before it agree. The umlaut is expected as the single Latin-1 byte F6.
    const Case cases[] = {
        {"the same", model, ""},
        {"names in another case",
         {{"DATASET", ColumnType::Text, false},
          {"Id", ColumnType::Long, false},
          {"art", ColumnType::Integer, false},
          {"Geom", ColumnType::Text, true}},
         ""},
        {"one column less", {model[0], model[1], model[2]}, "die Spalte <geom> fehlt"},
        {"one column more",
         {model[0], model[1], model[2], model[3], {"Neu", ColumnType::Text, false}},
         "die Spalte <Neu> geh\xF6rt nicht zu diesem Modell"},
        {"another order",
         {model[0], model[2], model[1], model[3]},
         "an Stelle 2 steht die Spalte <Art> statt <id>"},
        {"another type",
         {model[0], model[1], {"Art", ColumnType::Text, false}, model[3]},
         "die Spalte <Art> hat den Typ Text statt Ganzzahl (16 Bit)"},
        {"text where the geometry goes",
         {model[0], model[1], model[2], {"geom", ColumnType::Text, false}},
         "die Spalte <geom> hat den Typ Text statt Geometrie"},
        {"a table without the dataset",
         {model[1], model[2], model[3]},
         "an Stelle 1 steht die Spalte <id> statt <dataset>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model comes first and the existing table second; exchanged, a missing column would
        // be reported as a surplus one.
        EXPECT_EQ(dataset::differenceOf(model, c.existing), c.difference);
    }
}

}  // namespace
