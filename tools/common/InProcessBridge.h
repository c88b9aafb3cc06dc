#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <utility>

// A bridge stand-in for the measuring tools: it listens on loopback where the
// console's settings point (127.0.0.1:7799 by default) and, at a fixed rate,
// writes one snapshot frame to every console connected. It runs on its own
// thread so that its sending is not held up by the console's UI thread that
// the tool measures. The frame callbacks run on that thread.
class InProcessBridge
{
public:
    static constexpr quint16 kPort = 7799;

    struct Frames
    {
        // Builds frame number seq (0, 1, ...).
        std::function<QByteArray(int seq)> build;
        // Just before frame seq is written: the moment it counts as arrived.
        std::function<void(int seq)> writing = [](int) {};
        // Once frame seq is written to every console.
        std::function<void(int seq)> written = [](int) {};
    };

    // Listens at once; sends from the start if sendAtOnce, else from Begin().
    InProcessBridge(const char* tool, int rateHz, Frames frames, bool sendAtOnce = true)
        : m_worker(tool, rateHz, std::move(frames))
    {
        m_worker.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&m_worker, [this, sendAtOnce] { m_worker.Start(sendAtOnce); });
    }

    ~InProcessBridge() { Stop(); }
    InProcessBridge(const InProcessBridge&) = delete;
    InProcessBridge& operator=(const InProcessBridge&) = delete;

    void Begin()
    {
        QMetaObject::invokeMethod(&m_worker, [this] { m_worker.SetSending(true); });
    }
    void End()
    {
        QMetaObject::invokeMethod(&m_worker, [this] { m_worker.SetSending(false); });
    }

    // Closes the connections and ends the thread; nothing is sent after it
    // returns. Sockets and timers end on the thread they live on.
    void Stop()
    {
        if (!m_thread.isRunning()) {
            return;
        }
        QMetaObject::invokeMethod(&m_worker, [this] {
            m_worker.Stop();
            m_thread.quit();
        });
        m_thread.wait();
    }

private:
    class Worker final : public QObject
    {
    public:
        Worker(const char* tool, int rateHz, Frames frames)
            : m_tool(tool), m_rateHz(rateHz), m_frames(std::move(frames))
        {
        }

        void Start(bool sending)
        {
            m_server = new QTcpServer(this);
            if (!m_server->listen(QHostAddress::LocalHost, kPort)) {
                std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%d\n", m_tool, kPort);
                return;
            }
            connect(m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                    socket->setParent(this);
                    m_clients.append(socket);
                }
            });
            m_timer = new QTimer(this);
            m_timer->setTimerType(Qt::PreciseTimer);
            m_timer->setInterval(1000 / m_rateHz);
            connect(m_timer, &QTimer::timeout, this, &Worker::Send);
            SetSending(sending);
        }

        void SetSending(bool sending)
        {
            if (!m_timer) {
                return;
            }
            if (sending) {
                m_timer->start();
            } else {
                m_timer->stop();
            }
        }

        void Stop()
        {
            qDeleteAll(m_clients);
            m_clients.clear();
            delete m_timer;
            m_timer = nullptr;
            delete m_server;
            m_server = nullptr;
        }

    private:
        // Frames are made only for a console that listens.
        void Send()
        {
            if (m_clients.isEmpty()) {
                return;
            }
            const int seq = m_next++;
            const QByteArray frame = m_frames.build(seq);
            m_frames.writing(seq);
            for (QTcpSocket* socket : std::as_const(m_clients)) {
                socket->write(frame);
                socket->flush();
            }
            m_frames.written(seq);
        }

        const char* m_tool;
        int m_rateHz;
        Frames m_frames;
        QTcpServer* m_server = nullptr;
        QTimer* m_timer = nullptr;
        QList<QTcpSocket*> m_clients;
        int m_next = 0;
    };

    QThread m_thread;
    Worker m_worker;
};
