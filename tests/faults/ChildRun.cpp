/*
 * Runs a program through fork and execve with its standard streams redirected, then turns the wait
 * status and resource usage into a ChildResult. Output is captured in files instead of pipes, so
 * the parent has nothing to drain while it waits. The separate database check reports failures as
 * text, so callers simply compare its result with "ok".
 */
#include "ChildRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "TempDir.h"

extern char** environ;

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildLimits& limits) {
    TempDir dir;
    const std::string outFile = dir.file("stdout"), errFile = dir.file("stderr");
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    for (const auto& e : limits.env) environment.push_back(e);
    // These arrays point into the strings, so environment must be complete first: growing it later
    // could move its strings. All allocation happens before the fork, because allocating in the
    // child is not async-signal-safe.
    std::vector<char*> envp, argv;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    // The child leaves through execve or _exit, so the parent's destructors and stream buffers are
    // not run a second time. Status 126 means a redirection file could not be opened, 127 that
    // execve failed.
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Both the ignored signal and the limit survive execve. The limit also covers the captured
        // stdout and stderr, since they are regular files.
        if (limits.fileSizeLimit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {static_cast<rlim_t>(limits.fileSizeLimit),
                                   static_cast<rlim_t>(limits.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }

    ChildResult result;
    int status = 0;
    struct rusage usage {};
    if (limits.killAfterMs > 0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.killAfterMs);
        pid_t done = 0;
        while ((done = ::wait4(pid, &status, WNOHANG, &usage)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Zero means the child was not yet reaped, so its pid cannot have been reused.
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            // The child may have ended on its own just before the signal reached it.
            result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        }
    } else {
        ::wait4(pid, &status, 0, &usage);
    }
    // A child ended by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakRssKb = usage.ru_maxrss;
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

std::string integrityOf(const std::string& databaseFile) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database that would
    // pass the check.
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return "cannot open: " + message;
    }
    std::string result;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
        result = std::string("cannot check: ") + sqlite3_errmsg(db);
    } else {
        // A sound database yields the single row "ok"; otherwise the rows describe problems and
        // are joined by newlines.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (!result.empty()) result += "\n";
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            result += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        if (result.empty()) result = std::string("no result: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}
