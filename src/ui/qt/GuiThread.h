// The desktop program runs a conversion beside the window thread, so that every window stays
// drawn and answers in every phase of a run (replacing tables, reading the model, writing rows,
// building indexes). Whatever the run asks of a window is done on the window thread through
// callOnGuiThread; the run waits for the answer.
#pragma once

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kvqt {

inline bool onGuiThread() { return !qApp || QThread::currentThread() == qApp->thread(); }

// Calls `f` on the window thread and returns its result; a failure it throws reaches the caller.
template <typename F>
auto callOnGuiThread(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (onGuiThread()) return f();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                try {
                    f();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<R> result;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                try {
                    result.emplace(f());
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure) std::rethrow_exception(failure);
        return std::move(*result);
    }
}

}  // namespace kvqt
