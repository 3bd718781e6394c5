// A writer killed in the middle of a long insert leaves an intact file holding a prefix of its
// rows: at least every row committed before the kill, and nothing after a gap.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "engine_fixture.h"

namespace enginetest {
namespace {

// Rows before the writer first tells the parent how far it got, and rows after that before it
// tells again; the parent kills it at the second message, while it goes on writing.
constexpr int kCommittedRows = 20000;
constexpr int kFurtherRows = 60000;

void tell(int pipe, int rows) {
    if (write(pipe, &rows, sizeof rows) != sizeof rows) _exit(4);
}

// In a child of killWhenReady: tells the parent the child is where it is to be killed, and waits.
[[noreturn]] void waitToBeKilled(int pipe) {
    tell(pipe, 1);
    for (;;) pause();
}

// Runs `child` in a process of its own and kills that process once it calls waitToBeKilled.
// False when the child ended before it got there.
bool killWhenReady(const std::function<void(int pipe)>& child) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        try {
            child(fds[1]);
        } catch (...) {
        }
        _exit(3);
    }
    close(fds[1]);
    int ready = 0;
    const bool told = read(fds[0], &ready, sizeof ready) == sizeof ready;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    return told;
}

// Runs in the child; never returns.
[[noreturn]] void writeUntilKilled(const std::string& path, int pipe) {
    try {
        auto database = engine::newDatabase(path);
        database->open();
        auto records = database->openRecordset("rows");
        int n = 0;
        auto store = [&] {
            records->addNew();
            const std::string number = std::to_string(++n);
            records->setValue(0, number);
            records->setValue(1, number + ".25");
            records->setValue(2, "row " + number);
            records->update();
        };
        while (n < kCommittedRows) store();
        records->close();  // commits
        tell(pipe, n);
        records = database->openRecordset("rows");
        while (n < kCommittedRows + kFurtherRows) store();
        tell(pipe, n);
        for (;;) store();
    } catch (...) {
        _exit(3);
    }
}

class KillTest : public EngineFileTest {};

TEST_F(KillTest, KilledWriterLeavesAnIntactPrefixOfItsRows) {
    {
        auto database = newFile();
        addTable(*database, "rows",
                 {{"n", engine::ColumnType::Long},
                  {"x", engine::ColumnType::Double},
                  {"t", engine::ColumnType::Text}});
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        writeUntilKilled(path(), fds[1]);
    }
    close(fds[1]);
    int committed = 0;
    int later = 0;
    const bool told = read(fds[0], &committed, sizeof committed) == sizeof committed &&
                      read(fds[0], &later, sizeof later) == sizeof later;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(told) << "the writer stopped early, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(queryOne(path(), "PRAGMA integrity_check"), "ok");
    const std::string rows = queryOne(path(), "SELECT count(*), min(n), max(n) FROM rows");
    const int count = std::stoi(rows);
    EXPECT_GE(count, committed);
    EXPECT_EQ(rows, std::to_string(count) + "|1|" + std::to_string(count));
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM rows WHERE x <> n + 0.25 OR t <> 'row ' || n"),
              "0");
    // The file is still a database the layer writes on.
    auto database = engine::newDatabase(path());
    database->open();
    addRows(*database, "rows", {{"0", "0", "after"}});
}

TEST_F(KillTest, AKillInsideASchemaBatchLeavesTheEarlierTablesWhole) {
    {
        auto database = newFile();
        addTable(*database, "alt", {{"n", engine::ColumnType::Long}});
        addRows(*database, "alt", {{"1"}, {"2"}});
    }
    ASSERT_TRUE(killWhenReady([&](int pipe) {
        // Replaces the table and adds another, then waits to be killed before the end.
        auto database = engine::newDatabase(path());
        database->open();
        database->beginSchema();
        database->deleteTable("alt");
        addTable(*database, "alt", {{"m", engine::ColumnType::Text}});
        addTable(*database, "neu", {{"k", engine::ColumnType::Long}});
        waitToBeKilled(pipe);
    }));
    EXPECT_EQ(queryOne(path(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(name) FROM sqlite_master WHERE type='table'"),
              "alt");
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(n) FROM alt"), "1,2");
}

// A new file's schema batch keeps the older rows of the schema table aside while it runs: a kill
// then leaves the table as it was committed.
TEST_F(KillTest, AKillInsideANewFilesLongSchemaBatchLeavesItsCommittedTablesWhole) {
    ASSERT_TRUE(killWhenReady([&](int pipe) {
        auto database = newFile();
        addTable(*database, "alt", {{"n", engine::ColumnType::Long}});
        addRows(*database, "alt", {{"1"}, {"2"}});
        database->beginSchema();
        for (int k = 0; k < 100; ++k) {
            auto definition = database->createTableDef("neu" + std::to_string(k));
            definition->addColumn("k", engine::ColumnType::Long);
            definition->createIndex("pk", {"k"}, true, true);
            definition->append();
        }
        waitToBeKilled(pipe);
    }));
    EXPECT_EQ(queryOne(path(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(name) FROM sqlite_master"), "alt");
    EXPECT_EQ(queryOne(path(), "SELECT group_concat(n) FROM alt"), "1,2");
    // And the next run makes its tables in it.
    auto database = engine::newDatabase(path());
    database->open();
    addTable(*database, "neu", {{"k", engine::ColumnType::Long}});
    database->close();
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM sqlite_master"), "2");
}

TEST_F(KillTest, AnEndedSchemaBatchIsCommitted) {
    auto database = newFile();
    database->beginSchema();
    addTable(*database, "a", {{"n", engine::ColumnType::Long}});
    addTable(*database, "b", {{"n", engine::ColumnType::Long}});
    database->endSchema();
    EXPECT_EQ(queryOne(path(), "SELECT count(*) FROM sqlite_master WHERE type='table'"), "2");
}

}  // namespace
}  // namespace enginetest
