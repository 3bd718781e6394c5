/*
 * Turns rows set cell by cell into PostgreSQL's binary COPY format and appends them to one table.
 * The setters fill cells_, update() encodes them in column order at the end of rows_, and
 * flushRows() hands that buffer to the connection once it has reached the piece size. A geometry
 * column takes its value through setGeometry() alone; the other setters refuse it. Neither
 * rowsPaused() nor close() calls flushRows(): rows still below the piece size are left to the
 * connection's commit() and to the sink registered in the constructor.
 */
#include "engine/pg_recordset.h"

#include <cstring>

#include "engine/pg_binary.h"
#include "engine/pg_postgis.h"

namespace engine::pg {
namespace {

// int4 and float8 have no constant here because appendCell uses their widths for every number that
// none of these types claims.
constexpr Oid kInt2 = 21, kInt8 = 20, kFloat4 = 700, kDate = 1082;

// Days since 2000-01-01, PostgreSQL's day zero, of a "YYYY-MM-DD" the value checks passed.
std::int32_t pgDay(std::string_view iso) {
    DateValue date;
    parseIsoDate(iso, date);
    const int year = date.year;
    const auto month = static_cast<unsigned>(date.month);
    const auto day = static_cast<unsigned>(date.day);
    // Days from the civil calendar (H. Hinnant's algorithm), counted from 1970-01-01.
    const int y = year - (month <= 2 ? 1 : 0);
    // Division rounds toward zero, so negative years are shifted first to get the floor: y = -1
    // gives -400 / 400 = -1, and yoe becomes 399 instead of a negative number.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The year is counted from March, which puts the leap day at its end. For 2000-03-01, doy and
    // doe are 0 and era is 5, so fromUnix is 730485 - 719468 = 11017 and the result is 60: 31 days
    // of January and 29 of February.
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int fromUnix = era * 146097 + static_cast<int>(doe) - 719468;
    // 10957 days lie between 1970-01-01 and 2000-01-01.
    return fromUnix - 10957;
}

}  // namespace

PgRecordset::PgRecordset(std::shared_ptr<Connection> connection, std::string table)
    : CellRecordset(std::move(connection), std::move(table)) {
    setColumns(tableColumns(*connection_, table_));
    if (columns_.empty()) connection_->raise(kGeneral, "Tabelle <" + table_ + "> hat keine Spalte");
    // The column list follows columns_, and update() writes the cells in that same order; COPY
    // matches fields by position alone, so the two must not drift apart.
    copyStatement_ = "COPY " + connection_->qualified(table_) + " (";
    for (size_t i = 0; i < columns_.size(); ++i)
        copyStatement_ += (i ? ", " : "") + quoteIdentifier(columns_[i].name);
    copyStatement_ += ") FROM STDIN (FORMAT binary)";
    copyWhat_ = "Zeilen in Tabelle <" + table_ + "> speichern";
    // Room for a full piece and some more, so that the row that crosses the limit usually fits
    // without a new allocation.
    rows_.reserve(kPieceBytes + 4096);
    // Registered after the steps above that can fail: when a constructor throws, the destructor
    // does not run, and nothing would take this pointer back from the connection.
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

// Nothing here checks for room: the caller must have provided four bytes for the length plus
// eight, or the size of the text, for the cell.
char* PgRecordset::appendCell(char* out, const ColumnInfo& info, const Cell& cell) {
    switch (cell.kind) {
        case Cell::Kind::Null:
            return put32(out, 0xFFFFFFFFu);  // a length of -1
        case Cell::Kind::Whole: {
            // The unsigned casts keep the two's complement bits, so -2 in an int2 column goes out
            // as 0xFFFE. They also cut silently what does not fit, so the range must have been
            // checked before the value reached the cell.
            const auto value = static_cast<std::uint64_t>(cell.whole);
            if (info.typeOid == kInt2)
                return put16(put32(out, 2), static_cast<std::uint16_t>(value));
            if (info.typeOid == kInt8) return put64(put32(out, 8), value);
            return put32(put32(out, 4), static_cast<std::uint32_t>(value));
        }
        case Cell::Kind::Real: {
            if (info.typeOid == kFloat4) {
                const float value = static_cast<float>(cell.real);
                std::uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                return put32(put32(out, 4), bits);
            }
            std::uint64_t bits;
            std::memcpy(&bits, &cell.real, sizeof bits);
            return put64(put32(out, 8), bits);
        }
        case Cell::Kind::Text:
            if (info.typeOid == kDate)
                return put32(put32(out, 4), static_cast<std::uint32_t>(pgDay(cell.text)));
            // The bytes go out unchanged, which serves texts and the EWKB of geometry cells alike.
            out = put32(out, static_cast<std::uint32_t>(cell.text.size()));
            std::memcpy(out, cell.text.data(), cell.text.size());
            return out + cell.text.size();
    }
    return out;
}

// An index out of range answers false, so the setters pass it on to CellRecordset instead of
// reading columns_ with it.
bool PgRecordset::takesGeometry(int column) const {
    return column >= 0 && static_cast<size_t>(column) < columns_.size() &&
           columns_[column].isGeometry;
}

void PgRecordset::refusePlain(int column, std::string_view shown) {
    requireRow(column, "Wert setzen");
    const ColumnInfo& info = columns_[column];
    connection_->raise(kValueRefused, "Wert <" + std::string(shown) +
                                          "> ist keine Geometrie (Spalte <" + info.name +
                                          ">, Typ " + shownGeometryType(info.geometry) + ")");
}

void PgRecordset::setValue(int column, std::string_view text) {
    if (takesGeometry(column)) refusePlain(column, text);
    CellRecordset::setValue(column, text);
}

void PgRecordset::setDate(int column, const DateValue& date) {
    if (takesGeometry(column)) refusePlain(column, formatDate(date));
    CellRecordset::setDate(column, date);
}

void PgRecordset::setWhole(int column, std::int64_t value) {
    if (takesGeometry(column)) refusePlain(column, std::to_string(value));
    CellRecordset::setWhole(column, value);
}

void PgRecordset::setReal(int column, double value) {
    if (takesGeometry(column)) refusePlain(column, std::to_string(value));
    CellRecordset::setReal(column, value);
}

void PgRecordset::setGeometry(int column, const geometry::Geometry& value) {
    requireRow(column, "Geometrie setzen");
    const ColumnInfo& info = columns_[column];
    if (!info.isGeometry)
        connection_->raise(kGeneral, "Geometrie setzen: die Spalte <" + info.name +
                                         "> der Tabelle <" + table_ +
                                         "> ist keine Geometriespalte");
    // Checked before the cell is touched, so a refused geometry does not overwrite what the cell
    // held.
    const std::string problem = geometryProblem(info, value);
    if (!problem.empty())
        connection_->raise(kValueRefused, "Geometrie nicht gespeichert: " + problem + " (Spalte <" +
                                              info.name + ">, Typ " +
                                              shownGeometryType(info.geometry) + ")");
    Cell& cell = cells_[column];
    // The cell's room is used again from row to row.
    cell.text.resize(ewkbSize(value, info.geometry.srid));
    // putEwkb writes into exactly the bytes ewkbSize asked for; both must get the same value and
    // srid.
    putEwkb(cell.text.data(), value, info.geometry.srid);
    cell.kind = Cell::Kind::Text;
}

void PgRecordset::update() {
    if (!open_) throw EngineError(kGeneral, "Recordset <" + table_ + "> ist geschlossen");
    if (!pending_)
        connection_->raise(kGeneral, "Zeile speichern ohne neue Zeile (Tabelle <" + table_ + ">)");
    connection_->requireOpen();
    if (paused_) {
        // The keys begun over the rows so far are dropped before more come.
        paused_ = false;
        connection_->rowsAgain(table_);
    }
    connection_->beforeRow();
    // Room for the row at its longest: the field count, then per cell a length and at most
    // eight bytes of a number or the text.
    size_t longest = 2;
    for (const Cell& cell : cells_)
        longest += 4 + (cell.kind == Cell::Kind::Text ? cell.text.size() : 8);
    // An int4, a null and a text of five bytes reserve 2 + 12 + 12 + 9 = 35 bytes but write 2 + 8
    // + 4 + 9 = 23; the second resize cuts the rest off. rows_ must not grow in between, as out
    // points into it.
    const size_t start = rows_.size();
    rows_.resize(start + longest);
    char* out = put16(rows_.data() + start, static_cast<std::uint16_t>(columns_.size()));
    for (size_t i = 0; i < cells_.size(); ++i) out = appendCell(out, columns_[i], cells_[i]);
    rows_.resize(static_cast<size_t>(out - rows_.data()));
    pending_ = false;
    if (rows_.size() >= connection_->pieceFor(copyStatement_)) flushRows();
    connection_->afterRow();
}

void PgRecordset::flushRows() {
    if (rows_.empty()) return;
    // The piece leaves the buffer before it is sent: when the server refuses it, the group it
    // belonged to is gone anyway and must not be sent again.
    std::string piece;
    piece.swap(rows_);
    connection_->copyRows(copyStatement_, piece, copyWhat_);
    piece.clear();
    rows_.swap(piece);  // the buffer is used again
}

void PgRecordset::rowsPaused() {
    if (!open_ || paused_ || !connection_->isOpen()) return;
    connection_->commit();
    paused_ = true;
    connection_->rowsIn(table_);
}

void PgRecordset::close() {
    if (!open_) return;
    // Cleared before the commit, so that when the commit fails, the close() in the destructor
    // returns at once instead of trying again.
    open_ = false;
    pending_ = false;
    if (!connection_->isOpen()) {
        rows_.clear();
        return;
    }
    connection_->commit();
    connection_->rowsIn(table_);
}

}  // namespace engine::pg
