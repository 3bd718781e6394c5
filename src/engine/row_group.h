// When the rows written in one transaction are committed, the same for every backend: after
// kRows rows or once the group is kAge old, whichever comes first. The age is looked at every
// kAgeCheckRows rows, which keeps the clock out of the row loop. A second of rows is what a
// killed process may lose; a commit a second costs next to nothing.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

class RowGroup {
public:
    static constexpr std::uint32_t kRows = 500000;
    static constexpr std::uint32_t kAgeCheckRows = 64;
    static constexpr std::chrono::milliseconds kAge{1000};

    void begin() {
        rows_ = 0;
        start_ = std::chrono::steady_clock::now();
    }
    // Counts a stored row; true once the group is big or old enough to be committed.
    bool counted() {
        ++rows_;
        return rows_ >= kRows ||
               (rows_ % kAgeCheckRows == 0 && std::chrono::steady_clock::now() - start_ >= kAge);
    }
    std::uint32_t rows() const { return rows_; }

private:
    std::uint32_t rows_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace engine
