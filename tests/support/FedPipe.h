// A transfer file written by the test while kolvari reads it, through a named pipe: the test
// decides how far the run gets. And waiting for what a program running meanwhile does.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

class Pipe {
public:
    explicit Pipe(const std::string& path) : path_(path) {
        signal(SIGPIPE, SIG_IGN);
        if (mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path_;
    }
    ~Pipe() {
        if (fd_ >= 0) close(fd_);
    }
    const std::string& path() const { return path_; }
    bool connect() {
        for (int i = 0; i < 3000 && fd_ < 0; ++i) {
            fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd_ >= 0) fcntl(fd_, F_SETFL, 0);
        if (fd_ >= 0) fcntl(fd_, F_SETFD, FD_CLOEXEC);
        return fd_ >= 0;
    }
    void write(std::string_view text) {
        while (fd_ >= 0 && !text.empty()) {
            const ssize_t n = ::write(fd_, text.data(), text.size());
            if (n <= 0) return;
            text.remove_prefix(static_cast<size_t>(n));
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

// Whether the condition comes true within half a minute.
inline bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
