// Runs a program of the project as a user would: its own process, standard input from a text,
// standard output and error captured.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int status = -1;  // the exit status; 128 + signal number when a signal ended it
    std::string out;
    std::string err;
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input = "", const std::vector<std::string>& env = {});
