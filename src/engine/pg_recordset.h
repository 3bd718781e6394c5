// A record set that appends rows to one table of the PostgreSQL backend. Rows are checked and
// converted like on every engine, then gathered in the binary form of COPY and handed over in
// large pieces inside the connection's grouped transaction: one round trip per piece instead
// of one per row.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/pg_connection.h"
#include "engine/pg_schema.h"
#include "engine/value_conversion.h"

namespace engine::pg {

class PgRecordset : public Recordset, private RowSink {
public:
    PgRecordset(std::shared_ptr<Connection> connection, std::string table);
    ~PgRecordset() override;

    void addNew() override;
    int columnIndex(const std::string& column) const override;
    void setValue(int column, std::string_view text) override;
    void setDate(int column, const DateValue& date) override;
    void setNull(int column) override;
    void update() override;
    void close() override;
    bool isOpen() const override { return open_; }

private:
    void flushRows() override;
    void requireRow(int column, const char* operation);
    [[noreturn]] void refuse(Refusal refusal, int column, std::string_view value);
    void appendCell(const ColumnInfo& info, const Cell& cell);

    std::shared_ptr<Connection> connection_;
    std::string table_;
    std::vector<ColumnInfo> columns_;
    std::unordered_map<std::string, int> byName_;
    std::vector<Cell> cells_;
    std::string copyStatement_;
    std::string rows_;  // gathered rows in COPY's binary form, not yet sent
    bool open_ = false;
    bool pending_ = false;
};

}  // namespace engine::pg
