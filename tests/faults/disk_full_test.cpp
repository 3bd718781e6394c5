// The disk filling up during a conversion: the run ends at once (status 2) with one clear German
// message naming the database, and what it wrote before stays sound and whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "BigTransfer.h"
#include "ChildRun.h"
#include "Mounts.h"
#include "SqliteQuery.h"
#include "TempDir.h"
#include "basics/ftools.h"

namespace {

constexpr int kObjects = 20000;

// Fills the file system of `file` up to its last byte, then leaves `room` bytes free again.
void fillUp(const std::string& file, long room) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    long size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
    ASSERT_EQ(::ftruncate(fd, size > room ? size - room : 0), 0);
    ::close(fd);
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void expectStorageFailure(const ChildResult& run, const std::string& target,
                          const std::string& protocolFile,
                          const std::vector<std::string>& reasons) {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("Kolvari: Datenbank <" + target + ">"), std::string::npos) << run.err;
    bool reasonGiven = false;
    for (const auto& r : reasons) reasonGiven = reasonGiven || run.err.find(r) != std::string::npos;
    EXPECT_TRUE(reasonGiven) << run.err;
    // SQLite's own English texts never reach the user.
    for (const char* english : {"disk I/O error", "database or disk is full", "is full"})
        EXPECT_EQ(run.err.find(english), std::string::npos) << run.err;
    // The storage failure ends the run; it is not reported again for each later object.
    EXPECT_LE(occurrences(readFile(protocolFile), "Datenbank <" + target + ">"), 1)
        << readFile(protocolFile);
    if (FTfstatus::size64(target) > 0) {
        EXPECT_EQ(integrityOf(target), "ok");
        EXPECT_EQ(BigTransfer::checkPrefix(target, kObjects), "");
    }
}

TEST(DiskFull, FileSizeLimitEndsTheRunWithItsReasonAndASoundDatabase) {
    TempDir dir;
    const std::string transfer = BigTransfer::write(dir.path(), "voll.itf", kObjects);
    // From a limit that stops the schema to one that stops the rows of the last table.
    for (long limit : {8L << 10, 64L << 10, 512L << 10, 2L << 20}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        const std::string target = dir.file("ziel" + std::to_string(limit) + ".sqlite");
        ChildLimits limits;
        limits.fileSizeLimit = limit;
        ChildResult run = runChild(KOLVARI_PROGRAM, {"-y", transfer, target}, limits);
        expectStorageFailure(run, target, dir.file("voll.log"),
                             {"die Datei hat die gr\xC3\xB6\xC3\x9F"
                              "te erlaubte Gr\xC3\xB6\xC3\x9F"
                              "e erreicht"});
    }
}

TEST(DiskFull, FullFileSystemEndsTheRunWithItsReasonAndASoundDatabase) {
    TempDir dir;
    const std::string transfer = BigTransfer::write(dir.path(), "voll.itf", kObjects);
    for (long size : {64L << 10, 256L << 10, 1L << 20}) {
        SCOPED_TRACE("file system of " + std::to_string(size) + " bytes");
        SmallDisk disk(dir.file("platte" + std::to_string(size)), size);
        if (!disk.usable()) GTEST_SKIP() << disk.why();
        const std::string target = dir.file("platte" + std::to_string(size)) + "/ziel.sqlite";
        ChildResult run = runChild(KOLVARI_PROGRAM, {"-y", transfer, target});
        expectStorageFailure(run, target, dir.file("voll.log"),
                             {"kein Platz mehr auf dem Datentr\xC3\xA4ger",
                              "die Datenbank oder der Datentr\xC3\xA4ger ist voll"});
    }
}

// The protocol's disk is full from the start, or fills while the run writes it: the run must
// not pass for one whose every problem is on record.
TEST(DiskFull, AProtocolThatCannotBeWrittenWholeEndsTheRunWithStatus2) {
    TempDir dir;
    // Every object gives a protocol line: the protocol outgrows the room left.
    std::string transfer = readFile(std::string(KOLVARI_TEST_DATA) + "/e2e/sample.itf");
    std::string bad;
    for (int i = 0; i < 200; ++i)
        bad += "OBJE " + std::to_string(1000 + i) +
               " 1_a 1 2000XX31 600000.5 200000.5 1 2 3 5 100.0 0\n";
    transfer.replace(transfer.find("OBJE 201 "), 0, bad);
    const std::string model = readFile(std::string(KOLVARI_TEST_DATA) + "/e2e/M.ili");
    for (long room : {0L, 8L << 10}) {
        SCOPED_TRACE("room left " + std::to_string(room));
        const std::string folder = dir.file("protokoll" + std::to_string(room));
        SmallDisk disk(folder, 256L << 10);
        if (!disk.usable()) GTEST_SKIP() << disk.why();
        const std::string name = "protokoll" + std::to_string(room);
        dir.write(name + "/M.ili", model);
        dir.write(name + "/t.itf", transfer);
        fillUp(folder + "/fuellung", room);
        ChildResult run =
            runChild(KOLVARI_PROGRAM,
                     {"-y", folder + "/t.itf", dir.file("z" + std::to_string(room) + ".sqlite")});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("Kolvari: Protokolldatei <" + folder +
                               "/t.log> konnte nicht vollst\xC3\xA4ndig geschrieben werden (kein "
                               "Platz mehr auf dem Datentr\xC3\xA4ger)"),
                  std::string::npos)
            << run.err;
    }
}

// Replacing the tables of an existing database on a disk that fills: the schema batch is one
// transaction, so the old tables stay as they were, each with its rows.
TEST(DiskFull, ReplacingTheTablesOnAFullDiskLeavesTheOldOnesWhole) {
    TempDir dir;
    const std::string model = std::string(KOLVARI_TEST_DATA) + "/interlis/dm01avso24lv95.ili";
    const std::string transfer =
        dir.write("a.itf", readFile(std::string(KOLVARI_TEST_DATA) + "/itf/2463.itf"));
    const std::string tables =
        "SELECT count(*), group_concat(name) FROM (SELECT name FROM sqlite_master ORDER BY name)";
    for (long room : {0L, 16L << 10, 256L << 10}) {
        SCOPED_TRACE("room left " + std::to_string(room));
        const std::string folder = dir.file("platte" + std::to_string(room));
        SmallDisk disk(folder, 24L << 20);
        if (!disk.usable()) GTEST_SKIP() << disk.why();
        const std::string target = folder + "/ziel.sqlite";
        ChildResult first = runChild(KOLVARI_PROGRAM, {"-y", "-m", model, transfer, target});
        ASSERT_LE(first.status, 1) << first.err;
        const std::string before = queryOne(target, tables);
        const std::string rows =
            queryOne(target, "SELECT count(*) FROM \"Bodenbedeckung_BoFlaeche\"");
        fillUp(folder + "/fuellung", room);
        ChildResult second = runChild(KOLVARI_PROGRAM, {"-y", "-m", model, transfer, target});
        EXPECT_EQ(second.status, 2) << second.err;
        // Room again, as the user makes it before the next look at the database.
        ::unlink((folder + "/fuellung").c_str());
        EXPECT_EQ(integrityOf(target), "ok");
        EXPECT_EQ(queryOne(target, tables), before);
        EXPECT_EQ(queryOne(target, "SELECT count(*) FROM \"Bodenbedeckung_BoFlaeche\""), rows);
    }
}

}  // namespace
