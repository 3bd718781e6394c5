// The disk filling up during a conversion: the run ends at once (status 2) with one clear German
// message naming the database, and what it wrote before stays sound and whole.
#include <gtest/gtest.h>

#include "BigTransfer.h"
#include "ChildRun.h"
#include "Mounts.h"
#include "TempDir.h"
#include "basics/ftools.h"

namespace {

constexpr int kObjects = 20000;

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

}  // namespace
