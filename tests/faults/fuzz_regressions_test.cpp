// Replays the kept fuzzer inputs (fuzz/regressions/<fuzzer>/) and the seeds' edge cases through
// the same entry functions the fuzzers call. Each input once crashed, hung or tripped a
// sanitizer; here it must simply return.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FuzzEntries.h"
#include "TempDir.h"
#include "interlis/parse.h"

namespace {

struct Fuzzer {
    const char* name;
    void (*entry)(const std::uint8_t*, std::size_t);
};

const Fuzzer kFuzzers[] = {
    {"readili", &fuzzentry::readModel},
    {"itf", &fuzzentry::readTransfer},
    {"convert", &fuzzentry::convert},
};

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void run(const Fuzzer& fuzzer, const std::string& input) {
    fuzzer.entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// The kept inputs in the folders: every one of them must return.
TEST(FuzzRegressions, EveryKeptInputReturns) {
    for (const Fuzzer& fuzzer : kFuzzers) {
        const std::filesystem::path folder =
            std::filesystem::path(KOLVARI_FUZZ_DIR) / "regressions" / fuzzer.name;
        // A folder that moved would silently replay nothing.
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
            SCOPED_TRACE(std::string(fuzzer.name) + ": " + entry.path().string());
            run(fuzzer, contentOf(entry.path()));
        }
    }
}

// Inputs at the edges every entry must take: nothing, one byte, a lone keyword, bytes that are
// no text at all.
TEST(FuzzRegressions, EdgeInputsReturnForEveryEntry) {
    const std::string inputs[] = {
        "",
        "\n",
        std::string(1, '\0'),
        "SCNT",
        "SCNT\n////\nMTID M\n",
        "MOTR\n",
        "SCNT\n////\nMOTR\nTRANSFER X;\n",
        "\xFF\xFE\x00S",
        "TRANSFER",
        "\x1A",
    };
    for (const Fuzzer& fuzzer : kFuzzers) {
        for (const std::string& input : inputs) {
            SCOPED_TRACE(std::string(fuzzer.name) + ": input of " + std::to_string(input.size()) +
                         " bytes");
            run(fuzzer, input);
        }
    }
}

}  // namespace

namespace {

// A model far larger than any real one is read whole; the program's own run of it is in the
// bad-input table.
TEST(FuzzRegressions, ModelOfAHundredThousandTopicsIsRead) {
    std::string model = "TRANSFER P;\nMODEL P\n";
    for (int i = 0; i < 100000; ++i)
        model += "  TOPIC T" + std::to_string(i) +
                 " =\n    TABLE A =\n      X: TEXT*3;\n"
                 "    NO IDENT\n    END A;\n  END T" +
                 std::to_string(i) + ".\n";
    model +=
        "END P.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;"
        "\nTID = ANY;\nEND.\n";
    TempDir dir;
    std::unique_ptr<TransferDef> read = readili(dir.write("P.ili", model), nullptr);
    const auto& topics = read->get_datenmodell().themen;
    EXPECT_EQ(topics.size(), 100000u);
    EXPECT_TRUE(read->get_datenmodell().get_thema("T99999").has_tabelle("A"));
}

}  // namespace
