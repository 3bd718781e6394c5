#include "engine/sqlite_recordset.h"

#include <climits>
#include <cmath>

namespace engine::sqlite {

SqliteRecordset::SqliteRecordset(std::shared_ptr<Connection> connection, std::string table)
    : CellRecordset(std::move(connection), std::move(table)) {
    setColumns(tableColumns(*connection_, table_));
    std::string sql = "INSERT INTO " + quoteIdentifier(table_) + " (";
    std::string values;
    for (size_t i = 0; i < columns_.size(); ++i) {
        sql += (i ? ", " : "") + quoteIdentifier(columns_[i].name);
        values += (i ? ", ?" : "?");
    }
    sql += ") VALUES (" + values + ")";
    insert_ = connection_->prepare(sql, "Tabelle <" + table_ +
                                            "> zum Anf\xFCgen \xF6"
                                            "ffnen");
    open_ = true;
}

SqliteRecordset::~SqliteRecordset() {
    try {
        close();
    } catch (const EngineError&) {
        // A destructor cannot report; the database commits the rows when it closes.
    }
}

const char* SqliteRecordset::declaredType(const ColumnInfo& column) const {
    return column.declared.c_str();
}

// The common cases go straight into the cell; every other one takes the way of the text, so
// the checks stay those of setValue.
void SqliteRecordset::update() {
    if (!open_) throw EngineError(kGeneral, "Recordset <" + table_ + "> ist geschlossen");
    if (!pending_)
        connection_->raise(kGeneral, "Zeile speichern ohne neue Zeile (Tabelle <" + table_ + ">)");
    connection_->requireOpen();
    sqlite3_stmt* statement = insert_.get();
    int rc = SQLITE_OK;
    for (size_t i = 0; i < cells_.size() && rc == SQLITE_OK; ++i) {
        const Cell& cell = cells_[i];
        const int slot = static_cast<int>(i) + 1;
        switch (cell.kind) {
            case Cell::Kind::Null:
                rc = sqlite3_bind_null(statement, slot);
                break;
            case Cell::Kind::Whole:
                rc = sqlite3_bind_int64(statement, slot, cell.whole);
                break;
            case Cell::Kind::Real:
                rc = sqlite3_bind_double(statement, slot, cell.real);
                break;
            case Cell::Kind::Text:
                // The cell outlives the step, so SQLite need not copy the text.
                rc = sqlite3_bind_text(statement, slot, cell.text.data(),
                                       static_cast<int>(cell.text.size()), SQLITE_STATIC);
                break;
        }
    }
    if (rc != SQLITE_OK) connection_->raiseSqlite(rc, "Zeile in Tabelle <" + table_ + "> binden");
    connection_->beforeRow();
    rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        connection_->raiseSqlite(rc, "Zeile in Tabelle <" + table_ + "> speichern");
    pending_ = false;
    connection_->afterRow();
}

void SqliteRecordset::close() {
    if (!open_) return;
    open_ = false;
    pending_ = false;
    insert_.reset();
    connection_->commit();
}

}  // namespace engine::sqlite
