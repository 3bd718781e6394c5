// The part of a record set that every backend shares: the pending row as cells that are
// checked and converted the moment a value is set, so that both engines refuse exactly the
// same values with the same words. A backend adds how a finished row reaches its engine.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/identifiers.h"
#include "engine/value_conversion.h"

namespace engine {

// ConnectionT has requireOpen() and raise(number, description) (which throws); ColumnT has
// `name` and `type`.
template <class ConnectionT, class ColumnT>
class CellRecordset : public Recordset {
public:
    void addNew() override {
        if (!open_) throw EngineError(kGeneral, "Recordset <" + table_ + "> ist geschlossen");
        connection_->requireOpen();
        for (Cell& cell : cells_) cell.kind = Cell::Kind::Null;
        pending_ = true;
    }

    int columnIndex(const std::string& column) const override {
        int index = findColumn(columns_, byName_, column);
        if (index < 0)
            connection_->raise(
                kNoColumn, "Spalte <" + column + "> gibt es nicht in der Tabelle <" + table_ + ">");
        return index;
    }

    void setValue(int column, std::string_view text) override {
        requireRow(column, "Wert setzen");
        Refusal refusal = convertText(columns_[column].type, text, cells_[column]);
        if (refusal != Refusal::None) refuse(refusal, column, text);
    }

    void setDate(int column, const DateValue& date) override {
        requireRow(column, "Datum setzen");
        Refusal refusal = convertDate(columns_[column].type, date, cells_[column]);
        if (refusal != Refusal::None) refuse(refusal, column, formatDate(date));
    }

    // Numbers the system makes itself go straight into the cell where the column takes them
    // as they are; everything else (a number out of the column's range, into a text or date
    // column, not finite) takes the way of its text, with the same checks and refusals.
    void setWhole(int column, std::int64_t value) override {
        requireRow(column, "Wert setzen");
        Cell& cell = cells_[column];
        switch (columns_[column].type) {
            case ColumnType::Long:
                if (value < INT32_MIN || value > INT32_MAX) break;
                cell.kind = Cell::Kind::Whole;
                cell.whole = value;
                return;
            case ColumnType::Double:
                cell.kind = Cell::Kind::Real;
                cell.real = static_cast<double>(value);
                return;
            default:
                break;
        }
        Recordset::setWhole(column, value);
    }

    void setReal(int column, double value) override {
        requireRow(column, "Wert setzen");
        if (columns_[column].type == ColumnType::Double && std::isfinite(value)) {
            cells_[column].kind = Cell::Kind::Real;
            cells_[column].real = value;
            return;
        }
        Recordset::setReal(column, value);
    }

    void setNull(int column) override {
        requireRow(column, "Wert leeren");
        cells_[column].kind = Cell::Kind::Null;
    }

    bool isOpen() const override { return open_; }

protected:
    CellRecordset(std::shared_ptr<ConnectionT> connection, std::string table)
        : connection_(std::move(connection)), table_(std::move(table)) {}

    // Sets the columns (in the table's order) and makes room for a row of them.
    void setColumns(std::vector<ColumnT> columns) {
        columns_ = std::move(columns);
        for (size_t i = 0; i < columns_.size(); ++i)
            byName_.emplace(columns_[i].name, static_cast<int>(i));
        cells_.resize(columns_.size());
    }

    // The type a refusal names, as the user reads it in the protocol.
    virtual const char* declaredType(const ColumnT& column) const = 0;

    void requireRow(int column, const char* operation) {
        if (!open_) throw EngineError(kGeneral, "Recordset <" + table_ + "> ist geschlossen");
        if (column < 0 || static_cast<size_t>(column) >= columns_.size())
            connection_->raise(kNoColumn, "Spalte Nummer " + std::to_string(column) +
                                              " gibt es nicht in der Tabelle <" + table_ + ">");
        if (!pending_)
            connection_->raise(kGeneral, std::string(operation) + " ohne neue Zeile (Tabelle <" +
                                             table_ + ">, Spalte <" + columns_[column].name + ">)");
    }

    [[noreturn]] void refuse(Refusal refusal, int column, std::string_view value) {
        const ColumnT& info = columns_[column];
        connection_->raise(kValueRefused, refusalDescription(refusal, info.type, value, info.name,
                                                             declaredType(info)));
    }

    std::shared_ptr<ConnectionT> connection_;
    std::string table_;
    std::vector<ColumnT> columns_;
    std::unordered_map<std::string, int> byName_;
    std::vector<Cell> cells_;
    bool open_ = false;
    bool pending_ = false;
};

}  // namespace engine
