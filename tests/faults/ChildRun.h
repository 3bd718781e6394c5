// Runs the program in a child process under conditions a user's machine imposes: a limit on the
// size of files it may write, a kill at a chosen moment. Reports how it ended and the most memory
// it held.
#pragma once

#include <string>
#include <vector>

struct ChildLimits {
    long fileSizeLimit = 0;        // bytes, 0: none; SIGXFSZ is ignored, so writes fail with EFBIG
    int killAfterMs = 0;           // 0: let it finish; otherwise SIGKILL once this much time passed
    std::vector<std::string> env;  // added to the environment
};

struct ChildResult {
    int status = -1;      // exit status, or 128 + signal number
    bool killed = false;  // ended by our SIGKILL
    long peakRssKb = 0;   // the child's peak resident set
    std::string out, err;
};

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildLimits& limits = {});

// Opens the database read-write, as the next run would (so a journal a killed run left behind
// is rolled back), and returns the result of PRAGMA integrity_check ("ok" when sound).
std::string integrityOf(const std::string& databaseFile);
