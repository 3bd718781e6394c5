// Work of the geometry library spread over threads, each with a GEOS context of its own, its
// results taken on the calling thread in the order of the work.
#pragma once

#include <geos_c.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "geometry/topology.h"

namespace geometry::workers {

// Runs `work(i, context)` for each i below `count` and hands its result to `take(i, result)`
// on the calling thread, in the order of i. With more than one thread the work runs on that
// many worker threads, each with a GEOS context of its own (geometries it makes may be used
// and destroyed with another context afterwards: GEOS contexts share their geometry
// factory); with one, on the calling thread with `c`. At most `threadCount` results are
// made or waiting at a time, so that a caller's memory per result is bounded. What `work` throws
// comes out of this call when its turn to be taken comes; what `take` throws ends the call at
// once (the workers stop after their current piece). `take` returns false to stop early.
template <typename Result, typename Work, typename Take>
void inOrder(GEOSContextHandle_t c, unsigned threadCount, std::size_t count, Work work, Take take) {
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(threadCount, count));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!take(i, work(i, c))) return;
        }
        return;
    }

    // The contexts outlive the threads and every result made with them: the slots holding
    // results die before them.
    std::vector<std::unique_ptr<GeosContext>> contexts;
    for (unsigned t = 0; t < threads; ++t) contexts.push_back(std::make_unique<GeosContext>(1));

    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool ready = false;
    };
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Slot> slots;  // by i modulo the threads
        std::size_t next = 0;     // the next piece to start
        std::size_t taken = 0;    // pieces taken by the caller
        bool stop = false;
    } shared;
    shared.slots.resize(threads);

    auto run = [&](GEOSContextHandle_t c) {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(shared.mutex);
                shared.changed.wait(lock, [&] {
                    return shared.stop || shared.next >= count ||
                           shared.next < shared.taken + threads;
                });
                if (shared.stop || shared.next >= count) return;
                i = shared.next++;
            }
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(work(i, c));
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(shared.mutex);
            Slot& slot = shared.slots[i % threads];
            slot.result = std::move(result);
            slot.error = error;
            slot.ready = true;
            shared.changed.notify_all();
        }
    };

    struct Joiner {
        Shared& shared;
        std::vector<std::thread> threads;
        ~Joiner() {
            {
                std::lock_guard lock(shared.mutex);
                shared.stop = true;
            }
            shared.changed.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } joiner{shared, {}};
    for (unsigned t = 0; t < threads; ++t) {
        joiner.threads.emplace_back(run, static_cast<GEOSContextHandle_t>(contexts[t]->handle()));
    }

    for (std::size_t i = 0; i < count; ++i) {
        std::optional<Result> result;
        {
            std::unique_lock lock(shared.mutex);
            Slot& slot = shared.slots[i % threads];
            shared.changed.wait(lock, [&] { return slot.ready; });
            if (slot.error) std::rethrow_exception(slot.error);
            result = std::move(slot.result);
            slot = Slot{};
        }
        const bool more = take(i, std::move(*result));
        result.reset();
        {
            std::lock_guard lock(shared.mutex);
            shared.taken = i + 1;
        }
        shared.changed.notify_all();
        if (!more) return;
    }
}

}  // namespace geometry::workers
