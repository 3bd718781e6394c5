// A record set that appends rows to one table through one prepared INSERT, reused for every row
// and bound by column number; the rows go into the connection's grouped transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cell_recordset.h"
#include "engine/engine.h"
#include "engine/gpkg_metadata.h"
#include "engine/sqlite_connection.h"
#include "engine/sqlite_row_writer.h"
#include "engine/sqlite_schema.h"
#include "engine/value_conversion.h"

namespace engine::sqlite {

// What stores a row of one table: the insert, bound from the row's cells and stepped, and the
// envelope of a layer's row. Used by the thread that writes the row, and by no other meanwhile;
// it lies apart from the record set, whose members the reading thread changes with each value.
class alignas(64) RowInsert final : public RowTarget {
public:
    // `head` is the insert's SQL up to its VALUES, for the statement of many rows.
    RowInsert(Connection& connection, Statement insert, std::string head, std::string table,
              int geometryColumn, std::shared_ptr<gpkg::EnvelopeLog> envelopes)
        : connection_(connection),
          insert_(std::move(insert)),
          head_(std::move(head)),
          table_(std::move(table)),
          geometryColumn_(geometryColumn),
          envelopes_(std::move(envelopes)) {}
    // Binds, steps, logs the envelope; the group's commit is the caller's.
    void store(const std::vector<Cell>& cells);
    void writeRow(std::vector<Cell>& cells) override {
        store(cells);
        connection_.afterRow();
    }
    // Rows written behind: kRowsAStatement of this table's in a row go in by one statement,
    // which saves the statement's start and end for each of them.
    std::size_t writeRows(HandedRow* rows, std::size_t count) override;
    static constexpr std::size_t kRowsAStatement = 32;

private:
    // Binds the cells from parameter `first` on; returns SQLite's code.
    int bind(sqlite3_stmt* statement, const std::vector<Cell>& cells, int first) const;
    void logEnvelope(sqlite3_int64 rowId, const std::vector<Cell>& cells);
    sqlite3_stmt* manyRows(std::size_t columns);

    Connection& connection_;
    Statement insert_;
    std::string head_;
    Statement many_;  // prepared at its first use, on the thread that writes
    bool noMany_ = false;
    std::string table_;
    int geometryColumn_;
    std::shared_ptr<gpkg::EnvelopeLog> envelopes_;
};

class SqliteRecordset : public CellRecordset<Connection, ColumnInfo> {
public:
    // table is the name as the schema spells it; layer is its geometry column when the table is
    // a GeoPackage layer.
    SqliteRecordset(std::shared_ptr<Connection> connection, std::string table,
                    std::optional<gpkg::LayerColumn> layer = std::nullopt);
    ~SqliteRecordset() override;

    // The geometry goes into its cell as a GeoPackage blob; texts, numbers and dates are
    // refused for a geometry column.
    void setGeometry(int column, const geometry::Geometry& value) override;
    void setValue(int column, std::string_view text) override;
    void setDate(int column, const DateValue& date) override;
    void setWhole(int column, std::int64_t value) override;
    void setReal(int column, double value) override;
    using Recordset::setDate;
    using Recordset::setValue;

    void addNew() override;
    void update() override;
    void close() override;

private:
    // Whether this row may be written behind (Connection::rowsCannotBeRefused).
    bool mayWriteBehind();
    const char* declaredType(const ColumnInfo& column) const override;
    bool isGeometry(int column) const { return layer_ && column == geometryColumn_; }
    [[noreturn]] void refusePlain(int column, std::string_view shown);

    std::unique_ptr<RowInsert> insert_;
    // Whether the connection was told of the first row (a staging load gathers the rows of the
    // tables that get any; its shadow table takes the insert from then on).
    bool staged_ = false;
    std::optional<gpkg::LayerColumn> layer_;
    int geometryColumn_ = -1;
    // The answer of rowsCannotBeRefused, and the schema change it was given at.
    bool behind_ = false;
    int rowIdColumn_ = -1;
    std::uint64_t behindAsked_ = UINT64_MAX;
};

}  // namespace engine::sqlite
