#include "engine/pg_recordset.h"

#include <cstring>

namespace engine::pg {
namespace {

// Gathered rows are handed over at this size. Pieces of about half a mebibyte keep the server
// busy with one while the next is made (much larger ones make each side wait for the other,
// much smaller ones cost a round trip too often), and a few such buffers cost next to no
// memory.
constexpr size_t kPieceBytes = 512u << 10;

constexpr Oid kInt2 = 21, kInt8 = 20, kFloat4 = 700, kDate = 1082;

void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
    char buffer[8];
    for (int i = bytes - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    out.append(buffer, static_cast<size_t>(bytes));
}

void putLength(std::string& out, std::int32_t length) {
    putBigEndian(out, static_cast<std::uint32_t>(length), 4);
}

// Days since 2000-01-01, PostgreSQL's day zero, of a "YYYY-MM-DD" the value checks passed.
std::int32_t pgDay(const std::string& iso) {
    const int year = std::stoi(iso.substr(0, 4));
    const unsigned month = static_cast<unsigned>(std::stoi(iso.substr(5, 2)));
    const unsigned day = static_cast<unsigned>(std::stoi(iso.substr(8, 2)));
    // Days from the civil calendar (H. Hinnant's algorithm), counted from 1970-01-01.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int fromUnix = era * 146097 + static_cast<int>(doe) - 719468;
    return fromUnix - 10957;
}

}  // namespace

PgRecordset::PgRecordset(std::shared_ptr<Connection> connection, std::string table)
    : CellRecordset(std::move(connection), std::move(table)) {
    setColumns(tableColumns(*connection_, table_));
    if (columns_.empty())
        connection_->raise(kGeneral, "Tabelle <" + table_ + "> hat keine Spalte");
    copyStatement_ = "COPY " + connection_->qualified(table_) + " (";
    for (size_t i = 0; i < columns_.size(); ++i)
        copyStatement_ += (i ? ", " : "") + quoteIdentifier(columns_[i].name);
    copyStatement_ += ") FROM STDIN (FORMAT binary)";
    rows_.reserve(kPieceBytes + 4096);
    connection_->addSink(this);
    open_ = true;
}

PgRecordset::~PgRecordset() {
    try {
        close();
    } catch (const EngineError&) {
        // A destructor cannot report; the database commits the rows when it closes.
    }
    connection_->removeSink(this);
}

// Both engines name the same types in their refusals, so their protocols are the same.
const char* PgRecordset::declaredType(const ColumnInfo& column) const {
    return sqlTypeName(column.type);
}

void PgRecordset::appendCell(const ColumnInfo& info, const Cell& cell) {
    switch (cell.kind) {
        case Cell::Kind::Null:
            putLength(rows_, -1);
            return;
        case Cell::Kind::Whole: {
            const int bytes = info.typeOid == kInt2 ? 2 : info.typeOid == kInt8 ? 8 : 4;
            putLength(rows_, bytes);
            putBigEndian(rows_, static_cast<std::uint64_t>(cell.whole), bytes);
            return;
        }
        case Cell::Kind::Real: {
            if (info.typeOid == kFloat4) {
                const float value = static_cast<float>(cell.real);
                std::uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                putLength(rows_, 4);
                putBigEndian(rows_, bits, 4);
            } else {
                std::uint64_t bits;
                std::memcpy(&bits, &cell.real, sizeof bits);
                putLength(rows_, 8);
                putBigEndian(rows_, bits, 8);
            }
            return;
        }
        case Cell::Kind::Text:
            if (info.typeOid == kDate) {
                putLength(rows_, 4);
                putBigEndian(rows_, static_cast<std::uint32_t>(pgDay(cell.text)), 4);
            } else {
                putLength(rows_, static_cast<std::int32_t>(cell.text.size()));
                rows_.append(cell.text);
            }
            return;
    }
}

void PgRecordset::update() {
    if (!open_) throw EngineError(kGeneral, "Recordset <" + table_ + "> ist geschlossen");
    if (!pending_)
        connection_->raise(kGeneral, "Zeile speichern ohne neue Zeile (Tabelle <" + table_ + ">)");
    connection_->requireOpen();
    connection_->beforeRow();
    putBigEndian(rows_, columns_.size(), 2);
    for (size_t i = 0; i < cells_.size(); ++i) appendCell(columns_[i], cells_[i]);
    pending_ = false;
    if (rows_.size() >= kPieceBytes) flushRows();
    connection_->afterRow();
}

void PgRecordset::flushRows() {
    if (rows_.empty()) return;
    // The piece leaves the buffer before it is sent: when the server refuses it, the group it
    // belonged to is gone anyway and must not be sent again.
    std::string piece;
    piece.swap(rows_);
    connection_->copyRows(copyStatement_, piece, "Zeilen in Tabelle <" + table_ + "> speichern");
    piece.clear();
    rows_.swap(piece);  // the buffer is used again
}

void PgRecordset::close() {
    if (!open_) return;
    open_ = false;
    pending_ = false;
    if (!connection_->isOpen()) {
        rows_.clear();
        return;
    }
    connection_->commit();
}

}  // namespace engine::pg
