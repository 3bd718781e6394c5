// A file in the temporary directory that is removed again at the end of a test.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

class TempFile {
public:
    explicit TempFile(const std::string& content, const std::string& extension = ".itf") {
        // The process id keeps test processes that run side by side apart, the counter the files
        // within one process.
        static std::atomic<int> counter{0};
        path_ =
            (std::filesystem::temp_directory_path() / ("kv_itf_test_" + std::to_string(::getpid()) +
                                                       "_" + std::to_string(counter++) + extension))
                .string();
        // Binary mode leaves the line ends of content unchanged. The stream closes with the
        // constructor, so the file is written out before a test can ask for path().
        std::ofstream out(path_, std::ios::binary);
        out << content;
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
