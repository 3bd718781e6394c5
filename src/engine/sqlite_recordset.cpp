#include "engine/sqlite_recordset.h"

#include <climits>
#include <cmath>

#include "basics/textconv.h"

namespace engine::sqlite {

SqliteRecordset::SqliteRecordset(std::shared_ptr<Connection> connection, std::string table,
                                 std::optional<gpkg::LayerColumn> layer)
    : CellRecordset(std::move(connection), std::move(table)), layer_(std::move(layer)) {
    setColumns(tableColumns(*connection_, table_));
    if (layer_) {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (asciiLower(columns_[i].name) == asciiLower(layer_->name))
                geometryColumn_ = static_cast<int>(i);
        if (geometryColumn_ < 0) layer_.reset();
    }
    std::string sql = "INSERT INTO " + quoteIdentifier(table_) + " (";
    std::string values;
    for (size_t i = 0; i < columns_.size(); ++i) {
        sql += (i ? ", " : "") + quoteIdentifier(columns_[i].name);
        values += (i ? ", ?" : "?");
    }
    sql += ") VALUES ";
    std::string head = sql;
    sql += "(" + values + ")";
    Statement insert = connection_->prepare(sql, "Tabelle <" + table_ +
                                                     "> zum Anf\xFCgen \xF6"
                                                     "ffnen");
    // The layer's envelope log, when the layer was made in this run.
    insert_ = std::make_unique<RowInsert>(*connection_, std::move(insert), std::move(head), table_,
                                          geometryColumn_,
                                          layer_ ? connection_->envelopeLog(table_) : nullptr);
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

void SqliteRecordset::refusePlain(int column, std::string_view shown) {
    requireRow(column, "Wert setzen");
    connection_->raise(kValueRefused,
                       "Wert <" + std::string(shown) + "> ist keine Geometrie (Spalte <" +
                           columns_[column].name + ">, Typ " + columns_[column].declared + ")");
}

void SqliteRecordset::setValue(int column, std::string_view text) {
    if (isGeometry(column)) refusePlain(column, text);
    CellRecordset::setValue(column, text);
}

void SqliteRecordset::setDate(int column, const DateValue& date) {
    if (isGeometry(column)) refusePlain(column, formatDate(date));
    CellRecordset::setDate(column, date);
}

void SqliteRecordset::setWhole(int column, std::int64_t value) {
    if (isGeometry(column)) refusePlain(column, std::to_string(value));
    CellRecordset::setWhole(column, value);
}

void SqliteRecordset::setReal(int column, double value) {
    if (isGeometry(column)) refusePlain(column, std::to_string(value));
    CellRecordset::setReal(column, value);
}

void SqliteRecordset::setGeometry(int column, const geometry::Geometry& value) {
    requireRow(column, "Geometrie setzen");
    if (!isGeometry(column))
        connection_->raise(kGeneral, "Geometrie setzen: die Spalte <" + columns_[column].name +
                                         "> der Tabelle <" + table_ +
                                         "> ist keine Geometriespalte");
    const std::string problem = gpkg::geometryProblem(*layer_, value);
    if (!problem.empty())
        connection_->raise(kValueRefused, "Geometrie nicht gespeichert: " + problem + " (Spalte <" +
                                              columns_[column].name + ">)");
    Cell& cell = cells_[column];
    gpkg::encode(*layer_, value, cell.text);
    cell.kind = Cell::Kind::Text;
}

// The record set's own check of the connection, which does not wait for rows written behind:
// a new row only sets cells.
void SqliteRecordset::addNew() {
    if (!open_) throw EngineError(kGeneral, "Recordset <" + table_ + "> ist geschlossen");
    if (!connection_->isOpen()) connection_->requireOpen();
    for (Cell& cell : cells_) cell.kind = Cell::Kind::Null;
    pending_ = true;
}

bool SqliteRecordset::mayWriteBehind() {
    const std::uint64_t changes = connection_->schemaChanges();
    if (changes != behindAsked_) {
        behindAsked_ = changes;
        std::string rowId;
        behind_ = connection_->rowsCannotBeRefused(table_, rowId);
        rowIdColumn_ = -1;
        if (behind_ && !rowId.empty()) {
            for (size_t i = 0; i < columns_.size(); ++i)
                if (asciiLower(columns_[i].name) == asciiLower(rowId))
                    rowIdColumn_ = static_cast<int>(i);
            if (rowIdColumn_ < 0) behind_ = false;
        }
    }
    // A row id given could be one the table has.
    return behind_ && (rowIdColumn_ < 0 || cells_[rowIdColumn_].kind == Cell::Kind::Null);
}

void SqliteRecordset::update() {
    if (!open_) throw EngineError(kGeneral, "Recordset <" + table_ + "> ist geschlossen");
    if (!pending_)
        connection_->raise(kGeneral, "Zeile speichern ohne neue Zeile (Tabelle <" + table_ + ">)");
    if (connection_->manyRows() && connection_->isOpen() && mayWriteBehind() &&
        connection_->handBehind(*insert_, cells_)) {
        pending_ = false;
        return;
    }
    connection_->requireOpen();
    if (!staged_) {
        // The shadow table changes the schema: SQLite prepares the insert again at its step,
        // with its values, and finds the shadow first.
        connection_->stage(table_);
        staged_ = true;
    }
    insert_->store(cells_);
    pending_ = false;
    connection_->afterRow();
}

// The common cases go straight into the cell; every other one takes the way of the text, so
// the checks stay those of setValue.
int RowInsert::bind(sqlite3_stmt* statement, const std::vector<Cell>& cells, int first) const {
    int rc = SQLITE_OK;
    for (size_t i = 0; i < cells.size() && rc == SQLITE_OK; ++i) {
        const Cell& cell = cells[i];
        const int slot = static_cast<int>(i) + first;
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
                if (static_cast<int>(i) == geometryColumn_)
                    rc = sqlite3_bind_blob(statement, slot, cell.text.data(),
                                           static_cast<int>(cell.text.size()), SQLITE_STATIC);
                else
                    rc = sqlite3_bind_text(statement, slot, cell.text.data(),
                                           static_cast<int>(cell.text.size()), SQLITE_STATIC);
                break;
        }
    }
    return rc;
}

// A new row without geometry, or with an empty one, is not in the R-tree: only a later setting
// of its geometry is logged.
void RowInsert::logEnvelope(sqlite3_int64 rowId, const std::vector<Cell>& cells) {
    if (envelopes_ && cells[geometryColumn_].kind == Cell::Kind::Text) {
        const std::string& blob = cells[geometryColumn_].text;
        envelopes_->added(rowId, reinterpret_cast<const unsigned char*>(blob.data()),
                          static_cast<int>(blob.size()));
    }
}

void RowInsert::store(const std::vector<Cell>& cells) {
    sqlite3_stmt* statement = insert_.get();
    int rc = bind(statement, cells, 1);
    if (rc != SQLITE_OK) connection_.raiseSqlite(rc, "Zeile in Tabelle <" + table_ + "> binden");
    connection_.beforeRow();
    rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        connection_.raiseSqlite(rc, "Zeile in Tabelle <" + table_ + "> speichern");
    logEnvelope(sqlite3_last_insert_rowid(connection_.handle()), cells);
}

// The insert of kRowsAStatement rows; null when SQLite cannot prepare it (the rows then go in
// one by one, as they would anyway).
sqlite3_stmt* RowInsert::manyRows(std::size_t columns) {
    if (many_ || noMany_) return many_.get();
    std::string row = "(";
    for (std::size_t i = 0; i < columns; ++i) row += i ? ", ?" : "?";
    row += ")";
    std::string sql = head_;
    for (std::size_t r = 0; r < kRowsAStatement; ++r) sql += (r ? ", " : "") + row;
    sqlite3_stmt* statement = nullptr;
    if (columns == 0 ||
        sqlite3_prepare_v3(connection_.handle(), sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        noMany_ = true;
        return nullptr;
    }
    many_.reset(statement);
    return statement;
}

// The rows of one statement are those a single row each would have stored, in their order and
// with the same row ids (each the next one), and the group is looked at after the same rows.
std::size_t RowInsert::writeRows(HandedRow* rows, std::size_t count) {
    std::size_t run = 1;
    while (run < count && run < kRowsAStatement && rows[run].target == this) ++run;
    if (run == kRowsAStatement) {
        connection_.beforeRow();
        if (connection_.rowsUntilGroupCheck() < kRowsAStatement) run = 1;
    }
    sqlite3_stmt* statement = run == kRowsAStatement ? manyRows(rows[0].cells.size()) : nullptr;
    if (!statement) {
        writeRow(rows[0].cells);
        return 1;
    }
    const int columns = static_cast<int>(rows[0].cells.size());
    int rc = SQLITE_OK;
    for (std::size_t r = 0; r < run && rc == SQLITE_OK; ++r) {
        // Another table's row of as many cells cannot be here: the run is this target's.
        rc = bind(statement, rows[r].cells, static_cast<int>(r) * columns + 1);
    }
    if (rc != SQLITE_OK) connection_.raiseSqlite(rc, "Zeile in Tabelle <" + table_ + "> binden");
    rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        connection_.raiseSqlite(rc, "Zeile in Tabelle <" + table_ + "> speichern");
    if (envelopes_) {
        const sqlite3_int64 last = sqlite3_last_insert_rowid(connection_.handle());
        for (std::size_t r = 0; r < run; ++r)
            logEnvelope(last - static_cast<sqlite3_int64>(run - 1 - r), rows[r].cells);
    }
    connection_.afterRows(static_cast<std::uint32_t>(run));
    return run;
}

void SqliteRecordset::close() {
    if (!open_) return;
    open_ = false;
    pending_ = false;
    connection_->settle();  // the writer may still step the insert
    insert_.reset();
    connection_->commit();
}

}  // namespace engine::sqlite
