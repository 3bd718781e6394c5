// Geometry set on rows written before (polygons known only once their table's rows are in), in
// the PostgreSQL backend. An UPDATE per row would cost a round trip each; instead the keys and
// geometry go by binary COPY into a temporary table, in grouped transactions like every row,
// and close sets them all with one UPDATE ... FROM.
//
// Where the server grants another connection, the updater works on one of its own: its rows
// go in beside the conversion's, and its UPDATE runs on the server while the conversion goes
// on. The database's connection waits for it before it builds indexes or closes, and reports
// its failure there. Otherwise all of it runs on the database's connection, and close waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/pg_connection.h"
#include "engine/pg_schema.h"

namespace engine::pg {

class PgGeometryUpdater : public GeometryUpdater, private RowSink {
public:
    // The key column holds whole numbers; the geometry column is one of PostGIS.
    PgGeometryUpdater(std::shared_ptr<Connection> connection, std::string table,
                      const std::string& keyColumn, const std::string& geomColumn,
                      const RowFilter& filter = {});
    ~PgGeometryUpdater() override;

    // A geometry the column does not take is refused (kValueRefused) before it reaches the
    // server, like in a record set.
    void set(std::int64_t key, const geometry::Geometry& value) override;
    // Commits what is gathered, then sets every row's geometry and drops the temporary table.
    void close() override;

private:
    void flushRows() override;
    void dropRows() override { rows_.clear(); }
    const std::string& copyStatement() const override { return copyStatement_; }

    std::shared_ptr<Connection> connection_;  // the database's
    std::unique_ptr<Connection> own_;         // null where the server grants no other
    Connection* writer_ = nullptr;            // own_, or the database's
    std::string table_;
    ColumnInfo geometry_;
    std::string temporary_;  // quoted
    std::string copyStatement_;
    std::string updateStatement_;
    std::string rows_;
    bool open_ = false;
};

}  // namespace engine::pg
