// Polygons into a PostGIS layer through the engine layer, two ways: in the rows themselves, and
// set after the rows (GeometryUpdater: binary COPY into a temporary table, one UPDATE ... FROM),
// as the layers of area and surface tables are written; then the GiST index. Prints the times.
//
//   kv_postgis_bench URI [rows (default 200000)] [points per ring (default 40)]
//
// URI names a PostgreSQL database with PostGIS (or whose role may create it); the schema
// "bench_postgis" is made there and dropped at the end.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace {

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A ring of `points` points (the last one closing it) around a place of its own.
geometry::Geometry polygon(int k, int points) {
    geometry::Geometry g;
    g.kind = geometry::Kind::Polygon;
    g.parts.emplace_back();
    const double x = 2600000 + (k % 1000) * 50.0, y = 1200000 + (k / 1000) * 50.0;
    for (int i = 0; i < points - 1; ++i) {
        const double angle = 2 * M_PI * i / (points - 1);
        g.parts[0].push_back({x + 20 * std::cos(angle), y + 20 * std::sin(angle)});
    }
    g.parts[0].push_back(g.parts[0].front());
    return g;
}

std::unique_ptr<engine::Database> layerTable(const std::string& uri, const std::string& table) {
    engine::TargetOptions options;
    options.schema = "bench_postgis";
    options.postgis = true;
    auto database = engine::newDatabase(uri, options);
    if (database->exists())
        database->open();
    else
        database->create();
    try {
        database->deleteTable(table);
    } catch (const engine::EngineError&) {
    }
    auto definition = database->createTableDef(table);
    definition->addColumn("id", engine::ColumnType::Long);
    definition->addColumn("tid", engine::ColumnType::Text);
    definition->addGeometryColumn({"geom", geometry::Kind::Polygon, false, 2056});
    definition->append();
    return database;
}

void writeRows(engine::Database& database, const std::string& table, int rows, int points,
               bool withGeometry) {
    auto records = database.openRecordset(table);
    const int id = records->columnIndex("id"), tid = records->columnIndex("tid"),
              geom = records->columnIndex("geom");
    const geometry::Geometry empty{geometry::Kind::Polygon, false, {}};
    for (int k = 1; k <= rows; ++k) {
        records->addNew();
        records->setWhole(id, k);
        records->setValue(tid, std::to_string(k));
        records->setGeometry(geom, withGeometry ? polygon(k, points) : empty);
        records->update();
    }
    records->close();
}

double gist(engine::Database& database, const std::string& table) {
    auto start = std::chrono::steady_clock::now();
    engine::IndexRequest request{table, "sidx", {"geom"}};
    request.spatial = true;
    engine::IndexOutcomes outcomes = database.createIndexes({request});
    if (outcomes[0]) {
        std::fprintf(stderr, "%s\n", outcomes[0]->description().c_str());
        std::exit(1);
    }
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URI [rows] [points per ring]\n", argv[0]);
        return 64;
    }
    const std::string uri = argv[1];
    const int rows = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int points = argc > 3 ? std::atoi(argv[3]) : 40;
    try {
        engine::EngineSession session;
        {
            auto database = layerTable(uri, "in_rows");
            auto start = std::chrono::steady_clock::now();
            writeRows(*database, "in_rows", rows, points, true);
            const double written = seconds(start);
            const double index = gist(*database, "in_rows");
            std::printf("in the rows:     rows %.3f s, GiST %.3f s, in all %.3f s\n", written,
                        index, written + index);
        }
        {
            auto database = layerTable(uri, "afterwards");
            auto start = std::chrono::steady_clock::now();
            writeRows(*database, "afterwards", rows, points, false);
            const double written = seconds(start);
            start = std::chrono::steady_clock::now();
            auto updater = database->openGeometryUpdater("afterwards", "id", "geom");
            for (int k = 1; k <= rows; ++k) updater->set(k, polygon(k, points));
            const double sent = seconds(start);
            updater->close();
            const double closed = seconds(start);
            const double index = gist(*database, "afterwards");
            // Where the updater has a connection of its own, its UPDATE runs on the server
            // after close, and the index build waits for it.
            std::printf(
                "after the rows:  rows %.3f s, geometry sent %.3f s, closed %.3f s, GiST (after "
                "the UPDATE) %.3f s, in all %.3f s\n",
                written, sent, closed, index, written + closed + index);
            database->deleteTable("afterwards");
            database->deleteTable("in_rows");
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", e.description().c_str());
        return 1;
    }
    return 0;
}
