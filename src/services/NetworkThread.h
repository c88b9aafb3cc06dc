#pragma once

#include <QThread>

// A thread on which socket work runs. Services move their socket workers
// here and talk to them through queued connections. The headsets share one;
// the bridge client has its own, so that cutting and decoding a flood of
// snapshots never delays a headset's answer.
class NetworkThread final
{
public:
    explicit NetworkThread(const QString& name = QStringLiteral("network"))
    {
        m_thread.setObjectName(name);
        m_thread.start();
    }
    ~NetworkThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    QThread* Thread() { return &m_thread; }

private:
    QThread m_thread;
};
