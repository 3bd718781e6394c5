// A record set that appends rows to one table through one prepared INSERT, reused for every row
// and bound by column number; the rows go into the connection's grouped transaction.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/sqlite_connection.h"
#include "engine/sqlite_schema.h"
#include "engine/value_conversion.h"

namespace engine::sqlite {

class SqliteRecordset : public Recordset {
public:
    // table is the name as the schema spells it.
    SqliteRecordset(std::shared_ptr<Connection> connection, std::string table);
    ~SqliteRecordset() override;

    void addNew() override;
    int columnIndex(const std::string& column) const override;
    void setValue(int column, std::string_view text) override;
    void setDate(int column, const DateValue& date) override;
    void setNull(int column) override;
    void setWhole(int column, std::int64_t value) override;
    void setReal(int column, double value) override;
    void update() override;
    void close() override;
    bool isOpen() const override { return open_; }

private:
    void requireRow(int column, const char* operation);
    [[noreturn]] void refuse(Refusal refusal, int column, std::string_view value);

    std::shared_ptr<Connection> connection_;
    std::string table_;
    std::vector<ColumnInfo> columns_;
    std::unordered_map<std::string, int> byName_;
    std::vector<Cell> cells_;
    Statement insert_;
    bool open_ = false;
    bool pending_ = false;
};

}  // namespace engine::sqlite
