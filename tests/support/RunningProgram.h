// A program of the project started in the background, for tests that act on it while it runs
// (stop its server, kill it): standard input empty, output and error captured.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {});
    // Kills the program if it still runs.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void signal(int number);
    // Waits for its end; the status is 128 + the signal's number when a signal ended it.
    RunResult wait();

private:
    std::unique_ptr<TempDir> dir_;
    pid_t pid_ = -1;
};
