#include "app/many_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "basics/textconv.h"
#include "ui/Argumente.h"
#include "ui/terminal/TerminalUi.h"

extern char** environ;

namespace many {
namespace {

// The descriptor a file's run writes its report to, named in its environment.
constexpr const char* kReportVariable = "KOLVARI_REPORT_FD";
constexpr int kReportFd = 3;
// For the runs that write one file target at the same time: the file they take turns by.
constexpr const char* kTurnVariable = "KOLVARI_TURN_FILE";

constexpr int kExitCountedErrors = 1;
constexpr int kExitFailed = 2;
constexpr int kExitDeclined = 3;

volatile sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

// How bad an exit status is: a failure weighs more than a declined replace.
int weight(int status) {
    switch (status) {
        case 0:
            return 0;
        case kExitCountedErrors:
            return 1;
        case kExitDeclined:
            return 2;
        case kExitFailed:
            return 3;
        default:
            return 4;
    }
}

// What a file's run reported; `reported` false when it ended without a report (a signal).
struct Report {
    bool reported = false;
    int outcome = 0;
    long long tables = 0, objects = 0, errors = 0;
    double seconds = 0;
    std::string outcomeText;  // code page 1252
    std::string unasked;      // code page 1252
};

Report parseReport(const std::string& text) {
    Report report;
    const size_t end = text.find('\n');
    if (end == std::string::npos) return report;
    long long outcome = 0, textSize = 0, unaskedSize = 0;
    if (std::sscanf(text.substr(0, end).c_str(), "%lld %lld %lld %lld %lf %lld %lld", &outcome,
                    &report.tables, &report.objects, &report.errors, &report.seconds, &textSize,
                    &unaskedSize) != 7 ||
        textSize < 0 || unaskedSize < 0 ||
        end + 1 + static_cast<size_t>(textSize + unaskedSize) != text.size())
        return report;
    report.reported = true;
    report.outcome = static_cast<int>(outcome);
    report.outcomeText = text.substr(end + 1, textSize);
    report.unasked = text.substr(end + 1 + textSize, unaskedSize);
    return report;
}

void say(const std::string& text) {
    std::fprintf(stderr, "Kolvari: %s\n", cp1252ToUtf8(text).c_str());
    std::fflush(stderr);
}

// Reads what is there without waiting; false at the end of the pipe (or on an error).
bool drain(int fd, std::string& into) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;
    }
}

class Batch {
public:
    explicit Batch(const Plan& plan) : plan_(plan), results_(plan.files.size(), -1) {
        for (size_t i = 0; i < plan.files.size(); ++i) queue_.push_back({i, plan.assumeYes});
        // Several runs at once get no terminal: their questions come here, after them.
        capture_ = plan.jobs > 1;
        // Side by side the largest files go first: a large one begun last would keep the
        // others' jobs waiting for it at the end.
        if (plan.jobs > 1) {
            std::vector<off_t> sizes(plan.files.size(), 0);
            for (size_t i = 0; i < plan.files.size(); ++i) {
                struct stat st;
                if (::stat(plan.files[i].path.c_str(), &st) == 0) sizes[i] = st.st_size;
            }
            std::stable_sort(queue_.begin(), queue_.end(), [&](const Queued& a, const Queued& b) {
                return sizes[a.index] > sizes[b.index];
            });
        }
        beside_ = plan.jobs > 1 && plan.fileTarget;
    }
    ~Batch() {
        if (!turnFile_.empty()) ::unlink(turnFile_.c_str());
    }

    int run() {
        const auto started = std::chrono::steady_clock::now();
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        struct sigaction previous {};
        ::sigaction(SIGINT, &action, &previous);

        if (beside_) makeTurnFile();
        work();
        // The questions of the runs that could not ask, once per dataset.
        if (plan_.interactive && !asked_.empty() && !interrupted) {
            ui::TerminalUi::Options options;
            options.interactive = true;
            ui::TerminalUi terminal(stdin, stderr, options);
            std::vector<std::pair<size_t, std::string>> questions;
            questions.swap(asked_);
            std::sort(questions.begin(), questions.end());
            for (auto& [index, question] : questions) {
                if (terminal.confirm(fileLabel(index) + ": " + question))
                    queue_.push_back({index, true});
                else
                    finishDeclined(index);
            }
            work();
        }
        for (auto& [index, question] : asked_) finishDeclined(index);
        for (size_t i = 0; i < results_.size(); ++i)
            if (results_[i] < 0) {
                say(fileLabel(i) + ": nicht begonnen (mit Strg-C abgebrochen)");
                results_[i] = kExitFailed;
                ++totals_.ended[Argumente::kNotStarted];
            }
        ::sigaction(SIGINT, &previous, nullptr);
        if (beside_) settleTarget();

        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        totals_.files = plan_.files.size();
        say(Argumente::totalText(totals_, seconds));
        int worst = 0;
        for (int status : results_)
            if (weight(status) > weight(worst)) worst = status;
        return worst;
    }

private:
    struct Queued {
        size_t index;
        bool yes;
    };
    struct Running {
        pid_t pid = -1;
        size_t index = 0;
        int output = -1;  // the run's standard error while several run at once
        int report = -1;
        std::string captured, reportText;
    };

    std::string fileLabel(size_t index) const {
        const File& file = plan_.files[index];
        return "Datei " + std::to_string(index + 1) + " von " + std::to_string(plan_.files.size()) +
               " <" + utf8ToCp1252(file.path) + ">, Datensatz <" + utf8ToCp1252(file.dataset) + ">";
    }

    // An empty file of our own that the runs lock in turn (each opens it itself: a lock on a
    // descriptor they all inherited would be one lock for all). Without it they wait for each
    // other by SQLite's own means only.
    void makeTurnFile() {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/kolvari-XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) return;
        ::close(fd);
        turnFile_ = name;
    }

    // The runs leave the target in its write-ahead mode, since each of them had others beside
    // it; once all are done it becomes one plain file again, as after a single run.
    void settleTarget() {
        const std::string problem = Argumente::settleSharedTarget(utf8ToCp1252(plan_.target));
        if (!problem.empty()) say(problem);
    }

    // A file target that is not there yet is made by one run alone: the others open it once
    // that run has ended (with the tables, which they then only check).
    int jobsNow() {
        if (!beside_) return plan_.jobs;
        if (making_) return 1;
        struct stat st;
        making_ = ::lstat(plan_.target.c_str(), &st) != 0;
        return making_ ? 1 : plan_.jobs;
    }

    void work() {
        while ((!queue_.empty() && !interrupted) || !running_.empty()) {
            while (!queue_.empty() && !interrupted &&
                   static_cast<int>(running_.size()) < jobsNow()) {
                const Queued next = queue_.front();
                queue_.pop_front();
                // One run at a time on a terminal shows its progress and may ask: it is told
                // which file it is.
                if (!capture_ && isatty(STDERR_FILENO)) say(fileLabel(next.index));
                start(next);
            }
            waitForSome();
        }
    }

    std::vector<std::string> argumentsOf(const Queued& queued) const {
        const File& file = plan_.files[queued.index];
        std::vector<std::string> args{plan_.program};
        args.insert(args.end(), plan_.options.begin(), plan_.options.end());
        if (queued.yes && !plan_.assumeYes) args.push_back("--yes");
        args.insert(args.end(), {"--dataset", file.dataset, "--", file.path, plan_.target});
        return args;
    }

    void start(const Queued& queued) {
        int reportPipe[2], outputPipe[2] = {-1, -1};
        if (::pipe2(reportPipe, O_CLOEXEC) != 0 ||
            (capture_ && ::pipe2(outputPipe, O_CLOEXEC) != 0)) {
            failToStart(queued.index, std::strerror(errno));
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Above the descriptors the run gets, so that each dup2 below really copies.
        const int reportEnd = ::fcntl(reportPipe[1], F_DUPFD_CLOEXEC, 10);
        posix_spawn_file_actions_adddup2(&actions, reportEnd, kReportFd);
        if (capture_) {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDERR_FILENO);
        }
        std::vector<std::string> args = argumentsOf(queued);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        const std::string prefix = std::string(kReportVariable) + "=";
        const std::string turn = std::string(kTurnVariable) + "=";
        for (char** v = environ; *v; ++v)
            if (std::strncmp(*v, prefix.c_str(), prefix.size()) != 0 &&
                std::strncmp(*v, turn.c_str(), turn.size()) != 0)
                variables.push_back(*v);
        variables.push_back(prefix + std::to_string(kReportFd));
        if (!turnFile_.empty()) variables.push_back(turn + turnFile_);
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);

        pid_t pid = -1;
        const int failed = reportEnd < 0 ? errno
                                         : posix_spawn(&pid, plan_.program.c_str(), &actions,
                                                       nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(reportPipe[1]);
        if (reportEnd >= 0) ::close(reportEnd);
        if (capture_) ::close(outputPipe[1]);
        if (failed != 0) {
            ::close(reportPipe[0]);
            if (capture_) ::close(outputPipe[0]);
            failToStart(queued.index, std::strerror(failed));
            return;
        }
        Running run;
        run.pid = pid;
        run.index = queued.index;
        run.report = reportPipe[0];
        run.output = capture_ ? outputPipe[0] : -1;
        for (int fd : {run.report, run.output})
            if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        running_.push_back(std::move(run));
    }

    void failToStart(size_t index, const std::string& reason) {
        say(fileLabel(index) + ": Abbruch: kann <" + utf8ToCp1252(plan_.program) +
            "> nicht starten (" + reason + ")");
        results_[index] = kExitFailed;
        ++totals_.ended[Argumente::kEndedFailed];
    }

    void waitForSome() {
        std::vector<pollfd> fds;
        for (const Running& r : running_) {
            if (r.report >= 0) fds.push_back({r.report, POLLIN, 0});
            if (r.output >= 0) fds.push_back({r.output, POLLIN, 0});
        }
        // A short wait: a run ends without its pipes telling (a signal), and Ctrl-C must be
        // seen soon.
        ::poll(fds.data(), fds.size(), 100);
        for (size_t i = 0; i < running_.size();) {
            Running& r = running_[i];
            if (r.report >= 0 && !drain(r.report, r.reportText)) {
                ::close(r.report);
                r.report = -1;
            }
            if (r.output >= 0 && !drain(r.output, r.captured)) {
                ::close(r.output);
                r.output = -1;
            }
            int status = 0;
            const pid_t ended = ::waitpid(r.pid, &status, WNOHANG);
            if (ended != r.pid) {
                ++i;
                continue;
            }
            // Whatever the run wrote before it ended is in the pipes now.
            for (int* fd : {&r.report, &r.output}) {
                if (*fd < 0) continue;
                ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) & ~O_NONBLOCK);
                drain(*fd, fd == &r.report ? r.reportText : r.captured);
                ::close(*fd);
                *fd = -1;
            }
            finish(r, status);
            making_ = false;  // there was only this one
            running_.erase(running_.begin() + static_cast<long>(i));
        }
    }

    void finish(const Running& r, int waitStatus) {
        const Report report = parseReport(r.reportText);
        int status = kExitFailed;
        if (WIFEXITED(waitStatus)) status = WEXITSTATUS(waitStatus);
        if (status == kExitDeclined && report.reported && !report.unasked.empty() && capture_ &&
            plan_.interactive && !plan_.assumeYes) {
            asked_.emplace_back(r.index, report.unasked);
            return;
        }
        std::fputs(r.captured.c_str(), stderr);
        results_[r.index] = status;
        std::string line = fileLabel(r.index) + ": ";
        if (!WIFEXITED(waitStatus)) {
            line += "Abbruch durch das Signal " + std::to_string(WTERMSIG(waitStatus));
            ++totals_.ended[Argumente::kEndedFailed];
        } else if (!report.reported) {
            line += "Abbruch (Ende-Status " + std::to_string(status) + ")";
            ++totals_.ended[Argumente::kEndedFailed];
        } else if (status == 0 || status == kExitCountedErrors) {
            line += report.outcomeText;
            ++totals_.ended[status == 0 ? Argumente::kEndedClean : Argumente::kEndedWithErrors];
            totals_.objects += report.objects;
            totals_.tables += report.tables;
        } else if (status == kExitDeclined) {
            line += "abgelehnt, die Daten bleiben unver\xE4ndert";
            ++totals_.ended[Argumente::kEndedDeclined];
        } else {
            line +=
                "Abbruch: " + (report.outcomeText.empty() ? "Ende-Status " + std::to_string(status)
                                                          : report.outcomeText);
            ++totals_.ended[Argumente::kEndedFailed];
        }
        say(line);
    }

    void finishDeclined(size_t index) {
        results_[index] = kExitDeclined;
        ++totals_.ended[Argumente::kEndedDeclined];
        say(fileLabel(index) + ": abgelehnt, die Daten bleiben unver\xE4ndert");
    }

    const Plan& plan_;
    std::vector<int> results_;  // exit status per file; -1 not run
    std::deque<Queued> queue_;
    std::vector<Running> running_;
    std::vector<std::pair<size_t, std::string>> asked_;
    bool capture_ = false;
    bool beside_ = false;
    bool making_ = false;  // the one run that makes the file target is under way
    std::string turnFile_;
    Argumente::Totals totals_;
};

}  // namespace

int convertAll(const Plan& plan) { return Batch(plan).run(); }

bool startedByCaller() {
    const char* fd = std::getenv(kReportVariable);
    return fd && std::strcmp(fd, "3") == 0 && ::fcntl(kReportFd, F_GETFD) != -1;
}

std::string turnFile() {
    const char* turn = std::getenv(kTurnVariable);
    return startedByCaller() && turn ? turn : "";
}

void reportToCaller(const Argumente& run, const std::string& unasked) {
    if (!startedByCaller()) return;
    const Argumente::Summary& s = run.summary();
    const std::string text = run.outcomeText();
    char head[160];
    std::snprintf(head, sizeof head, "%d %d %lld %d %.3f %zu %zu\n",
                  static_cast<int>(run.outcome()), s.tables, s.objects, s.errors, s.seconds,
                  text.size(), unasked.size());
    const std::string all = head + text + unasked;
    size_t written = 0;
    while (written < all.size()) {
        const ssize_t n = ::write(kReportFd, all.data() + written, all.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    ::close(kReportFd);
}

}  // namespace many
