// Map layers in the PostgreSQL backend on the test server: geometry columns typed by kind, Z and
// reference system that geometry_columns lists, geometry sent as EWKB in binary COPY and read
// back by PostGIS itself, geometry set after the rows, GiST indexes, and the refusal of a
// database without PostGIS before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PgQuery.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

// geometry_columns looks at every table of the database: when another test drops one of its
// tables at that moment, the server fails the query ("could not open relation"); it is asked
// again then.
std::string fromGeometryColumns(const std::string& sql, const std::vector<std::string>& values) {
    for (int attempt = 0;; ++attempt) {
        try {
            return pgQueryOne(testServerUri(), sql, values);
        } catch (const std::exception& e) {
            if (attempt >= 20 ||
                std::string(e.what()).find("could not open relation") == std::string::npos)
                throw;
        }
    }
}

using engine::ColumnType;
using geometry::Geometry;
using geometry::Kind;
using geometry::Point;

Geometry shape(Kind kind, std::vector<std::vector<Point>> parts, bool hasZ = false) {
    Geometry g;
    g.kind = kind;
    g.hasZ = hasZ;
    g.parts = std::move(parts);
    return g;
}

// A square of side `side` at (x, y), closed, counter-clockwise.
std::vector<Point> square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The URI with one more parameter; the test server's URIs have none yet.
std::string withOption(const std::string& uri, const std::string& option) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + option;
}

class PostgisTest : public EngineFileTest {
protected:
    void SetUp() override {
        if (testServerUri().empty())
            GTEST_SKIP() << "no PostgreSQL test server (KOLVARI_TEST_PG_URI is not set)";
        EngineFileTest::SetUp();
        schema_ = std::make_unique<PgTestSchema>(testServerUri());
    }
    std::unique_ptr<engine::Database> newLayerDatabase() {
        engine::TargetOptions options;
        options.schema = schema_->name();
        options.postgis = true;
        auto database = engine::newDatabase(testServerUri(), options);
        database->create();
        return database;
    }
    std::vector<std::string> rows(const std::string& sql) {
        return pgQuery(
            withOption(testServerUri(), "options=-csearch_path%3D" + schema_->name() + ",public"),
            sql);
    }
    // A layer table "name" (tid text, fid integer, geom of the kind) with its reference system.
    void addLayer(engine::Database& database, const std::string& name, Kind kind, bool hasZ,
                  int srid = 2056) {
        auto definition = database.createTableDef(name);
        definition->addColumn("tid", ColumnType::Text);
        definition->addColumn("fid", ColumnType::Long);
        definition->addGeometryColumn({"geom", kind, hasZ, srid});
        definition->append();
    }
    std::unique_ptr<PgTestSchema> schema_;
};

TEST_F(PostgisTest, LayersAreTypedByKindZAndReferenceSystemAndKeepTheirGeometry) {
    const struct {
        const char* table;
        Kind kind;
        bool hasZ;
        Geometry value;
        const char* listed;  // geometry_columns: type, coordinate dimension, SRID
        const char* text;    // ST_AsText of what the server holds
    } cases[] = {
        {"Punkt", Kind::Point, false, shape(Kind::Point, {{{2600000.5, 1200000.25}}}),
         "POINT|2|2056", "POINT(2600000.5 1200000.25)"},
        {"PunktZ", Kind::Point, true, shape(Kind::Point, {{{2600000, 1200000, 432.5}}}, true),
         "POINT|3|2056", "POINT Z (2600000 1200000 432.5)"},
        {"Linie", Kind::LineString, false,
         shape(Kind::LineString, {{{2600000, 1200000}, {2600010, 1200000}, {2600010, 1200005}}}),
         "LINESTRING|2|2056", "LINESTRING(2600000 1200000,2600010 1200000,2600010 1200005)"},
        {"LinieZ", Kind::LineString, true, shape(Kind::LineString, {{{0, 0, 1}, {3, 4, 2}}}, true),
         "LINESTRING|3|2056", "LINESTRING Z (0 0 1,3 4 2)"},
        {"Flaeche", Kind::Polygon, false, shape(Kind::Polygon, {square(0, 0, 10), square(2, 2, 3)}),
         "POLYGON|2|2056", "POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,5 2,5 5,2 5,2 2))"},
        {"Leer", Kind::Polygon, false, shape(Kind::Polygon, {}), "POLYGON|2|2056", "POLYGON EMPTY"},
        {"LeerPunkt", Kind::Point, false, shape(Kind::Point, {}), "POINT|2|2056", "POINT EMPTY"},
    };
    auto database = newLayerDatabase();
    EXPECT_TRUE(database->hasLayers());
    for (const auto& c : cases) {
        addLayer(*database, c.table, c.kind, c.hasZ);
        auto records = database->openRecordset(c.table);
        records->addNew();
        records->setValue("tid", "t1");
        records->setWhole(records->columnIndex("fid"), 1);
        records->setGeometry(records->columnIndex("geom"), c.value);
        records->update();
        records->addNew();  // a row without geometry has none, not an empty one
        records->setValue("tid", "t2");
        records->update();
        records->close();
    }
    database->close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(
            fromGeometryColumns("SELECT type || '|' || coord_dimension || '|' || srid FROM "
                                "geometry_columns WHERE f_table_schema = $1 AND f_table_name = $2 "
                                "AND f_geometry_column = 'geom'",
                                {schema_->name(), c.table}),
            c.listed);
        EXPECT_EQ(
            rows(std::string("SELECT tid, ST_AsText(geom), ST_SRID(geom) FROM \"") + c.table +
                 "\" ORDER BY tid"),
            (std::vector<std::string>{std::string("t1|") + c.text + "|2056", "t2|NULL|NULL"}));
    }
    EXPECT_EQ(rows("SELECT ST_Area(geom), ST_IsValid(geom) FROM \"Flaeche\" WHERE tid = 't1'"),
              std::vector<std::string>{"91.0|t"});
}

// What the server would refuse in the COPY (and so lose the open group with it) is refused
// before, as one value: the other rows of the group arrive.
TEST_F(PostgisTest, GeometryThatDoesNotFitIsRefusedAsOneValue) {
    const struct {
        Geometry value;
        const char* reason;
    } cases[] = {
        {shape(Kind::LineString, {{{0, 0}, {1, 1}}}), "vom Typ LineString passt nicht"},
        {shape(Kind::Polygon, {square(0, 0, 1)}, true), "hat H\xF6hen"},
        {shape(Kind::Polygon, {{{0, 0}, {1, 0}, {0, 0}}}), "Ring 1 hat 3 Punkte"},
        {shape(Kind::Polygon, {square(0, 0, 5), {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}),
         "Ring 2 ist nicht geschlossen"},
        {shape(Kind::Polygon,
               {{{0, 0}, {1, 0}, {1, std::numeric_limits<double>::infinity()}, {0, 0}}}),
         "keine endliche Zahl"},
    };
    auto database = newLayerDatabase();
    addLayer(*database, "F", Kind::Polygon, false);
    addLayer(*database, "L", Kind::LineString, false);
    auto records = database->openRecordset("F");
    const int geom = records->columnIndex("geom");
    int key = 0;
    for (const auto& c : cases) {
        records->addNew();
        records->setWhole(records->columnIndex("fid"), ++key);
        engine::EngineError refused = failureOf([&] { records->setGeometry(geom, c.value); });
        EXPECT_EQ(refused.number(), engine::kValueRefused) << c.reason;
        EXPECT_NE(refused.description().find(c.reason), std::string::npos) << refused.description();
        EXPECT_NE(refused.description().find("(Spalte <geom>, Typ geometry(Polygon, 2056))"),
                  std::string::npos)
            << refused.description();
        records->update();
    }
    records->addNew();
    EXPECT_EQ(failureOf([&] { records->setValue("geom", "POLYGON((0 0,1 0,1 1,0 0))"); }).number(),
              engine::kValueRefused);
    EXPECT_EQ(failureOf([&] { records->setWhole(geom, 7); }).number(), engine::kValueRefused);
    EXPECT_EQ(failureOf([&] {
                  records->setGeometry(records->columnIndex("tid"),
                                       shape(Kind::Polygon, {square(0, 0, 1)}));
              }).number(),
              engine::kGeneral);
    records->close();
    database->close();
    EXPECT_EQ(rows("SELECT count(*), count(geom) FROM \"F\""),
              std::vector<std::string>{std::to_string(key) + "|0"});
}

// Polygons known only after their rows: set by key, rows without a new geometry keep theirs,
// and a refused geometry costs nothing else. Each updater works on a connection of its own
// where the server grants one, and its geometry is in before the indexes are built; a role of
// one connection gets the same on the database's connection.
TEST_F(PostgisTest, GeometryIsSetOnRowsWrittenBefore) {
    std::vector<std::string> uris = {testServerUri()};
    const std::string uri = testServerUri();
    // A role of one connection of this test's own (the test server's kolvari_single may be in
    // use by another test running at the same time), made by the superuser.
    const std::string admin = env("KOLVARI_TEST_PG_ADMIN_URI");
    const std::string single = "kv_single_" + std::to_string(getpid());
    const size_t user = uri.find("://") + 3, at = uri.find('@');
    const std::string databaseName = uri.substr(uri.rfind('/') + 1);
    if (!admin.empty() && at != std::string::npos) {
        std::string password = env("PGPASSWORD");
        for (char c : password) ASSERT_NE(c, '\'');
        pgQuery(admin, "DROP ROLE IF EXISTS \"" + single + "\"");
        pgQuery(admin, "CREATE ROLE \"" + single + "\" LOGIN CONNECTION LIMIT 1 PASSWORD '" +
                           password + "'");
        pgQuery(admin, "GRANT \"" + single + "\" TO " + uri.substr(user, at - user));
        pgQuery(admin, "GRANT CREATE ON DATABASE \"" + databaseName + "\" TO \"" + single + "\"");
        uris.push_back(uri.substr(0, user) + single + uri.substr(at));
    }
    const int objects = 3000;  // more than one piece of COPY data
    // Every row but those of k % 3 == 2 gets a square of side k, its outer ring with 16 points
    // of detail, so that the pieces sent are many.
    auto square = [](int k) {
        std::vector<Point> ring;
        const double side = k;
        for (int i = 0; i < 16; ++i) ring.push_back({side * i / 16, 0});
        ring.push_back({side, 0});
        ring.push_back({side, side});
        ring.push_back({0, side});
        ring.push_back({0, 0});
        return shape(Kind::Polygon, {ring});
    };
    std::string expected;
    {
        double sum = 0;
        int withGeometry = 0;
        for (int k = 1; k <= objects; ++k) {
            if (k % 3 == 2 && k != 2) continue;
            ++withGeometry;
            if (k % 3 != 2) sum += double(k) * k;
        }
        expected = std::to_string(objects + 1) + "|" + std::to_string(withGeometry) + "|" +
                   sqliteStyleReal(sum) + "|t|t";
    }
    // More layers than updaters run at once on connections of their own.
    const std::vector<std::string> tables = {"A1", "A2", "A3", "A4"};
    for (const std::string& target : uris) {
        SCOPED_TRACE(target);
        PgTestSchema schema(uri);
        engine::TargetOptions options;
        options.schema = schema.name();
        options.postgis = true;
        auto database = engine::newDatabase(target, options);
        database->create();
        std::vector<engine::IndexRequest> indexes;
        for (const std::string& table : tables) {
            addLayer(*database, table, Kind::Polygon, false);
            auto records = database->openRecordset(table);
            for (int k = 1; k <= objects; ++k) {
                records->addNew();
                records->setValue("tid", "t" + std::to_string(k));
                records->setWhole(records->columnIndex("fid"), k);
                if (k == 2)
                    records->setGeometry(records->columnIndex("geom"), shape(Kind::Polygon, {}));
                records->update();
            }
            auto updater = database->openGeometryUpdater(table, "fid", "geom");
            for (int k = 1; k <= objects; ++k)
                if (k % 3 != 2) updater->set(k, square(k));
            EXPECT_EQ(failureOf([&] {
                          updater->set(2, shape(Kind::Point, {{{1, 1}}}));
                      }).number(),
                      engine::kValueRefused);
            // Rows written meanwhile are not held up by the open updater.
            records->addNew();
            records->setValue("tid", "later");
            records->update();
            records->close();
            updater->close();
            engine::IndexRequest request{table, "sidx", {"geom"}};
            request.spatial = true;
            indexes.push_back(request);
        }
        for (const auto& outcome : database->createIndexes(indexes)) EXPECT_FALSE(outcome);
        const std::string in =
            withOption(uri, "options=-csearch_path%3D" + schema.name() + ",public");
        for (const std::string& table : tables) {
            EXPECT_EQ(pgQuery(in,
                              "SELECT count(*), count(geom), sum(ST_Area(geom)), "
                              "bool_and(ST_IsValid(geom)), bool_and(ST_SRID(geom) = 2056) "
                              "FROM \"" +
                                  table + "\""),
                      std::vector<std::string>{expected})
                << table;
            EXPECT_EQ(pgQuery(in, "SELECT ST_IsEmpty(geom) FROM \"" + table + "\" WHERE fid = 2"),
                      std::vector<std::string>{"t"});
        }
        database->close();
    }
    if (uris.size() > 1) {
        pgQuery(admin.substr(0, admin.rfind('/') + 1) + databaseName,
                "DROP OWNED BY \"" + single + "\" CASCADE");
        pgQuery(admin, "DROP ROLE \"" + single + "\"");
    }
}

TEST_F(PostgisTest, SpatialIndexesAreGistAndOnlyOnGeometry) {
    auto database = newLayerDatabase();
    addLayer(*database, "P", Kind::Point, false);
    addLayer(*database, "Q", Kind::Polygon, false);
    addRows(*database, "P", {{"a", "1"}, {"b", "2"}});
    engine::IndexRequest p{"P", "sidx", {"geom"}};
    p.spatial = true;
    engine::IndexRequest q{"Q", "sidx", {"geom"}};
    q.spatial = true;
    engine::IndexRequest notGeometry{"Q", "bad", {"tid"}};
    notGeometry.spatial = true;
    engine::IndexOutcomes outcomes = database->createIndexes({p, q, notGeometry});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_FALSE(outcomes[0]);
    EXPECT_FALSE(outcomes[1]);
    ASSERT_TRUE(outcomes[2]);
    EXPECT_EQ(outcomes[2]->number(), engine::kGeneral);
    EXPECT_EQ(rows("SELECT tablename, indexname, indexdef LIKE '%USING gist (geom)%' FROM "
                   "pg_indexes WHERE schemaname = current_schema() ORDER BY 1"),
              (std::vector<std::string>{"P|P.sidx|t", "Q|Q.sidx|t"}));
}

TEST_F(PostgisTest, ReferenceSystemsKnownArePassedUnknownOnesNeedTheRight) {
    auto database = newLayerDatabase();
    engine::SpatialReference lv95{2056, "CH1903+ / LV95", "EPSG", 2056, "PROJCS[...]", ""};
    database->addSpatialReference(lv95);
    database->addSpatialReference({0, "undefiniert", "", 0, "", ""});
    engine::EngineError unknown = failureOf([&] {
        database->addSpatialReference({990001, "Eigenes", "X", 1, "LOCAL_CS[]", ""});
    });
    EXPECT_EQ(unknown.number(), engine::kGeneral);
    EXPECT_NE(unknown.description().find("Bezugssystem <Eigenes> (SRID 990001)"), std::string::npos)
        << unknown.description();
    // An undefined system is PostGIS's 0.
    addLayer(*database, "U", Kind::Point, false, -1);
    database->close();
    EXPECT_EQ(fromGeometryColumns("SELECT srid FROM geometry_columns WHERE f_table_schema = $1 AND "
                                  "f_table_name = 'U'",
                                  {schema_->name()}),
              "0");
}

TEST_F(PostgisTest, WithoutLayersNothingChanges) {
    auto database = engine::newDatabase(testServerUri(), {schema_->name()});
    database->create();
    EXPECT_FALSE(database->hasLayers());
    auto definition = database->createTableDef("T");
    definition->addColumn("a", ColumnType::Long);
    EXPECT_EQ(failureOf([&] {
                  definition->addGeometryColumn({"geom", Kind::Point, false, 2056});
              }).number(),
              engine::kGeneral);
    definition->append();
    EXPECT_EQ(failureOf([&] { database->openGeometryUpdater("T", "a", "geom"); }).number(),
              engine::kGeneral);
    engine::TargetOptions onFile;
    onFile.postgis = true;
    EXPECT_EQ(failureOf([&] { engine::newDatabase(file("x.sqlite"), onFile); }).number(),
              engine::kCannotOpen);
}

// A database without PostGIS whose role may not create it: refused before the schema is made.
TEST_F(PostgisTest, ADatabaseWithoutPostgisIsRefusedBeforeAnythingIsWritten) {
    const std::string nogis = env("KOLVARI_TEST_PG_NOGIS_URI");
    if (nogis.empty()) GTEST_SKIP() << "no database without PostGIS (KOLVARI_TEST_PG_NOGIS_URI)";
    engine::TargetOptions options;
    options.schema = schema_->name();
    options.postgis = true;
    for (bool probeFirst : {true, false}) {
        auto database = engine::newDatabase(nogis, options);
        engine::EngineError refused = failureOf([&] {
            if (probeFirst) database->exists();
            database->create();
        });
        EXPECT_EQ(refused.number(), engine::kCannotOpen);
        EXPECT_EQ(refused.description(),
                  "Datenbank <" + nogis + " (Schema " + schema_->name() +
                      ")>: Kartenebenen brauchen PostGIS, doch die Erweiterung postgis ist in "
                      "dieser Datenbank nicht eingerichtet, und die Rolle <kolvari_test> darf "
                      "sie nicht anlegen. Ein Administrator kann sie mit CREATE EXTENSION "
                      "postgis einrichten. Es wurde nichts geschrieben.");
        EXPECT_FALSE(database->isOpen());
    }
    EXPECT_EQ(pgQueryOne(nogis, "SELECT count(*) FROM pg_namespace WHERE nspname = $1",
                         {schema_->name()}),
              "0");
    // The same database without map layers is written as always.
    auto plain = engine::newDatabase(nogis, {schema_->name()});
    plain->create();
    addTable(*plain, "T", {{"a", ColumnType::Long}});
    plain->close();
    pgQuery(nogis, "DROP SCHEMA \"" + schema_->name() + "\" CASCADE");
}

// A role that may create PostGIS gets it created in a database that lacks it; PostGIS's own
// tables there do not make the schema an existing target.
TEST_F(PostgisTest, PostgisIsCreatedWhereTheRoleMay) {
    const std::string admin = env("KOLVARI_TEST_PG_ADMIN_URI");
    if (admin.empty())
        GTEST_SKIP() << "no superuser of the test server (KOLVARI_TEST_PG_ADMIN_URI)";
    const std::string name = "kv_gis_" + std::to_string(getpid());
    pgQuery(admin, "DROP DATABASE IF EXISTS \"" + name + "\"");
    pgQuery(admin, "CREATE DATABASE \"" + name + "\"");
    const std::string uri = admin.substr(0, admin.rfind('/') + 1) + name;
    {
        engine::TargetOptions options;
        options.postgis = true;
        auto database = engine::newDatabase(uri, options);
        EXPECT_FALSE(database->exists());
        database->create();
        addLayer(*database, "P", Kind::Point, false);
        database->close();
        EXPECT_EQ(pgQueryOne(uri, "SELECT count(*) FROM pg_extension WHERE extname = 'postgis'"),
                  "1");
        EXPECT_EQ(pgQueryOne(uri, "SELECT type FROM geometry_columns WHERE f_table_name = 'P'"),
                  "POINT");
        EXPECT_TRUE(database->exists());
    }
    pgQuery(admin, "DROP DATABASE \"" + name + "\"");
}

}  // namespace
}  // namespace enginetest
