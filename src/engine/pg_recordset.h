// A record set that appends rows to one table of the PostgreSQL backend. Rows are checked and
// converted like on every engine, then gathered in the binary form of COPY and handed over in
// large pieces inside the connection's grouped transaction: one round trip per piece instead
// of one per row.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cell_recordset.h"
#include "engine/engine.h"
#include "engine/pg_connection.h"
#include "engine/pg_schema.h"
#include "engine/value_conversion.h"

namespace engine::pg {

class PgRecordset : public CellRecordset<Connection, ColumnInfo>, private RowSink {
public:
    PgRecordset(std::shared_ptr<Connection> connection, std::string table);
    ~PgRecordset() override;

    // Geometry goes into its cell as EWKB, which the server's binary input of geometry takes
    // as it is; texts, numbers and dates are refused there, before they reach the server.
    void setGeometry(int column, const geometry::Geometry& value) override;
    void setValue(int column, std::string_view text) override;
    void setDate(int column, const DateValue& date) override;
    void setWhole(int column, std::int64_t value) override;
    void setReal(int column, double value) override;
    using Recordset::setDate;
    using Recordset::setValue;

    void update() override;
    void rowsPaused() override;
    void close() override;

private:
    bool takesGeometry(int column) const;
    // Refuses a value that is no geometry for a geometry column.
    [[noreturn]] void refusePlain(int column, std::string_view shown);
    void flushRows() override;
    void dropRows() override { rows_.clear(); }
    const std::string& copyStatement() const override { return copyStatement_; }
    const char* declaredType(const ColumnInfo& column) const override;
    // Writes the cell in COPY's binary form at out; returns the end of what it wrote.
    static char* appendCell(char* out, const ColumnInfo& info, const Cell& cell);

    std::string copyStatement_;
    std::string copyWhat_;  // the action named in its failures
    std::string rows_;      // gathered rows in COPY's binary form, not yet sent
    bool paused_ = false;   // since rowsPaused, no row was stored
};

}  // namespace engine::pg
