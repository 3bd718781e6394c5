// Rows written behind: a thread of the connection steps the inserts of rows that the main thread
// has finished, while that goes on reading the next objects. The rows are handed over in
// batches, in the order they came, and written in that order; a bounded number of batches is in
// flight, so memory stays flat however fast the reading is. The cells of a row are swapped into
// the batch, not copied: each slot keeps its cells (and their strings' memory) for the row after.
// One thread at most uses the connection at a time: whoever wants it otherwise waits first
// (wait()), and the connection is then exactly as if every row had been written where it came.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/value_conversion.h"

namespace engine::sqlite {

class RowTarget;

// A row handed over, and what writes it.
struct HandedRow {
    RowTarget* target = nullptr;
    std::vector<Cell> cells;
};

// What writes one row: its bind, step and bookkeeping, on whichever thread the row is written.
class RowTarget {
public:
    virtual void writeRow(std::vector<Cell>& cells) = 0;
    // Writes the first of the `count` rows handed over from `rows` on (it is this target's), and
    // as many of the following ones as it likes that are its own too, in one go; returns how
    // many it wrote. A failure writes none of those.
    virtual std::size_t writeRows(HandedRow* rows, std::size_t count) {
        (void)count;
        writeRow(rows[0].cells);
        return 1;
    }

protected:
    ~RowTarget() = default;
};

class RowWriter {
public:
    static constexpr std::size_t kBatchRows = 1024;
    static constexpr std::size_t kBatchesInFlight = 4;

    // Starts the thread; throws std::system_error when there is none to spare.
    RowWriter();
    // Writes what was handed over (a failure stays unreported), then ends the thread.
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Hands a finished row over: its cells go into the batch, and `cells` gets the slot's old
    // ones (as many, their kinds left as they were). Waits while the batches in flight are all
    // full. A failure of a row before is thrown here (see wait()).
    void hand(RowTarget& target, std::vector<Cell>& cells);
    // Waits until every row handed over is written. A row that failed ends the writing: the
    // rows after it are not written, and its failure is thrown here, once.
    void wait();
    // The same without the failure, for a close that cannot report.
    void waitQuietly() noexcept;
    bool onWriterThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Batch {
        std::vector<HandedRow> rows;
        std::size_t count = 0;
    };
    void run();
    void submit(std::unique_lock<std::mutex>& lock);
    void throwFailure();

    std::mutex mutex_;
    std::condition_variable work_;  // a batch for the thread, or the end
    std::condition_variable done_;  // a batch written
    std::deque<std::unique_ptr<Batch>> queued_;
    std::vector<std::unique_ptr<Batch>> spare_;
    std::unique_ptr<Batch> filling_;  // the main thread's, not locked
    bool writing_ = false;            // the thread holds a batch
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace engine::sqlite
