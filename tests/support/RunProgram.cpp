/*
 * Starts a program, waits for it to end and returns its exit status with what it wrote to stdout
 * and stderr. All three standard streams are files in a temporary folder, so large output cannot
 * block the child as a full pipe would.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "TempDir.h"

extern char** environ;

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::vector<std::string>& env) {
    TempDir dir;
    std::string inFile = dir.write("stdin", input);
    std::string outFile = dir.file("stdout"), errFile = dir.file("stderr");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    // posix_spawn takes non-const pointers, hence the casts. It does not search PATH, so the
    // program must be given as a path.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    for (const auto& e : env) environment.push_back(e);
    std::vector<char*> envp;
    // Pointers are taken only once the list is complete, since growing the vector could move the
    // strings they point into.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    // Follows the shell's convention: exit code 3 gives 3, death by signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read after the child has ended, when its output is complete, and before the temporary folder
    // goes out of scope.
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}
