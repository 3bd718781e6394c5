// A transfer file that a test writes while the program reads it: a named pipe, so that the test
// decides how far the run gets and can act between the parts it sends. And waiting for what a
// program running meanwhile does.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class FedPipe {
public:
    // Makes the pipe at `path`; throws std::runtime_error when it cannot.
    explicit FedPipe(std::string path);
    ~FedPipe();
    FedPipe(const FedPipe&) = delete;
    FedPipe& operator=(const FedPipe&) = delete;

    const std::string& path() const { return path_; }
    // Waits (up to half a minute) until the reader has opened the pipe.
    bool connect();
    // Sends all of the text, waiting while the pipe is full; stops early when the reader is gone.
    void write(std::string_view text);
    // The reader sees the end of the file.
    void close();
    // What was given to write() so far.
    std::size_t bytes() const { return bytes_; }

private:
    std::string path_;
    int fd_ = -1;
    std::size_t bytes_ = 0;
};

// Whether the condition comes true within half a minute.
bool eventually(const std::function<bool()>& condition);
