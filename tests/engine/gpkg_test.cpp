// The SQLite backend as a GeoPackage: metadata, layers, geometry cells, geometry set by key,
// R-tree indexes and the replacement of layers, each checked in the file with plain SQLite.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/reference_systems.h"
#include "engine_fixture.h"

namespace {

using enginetest::executeRaw;
using enginetest::failureOf;
using enginetest::query;
using enginetest::queryOne;

// The kind is left at its default, which the tests below store in Point layers and see refused in
// a Polygon layer.
geometry::Geometry point(double x, double y) {
    geometry::Geometry g;
    g.parts.push_back({{x, y, 0}});
    return g;
}

// One ring of five vertices whose last repeats the first to close it. The vertex count matters to
// the blob lengths expected further down.
geometry::Geometry square(double x, double y, double side) {
    geometry::Geometry g;
    g.kind = geometry::Kind::Polygon;
    g.parts.push_back(
        {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}, {x, y, 0}});
    return g;
}

class GeoPackage : public enginetest::EngineFileTest {
protected:
    std::string gpkg() const { return file("test.gpkg"); }

    std::unique_ptr<engine::Database> newGpkg() {
        auto db = engine::newDatabase(gpkg());
        db->create();
        return db;
    }

    // A layer "L" with an id, a text and a geometry column of the kind, in EPSG:2056.
    void addLayer(engine::Database& db, const std::string& name, geometry::Kind kind,
                  int srid = 2056) {
        // The system must be in the file before append, which refuses an unknown number. With srid
        // 0 or less nothing is added; otherwise it must be a code epsgReference knows, since the
        // result is dereferenced at once.
        if (srid > 0) db.addSpatialReference(*engine::epsgReference(srid));
        auto def = db.createTableDef(name);
        def->addColumn("id", engine::ColumnType::Long);
        def->addColumn("tid", engine::ColumnType::Text);
        def->addGeometryColumn({"geom", kind, false, srid});
        def->append();
        def->close();
    }

    // Opens and closes a record set for each feature, so the row is written on return. A null
    // geometry leaves the cell NULL. The column id is ordinary data and may repeat; the row key is
    // the separate fid.
    void addFeature(engine::Database& db, const std::string& table, int id,
                    const geometry::Geometry* geometry) {
        auto rs = db.openRecordset(table);
        rs->addNew();
        rs->setWhole(rs->columnIndex("id"), id);
        rs->setValue("tid", "T" + std::to_string(id));
        if (geometry) rs->setGeometry(rs->columnIndex("geom"), *geometry);
        rs->update();
        rs->close();
    }
};

// Closes the database before the file is read with plain SQLite. The three reference systems must
// be there without any layer having asked for them.
TEST_F(GeoPackage, ANewFileIsAGeoPackageWithTheRequiredReferenceSystems) {
    auto db = newGpkg();
    EXPECT_TRUE(db->hasLayers());
    db->close();
    // The number is the four letters GPKG read as a big-endian integer, 0x47504B47, by which a
    // reader recognises the format.
    EXPECT_EQ(queryOne(gpkg(), "PRAGMA application_id"), "1196444487");
    EXPECT_EQ(queryOne(gpkg(), "PRAGMA user_version"), "10300");
    // Made for a transfer of unknown size: the pages of a small file, as an SQLite file's.
    EXPECT_EQ(queryOne(gpkg(), "PRAGMA page_size"), "4096");
    EXPECT_EQ(query(gpkg(),
                    "SELECT srs_id, organization, organization_coordsys_id FROM "
                    "gpkg_spatial_ref_sys ORDER BY srs_id"),
              (std::vector<std::string>{"-1|NONE|-1", "0|NONE|0", "4326|EPSG|4326"}));
    // The definition's full wording is left open; it just has to mention WGS.
    EXPECT_NE(queryOne(gpkg(), "SELECT definition FROM gpkg_spatial_ref_sys WHERE srs_id = 4326")
                  .find("WGS"),
              std::string::npos);
    for (const char* table : {"gpkg_contents", "gpkg_geometry_columns", "gpkg_extensions"})
        EXPECT_EQ(
            queryOne(gpkg(), std::string("SELECT count(*) FROM sqlite_master WHERE name = '") +
                                 table + "'"),
            "1")
            << table;
}

TEST_F(GeoPackage, AnSqliteTargetHasNoLayersAndRefusesGeometry) {
    auto db = newFile();
    EXPECT_FALSE(db->hasLayers());
    auto def = db->createTableDef("T");
    // The refusal comes when the column is added, not at append, so a caller learns of it before
    // any table exists.
    EXPECT_EQ(failureOf([&] {
                  def->addGeometryColumn({"geom", geometry::Kind::Point, false, 0});
              }).number(),
              engine::kGeneral);
    db->close();
    // Zero is what SQLite reports when no application id was set, so the file is not marked as a
    // GeoPackage.
    EXPECT_EQ(queryOne(path(), "PRAGMA application_id"), "0");
    EXPECT_EQ(queryOne(path(), "PRAGMA page_size"), "4096");
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'gpkg%'"), "0");
}

TEST_F(GeoPackage, ATableWithAGeometryColumnIsRegisteredAsALayer) {
    auto db = newGpkg();
    addLayer(*db, "Punkte", geometry::Kind::Point);
    db->close();
    EXPECT_EQ(queryOne(gpkg(),
                       "SELECT data_type || '|' || identifier || '|' || srs_id FROM "
                       "gpkg_contents WHERE table_name = 'Punkte'"),
              "features|Punkte|2056");
    // SELECT * follows the table's column order: table, column, geometry type, reference system,
    // then the z and m flags, both 0 for plain two-dimensional data.
    EXPECT_EQ(query(gpkg(), "SELECT * FROM gpkg_geometry_columns"),
              (std::vector<std::string>{"Punkte|geom|POINT|2056|0|0"}));
    // The row id readers use as the feature id.
    EXPECT_EQ(
        query(gpkg(), "SELECT name, type, pk FROM pragma_table_info('Punkte')"),
        (std::vector<std::string>{"id|INTEGER|0", "tid|TEXT|0", "geom|POINT|0", "fid|INTEGER|1"}));
}

TEST_F(GeoPackage, ALayerWithoutReferenceSystemIsInTheUndefinedCartesianOne) {
    auto db = newGpkg();
    // With 0 addLayer registers no system, and the engine must turn the 0 into the -1 that every
    // new file already holds.
    addLayer(*db, "L", geometry::Kind::Point, 0);
    db->close();
    EXPECT_EQ(queryOne(gpkg(), "SELECT srs_id FROM gpkg_geometry_columns"), "-1");
}

TEST_F(GeoPackage, AReferenceSystemNotAddedBeforeIsRefused) {
    auto db = newGpkg();
    auto def = db->createTableDef("L");
    def->addColumn("id", engine::ColumnType::Long);
    def->addGeometryColumn({"geom", geometry::Kind::Point, false, 21781});
    // Adding the column raises nothing; append is where the number is looked up. The message must
    // name it so that the user knows which system is missing.
    EXPECT_NE(failureOf([&] { def->append(); }).description().find("21781"), std::string::npos);
}

TEST_F(GeoPackage, GeometryIsStoredAsABlobAndOtherValuesAreRefused) {
    auto db = newGpkg();
    addLayer(*db, "L", geometry::Kind::Point);
    geometry::Geometry p = point(2600000.5, 1200000.25);
    addFeature(*db, "L", 1, &p);
    addFeature(*db, "L", 2, nullptr);
    auto rs = db->openRecordset("L");
    // This row takes the refused values and is never passed to update, so close drops it; the
    // final query finds just the two features added before.
    rs->addNew();
    const int geom = rs->columnIndex("geom");
    // Text is refused in a geometry column even when it describes a point. A geometry of the wrong
    // kind gets the same number, while a geometry for a text column is a general error.
    EXPECT_EQ(failureOf([&] { rs->setValue(geom, "POINT(1 2)"); }).number(), engine::kValueRefused);
    EXPECT_EQ(failureOf([&] { rs->setGeometry(geom, square(0, 0, 1)); }).number(),
              engine::kValueRefused);
    EXPECT_EQ(failureOf([&] { rs->setGeometry(rs->columnIndex("tid"), p); }).number(),
              engine::kGeneral);
    rs->close();
    db->close();
    // The first eight bytes are the GeoPackage header: 47 50 is "GP", 00 the version, 03 the
    // flags, and 08 08 00 00 the reference system in little-endian order, 8 * 256 + 8 = 2056. A
    // NULL cell gives an empty hex text.
    EXPECT_EQ(
        query(gpkg(), "SELECT id, tid, typeof(geom), hex(substr(geom, 1, 8)) FROM L ORDER BY fid"),
        (std::vector<std::string>{"1|T1|blob|47500003"
                                  "08080000",
                                  "2|T2|null|"}));
}

TEST_F(GeoPackage, TheUpdaterSetsTheGeometryOfEveryRowOfAKey) {
    auto db = newGpkg();
    addLayer(*db, "F", geometry::Kind::Polygon);
    // Key 5 occurs twice on purpose: one set must reach both rows.
    for (int id : {5, 3, 5, 9}) addFeature(*db, "F", id, nullptr);
    auto updater = db->openGeometryUpdater("F", "id", "geom");
    updater->set(5, square(0, 0, 2));
    // A geometry without parts is still a value and is stored as a blob, not as NULL.
    updater->set(3, geometry::Geometry{geometry::Kind::Polygon, false, {}});
    updater->set(7, square(0, 0, 1));  // no such row: nothing happens
    // The refused set must leave the row untouched, so row 9 is still NULL in the result below.
    EXPECT_EQ(failureOf([&] { updater->set(9, point(1, 1)); }).number(), engine::kValueRefused);
    updater->close();
    EXPECT_EQ(failureOf([&] { db->openGeometryUpdater("F", "id", "other"); }).number(),
              engine::kNoColumn);
    db->close();
    // The empty polygon carries the empty flag and no envelope.
    EXPECT_EQ(query(gpkg(), "SELECT id, length(geom), hex(substr(geom, 4, 1)) FROM F ORDER BY fid"),
              (std::vector<std::string>{"5|133|03", "3|17|11", "5|133|03", "9|NULL|"}));
}

TEST_F(GeoPackage, ASpatialIndexIsAnRTreeWithTriggersFilledFromTheRows) {
    auto db = newGpkg();
    addLayer(*db, "L", geometry::Kind::Polygon);
    geometry::Geometry a = square(2600000, 1200000, 10);
    geometry::Geometry b = square(2600100, 1200050, 5);
    geometry::Geometry empty{geometry::Kind::Polygon, false, {}};
    addFeature(*db, "L", 1, &a);
    addFeature(*db, "L", 2, &empty);
    addFeature(*db, "L", 3, &b);
    addFeature(*db, "L", 4, nullptr);
    engine::IndexRequest plain{"L", "idx0", {"id"}, true, true};
    // The last flag asks for a spatial index, which may share a batch with ordinary ones.
    engine::IndexRequest spatial{"L", "rtree", {"geom"}, false, false, true};
    engine::IndexOutcomes outcomes = db->createIndexes({plain, spatial});
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[0]);
    EXPECT_FALSE(outcomes[1]);
    db->close();
    // Rows 2 and 4, empty and NULL, have no envelope and so no entry. The limits come back exactly
    // because single precision holds whole numbers of this size.
    EXPECT_EQ(query(gpkg(), "SELECT id, minx, maxx, miny, maxy FROM rtree_L_geom ORDER BY id"),
              (std::vector<std::string>{"1|2600000.0|2600010.0|1200000.0|1200010.0",
                                        "3|2600100.0|2600105.0|1200050.0|1200055.0"}));
    // The triggers keep the tree in step when another program changes the layer later, so each of
    // them has to exist under its expected name.
    EXPECT_EQ(query(gpkg(), "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
              (std::vector<std::string>{"rtree_L_geom_delete", "rtree_L_geom_insert",
                                        "rtree_L_geom_update1", "rtree_L_geom_update2",
                                        "rtree_L_geom_update3", "rtree_L_geom_update4"}));
    EXPECT_EQ(queryOne(gpkg(), "SELECT extension_name || '|' || scope FROM gpkg_extensions"),
              "gpkg_rtree_index|write-only");
    // The layer's extent is the union of the envelopes: the minimum comes from square a, the
    // maximum from square b. queryOne works without a WHERE because the file has one layer.
    EXPECT_EQ(queryOne(gpkg(),
                       "SELECT min_x || '|' || max_x || '|' || min_y || '|' || max_y FROM "
                       "gpkg_contents"),
              "2600000.0|2600105.0|1200000.0|1200055.0");
}

// Thousands of rows make an R-tree of several levels, which SQLite's own module must find sound
// and keep changing; its searches find what a search of the rows finds.
TEST_F(GeoPackage, AManyLevelSpatialIndexIsSoundAndFindsWhatTheRowsHold) {
    auto db = newGpkg();
    addLayer(*db, "L", geometry::Kind::Polygon);
    {
        auto rs = db->openRecordset("L");
        const int id = rs->columnIndex("id"), geom = rs->columnIndex("geom");
        // The squares stand in a grid of 80 columns and 75 rows. Sides run from 1.0 to 5.2, more
        // than the row step of 4.1, so some neighbours overlap.
        for (int i = 0; i < 6000; ++i) {
            rs->addNew();
            rs->setWhole(id, i);
            // Limits no single precision number holds: the index rounds them outwards.
            geometry::Geometry g = square(2600000.123 + (i % 80) * 7.3,
                                          1200000.456 + (i / 80) * 4.1, 1.0 + (i % 7) * 0.7);
            rs->setGeometry(geom, g);
            rs->update();
        }
        rs->close();
    }
    // The outcome is not looked at here; without the index the queries below would fail.
    db->createIndexes({{"L", "rtree", {"geom"}, false, false, true}});
    db->close();
    // rtreecheck is SQLite's own test of the tree's structure and answers "ok" when it finds no
    // inconsistency.
    EXPECT_EQ(queryOne(gpkg(), "SELECT rtreecheck('rtree_L_geom')"), "ok");
    // Node 1 is the root, and its first two bytes hold the depth of the tree.
    EXPECT_EQ(queryOne(gpkg(),
                       "SELECT hex(substr(data, 1, 2)) FROM rtree_L_geom_node WHERE "
                       "nodeno = 1"),
              "0002");  // the depth: leaves, a level of nodes, the root
    EXPECT_EQ(queryOne(gpkg(), "SELECT count(*) FROM rtree_L_geom"), "6000");
    // Every envelope holds its square (the index's id is the row's fid, i + 1).
    EXPECT_EQ(queryOne(gpkg(),
                       "SELECT count(*) FROM rtree_L_geom WHERE minx > 2600000.123 + ((id - 1) % "
                       "80) * 7.3 OR maxx < 2600000.123 + ((id - 1) % 80) * 7.3 + 1.0 + ((id - 1) "
                       "% 7) * 0.7 OR miny > 1200000.456 + ((id - 1) / 80) * 4.1 OR maxy < "
                       "1200000.456 + ((id - 1) / 80) * 4.1 + 1.0 + ((id - 1) % 7) * 0.7"),
              "0");
    struct Window {
        double minX, maxX, minY, maxY;
    };
    const Window windows[] = {{2600000, 2600020, 1200000, 1200010},   // a corner
                              {2600200, 2600260, 1200100, 1200180},   // inside
                              {2600580, 2601000, 1200300, 1201000},   // the far corner and beyond
                              {2599000, 2599999, 1200000, 1200100},   // beside all rows
                              {2590000, 2610000, 1190000, 1210000}};  // around all rows
    for (const Window& w : windows) {
        // The module's search against a plain scan of its rows ("+" keeps a column's limit
        // from the module's search).
        auto count = [&](const char* column) {
            char sql[400];
            // Joining the count with the sum of the ids also reveals a search that finds the right
            // number of wrong rows. total gives 0.0 when nothing matches, where sum would give
            // NULL and make the whole text NULL.
            std::snprintf(sql, sizeof sql,
                          "SELECT count(*) || '|' || total(id) FROM rtree_L_geom WHERE %smaxx >= "
                          "%.3f AND %sminx <= %.3f AND %smaxy >= %.3f AND %sminy <= %.3f",
                          column, w.minX, column, w.maxX, column, w.minY, column, w.maxY);
            return queryOne(gpkg(), sql);
        };
        EXPECT_EQ(count(""), count("+")) << w.minX << " " << w.minY;
    }
    // Changed by the module itself afterwards: rows added, moved and deleted.
    executeRaw(gpkg(),
               "INSERT INTO rtree_L_geom VALUES (7001, 2599990, 2599991, 1200001, 1200002);"
               "UPDATE rtree_L_geom SET minx = minx + 100, maxx = maxx + 100 WHERE id % 3 = 0;"
               "DELETE FROM rtree_L_geom WHERE id % 5 = 0;");
    EXPECT_EQ(queryOne(gpkg(), "SELECT rtreecheck('rtree_L_geom')"), "ok");
    // 6000 rows and the added one, less the 1200 ids divisible by 5. Id 7001 is divisible neither
    // by 5 nor by 3, so it is neither deleted nor moved.
    EXPECT_EQ(queryOne(gpkg(), "SELECT count(*) FROM rtree_L_geom"), "4801");
    // The point lies inside the added envelope and left of the grid, and the moved rows went
    // further right, so a single id must come back.
    EXPECT_EQ(queryOne(gpkg(),
                       "SELECT group_concat(id) FROM rtree_L_geom WHERE maxx >= 2599990.5 AND "
                       "minx <= 2599990.5 AND maxy >= 1200001.5 AND miny <= 1200001.5"),
              "7001");
}

// The R-tree of a layer made in the run comes from the envelopes seen as its rows were written;
// whatever that does not show (a row set again, rows deleted, rows of an earlier run) must leave
// the index holding what the rows hold at the end.
TEST_F(GeoPackage, ASpatialIndexHoldsWhatTheRowsHoldAtTheEndHoweverTheyWereWritten) {
    // Whole numbers, which single precision holds exactly, let the expected limits be written as
    // plain text.
    const geometry::Geometry a = square(2600000, 1200000, 10), b = square(2600100, 1200050, 5),
                             c = square(2600200, 1200100, 2);
    const geometry::Geometry empty{geometry::Kind::Polygon, false, {}};
    const std::string rowA = "2600000.0|2600010.0|1200000.0|1200010.0",
                      rowB = "2600100.0|2600105.0|1200050.0|1200055.0",
                      rowC = "2600200.0|2600202.0|1200100.0|1200102.0";
    // Each case gets a fresh file with an empty polygon layer "L"; write fills it, and the index
    // is built afterwards. The expected ids are row keys (fid), not values of the column id.
    struct Case {
        const char* name;
        std::function<void(engine::Database&)> write;
        std::vector<std::string> rtree;  // id|minx|maxx|miny|maxy
        std::string extent;              // min_x|max_x|min_y|max_y of the contents
    };
    const std::vector<Case> cases = {
        {"rows added",
         [&](engine::Database& db) {
             addFeature(db, "L", 1, &a);
             addFeature(db, "L", 2, nullptr);
             addFeature(db, "L", 3, &b);
         },
         {"1|" + rowA, "3|" + rowB},
         "2600000.0|2600105.0|1200000.0|1200055.0"},
        {"geometry set afterwards, out of order",
         [&](engine::Database& db) {
             // Rows get their fid in the order written: ids 1, 3, 4, 2 become fids 1, 2, 3, 4. So
             // b, set for id 3, is expected at 2, and c, set for id 2, at 4; fid 3 stays NULL and
             // has no entry.
             for (int id : {1, 3, 4}) addFeature(db, "L", id, nullptr);
             addFeature(db, "L", 2, &empty);
             auto updater = db.openGeometryUpdater("L", "id", "geom");
             updater->set(3, b);
             updater->set(2, c);
             updater->set(1, a);
             updater->close();
         },
         {"1|" + rowA, "2|" + rowB, "4|" + rowC},
         "2600000.0|2600202.0|1200000.0|1200102.0"},
        {"geometry set twice",
         [&](engine::Database& db) {
             addFeature(db, "L", 1, &a);
             addFeature(db, "L", 2, &b);
             auto updater = db.openGeometryUpdater("L", "id", "geom");
             // The later geometry must replace the envelope seen when the row was added, and the
             // empty one must take row 2 out. The extent shrinks to c alone, so it cannot be a
             // union of all that was ever written.
             updater->set(1, c);
             updater->set(2, empty);
             updater->close();
         },
         {"1|" + rowC},
         "2600200.0|2600202.0|1200100.0|1200102.0"},
        {"rows deleted",
         [&](engine::Database& db) {
             addFeature(db, "L", 1, &a);
             addFeature(db, "L", 2, &b);
             // The envelope of the deleted row must not survive in the index or in the extent.
             db.deleteRows("L", "id", "1");
         },
         {"2|" + rowB},
         "2600100.0|2600105.0|1200050.0|1200055.0"},
        {"rows of an earlier run",
         [&](engine::Database& db) {
             addFeature(db, "L", 1, &a);
             // Row 1 was written before the reopening, so its envelope has to come from the table
             // while row 2 is written in the new run.
             db.close();
             db.open();
             addFeature(db, "L", 2, &c);
         },
         {"1|" + rowA, "2|" + rowC},
         "2600000.0|2600202.0|1200000.0|1200102.0"},
        {"layer made again",
         [&](engine::Database& db) {
             addFeature(db, "L", 1, &a);
             // The new table starts again at fid 1, so an envelope remembered from the old "L"
             // would show up as a under the same key. addLayer also adds the same reference system
             // a second time, which must be accepted.
             db.deleteTable("L");
             addLayer(db, "L", geometry::Kind::Polygon);
             addFeature(db, "L", 1, &b);
         },
         {"1|" + rowB},
         "2600100.0|2600105.0|1200050.0|1200055.0"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // create must start without the file of the previous case. In the first round there is
        // none, and the failed removal does not matter.
        std::remove(gpkg().c_str());
        auto db = newGpkg();
        addLayer(*db, "L", geometry::Kind::Polygon);
        test.write(*db);
        engine::IndexOutcomes outcomes =
            db->createIndexes({{"L", "rtree", {"geom"}, false, false, true}});
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0]);
        db->close();
        // The index itself, its structure and the recorded extent are checked separately, as each
        // could be wrong while the others are right.
        EXPECT_EQ(query(gpkg(), "SELECT id, minx, maxx, miny, maxy FROM rtree_L_geom ORDER BY id"),
                  test.rtree);
        EXPECT_EQ(queryOne(gpkg(), "SELECT rtreecheck('rtree_L_geom')"), "ok");
        EXPECT_EQ(queryOne(gpkg(),
                           "SELECT min_x || '|' || max_x || '|' || min_y || '|' || max_y FROM "
                           "gpkg_contents"),
                  test.extent);
    }
}

TEST_F(GeoPackage, ASpatialIndexOnAPlainTableFailsAndStopsTheBatch) {
    auto db = newGpkg();
    enginetest::addTable(*db, "P", {{"id", engine::ColumnType::Long}});
    addLayer(*db, "L", geometry::Kind::Point);
    // Column id exists in "P" but is no geometry column, which counts as a missing column. The
    // second request is valid by itself, so its absence shows that the batch stopped.
    engine::IndexOutcomes outcomes = db->createIndexes(
        {{"P", "rtree", {"id"}, false, false, true}, {"L", "idx0", {"id"}, true, true}});
    ASSERT_EQ(outcomes.size(), 2u);
    ASSERT_TRUE(outcomes[0]);
    EXPECT_EQ(outcomes[0]->number(), engine::kNoColumn);
    EXPECT_FALSE(outcomes[1]);  // not begun
    db->close();
    // An empty outcome does not prove that an index was made, so the file is asked. The engine's
    // name for it joins table and index with a dot.
    EXPECT_EQ(queryOne(gpkg(), "SELECT count(*) FROM sqlite_master WHERE name = 'L.idx0'"), "0");
}

// Two layers with the same column and index names differ just in the table name, so a cleanup that
// matches too widely would also take entries of "Fremd".
TEST_F(GeoPackage, DeletingALayerForgetsItAndItsIndexAndLeavesOtherLayersAlone) {
    auto db = newGpkg();
    addLayer(*db, "Alt", geometry::Kind::Point);
    addLayer(*db, "Fremd", geometry::Kind::Point);
    geometry::Geometry p = point(2600000, 1200000);
    addFeature(*db, "Alt", 1, &p);
    addFeature(*db, "Fremd", 1, &p);
    db->createIndexes({{"Alt", "rtree", {"geom"}, false, false, true},
                       {"Fremd", "rtree", {"geom"}, false, false, true}});
    db->deleteTable("alt");  // the engine matches names regardless of case
    db->close();
    // A deleted layer has to vanish from the contents, the geometry columns, the extensions and
    // the schema; an entry left in one of them would point at a table that no longer exists.
    EXPECT_EQ(query(gpkg(), "SELECT table_name FROM gpkg_contents"),
              (std::vector<std::string>{"Fremd"}));
    EXPECT_EQ(query(gpkg(), "SELECT table_name FROM gpkg_geometry_columns"),
              (std::vector<std::string>{"Fremd"}));
    EXPECT_EQ(query(gpkg(), "SELECT table_name FROM gpkg_extensions"),
              (std::vector<std::string>{"Fremd"}));
    EXPECT_EQ(query(gpkg(),
                    "SELECT name FROM sqlite_master WHERE name IN ('rtree_Alt_geom', "
                    "'rtree_Fremd_geom')"),
              (std::vector<std::string>{"rtree_Fremd_geom"}));
}

TEST_F(GeoPackage, AnExistingFileIsOpenedAsGeoPackageUnlessAnotherProgramOwnsIt) {
    {
        // There is no call of close: the end of the block destroys the database, and the file must
        // be complete by then.
        auto db = newGpkg();
        addLayer(*db, "L", geometry::Kind::Point);
    }
    auto again = engine::newDatabase(gpkg());
    again->open();
    EXPECT_TRUE(again->hasLayers());
    again->close();
    // The three required systems plus 2056 make 4; opening the file again must not add them twice.
    EXPECT_EQ(queryOne(gpkg(), "SELECT count(*) FROM gpkg_spatial_ref_sys"), "4");

    // A plain SQLite file named .gpkg becomes one; another program's file stays as it is.
    executeRaw(file("plain.gpkg"), "CREATE TABLE x (a)");
    auto plain = engine::newDatabase(file("plain.gpkg"));
    plain->open();
    plain->close();
    EXPECT_EQ(queryOne(file("plain.gpkg"), "PRAGMA application_id"), "1196444487");
    // A nonzero application id marks the file as someone else's, whereas the plain file above,
    // with none set, was taken over.
    executeRaw(file("other.gpkg"), "PRAGMA application_id = 42; CREATE TABLE x (a)");
    auto other = engine::newDatabase(file("other.gpkg"));
    const engine::EngineError refusal = failureOf([&] { other->open(); });
    EXPECT_EQ(refusal.number(), engine::kNotADatabase);
    EXPECT_FALSE(other->isOpen());
    // The one entry is table x, so the refusal came before any metadata was written.
    EXPECT_EQ(queryOne(file("other.gpkg"), "SELECT count(*) FROM sqlite_master"), "1");
}

TEST_F(GeoPackage, TheTargetKindFollowsTheExtensionInAnyCase) {
    EXPECT_TRUE(engine::isGeoPackageTarget("a/b.gpkg"));
    EXPECT_TRUE(engine::isGeoPackageTarget("B.GPKG"));
    // A name that is nothing but a leading dot and letters has no extension. In the next two, the
    // last extension decides, and a connection address is no file whatever its ending.
    EXPECT_FALSE(engine::isGeoPackageTarget(".gpkg"));
    EXPECT_FALSE(engine::isGeoPackageTarget("b.gpkg.sqlite"));
    EXPECT_FALSE(engine::isGeoPackageTarget("postgresql://h/x.gpkg"));
    // newDatabase must apply the same rule, not just the function asked above.
    auto db = engine::newDatabase(file("UPPER.GPKG"));
    db->create();
    EXPECT_TRUE(db->hasLayers());
}

// The empty results for 999999 and 0 matter as much as the definitions: callers must test the
// optional before they use it.
TEST(ReferenceSystems, DefinitionsComeFromProj) {
    std::optional<engine::SpatialReference> lv95 = engine::epsgReference(2056);
    ASSERT_TRUE(lv95);
    EXPECT_EQ(lv95->srid, 2056);
    EXPECT_EQ(lv95->organization, "EPSG");
    EXPECT_EQ(lv95->organizationCode, 2056);
    EXPECT_EQ(lv95->name, "CH1903+ / LV95");
    // rfind with position 0 looks at the very start, so this tests a prefix and leaves the rest of
    // the definition open.
    EXPECT_EQ(lv95->definition.rfind("PROJCS[\"CH1903+ / LV95\"", 0), 0u);
    EXPECT_TRUE(engine::epsgReference(21781));
    EXPECT_FALSE(engine::epsgReference(999999));
    EXPECT_FALSE(engine::epsgReference(0));
}

}  // namespace
