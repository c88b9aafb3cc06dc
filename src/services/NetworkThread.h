#pragma once

#include <QThread>

// The one thread on which socket work runs. Services move their socket
// workers here and talk to them through queued connections.
class NetworkThread final
{
public:
    NetworkThread()
    {
        m_thread.setObjectName(QStringLiteral("network"));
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
