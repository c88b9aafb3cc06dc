/*
 * Stands in for the system's adapter list. A test sets the adapters with Set, and Adapters returns
 * a copy of them under the mutex. SetFailing makes each later call throw instead, and every call
 * is counted, failed ones included.
 */
#pragma once

#include "platform/INetworkAdapterProvider.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <stdexcept>

// Adapters as the test sets them; can be told to fail like a broken system call.
class FakeNetworkAdapterProvider final : public INetworkAdapterProvider
{
public:
    void Set(QList<NetworkAdapter> adapters)
    {
        QMutexLocker lock(&m_mutex);
        m_adapters = std::move(adapters);
    }
    void SetFailing(bool failing) { m_failing = failing; }
    int Calls() const { return m_calls; }

    QList<NetworkAdapter> Adapters() const override
    {
        // Counted before the failure check, so a call that throws still shows in Calls.
        ++m_calls;
        if (m_failing) {
            throw std::runtime_error("adapter list unavailable");
        }
        QMutexLocker lock(&m_mutex);
        return m_adapters;
    }

    static NetworkAdapter Adapter(const QString& description, bool up, const QStringList& addresses,
                                  NetworkAdapter::Type type = NetworkAdapter::Type::Ethernet)
    {
        NetworkAdapter adapter;
        // Name and description both take the given text.
        adapter.name = description;
        adapter.description = description;
        adapter.type = type;
        adapter.isUp = up;
        for (const QString& a : addresses) {
            adapter.unicastAddresses.append(QHostAddress(a));
        }
        return adapter;
    }

private:
    mutable QMutex m_mutex;
    QList<NetworkAdapter> m_adapters;
    std::atomic<bool> m_failing{false};
    // Mutable so that the const Adapters can count. It is atomic, like m_failing, because the flag
    // and the count are touched outside the mutex.
    mutable std::atomic<int> m_calls{0};
};
