/*
 * Passes finished rows from the calling thread to one writer thread through a queue of batches.
 * hand() fills a batch without locking and queues it when full; run() takes batches from the
 * front, has each row's target write it, and returns the emptied batch for reuse. The mutex guards
 * the queue, the spare batches and the stored failure, which wait() rethrows on the calling
 * thread.
 */
#include "engine/sqlite_row_writer.h"

#include <pthread.h>

#include <utility>

namespace engine::sqlite {

// thread_ is declared last, so the mutex, conditions and queue exist before run() touches them.
RowWriter::RowWriter() : thread_([this] { run(); }) {}

RowWriter::~RowWriter() {
    waitQuietly();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void RowWriter::hand(RowTarget& target, std::vector<Cell>& cells) {
    if (!filling_) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_) {
            // Nothing more is taken after a failure: it is reported instead.
        } else if (!spare_.empty()) {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        } else {
            filling_ = std::make_unique<Batch>();
            filling_->rows.resize(kBatchRows);
        }
    }
    if (!filling_) {
        wait();
        return;
    }
    HandedRow& row = filling_->rows[filling_->count++];
    row.target = &target;
    row.cells.swap(cells);
    // A fresh slot holds no cells, and a reused one may come from a table of another width.
    cells.resize(row.cells.size());
    if (filling_->count < kBatchRows) return;
    std::unique_lock<std::mutex> lock(mutex_);
    submit(lock);
    if (failure_) {
        lock.unlock();
        wait();
    }
}

void RowWriter::submit(std::unique_lock<std::mutex>& lock) {
    // At most four batches queued, one being written and one filling: 6 * 1024 rows.
    done_.wait(lock, [this] { return queued_.size() < kBatchesInFlight; });
    queued_.push_back(std::move(filling_));
    work_.notify_one();
}

void RowWriter::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // hand() queues only full batches, so a partly filled one would otherwise stay unwritten.
    if (filling_ && filling_->count > 0) submit(lock);
    done_.wait(lock, [this] { return queued_.empty() && !writing_; });
    if (!failure_) return;
    // Clearing the failure lets later rows be taken and written again.
    std::exception_ptr failure = std::exchange(failure_, nullptr);
    lock.unlock();
    std::rethrow_exception(failure);
}

void RowWriter::waitQuietly() noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    if (filling_ && filling_->count > 0) submit(lock);
    done_.wait(lock, [this] { return queued_.empty() && !writing_; });
}

void RowWriter::run() {
    pthread_setname_np(pthread_self(), "kolvari-rows");  // as profilers and top show it
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || !queued_.empty(); });
        // A stop still lets queued batches finish first.
        if (queued_.empty()) return;
        std::unique_ptr<Batch> batch = std::move(queued_.front());
        queued_.pop_front();
        writing_ = true;
        // After a failure the rows that follow it are not written: nothing is committed after it.
        bool skip = failure_ != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        for (std::size_t i = 0; i < batch->count && !skip;) {
            try {
                i += batch->rows[i].target->writeRows(&batch->rows[i], batch->count - i);
            } catch (...) {
                failure = std::current_exception();
                skip = true;
            }
        }
        batch->count = 0;
        lock.lock();
        if (failure) failure_ = failure;
        spare_.push_back(std::move(batch));
        writing_ = false;
        done_.notify_all();
    }
}

}  // namespace engine::sqlite
