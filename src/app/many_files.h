// Many transfer files in one call: each file is converted by a run of this program of its own
// (started with an argument vector, never through a shell), up to a number of them at once,
// each into its own dataset of the one target. The runs report back through a pipe; the
// caller gets one summary line per file and a total on standard error.
#pragma once

#include <string>
#include <vector>

class Argumente;

namespace many {

// One file of the call. Texts as typed on the command line (UTF-8).
struct File {
    std::string path;
    std::string dataset;
};

struct Plan {
    std::string program;               // this program's executable
    std::vector<std::string> options;  // passed on to every file's run, as typed
    std::string target;                // as typed
    std::vector<File> files;
    int jobs = 1;              // runs at once
    bool fileTarget = false;   // an SQLite or GeoPackage file, not a server
    bool assumeYes = false;    // --yes
    bool interactive = false;  // a person answers on the terminal
};

// Converts every file of the plan; returns the worst of the files' exit statuses.
int convertAll(const Plan& plan);

// Called at the end of a file's run: when this process is such a run, writes how it ended for
// the call that started it. `unasked` is the replace question the run could not ask.
void reportToCaller(const Argumente& run, const std::string& unasked);
// Whether this process was started by convertAll (the caller has warned about the command
// line already).
bool startedByCaller();
// When this process is one of several runs that write one file target at the same time: the
// file they take turns by (see engine::TargetOptions); otherwise empty.
std::string turnFile();

}  // namespace many
