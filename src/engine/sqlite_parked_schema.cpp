#include "engine/sqlite_parked_schema.h"

#include <memory>

namespace engine::sqlite {
namespace {

// How many new rows the table gathers before they are parked: each CREATE then reads back its
// entry among at most this many rows, and parking them costs little beside their making.
constexpr int kParkEvery = 32;

// All rows but the newest: it stays, so that SQLite numbers the next row on from it.
constexpr const char* kOlderRows =
    " FROM main.sqlite_master WHERE rowid < (SELECT max(rowid) FROM main.sqlite_master)";

struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

}  // namespace

void ParkedSchemaRows::enable(sqlite3* db) {
    db_ = db;
    sqlite3_commit_hook(db_, &ParkedSchemaRows::refuseCommit, this);
}

// Non-zero turns the commit into a rollback: a table without its parked rows is never committed.
int ParkedSchemaRows::refuseCommit(void* self) {
    return static_cast<ParkedSchemaRows*>(self)->any() ? 1 : 0;
}

int ParkedSchemaRows::beforeChange() {
    if (!any()) return SQLITE_OK;
    if (sqlite3_get_autocommit(db_)) {
        forget();  // rolled back: the rows are in the table as it was before
        return SQLITE_OK;
    }
    // SQLite re-read its schema from the short table (it does after some failures): the rows go
    // back, and it reads the whole table again.
    if (sqlite3_table_column_metadata(db_, "main", sentinel_.c_str(), nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr) != SQLITE_OK)
        return putBack(true);
    return SQLITE_OK;
}

void ParkedSchemaRows::afterChange() {
    if (!db_ || disabled_ || sqlite3_get_autocommit(db_)) return;
    if (++sinceParked_ < kParkEvery) return;
    sinceParked_ = 0;
    if (park() != SQLITE_OK) disabled_ = true;
}

int ParkedSchemaRows::restore() {
    if (!any()) return SQLITE_OK;
    if (sqlite3_get_autocommit(db_)) {
        forget();
        return SQLITE_OK;
    }
    sinceParked_ = 0;
    return putBack(false);
}

int ParkedSchemaRows::writable(bool on, bool reload) {
    return sqlite3_exec(db_,
                        on       ? "PRAGMA writable_schema=ON"
                        : reload ? "PRAGMA writable_schema=RESET"
                                 : "PRAGMA writable_schema=OFF",
                        nullptr, nullptr, nullptr);
}

int ParkedSchemaRows::park() {
    const size_t before = rows_.size();
    int rc = writable(true);
    if (rc != SQLITE_OK) return rc;
    {
        sqlite3_stmt* raw = nullptr;
        const std::string select =
            std::string("SELECT rowid, type, name, tbl_name, rootpage, sql") + kOlderRows +
            " ORDER BY rowid";
        rc = sqlite3_prepare_v2(db_, select.c_str(), -1, &raw, nullptr);
        std::unique_ptr<sqlite3_stmt, Finalizer> statement(raw);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(raw);
            if (rc != SQLITE_ROW) break;
            Row row;
            row.rowid = sqlite3_column_int64(raw, 0);
            for (int i = 0; i < 5; ++i) {
                Value& value = row.values[i];
                value.type = sqlite3_column_type(raw, i + 1);
                if (value.type == SQLITE_INTEGER) {
                    value.number = sqlite3_column_int64(raw, i + 1);
                } else if (value.type == SQLITE_FLOAT) {
                    value.real = sqlite3_column_double(raw, i + 1);
                } else if (value.type != SQLITE_NULL) {
                    const void* bytes = value.type == SQLITE_BLOB ? sqlite3_column_blob(raw, i + 1)
                                                                  : sqlite3_column_text(raw, i + 1);
                    const int size = sqlite3_column_bytes(raw, i + 1);
                    if (bytes) value.bytes.assign(static_cast<const char*>(bytes), size);
                }
            }
            if (row.values[0].bytes == "table" && sentinel_.empty())
                sentinel_ = row.values[1].bytes;
            rows_.push_back(std::move(row));
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // One statement: either all of them leave the table or none.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, (std::string("DELETE") + kOlderRows).c_str(), nullptr, nullptr,
                          nullptr);
    if (rc != SQLITE_OK) rows_.resize(before);
    const int off = writable(false);
    return rc != SQLITE_OK ? rc : off;
}

int ParkedSchemaRows::putBack(bool reload) {
    int rc = writable(true);
    if (rc != SQLITE_OK) return rc;
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db_,
                            "INSERT INTO main.sqlite_master (rowid, type, name, tbl_name, "
                            "rootpage, sql) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                            -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, Finalizer> statement(raw);
    for (size_t i = 0; rc == SQLITE_OK && i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        sqlite3_bind_int64(raw, 1, row.rowid);
        for (int k = 0; k < 5; ++k) {
            const Value& value = row.values[k];
            if (value.type == SQLITE_INTEGER)
                sqlite3_bind_int64(raw, k + 2, value.number);
            else if (value.type == SQLITE_FLOAT)
                sqlite3_bind_double(raw, k + 2, value.real);
            else if (value.type == SQLITE_TEXT)
                sqlite3_bind_text(raw, k + 2, value.bytes.data(),
                                  static_cast<int>(value.bytes.size()), SQLITE_STATIC);
            else if (value.type == SQLITE_BLOB)
                sqlite3_bind_blob(raw, k + 2, value.bytes.data(),
                                  static_cast<int>(value.bytes.size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(raw, k + 2);
        }
        rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(raw);
    }
    statement.reset();
    // A failure leaves rows parked, and the commit hook refuses the transaction: the caller
    // fails and rolls it back.
    if (rc == SQLITE_OK) {
        rows_.clear();
        sentinel_.clear();
    }
    const int off = writable(false, reload);
    return rc != SQLITE_OK ? rc : off;
}

}  // namespace engine::sqlite
