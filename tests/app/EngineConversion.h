// The end-to-end cases that hold on every engine: a test is parameterised by the engine, runs
// the real program into that engine's target and reads the target back through EngineTarget.
#pragma once

#include "Conversion.h"
#include "EngineTarget.h"

class OnEachEngine : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL test server (KOLVARI_TEST_PG_URI is not set)";
    }
};

// kolvari on a transfer file into the target: options, the file, the target.
inline RunResult kolvariInto(const EngineTarget& target, const std::string& transferFile,
                             std::vector<std::string> args = {},
                             const std::vector<std::string>& env = {}) {
    for (const auto& o : target.options()) args.push_back(o);
    args.push_back(transferFile);
    args.push_back(target.target());
    return runProgram(KOLVARI_PROGRAM, args, "", env);
}

inline std::string engineCaseName(const ::testing::TestParamInfo<EngineKind>& info) {
    return engineName(info.param);
}

#define KOLVARI_ON_EACH_ENGINE(suite)                                                     \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                              \
                             ::testing::Values(EngineKind::Sqlite, EngineKind::Postgres), \
                             engineCaseName)
