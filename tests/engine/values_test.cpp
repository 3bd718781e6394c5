// What the engine layer stores for a value and what it refuses, per column type.
#include <gtest/gtest.h>

#include <map>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using engine::ColumnType;

// One column per type; the column names are those the cases below use.
const Columns kEveryType = {{"i", ColumnType::Integer},
                            {"l", ColumnType::Long},
                            {"d", ColumnType::Double},
                            {"t", ColumnType::Date},
                            {"x", ColumnType::Text}};

// Each test starts on a new file whose table "v" has one column per type, with a record set
// already open on it but no row begun. A test therefore has to call addNew before it sets a cell.
class ValueTest : public EngineFileTest {
protected:
    void SetUp() override {
        EngineFileTest::SetUp();
        database_ = newFile();
        addTable(*database_, "v", kEveryType);
        records_ = database_->openRecordset("v");
    }
    void TearDown() override {
        // The record set goes before the database it was opened from, and both go before the file
        // is read again, so the integrity check sees the file as the finished test leaves it.
        records_.reset();
        database_.reset();
        EXPECT_EQ(queryOne(path(), "PRAGMA integrity_check"), "ok");
        EngineFileTest::TearDown();
    }
    // typeof and value of the column in the last row, read by plain SQLite.
    std::string lastStored(const std::string& column) {
        // Closed first, so that the rows updated so far are in the file when it is read from
        // outside the layer.
        records_->close();
        // The highest rowid is the row updated last, so the cases of a loop can share one table.
        // The two result columns come back joined by a bar: a 7 in column "l" reads "integer|7".
        std::string stored = queryOne(path(), "SELECT typeof(" + column + "), " + column +
                                                  " FROM v ORDER BY rowid DESC LIMIT 1");
        // A fresh record set replaces the closed one, so the caller's loop can go on with addNew.
        // A row still pending at the call is not carried over, hence update comes first.
        records_ = database_->openRecordset("v");
        return stored;
    }

    std::unique_ptr<engine::Database> database_;
    // Declared after the database, so it is also destroyed before it should TearDown not have
    // reset it.
    std::unique_ptr<engine::Recordset> records_;
};

TEST_F(ValueTest, ColumnsAreDeclaredWithTheirSqlTypes) {
    // The declared type decides SQLite's column affinity. DATE gets numeric affinity, yet a date
    // such as 2000-02-29 stays text because it does not read as a number.
    EXPECT_EQ(
        query(path(), "SELECT name, type FROM pragma_table_info('v')"),
        (std::vector<std::string>{"i|SMALLINT", "l|INTEGER", "d|DOUBLE", "t|DATE", "x|TEXT"}));
}

struct StoredCase {
    const char* column;
    const char* text;
    const char* stored;  // typeof and value as plain SQLite reports them
};

TEST_F(ValueTest, GoodValuesGetTheStorageClassOfTheirColumn) {
    // The limits of both integer types are stored, and signs and leading zeros vanish in number
    // columns, while text keeps "007" as it is. A whole number in "d" still becomes real, 2 giving
    // 2.0, and an empty text is stored as an empty text, not as NULL.
    const StoredCase cases[] = {
        {"i", "32767", "integer|32767"},
        {"i", "-32768", "integer|-32768"},
        {"i", "+5", "integer|5"},
        {"i", "007", "integer|7"},
        {"l", "2147483647", "integer|2147483647"},
        {"l", "-2147483648", "integer|-2147483648"},
        {"d", "2.5", "real|2.5"},
        {"d", "2", "real|2.0"},
        {"d", "-1e3", "real|-1000.0"},
        {"d", "600000.123457", "real|600000.123457"},
        {"d", ".5", "real|0.5"},
        {"d", "+1.5E2", "real|150.0"},
        {"d", "-0.000001", "real|-1.0e-06"},
        {"t", "2000-02-29", "text|2000-02-29"},
        {"t", "9999-12-31", "text|9999-12-31"},
        {"x", "007", "text|007"},
        {"x", "1.5", "text|1.5"},
        {"x", "", "text|"},
        {"x", "a_b c", "text|a_b c"},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.text);
        records_->addNew();
        records_->setValue(c.column, c.text);
        records_->update();
        EXPECT_EQ(lastStored(c.column), c.stored);
    }
}

// The year is padded to four digits, so year 1 gives 0001-01-01. A text column takes a date too,
// in the same form.
TEST_F(ValueTest, DatesAreStoredAsIsoText) {
    const struct {
        const char* column;
        engine::DateValue date;
        const char* stored;
    } cases[] = {
        {"t", {2000, 12, 31}, "text|2000-12-31"},
        {"t", {2000, 2, 29}, "text|2000-02-29"},
        {"t", {1, 1, 1}, "text|0001-01-01"},
        {"x", {2004, 2, 29}, "text|2004-02-29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        records_->addNew();
        records_->setDate(c.column, c.date);
        records_->update();
        EXPECT_EQ(lastStored(c.column), c.stored);
    }
}

struct RefusedCase {
    const char* column;
    const char* text;
    // The SQL type name that the failure's description must contain.
    const char* declared;
};

// A refused value fails with kValueRefused naming value, column and type; the cell keeps what
// it held, and the record set goes on.
TEST_F(ValueTest, TypedNumbersAreCheckedAndStoredLikeTheirText) {
    // The callback tells whether rows k and k+1 of table N hold the same value in a column. Going
    // through quote() keeps 1, 1.0 and '1' apart, and makes two NULLs count as one value where a
    // bare count(DISTINCT) would give 0.
    checkTypedNumbers(*database_, [&](const std::string& column, int k) {
        return queryOne(path(), "SELECT count(DISTINCT quote(" + column + ")) FROM N WHERE k IN (" +
                                    std::to_string(k) + ", " + std::to_string(k + 1) + ")") == "1";
    });
}

TEST_F(ValueTest, BadValuesAreRefusedAndTheCellKeepsItsValue) {
    // The integer cases start one past each limit, then go beyond 64 bits. Among the doubles are
    // forms strtod would accept, such as inf, nan and 0x1p3, and 1e400, which overflows. The dates
    // include 1900-02-29, as 1900 was no leap year.
    const RefusedCase cases[] = {
        {"i", "32768", "SMALLINT"},
        {"i", "-32769", "SMALLINT"},
        {"i", "99999999999999999999", "SMALLINT"},
        {"i", "1.5", "SMALLINT"},
        {"i", "1e3", "SMALLINT"},
        {"i", "abc", "SMALLINT"},
        {"i", "", "SMALLINT"},
        {"i", " 1", "SMALLINT"},
        {"i", "1 ", "SMALLINT"},
        {"i", "-", "SMALLINT"},
        {"i", "0x10", "SMALLINT"},
        {"i", "+-5", "SMALLINT"},
        {"i", "--5", "SMALLINT"},
        {"l", "2147483648", "INTEGER"},
        {"l", "-2147483649", "INTEGER"},
        {"l", "1.5", "INTEGER"},
        {"l", "abc", "INTEGER"},
        {"l", "", "INTEGER"},
        {"d", "abc", "DOUBLE"},
        {"d", "", "DOUBLE"},
        {"d", "1,5", "DOUBLE"},
        {"d", "inf", "DOUBLE"},
        {"d", "nan", "DOUBLE"},
        {"d", "1e400", "DOUBLE"},
        {"d", ".", "DOUBLE"},
        {"d", "1e", "DOUBLE"},
        {"d", "0x1p3", "DOUBLE"},
        {"d", "12abc", "DOUBLE"},
        {"d", "+-1.5", "DOUBLE"},
        {"d", "-+1.5", "DOUBLE"},
        {"d", "+", "DOUBLE"},
        {"d", "1.5.2", "DOUBLE"},
        {"t", "2001-02-30", "DATE"},
        {"t", "2001-13-01", "DATE"},
        {"t", "2001-00-10", "DATE"},
        {"t", "2001-01-00", "DATE"},
        {"t", "1900-02-29", "DATE"},
        {"t", "0000-01-01", "DATE"},
        {"t", "2001-2-3", "DATE"},
        {"t", "20010203", "DATE"},
        {"t", "2001-02-03x", "DATE"},
        {"t", "", "DATE"},
    };
    // A good value per column, set before the bad one.
    const std::map<std::string, std::pair<const char*, const char*>> kept = {
        {"i", {"7", "integer|7"}},
        {"l", {"7", "integer|7"}},
        {"d", {"7.5", "real|7.5"}},
        {"t", {"2000-01-02", "text|2000-01-02"}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- <" + c.text + ">");
        records_->addNew();
        // Column "x" has no entry in the map, so a case for it would make at() throw.
        records_->setValue(c.column, kept.at(c.column).first);
        engine::EngineError error = failureOf([&] { records_->setValue(c.column, c.text); });
        EXPECT_EQ(error.number(), engine::kValueRefused);
        // For the empty text this looks for "<>", so even an empty value must show in the message.
        EXPECT_NE(error.description().find("<" + std::string(c.text) + ">"), std::string::npos)
            << error.description();
        EXPECT_NE(error.description().find("Spalte <" + std::string(c.column) + ">"),
                  std::string::npos)
            << error.description();
        EXPECT_NE(error.description().find(c.declared), std::string::npos) << error.description();
        // The refusal leaves the row pending: update still succeeds and stores the earlier good
        // value.
        records_->update();
        EXPECT_EQ(lastStored(c.column), kept.at(c.column).second);
    }
}

// A NUL would be cut or lost by the engines: refused in a text, shown as "\0" in the message.
TEST_F(ValueTest, ANulCharacterIsRefusedAndShownReadably) {
    // The length is given because a constructor taking only the pointer would stop at the NUL. The
    // literal is split because "\06" would be read as a single octal escape; the five characters
    // are A, r, t, NUL and 6.
    const std::string value(
        "Art\0"
        "6",
        5);
    for (const char* column : {"x", "d"}) {
        SCOPED_TRACE(column);
        records_->addNew();
        engine::EngineError error = failureOf([&] { records_->setValue(column, value); });
        EXPECT_EQ(error.number(), engine::kValueRefused);
        EXPECT_NE(error.description().find("<Art\\06>"), std::string::npos) << error.description();
        EXPECT_EQ(error.description().find('\0'), std::string::npos);
        records_->update();
        // The refused value was the only one offered for this row, so the cell is stored as NULL.
        EXPECT_EQ(lastStored(column), "null|NULL");
    }
}

// A date that does not exist is refused in the text column as well, and year 10000 no longer fits
// four digits. The number columns refuse even the valid 2001-02-03.
TEST_F(ValueTest, ImpossibleDatesAndDatesInNumberColumnsAreRefused) {
    const struct {
        const char* column;
        engine::DateValue date;
    } cases[] = {
        {"t", {2001, 2, 30}}, {"t", {2001, 13, 1}}, {"t", {2001, 0, 1}},  {"t", {2001, 4, 31}},
        {"t", {1900, 2, 29}}, {"t", {0, 0, 0}},     {"t", {10000, 1, 1}}, {"x", {2001, 2, 30}},
        {"i", {2001, 2, 3}},  {"l", {2001, 2, 3}},  {"d", {2001, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + std::to_string(c.date.year) + "-" +
                     std::to_string(c.date.month) + "-" + std::to_string(c.date.day));
        records_->addNew();
        engine::EngineError error = failureOf([&] { records_->setDate(c.column, c.date); });
        EXPECT_EQ(error.number(), engine::kValueRefused);
        EXPECT_NE(error.description().find("Spalte <" + std::string(c.column) + ">"),
                  std::string::npos)
            << error.description();
        records_->update();
        EXPECT_EQ(lastStored(c.column), "null|NULL");
    }
}

TEST_F(ValueTest, DescriptionsAreGermanCodePage1252) {
    records_->addNew();
    EXPECT_EQ(failureOf([&] { records_->setValue("d", "abc"); }).description(),
              "Wert <abc> ist keine Zahl (Spalte <d>, Typ DOUBLE)");
    // \xDF is the sharp s in code page 1252. The literal is split after it because a hex escape
    // takes in every hex digit that follows, and the next letter is an "e".
    EXPECT_EQ(failureOf([&] { records_->setValue("i", "32768"); }).description(),
              "Wert <32768> liegt au\xDF"
              "erhalb von -32768 bis 32767 (Spalte <i>, Typ SMALLINT)");
}

// Cells not set stay empty; setNull empties a set cell; addNew drops a row still pending.
TEST_F(ValueTest, RowsHoldExactlyTheCellsSet) {
    records_->addNew();
    records_->setValue("i", "1");
    // The second addNew discards the row with i = 1, so the query below finds a single row, the
    // one with i = 2.
    records_->addNew();
    records_->setValue("i", "2");
    records_->setValue("x", "gone");
    records_->setNull("x");
    records_->update();
    records_->close();
    EXPECT_EQ(query(path(), "SELECT * FROM v"),
              (std::vector<std::string>{"2|NULL|NULL|NULL|NULL"}));
}

TEST_F(ValueTest, ColumnsAreFoundByNameInAnyAsciiCase) {
    EXPECT_EQ(records_->columnIndex("x"), 4);
    EXPECT_EQ(records_->columnIndex("X"), 4);
    EXPECT_EQ(failureOf([&] { records_->columnIndex("nope"); }).number(), engine::kNoColumn);
    // With a row pending, the bad index is the only reason left to fail; without one the failure
    // could be kGeneral. Indexes count from 0, so 5 is just past the last column.
    records_->addNew();
    EXPECT_EQ(failureOf([&] { records_->setValue(5, "1"); }).number(), engine::kNoColumn);
    EXPECT_EQ(failureOf([&] { records_->setNull(-1); }).number(), engine::kNoColumn);
}

TEST_F(ValueTest, CellsCannotBeSetWithoutAPendingRow) {
    EXPECT_EQ(failureOf([&] { records_->setValue("i", "1"); }).number(), engine::kGeneral);
    EXPECT_EQ(failureOf([&] { records_->update(); }).number(), engine::kGeneral);
    records_->addNew();
    // A row with no cell set may be stored. The update also ends the pending row, so the second
    // one fails like an update without addNew.
    records_->update();
    EXPECT_EQ(failureOf([&] { records_->update(); }).number(), engine::kGeneral);
}

}  // namespace
}  // namespace enginetest
