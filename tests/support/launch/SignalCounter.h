/*
 * Connects a counting lambda to one signal for the counter's lifetime and disconnects it on
 * destruction.
 */
#pragma once

#include <QObject>
#include <memory>

// Counts emissions of one signal (the tests do not link Qt Test).
class SignalCounter
{
public:
    template <typename Sender, typename Signal> SignalCounter(Sender* sender, Signal signal)
    {
        // The lambda holds its own share of the count rather than this, so it does not depend on
        // the counter's address.
        auto count = m_count;
        m_connection = QObject::connect(sender, signal, [count](auto&&...) { ++*count; });
    }
    ~SignalCounter() { QObject::disconnect(m_connection); }
    SignalCounter(const SignalCounter&) = delete;
    SignalCounter& operator=(const SignalCounter&) = delete;

    int count() const { return *m_count; }

private:
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
    QMetaObject::Connection m_connection;
};
