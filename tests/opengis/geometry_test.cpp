/*
 * Writes lines through daoGeomTab into a new SQLite file and reads the rows back with a query of
 * its own, to check how points are spread over rows and how geometries and elements are numbered.
 * Further tests cover a writer without a record set and the rounding of coordinates, which is
 * compared with a detour through printed text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "SqliteQuery.h"
#include "TempDir.h"
#include "basics/bxex.h"
#include "engine/engine.h"
#include "opengis/daoGeomTab.h"

namespace {
class GeometryTable : public ::testing::Test {
protected:
    void SetUp() override {
        database = engine::newDatabase(dir.file("g.sqlite"));
        database->create();
        auto def = database->createTableDef("G");
        // The columns come from the writer's own list, so the table fits what writeLine stores.
        for (const auto& [name, type] : daoGeomTab::columns()) def->addColumn(name, type);
        def->append();
        def->close();
        options.database = database.get();
        writer = std::make_unique<daoGeomTab>(options);
        writer->openRs("G");
    }
    // Closes the writer and the database before the file is read from outside, so it belongs at
    // the end of a test, after the last writeLine.
    std::vector<std::string> rows() {
        writer->closeRs();
        database->close();
        return query(dir.file("g.sqlite"),
                     "SELECT gid, eseq, etype, seq, x0, y0, x1, y1 FROM G ORDER BY gid, eseq, seq");
    }
    static daoGeomRec line(std::initializer_list<std::pair<double, double>> points) {
        daoGeomRec r;
        for (auto [x, y] : points) r.addPoint(x, y);
        return r;
    }

    // Members are destroyed in reverse order: the writer goes before the database it uses, and the
    // directory with the file goes last.
    TempDir dir;
    engine::EngineSession session;
    std::unique_ptr<engine::Database> database;
    daoGeomTabOpts options;
    std::unique_ptr<daoGeomTab> writer;
};
}  // namespace

// Three points make two rows, with (1,1) as the end of the first and the start of the second. A
// second writeLine with the same gid raises eseq to 2, a new gid starts again at 1. A single point
// leaves x1 and y1 at zero, and the empty line uses up gid 3 without a row.
TEST_F(GeometryTable, ConsecutiveRowsShareAPointAndElementsCountPerGeometry) {
    int gid = writer->newGid();
    EXPECT_EQ(gid, 1);
    writer->writeLine(gid, line({{0, 0}, {1, 1}, {2, 0}}));
    writer->writeLine(gid, line({{5, 5}, {6, 6}}));       // a second element of the same geometry
    writer->writeLine(writer->newGid(), line({{7, 8}}));  // a single point keeps its row
    writer->writeLine(writer->newGid(), line({}));        // no point: no row
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "1|1|2|0|0.0|0.0|1.0|1.0",
                          "1|1|2|1|1.0|1.0|2.0|0.0",
                          "1|2|2|0|5.0|5.0|6.0|6.0",
                          "2|1|2|0|7.0|8.0|0.0|0.0",
                      }));
}

TEST_F(GeometryTable, CoordinatesAreRoundedToSixDecimals) {
    writer->writeLine(writer->newGid(),
                      line({{600000.1234567, 2.5}, {-0.0000004, 200000.0000005}}));
    EXPECT_EQ(rows(), std::vector<std::string>{"1|1|2|0|600000.123457|2.5|0.0|200000.000001"});
}

TEST_F(GeometryTable, AFollowingWriterContinuesTheNumbering) {
    writer->newGid();
    writer->newGid();
    daoGeomTab next(options);
    // After 1 and 2 the second writer has to go on with 3, or two geometries would share a number.
    // Numbering needs no open record set.
    next.continueNumbering(writer->nextGid());
    EXPECT_EQ(next.newGid(), 3);
}

TEST(GeometryTableWithoutRecordSet, WritingFailsWithTheWriterMessage) {
    daoGeomTabOpts options;
    daoGeomTab writer(options);
    daoGeomRec points;
    points.addPoint(1, 2);
    try {
        writer.writeLine(1, points);
        FAIL();
    } catch (const EXkolvari& e) {
        EXPECT_EQ(e.number, 2);
        EXPECT_EQ(e.getMessage(), "kein Recordset fuer Geometrie definiert");
    }
}

TEST(CoordinateRounding, EqualsPrintingWithSixDecimalsAndReadingBack) {
    auto viaText = [](double v) {
        // Room for any finite double: the largest has 309 digits before the point, and with sign,
        // point, six decimals and the final zero that makes 318 characters.
        char text[400];
        std::snprintf(text, sizeof text, "%lf", v);
        return std::strtod(text, nullptr);
    };
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5e-6,
                                  1.5e-6,
                                  2.5e-6,
                                  -2.5e-6,
                                  0.0000005,
                                  600000.1234565,
                                  600000.1234575,
                                  2611925.3604995,
                                  1e9,
                                  -3e12,
                                  123456789.0000005,
                                  0.1,
                                  2.5};
    // The fixed seed repeats the same sequence in every run, so a failing value comes up again.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> survey(-3e6, 3e6);
    for (int i = 0; i < 200000; ++i) values.push_back(survey(random));
    // Values that lie exactly halfway in binary: many multiples of 2^-k near six decimals.
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<double>(i) / 1024.0 / 1024.0 * 0.5);
    for (double v : values) {
        double expected = viaText(v), got = daoGeomTab::roundCoordinate(v);
        // Comparing bytes also tells -0.0 from 0.0, which == takes as equal. The hexadecimal
        // output shows the failing value without loss.
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << std::hexfloat << v;
    }
}
