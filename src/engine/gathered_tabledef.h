// The table definition both backends share: a new table gathers its columns and indexes until
// append creates it; an existing one gets further columns and indexes at once. A backend says
// how its table is named in SQL and how an index is checked and made.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/identifiers.h"

namespace engine {

// ConnectionT has runTableChange(sql, what, table) and raise(number, description), and its
// backend a checkName(connection, name, what) beside it.
template <class ConnectionT>
class GatheredTableDef : public TableDef {
public:
    void addColumn(const std::string& name, ColumnType type) override {
        addDeclaredColumn(name, typeName_(type));
    }

    void append() override {
        const std::string what = "Tabelle <" + table_ + "> erstellen";
        if (inDatabase_) connection_->raise(kGeneral, what + ": sie ist schon in der Datenbank");
        if (columns_.empty()) connection_->raise(kGeneral, what + ": sie hat keine Spalte");
        connection_->runTableChange(createTableStatement(sqlTable(), columns_), what, table_);
        inDatabase_ = true;
        // Indexes asked for before append are made right after the table.
        std::vector<PendingIndex> indexes = std::move(pendingIndexes_);
        for (const PendingIndex& index : indexes) makeIndex(index);
    }

    void createIndex(const std::string& name, const std::vector<std::string>& columns, bool primary,
                     bool unique) override {
        checkName(*connection_, name, "Index");
        PendingIndex index{name, columns, primary, primary || unique};
        if (inDatabase_)
            makeIndex(index);
        else
            pendingIndexes_.push_back(std::move(index));
    }

    void close() override {}

protected:
    struct PendingIndex {
        std::string name;
        std::vector<std::string> columns;
        bool primary;
        bool unique;  // also set for a primary key
    };

    // existing: the table is in the database already (name spelt as there).
    GatheredTableDef(std::shared_ptr<ConnectionT> connection, std::string table, bool existing,
                     const char* (*typeName)(ColumnType))
        : connection_(std::move(connection)),
          table_(std::move(table)),
          inDatabase_(existing),
          typeName_(typeName) {}

    // The table as SQL names it: quoted, perhaps qualified.
    virtual std::string sqlTable() const = 0;
    // The statement that makes the index, after the checks of its columns; their failures are
    // raised through the connection.
    virtual std::string indexStatement(const PendingIndex& index) = 0;

    // A column declared with the backend's own words for its type (a geometry column, say).
    void addDeclaredColumn(const std::string& name, std::string declaredType) {
        checkName(*connection_, name, "Spalte");
        if (inDatabase_) {
            connection_->runTableChange(
                "ALTER TABLE " + sqlTable() + " ADD COLUMN " + quoteIdentifier(name) + " " +
                    declaredType,
                "Spalte <" + name + "> an Tabelle <" + table_ + "> anf\xFCgen", table_);
            return;
        }
        columns_.emplace_back(name, std::move(declaredType));
    }

    std::shared_ptr<ConnectionT> connection_;
    std::string table_;

private:
    void makeIndex(const PendingIndex& index) {
        const std::string sql = indexStatement(index);
        try {
            // An index or key leaves the table's columns as they are.
            connection_->runTableChange(sql, indexAction(table_, index.name, index.columns), {});
        } catch (const EngineError& error) {
            throw indexFailure(error, index.name, index.columns);
        }
    }

    bool inDatabase_;
    const char* (*typeName_)(ColumnType);
    std::vector<std::pair<std::string, std::string>> columns_;  // name, declared type
    std::vector<PendingIndex> pendingIndexes_;
};

}  // namespace engine
