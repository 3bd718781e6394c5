/*
 * Starts a child process with posix_spawn, its output going to two files in a temporary folder,
 * then lets a caller signal it, collect its result or drop it. The calls share the pid: a positive
 * value means a child not yet reaped. wait() sets it to -1, because the system may give a reaped
 * pid to another process, which a later signal or the destructor would then hit.
 */
#include "RunningProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& env)
    : dir_(std::make_unique<TempDir>()) {
    const std::string out = dir_->file("stdout"), err = dir_->file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // These pointers refer into `environment`, so that vector must be complete before they are
    // taken.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Reaping the killed child keeps it from staying behind as a zombie.
        waitpid(pid_, nullptr, 0);
    }
}

void RunningProgram::signal(int number) {
    if (pid_ > 0) kill(pid_, number);
}

RunResult RunningProgram::wait() {
    RunResult result;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
        // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_ = -1;
    result.out = readFile(dir_->file("stdout"));
    result.err = readFile(dir_->file("stderr"));
    return result;
}
