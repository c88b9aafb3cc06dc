#pragma once

#include "concurrency/ResultChannel.h"

#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <qcorotask.h>

namespace OffThreadDetail {

template <typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

struct Nothing
{
};

// Runs work on pool; the result (or its exception) travels back through
// the channel to whichever thread awaits its receiver.
template <typename T, typename Work>
typename ResultChannel<Outcome<T>>::Receiver Start(Work work, QThreadPool* pool)
{
    auto [sender, receiver] = ResultChannel<Outcome<T>>::Create();
    auto shared = std::make_shared<typename ResultChannel<Outcome<T>>::Sender>(std::move(sender));
    pool->start([work = std::move(work), shared]() mutable {
        Outcome<T> outcome;
        try {
            if constexpr (std::is_same_v<T, Nothing>) {
                work();
                outcome.value.emplace();
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        shared->Send(std::move(outcome));
    });
    return std::move(receiver);
}

template <typename T> T Unwrap(std::optional<Outcome<T>> outcome)
{
    if (!outcome) {
        throw std::runtime_error("background work was dropped before it ran");
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    return std::move(*outcome->value);
}

} // namespace OffThreadDetail

// co_await OffThread(work): runs work on the shared thread pool and resumes
// on the awaiting thread with its result, posted back through a
// ResultChannel. For one-shot work that must not hold up the UI thread: a
// file load, a process start, an export. An exception thrown by work is
// thrown again in the awaiting coroutine.
template <typename Work, typename T = std::invoke_result_t<Work>>
QCoro::Task<T> OffThread(Work work, QThreadPool* pool = QThreadPool::globalInstance())
{
    if constexpr (std::is_void_v<T>) {
        auto receiver = OffThreadDetail::Start<OffThreadDetail::Nothing>(std::move(work), pool);
        OffThreadDetail::Unwrap(co_await receiver);
    } else {
        auto receiver = OffThreadDetail::Start<T>(std::move(work), pool);
        co_return OffThreadDetail::Unwrap(co_await receiver);
    }
}
