#pragma once

#include "floorview/FloorViewServerWorker.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <memory>

class QThread;

// The floor view's facade on the UI thread: binds the port (so a port
// already taken is said at once), hands the listening socket to its worker
// on the floor view's thread, and passes states to it latest-wins. What
// tablets ask for comes back as queued signals.
class FloorViewServer final : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8088;

    FloorViewServer(ILogService& log, QThread* thread, FloorViewServerWorker::Options options = {},
                    QObject* parent = nullptr);
    ~FloorViewServer() override;

    // Listens on address:port; empty on success, otherwise why not.
    QString Start(const QHostAddress& address, quint16 port);
    void Stop();
    bool IsListening() const { return m_port != 0; }
    // The port listened on (0 when stopped); with port 0 asked, the one given.
    quint16 Port() const { return m_port; }
    // A new key ends every open page.
    void SetSecrets(const QByteArray& key, const QByteArray& metricsToken);
    // The newest state replaces one the worker has not taken yet.
    void Publish(std::shared_ptr<const FloorViewState> state);

Q_SIGNALS:
    void ActionRequested(const FloorViewAction& action, const QString& address);

private:
    ILogService& m_log;
    std::shared_ptr<FloorViewStateSlot> m_states;
    QPointer<FloorViewServerWorker> m_worker;
    quint16 m_port = 0;
};
