// Databases, tables and indexes of the engine layer on real SQLite files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using engine::ColumnType;

const Columns kData = {{"id", ColumnType::Long}, {"Name", ColumnType::Text}};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class DatabaseTest : public EngineFileTest {
protected:
    void TearDown() override {
        if (std::ifstream(path()).good()) {
            EXPECT_EQ(queryOne(path(), "PRAGMA integrity_check"), "ok");
        }
        EngineFileTest::TearDown();
    }
};

TEST_F(DatabaseTest, CreateMakesAnEmptyDatabaseThatOpensAgain) {
    auto database = newFile();
    EXPECT_TRUE(database->isOpen());
    EXPECT_TRUE(database->exists());
    addTable(*database, "P_T", kData);
    addRows(*database, "P_T", {{"1", "a"}});
    database->close();
    EXPECT_FALSE(database->isOpen());

    database->open();
    addRows(*database, "P_T", {{"2", "b"}});
    database.reset();  // the destructor closes and commits
    EXPECT_EQ(query(path(), "SELECT * FROM P_T"), (std::vector<std::string>{"1|a", "2|b"}));
}

TEST_F(DatabaseTest, NewDatabaseIsAFileAtTheTargetNamedInMessages) {
    auto database = engine::newDatabase(path());
    EXPECT_FALSE(database->exists());
    EXPECT_EQ(database->displayName(), path());
    database->create();
    EXPECT_TRUE(std::ifstream(path()).good());
    EXPECT_EQ(engine::proposedTarget("/data/av/Gemeinde.itf"), "/data/av/Gemeinde.sqlite");

    // Names SQLite reads in its own way are plain files in the current folder as well.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    auto memory = engine::newMemoryDatabase();
    EXPECT_FALSE(memory->exists());
    memory->create();
    addTable(*memory, "P_T", kData);
    addRows(*memory, "P_T", {{"1", "a"}});
    memory->close();
    EXPECT_FALSE(std::filesystem::exists(file(":memory:")));
    for (const char* name : {":memory:", "file:x.sqlite"}) {
        SCOPED_TRACE(name);
        auto special = engine::newDatabase(name);
        special->create();
        addTable(*special, "P_T", kData);
        addRows(*special, "P_T", {{"1", "a"}});
        special->close();
        EXPECT_EQ(query(file(name), "SELECT * FROM P_T"), std::vector<std::string>{"1|a"});
    }
    std::filesystem::current_path(before);
}

TEST_F(DatabaseTest, FilesThatAreNoDatabaseAreRefusedAtOpenAndStayAsTheyWere) {
    const std::string text = file("text.sqlite");
    const std::string content = "SCNT\nnot a database" + std::string(600, 'x');
    std::ofstream(text) << content;
    auto database = engine::newDatabase(text);
    engine::EngineError error = failureOf([&] { database->open(); });
    EXPECT_EQ(error.number(), engine::kNotADatabase);
    EXPECT_TRUE(contains(error.description(), "<" + text + ">")) << error.description();
    EXPECT_FALSE(database->isOpen());
    std::string kept;
    std::getline(std::ifstream(text), kept, '\0');
    EXPECT_EQ(kept, content);
}

TEST_F(DatabaseTest, UnusableTargetsFailWithThePathAndTheReason) {
    std::filesystem::create_directory(file("folder.sqlite"));
    std::ofstream(file("full.sqlite")) << "something";
    const struct {
        std::string target;
        bool create;
        const char* reason;
    } cases[] = {
        {file("folder.sqlite"), true, "Ordner"},
        {file("no/such/folder/x.sqlite"), true, "Ordner"},
        {file("full.sqlite"), true, "gibt es schon"},
        {file("missing.sqlite"), false, ""},
        // SQLite would take these for a temporary database, lost at its close.
        {"", true, "kein Dateiname"},
        {"", false, "kein Dateiname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto database = engine::newDatabase(c.target);
        engine::EngineError error = failureOf([&] {
            if (c.create)
                database->create();
            else
                database->open();
        });
        EXPECT_EQ(error.number(), engine::kCannotOpen);
        EXPECT_TRUE(contains(error.description(), "<" + c.target + ">")) << error.description();
        EXPECT_TRUE(contains(error.description(), c.reason)) << error.description();
        EXPECT_FALSE(database->isOpen());
    }
    EXPECT_FALSE(std::ifstream(file("missing.sqlite")).good());
    std::string kept;
    std::getline(std::ifstream(file("full.sqlite")), kept);
    EXPECT_EQ(kept, "something");
}

TEST_F(DatabaseTest, MissingTablesFailWithNotFound) {
    auto database = newFile();
    const std::function<void()> calls[] = {
        [&] { database->openTableDef("nope"); },
        [&] { database->openRecordset("nope"); },
        [&] { database->deleteTable("nope"); },
    };
    for (const auto& call : calls) {
        engine::EngineError error = failureOf(call);
        EXPECT_EQ(error.number(), engine::kNotFound);
        EXPECT_TRUE(contains(error.description(), "<nope>")) << error.description();
    }
}

// The way the writer replaces a table: look it up, delete it, create it anew.
TEST_F(DatabaseTest, ReplacingATableDropsItsRowsAndIndexesOnly) {
    auto database = newFile();
    executeRaw(path(),
               "CREATE TABLE other (a INTEGER); INSERT INTO other VALUES (42);"
               "CREATE INDEX other_a ON other (a)");
    addTable(*database, "P_T", kData);
    addRows(*database, "P_T", {{"1", "a"}});
    database->openTableDef("P_T")->createIndex("idx0", {"id"}, true, true);

    database->openTableDef("p_t")->close();
    database->deleteTable("P_T");
    addTable(*database, "P_T", kData);

    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM P_T"), "0");
    EXPECT_EQ(query(path(), "SELECT name FROM sqlite_master ORDER BY name"),
              (std::vector<std::string>{"P_T", "other", "other_a"}));
    EXPECT_EQ(queryOne(path(), "SELECT a FROM other"), "42");
}

TEST_F(DatabaseTest, IndexNamesBelongToTheirTable) {
    auto database = newFile();
    for (const char* table : {"A", "B"}) {
        addTable(*database, table, kData);
        auto definition = database->openTableDef(table);
        definition->createIndex("idx0", {"id"}, true, true);
        definition->createIndex("idx1", {"Name", "id"}, false, true);
        definition->createIndex("plain", {"Name"}, false, false);
    }
    EXPECT_EQ(
        query(path(),
              "SELECT m.tbl_name, m.name, l.\"unique\", group_concat(i.name) "
              "FROM sqlite_master m, pragma_index_list(m.tbl_name) l, "
              "pragma_index_info(m.name) i WHERE m.type = 'index' AND l.name = m.name "
              "GROUP BY m.name ORDER BY m.name"),
        (std::vector<std::string>{"A|A.idx0|1|id", "A|A.idx1|1|Name,id", "A|A.plain|0|Name",
                                  "B|B.idx0|1|id", "B|B.idx1|1|Name,id", "B|B.plain|0|Name"}));
}

TEST_F(DatabaseTest, IndexesOnANewDefinitionAreMadeWithTheTable) {
    auto database = newFile();
    auto definition = database->createTableDef("G");
    definition->addColumn("gid", ColumnType::Long);
    definition->createIndex("gid_pk", {"gid"}, true, true);
    definition->append();
    EXPECT_EQ(queryOne(path(), "SELECT name FROM sqlite_master WHERE type = 'index'"), "G.gid_pk");
}

TEST_F(DatabaseTest, BadIndexesAndTablesAreRefused) {
    auto database = newFile();
    addTable(*database, "P_T", kData);
    auto existing = database->openTableDef("P_T");
    existing->createIndex("idx0", {"id"}, true, true);
    auto twoOfAName = database->createTableDef("Twice");
    twoOfAName->addColumn("a", ColumnType::Long);
    twoOfAName->addColumn("A", ColumnType::Text);
    auto noColumns = database->createTableDef("Empty");
    const struct {
        std::function<void()> call;
        int number;
    } cases[] = {
        {[&] { existing->createIndex("idx1", {"nope"}, false, true); }, engine::kNoColumn},
        {[&] { existing->createIndex("idx1", {}, false, true); }, engine::kGeneral},
        {[&] { existing->createIndex("idx0", {"Name"}, false, true); }, engine::kGeneral},
        {[&] { twoOfAName->append(); }, engine::kGeneral},
        {[&] { noColumns->append(); }, engine::kGeneral},
        {[&] { addTable(*database, "P_T", kData); }, engine::kGeneral},
        {[&] { database->createTableDef(std::string("a\0b", 3)); }, engine::kGeneral},
        {[&] { database->createTableDef(""); }, engine::kGeneral},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.call).number(), c.number);
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM sqlite_master"), "2");
}

TEST_F(DatabaseTest, DuplicateKeysRefuseTheUniqueIndexAndTheRowsStay) {
    auto database = newFile();
    addTable(*database, "P_T", kData);
    addRows(*database, "P_T", {{"1", "a"}, {"2", "b"}, {"1", "c"}});
    auto definition = database->openTableDef("P_T");
    for (bool primary : {true, false}) {
        engine::EngineError error =
            failureOf([&] { definition->createIndex("idx0", {"id"}, primary, !primary); });
        EXPECT_EQ(error.number(), engine::kDuplicateKey);
        EXPECT_TRUE(contains(error.description(), "idx0")) << error.description();
    }
    definition->createIndex("idx1", {"id", "Name"}, false, true);
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM P_T"), "3");
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(name) FROM sqlite_master WHERE type='index'"),
              "P_T.idx1");
}

TEST_F(DatabaseTest, SeveralIndexesAtOnceAreMadeInOrderUpToAFailure) {
    auto database = newFile();
    checkIndexBatch(*database, [&](const std::string& table) {
        return query(
            path(), "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + table +
                        "' ORDER BY name");
    });
}

// Text is code page 1252 inside the system and UTF-8 in the file: names and values alike.
TEST_F(DatabaseTest, UmlautsAreStoredAsUtf8) {
    auto database = newFile();
    addTable(*database, "Geb\xE4ude",
             {{"Fl\xE4"
               "che",
               ColumnType::Text}});
    addRows(*database, "geb\xE4ude", {{"M\xFCller \x80"}});
    database->openTableDef("Geb\xE4ude")
        ->createIndex("Schl\xFCssel",
                      {"Fl\xE4"
                       "che"},
                      false, false);
    auto records = database->openRecordset("Geb\xE4ude");
    EXPECT_EQ(records->columnIndex("Fl\xE4"
                                   "che"),
              0);
    EXPECT_EQ(query(path(), "SELECT name FROM sqlite_master ORDER BY type DESC"),
              (std::vector<std::string>{"Geb\xC3\xA4ude", "Geb\xC3\xA4ude.Schl\xC3\xBCssel"}));
    EXPECT_EQ(queryOne(path(), "SELECT name FROM pragma_table_info('Geb\xC3\xA4ude')"),
              "Fl\xC3\xA4"
              "che");
    EXPECT_EQ(queryOne(path(),
                       "SELECT \"Fl\xC3\xA4"
                       "che\" FROM \"Geb\xC3\xA4ude\""),
              "M\xC3\xBCller \xE2\x82\xAC");
}

// Names and values are data, never SQL.
TEST_F(DatabaseTest, QuotesInNamesAndValuesStayData) {
    auto database = newFile();
    executeRaw(path(), "CREATE TABLE victim (a INTEGER)");
    const std::string table = "t\"; DROP TABLE victim; --";
    const std::string column = "c\" TEXT); DROP TABLE victim; --";
    addTable(*database, table, {{column, ColumnType::Text}});
    addRows(*database, table, {{"'); DROP TABLE victim; --"}});
    database->openTableDef(table)->createIndex("i\"x", {column}, false, true);
    EXPECT_EQ(query(path(), "SELECT name FROM sqlite_master ORDER BY name"),
              (std::vector<std::string>{table, table + ".i\"x", "victim"}));
    EXPECT_EQ(queryOne(path(), "SELECT name FROM pragma_table_info('t\"; DROP TABLE victim; --')"),
              column);
    EXPECT_EQ(queryOne(path(), "SELECT * FROM \"t\"\"; DROP TABLE victim; --\""),
              "'); DROP TABLE victim; --");
}

// A stored row is final: a closed record set, a refused value or a refused row commits what
// was stored before, visible to another program while the database is still open.
TEST_F(DatabaseTest, StoredRowsAreCommittedBeforeAFailureLeavesTheLayer) {
    auto database = newFile();
    addTable(*database, "P_T", kData);
    database->openTableDef("P_T")->createIndex("idx0", {"id"}, true, true);
    auto records = database->openRecordset("P_T");
    auto store = [&](const char* id) {
        records->addNew();
        records->setValue("id", id);
        records->update();
    };
    store("1");
    records->addNew();
    EXPECT_EQ(failureOf([&] { records->setValue("id", "x"); }).number(), engine::kValueRefused);
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(id) FROM P_T"), "1");

    store("2");
    EXPECT_EQ(failureOf([&] { store("1"); }).number(), engine::kDuplicateKey);
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(id) FROM P_T"), "1,2");

    store("3");
    records->close();
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(id) FROM P_T"), "1,2,3");
}

TEST_F(DatabaseTest, TablesOfOtherProgramsStayUntouched) {
    executeRaw(path(),
               "CREATE TABLE foreign_rows (n INTEGER PRIMARY KEY, t TEXT);"
               "INSERT INTO foreign_rows VALUES (1, 'x');"
               "CREATE VIEW foreign_view AS SELECT t FROM foreign_rows");
    auto database = engine::newDatabase(path());
    EXPECT_TRUE(database->exists());
    database->open();
    addTable(*database, "P_T", kData);
    addRows(*database, "foreign_rows", {{"2", "y"}});
    database->close();
    EXPECT_EQ(query(path(), "SELECT * FROM foreign_rows"),
              (std::vector<std::string>{"1|x", "2|y"}));
    EXPECT_EQ(query(path(), "SELECT * FROM foreign_view"), (std::vector<std::string>{"x", "y"}));
    // A persistent journal mode (a write-ahead log) would be forced on every later user.
    EXPECT_EQ(queryOne(path(), "PRAGMA journal_mode"), "delete");
}

// While open, the file has its write-ahead log beside it; closed, it is one plain file again
// that readers without a write-ahead log open, and the rows committed in between are in it.
TEST_F(DatabaseTest, AClosedDatabaseIsOnePlainFileHoldingEveryCommittedRow) {
    auto database = newFile();
    addTable(*database, "P_T", kData);
    addRows(*database, "P_T", {{"1", "a"}, {"2", "b"}});
    // Another program sees the committed rows at once, as it would after a kill.
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(id) FROM P_T"), "1,2");
    database->close();
    for (const char* side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(path() + side)) << side;
    std::ifstream file(path(), std::ios::binary);
    char header[20] = {};
    file.read(header, sizeof header);
    // Bytes 18 and 19: the file format versions, 1 for the rollback journal.
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(id) FROM P_T"), "1,2");
}

// The pages of a new file are as large as its transfer: small for a municipality's transfer
// and for one of unknown size (each of its hundreds of tables and indexes takes a page), large
// for a large transfer. A file that is there keeps its pages whatever the transfer.
TEST_F(DatabaseTest, ANewFileTakesItsPageSizeFromTheTransferAndAnOldFileKeepsItsOwn) {
    struct Case {
        const char* name;
        std::uint64_t transferBytes;
        const char* pageSize;
    };
    const Case cases[] = {
        {"unknown.sqlite", 0, "4096"},
        {"small.sqlite", 1'100'000, "4096"},
        {"medium.sqlite", 40'000'000, "8192"},
        {"large.sqlite", 200'000'000, "32768"},
        {"larger.sqlite", 300'000'000, "65536"},
        {"huge.sqlite", 5'000'000'000, "65536"},
        {"unknown.gpkg", 0, "4096"},
        {"small.gpkg", 1'100'000, "4096"},
        {"large.gpkg", 200'000'000, "32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = file(c.name);
        engine::TargetOptions options;
        options.transferBytes = c.transferBytes;
        auto made = engine::newDatabase(target, options);
        made->create();
        addTable(*made, "P_T", kData);
        made->close();
        EXPECT_EQ(queryOne(target, "PRAGMA page_size"), c.pageSize);

        // Opened again for a transfer of another size, here the one of a case across the table.
        options.transferBytes = c.transferBytes > 0 ? 0 : 200'000'000;
        auto again = engine::newDatabase(target, options);
        again->open();
        addTable(*again, "P_U", kData);
        addRows(*again, "P_U", {{"1", "a"}});
        again->close();
        EXPECT_EQ(queryOne(target, "PRAGMA page_size"), c.pageSize);
        EXPECT_EQ(queryOne(target, "PRAGMA integrity_check"), "ok");
    }
}

// Tables are found regardless of case and keep their spelling: those there before the database
// was opened, and those made, dropped and made again with another spelling while it is open.
TEST_F(DatabaseTest, TablesAreFoundAsTheSchemaSpellsThemAfterEveryChange) {
    executeRaw(path(), "CREATE TABLE Fremd_Tabelle (n INTEGER)");
    auto database = engine::newDatabase(path());
    database->open();
    addTable(*database, "P_T", kData);
    auto index = [&](const std::string& table) {
        auto definition = database->openTableDef(table);
        definition->createIndex("idx0", {"id"}, false, false);
        definition->close();
    };
    EXPECT_NO_THROW(database->openTableDef("FREMD_TABELLE")->createIndex("i", {"N"}, false, false));
    database->deleteTable("p_t");
    try {
        database->openTableDef("P_T");
        ADD_FAILURE() << "a dropped table was found";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.number(), engine::kNotFound);
    }
    addTable(*database, "p_T", kData);
    index("P_t");
    database->close();
    EXPECT_EQ(query(path(), "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
              (std::vector<std::string>{"Fremd_Tabelle.i", "p_T.idx0"}));
}

// A table's rows are written into the columns it has now: after a column was added, after it was
// replaced, and after its replacement was rolled back.
TEST_F(DatabaseTest, RowsGoIntoTheColumnsTheTableHasNow) {
    auto database = newFile();
    addTable(*database, "Added", {{"a", ColumnType::Long}});
    database->openTableDef("Added")->addColumn("b", ColumnType::Text);
    addTable(*database, "Replaced", {{"a", ColumnType::Long}});
    database->deleteTable("Replaced");
    addTable(*database, "Replaced", {{"c", ColumnType::Text}, {"a", ColumnType::Long}});
    addTable(*database, "Kept", {{"a", ColumnType::Long}});
    database->beginSchema();
    database->deleteTable("Kept");
    addTable(*database, "Kept", {{"c", ColumnType::Text}, {"a", ColumnType::Long}});
    database->abortSchema();
    for (const char* table : {"Added", "Replaced", "Kept"}) {
        auto rows = database->openRecordset(table);
        rows->addNew();
        rows->setValue("a", "7");
        rows->update();
        rows->close();
    }
    EXPECT_EQ(database->columnsOf("Added").size(), 2u);
    EXPECT_EQ(queryOne(path(), "SELECT a || '|' || quote(b) FROM Added"), "7|NULL");
    EXPECT_EQ(queryOne(path(), "SELECT quote(c) || '|' || a FROM Replaced"), "NULL|7");
    EXPECT_EQ(query(path(), "SELECT * FROM Kept"), std::vector<std::string>{"7"});
}

// Record sets and definitions may outlive their database; they then fail instead of crashing.
TEST_F(DatabaseTest, ObjectsOutlivingTheirDatabaseFailCleanly) {
    auto database = newFile();
    addTable(*database, "P_T", kData);
    auto records = database->openRecordset("P_T");
    auto definition = database->openTableDef("P_T");
    records->addNew();
    records->setValue("id", "5");
    records->update();
    records->addNew();  // still pending when the database goes: dropped
    records->setValue("id", "6");
    database.reset();
    EXPECT_EQ(failureOf([&] { records->addNew(); }).number(), engine::kGeneral);
    EXPECT_EQ(failureOf([&] { records->update(); }).number(), engine::kGeneral);
    EXPECT_EQ(failureOf([&] { definition->createIndex("idx0", {"id"}, true, true); }).number(),
              engine::kGeneral);
    records.reset();
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(id) FROM P_T"), "5");
}

TEST_F(DatabaseTest, ClosedDatabasesRefuseWork) {
    auto database = engine::newDatabase(path());
    EXPECT_EQ(failureOf([&] { database->openRecordset("P_T"); }).number(), engine::kGeneral);
    database->close();  // closing a closed database is harmless
    database->create();
    EXPECT_EQ(failureOf([&] { database->open(); }).number(), engine::kGeneral);
}

TEST(EngineTargetTest, ServerTargetsAreNotFiles) {
    engine::EngineSession session;
    // A server of a kind the layer has no backend for is refused, not taken for a file name;
    // a password in it stays out of the description.
    engine::EngineError error =
        failureOf([] { engine::newDatabase("mysql://user:geheim@host/db"); });
    EXPECT_EQ(error.number(), engine::kCannotOpen);
    EXPECT_EQ(error.description().find("geheim"), std::string::npos) << error.description();
    EXPECT_TRUE(engine::isServerTarget("postgresql://host/db"));
    EXPECT_FALSE(engine::isServerTarget("/data/av/Gemeinde.sqlite"));
}

}  // namespace
}  // namespace enginetest
