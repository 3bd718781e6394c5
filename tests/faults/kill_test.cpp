// The program killed with SIGKILL in the middle of a large conversion: the database left behind
// must be sound and hold whole committed groups only, and the next run must replace it cleanly.
// Time only picks the kill points; no assertion depends on how fast anything runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BigTransfer.h"
#include "ChildRun.h"
#include "SqliteQuery.h"
#include "TempDir.h"
#include "basics/ftools.h"

namespace {

// Large enough for a conversion that outlasts the last kill point by far: some seconds in the
// plain build. The sanitizer build converts about four times slower; there a quarter of the
// objects takes as long.
#ifndef KOLVARI_FAULT_OBJECTS_DEFAULT
#define KOLVARI_FAULT_OBJECTS_DEFAULT 150000
#endif
int objectsPerTable() {
    const char* scale = std::getenv("KOLVARI_FAULT_OBJECTS");
    return scale && *scale ? std::atoi(scale) : KOLVARI_FAULT_OBJECTS_DEFAULT;
}

class Kill : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        transfer_ =
            new std::string(BigTransfer::write(dir_->path(), "gross.itf", objectsPerTable()));
    }
    static void TearDownTestSuite() {
        delete transfer_;
        delete dir_;
    }

    ChildResult convert(const std::string& target, int killAfterMs) {
        ChildLimits limits;
        limits.killAfterMs = killAfterMs;
        return runChild(KOLVARI_PROGRAM, {"-y", *transfer_, target}, limits);
    }

    void expectComplete(const std::string& target) {
        EXPECT_EQ(integrityOf(target), "ok");
        EXPECT_EQ(BigTransfer::checkPrefix(target, objectsPerTable()), "");
        for (const char* table : {"T_A", "T_B", "T_C"})
            EXPECT_EQ(queryOne(target, std::string("SELECT count(*) FROM ") + table),
                      std::to_string(objectsPerTable()))
                << table;
    }

    // After a kill: sound, whole groups only; or, when the run was faster than the kill point,
    // complete.
    void expectConsistent(const ChildResult& run, const std::string& target,
                          bool replacing = false) {
        if (!run.killed) {
            EXPECT_EQ(run.status, 0) << run.err;
            expectComplete(target);
            return;
        }
        EXPECT_EQ(run.status, 128 + 9);
        if (!FTfstatus::exists(target)) return;
        EXPECT_EQ(integrityOf(target), "ok");
        EXPECT_EQ(BigTransfer::checkPrefix(target, objectsPerTable(), replacing), "");
    }

    static TempDir* dir_;
    static std::string* transfer_;
};
TempDir* Kill::dir_ = nullptr;
std::string* Kill::transfer_ = nullptr;

const int kKillPoints[] = {50, 200, 500, 1000, 2000};

TEST_F(Kill, NewDatabaseHoldsWholeGroupsAndTheNextRunCompletesIt) {
    TempDir out;
    for (int ms : kKillPoints) {
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        const std::string target = out.file("neu" + std::to_string(ms) + ".sqlite");
        ChildResult run = convert(target, ms);
        expectConsistent(run, target);
        if (run.killed && ms == 500 && FTfstatus::exists(target)) {
            // The next run opens what the killed one left (rolling back its last group) and
            // replaces every table.
            ChildResult again = convert(target, 0);
            EXPECT_EQ(again.status, 0) << again.err;
            expectComplete(target);
        }
    }
}

TEST_F(Kill, ReplacingAnExistingDatabaseLeavesItSound) {
    TempDir out;
    const std::string target = out.file("alt.sqlite");
    ChildResult first = convert(target, 0);
    ASSERT_EQ(first.status, 0) << first.err;
    for (int ms : kKillPoints) {
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        expectConsistent(convert(target, ms), target, true);
    }
}

}  // namespace
