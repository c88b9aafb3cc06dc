#pragma once

#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Carries one result from whatever thread produces it back to the thread
// that awaits it, by a queued call to that thread, the way every result
// reaches the UI thread in the console (see NetworkThread.h). The awaiting
// coroutine resumes on its own thread, never on the producer's.
//
//     auto [sender, receiver] = ResultChannel<int>::Create();
//     // hand sender to another thread; there: sender.Send(42);
//     std::optional<int> value = co_await std::move(receiver);
//
// A sender that goes without sending delivers no result (std::nullopt), so
// a producer that gives up or is torn down never leaves its awaiter hanging.
template <typename T> class ResultChannel
{
    struct State
    {
        std::mutex lock;
        bool done = false;
        std::optional<T> value;
        std::coroutine_handle<> waiter;
        // Lives on the awaiting thread; the queued resume is delivered to it.
        QObject* resumeContext = nullptr;

        void Finish(std::optional<T> result)
        {
            std::coroutine_handle<> resume;
            QObject* context = nullptr;
            {
                std::lock_guard guard(lock);
                if (done) {
                    return;
                }
                done = true;
                value = std::move(result);
                resume = std::exchange(waiter, nullptr);
                context = std::exchange(resumeContext, nullptr);
            }
            if (resume) {
                QMetaObject::invokeMethod(
                    context,
                    [context, resume] {
                        delete context;
                        resume.resume();
                    },
                    Qt::QueuedConnection);
            }
        }
    };

public:
    class Sender
    {
    public:
        explicit Sender(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept
        {
            Abandon();
            m_state = std::move(other.m_state);
            return *this;
        }
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        ~Sender() { Abandon(); }

        // Any thread; only the first result counts.
        void Send(T value)
        {
            if (m_state) {
                std::exchange(m_state, nullptr)->Finish(std::move(value));
            }
        }

    private:
        void Abandon()
        {
            if (m_state) {
                std::exchange(m_state, nullptr)->Finish(std::nullopt);
            }
        }

        std::shared_ptr<State> m_state;
    };

    class Receiver
    {
    public:
        explicit Receiver(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        bool await_ready() const
        {
            std::lock_guard guard(m_state->lock);
            return m_state->done;
        }
        bool await_suspend(std::coroutine_handle<> awaiting)
        {
            auto* context = new QObject;
            std::lock_guard guard(m_state->lock);
            if (m_state->done) {
                delete context;
                return false;
            }
            m_state->waiter = awaiting;
            m_state->resumeContext = context;
            return true;
        }
        std::optional<T> await_resume()
        {
            std::lock_guard guard(m_state->lock);
            return std::move(m_state->value);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    static std::pair<Sender, Receiver> Create()
    {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};
