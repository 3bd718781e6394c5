// A dataset: the rows of one conversion in tables that several conversions share (the
// municipalities of a region). Every table of the run then begins with the column `dataset`,
// which holds the dataset's name in each row; keys begin with it too, so that object numbers of
// different datasets never clash.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace dataset {

constexpr const char* kColumn = "dataset";
// The longest name taken, in characters.
constexpr size_t kMaxName = 100;

// Why the text cannot name a dataset (empty, too long, a control character), in German, or an
// empty text when it can.
std::string problemOf(const std::string& name);

// The table's record set; with a dataset, every new row has its name in the `dataset` column.
std::unique_ptr<engine::Recordset> openRows(engine::Database& database, const std::string& table,
                                            const std::string& name);

// The columns of a table of the run, given to its definition; and how a run makes a table of
// that name with such columns.
using TableColumns = std::function<void(engine::TableDef&)>;
using MakeTable = std::function<void(const std::string& name, const TableColumns& columns)>;

// The columns a table definition is given, recorded instead of made.
class ColumnRecorder : public engine::TableDef {
public:
    void addColumn(const std::string& name, engine::ColumnType type) override {
        columns_.push_back({name, type, false});
    }
    void addGeometryColumn(const engine::GeometryColumn& column) override {
        columns_.push_back({column.name, engine::ColumnType::Text, true});
    }
    void append() override {}
    void createIndex(const std::string&, const std::vector<std::string>&, bool, bool) override {}
    void close() override {}
    const std::vector<engine::ColumnDescription>& columns() const { return columns_; }

private:
    std::vector<engine::ColumnDescription> columns_;
};

// How the existing columns differ from the expected ones, in German ("die Spalte <x> fehlt"),
// or an empty text when they are the same in name, order and type.
std::string differenceOf(const std::vector<engine::ColumnDescription>& expected,
                         const std::vector<engine::ColumnDescription>& existing);

}  // namespace dataset
