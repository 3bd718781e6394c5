/*
 * Tags rows with a dataset name and supplies the checks for sharing tables between conversions. A
 * non-empty name makes openRows wrap the engine's record set in a forwarding one that fills the
 * dataset column as each row starts, so callers write their other columns as usual. The two checks
 * return a German message for the first problem found, or an empty text; openRows does not run
 * them itself.
 */
#include "opengis/daoDataset.h"

#include "basics/textconv.h"

namespace dataset {
namespace {

// Forwards everything; a new row starts with the dataset's name set.
class DatasetRows : public engine::Recordset {
public:
    DatasetRows(std::unique_ptr<engine::Recordset> rows, std::string name)
        : rows_(std::move(rows)), name_(std::move(name)), column_(rows_->columnIndex(kColumn)) {}

    // The name goes in after the inner addNew, since it belongs to the new row; a later setValue
    // on the same column would be passed on and replace it.
    void addNew() override {
        rows_->addNew();
        rows_->setValue(column_, name_);
    }
    int columnIndex(const std::string& column) const override { return rows_->columnIndex(column); }
    void setValue(int column, std::string_view text) override { rows_->setValue(column, text); }
    void setDate(int column, const engine::DateValue& date) override {
        rows_->setDate(column, date);
    }
    void setNull(int column) override { rows_->setNull(column); }
    void setWhole(int column, std::int64_t value) override { rows_->setWhole(column, value); }
    void setReal(int column, double value) override { rows_->setReal(column, value); }
    void setGeometry(int column, const geometry::Geometry& value) override {
        rows_->setGeometry(column, value);
    }
    void update() override { rows_->update(); }
    void close() override { rows_->close(); }
    bool isOpen() const override { return rows_->isOpen(); }

private:
    // Must stay declared before column_: members are initialised in this order, and column_ is
    // looked up through rows_.
    std::unique_ptr<engine::Recordset> rows_;
    std::string name_;
    int column_;
};

// Geometry is tested first because ColumnRecorder records such a column with type Text.
const char* typeName(const engine::ColumnDescription& column) {
    if (column.geometry) return "Geometrie";
    switch (column.type) {
        case engine::ColumnType::Integer:
            return "Ganzzahl (16 Bit)";
        case engine::ColumnType::Long:
            return "Ganzzahl";
        case engine::ColumnType::Double:
            return "Zahl";
        case engine::ColumnType::Date:
            return "Datum";
        case engine::ColumnType::Text:
            break;
    }
    return "Text";
}

}  // namespace

std::string problemOf(const std::string& name) {
    if (name.empty()) return "Der Name des Datensatzes ist leer";
    if (name.size() > kMaxName)
        return "Der Name des Datensatzes <" + name.substr(0, 20) + "...> ist l\xE4nger als " +
               std::to_string(kMaxName) + " Zeichen";
    for (char c : name) {
        // Where char is signed, an umlaut such as 0xE4 would be negative and count as a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "Der Name des Datensatzes darf keine Steuerzeichen enthalten";
    }
    // front and back need a non-empty name, which the first test ensures.
    if (name.front() == ' ' || name.back() == ' ')
        return "Der Name des Datensatzes <" + name +
               "> darf nicht mit einem Leerzeichen beginnen oder enden";
    return {};
}

std::unique_ptr<engine::Recordset> openRows(engine::Database& database, const std::string& table,
                                            const std::string& name) {
    std::unique_ptr<engine::Recordset> rows = database.openRecordset(table);
    if (name.empty()) return rows;
    return std::make_unique<DatasetRows>(std::move(rows), name);
}

std::string differenceOf(const std::vector<engine::ColumnDescription>& expected,
                         const std::vector<engine::ColumnDescription>& existing) {
    // Runs to the longer list's end. With a, b, c expected and a, c existing, i = 1 reports c at
    // position 2 instead of b, not b as missing.
    for (size_t i = 0; i < expected.size() || i < existing.size(); ++i) {
        if (i >= existing.size()) return "die Spalte <" + expected[i].name + "> fehlt";
        if (i >= expected.size())
            return "die Spalte <" + existing[i].name + "> geh\xF6rt nicht zu diesem Modell";
        const engine::ColumnDescription& want = expected[i];
        const engine::ColumnDescription& have = existing[i];
        if (asciiLower(want.name) != asciiLower(have.name))
            return "an Stelle " + std::to_string(i + 1) + " steht die Spalte <" + have.name +
                   "> statt <" + want.name + ">";
        // The type is compared only when neither column is a geometry.
        if (want.geometry != have.geometry || (!want.geometry && want.type != have.type))
            return "die Spalte <" + have.name + "> hat den Typ " + typeName(have) + " statt " +
                   typeName(want);
    }
    return {};
}

}  // namespace dataset
