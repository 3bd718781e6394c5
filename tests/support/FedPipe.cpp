#include "FedPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

FedPipe::FedPipe(std::string path) : path_(std::move(path)) {
    // A reader that ends early must not end the test.
    signal(SIGPIPE, SIG_IGN);
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make the pipe " + path_);
}

FedPipe::~FedPipe() { close(); }

bool FedPipe::connect() {
    for (int i = 0; i < 3000 && fd_ < 0; ++i) {
        fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd_ < 0) return false;
    fcntl(fd_, F_SETFL, 0);  // blocking writes from here on
    // Programs started later must not hold the pipe open: the reader would never see its end.
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    return true;
}

void FedPipe::write(std::string_view text) {
    bytes_ += text.size();
    while (fd_ >= 0 && !text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void FedPipe::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
