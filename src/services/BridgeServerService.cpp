/*
 * UI-thread front for a BridgeClientWorker that runs on the network thread: each request is posted
 * to the worker as a lambda, and the worker's state comes back through queued signals. Connect and
 * Reconnect give the worker the sending end of a result channel and co_await the receiving end.
 * Frames are the one exception: MessageReceived is wired directly, so OnMessageReceived is emitted
 * on the bridge thread. m_hasClient and m_connected are only copies of the worker's state, and
 * they can lag behind it.
 */
#include "services/BridgeServerService.h"

#include "concurrency/NetworkThread.h"
#include "messages.pb.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"
#include "services/ILogService.h"

#include <QThread>

#include <memory>
#include <stdexcept>

BridgeServerService::BridgeServerService(ILogService& log, QThread* networkThread, Timings timings,
                                         QObject* parent)
    : IBridgeServerService(parent), m_log(log), m_worker(new BridgeClientWorker(log, timings))
{
    // Registered so that a MessageInfo can travel through queued connections, such as listeners of
    // OnMessageReceived that live on another thread.
    qRegisterMetaType<MessageInfo>();
    m_worker->moveToThread(networkThread);
    OnThreadFinish(m_worker.data(), [worker = m_worker.data()] { worker->Close(); });
    connect(
        m_worker.data(), &BridgeClientWorker::ClientStateChanged, this,
        [this](bool hasClient, bool connected) {
            // Written only here, on this object's thread, and only when the queued
            // ClientStateChanged arrives, so these lag whatever the worker is doing at that
            // moment.
            m_hasClient = hasClient;
            m_connected = connected;
        },
        Qt::QueuedConnection);
    connect(m_worker.data(), &BridgeClientWorker::Connected, this, &IBridgeServerService::OnConnected,
            Qt::QueuedConnection);
    connect(m_worker.data(), &BridgeClientWorker::Disconnected, this, &IBridgeServerService::OnDisconnected,
            Qt::QueuedConnection);
    connect(m_worker.data(), &BridgeClientWorker::ClientReplaced, this,
            &IBridgeServerService::OnClientReplaced, Qt::QueuedConnection);
    // Frames stay on the bridge thread (see the class comment).
    connect(m_worker.data(), &BridgeClientWorker::MessageReceived, this,
            &IBridgeServerService::OnMessageReceived, Qt::DirectConnection);
}

BridgeServerService::~BridgeServerService()
{
    DeleteOnItsThread(m_worker.data());
}

QCoro::Task<void> BridgeServerService::Connect(QString ip, int port)
{
    auto channel = ResultChannel<QString>::Create();
    // The sender is kept in a shared_ptr inside the posted lambda, and the worker moves it out of
    // there once.
    auto done = std::make_shared<BridgeClientWorker::ConnectSender>(std::move(channel.first));
    PostTo(m_worker.data(),
           [worker = m_worker.data(), ip, port, done] { worker->Connect(ip, port, std::move(*done)); });
    return AwaitConnect(std::move(channel.second));
}

QCoro::Task<void> BridgeServerService::Reconnect(QString ip, int port)
{
    auto channel = ResultChannel<QString>::Create();
    auto done = std::make_shared<BridgeClientWorker::ConnectSender>(std::move(channel.first));
    PostTo(m_worker.data(),
           [worker = m_worker.data(), ip, port, done] { worker->Reconnect(ip, port, std::move(*done)); });
    return AwaitConnect(std::move(channel.second));
}

QCoro::Task<void> BridgeServerService::AwaitConnect(ResultChannel<QString>::Receiver done)
{
    // A dropped sender yields nullopt, and an empty string means connected; both end the task
    // normally. A message such as "Connection timed out after 5000 ms" is thrown instead.
    const std::optional<QString> failure = co_await done;
    if (failure && !failure->isEmpty()) {
        throw std::runtime_error(failure->toStdString());
    }
}

void BridgeServerService::SendMsg(std::int32_t messageId, std::int32_t headerParam, const QByteArray& body)
{
    // Skips the post when the cached state says there is nothing to write to; SendFrame checks the
    // worker's own flags again.
    if (!m_connected || !m_hasClient) {
        return;
    }
    PostTo(m_worker.data(),
           [worker = m_worker.data(), frame = FrameWriter::Build(messageId, headerParam, body)] {
               worker->SendFrame(frame);
           });
}

void BridgeServerService::SendControlCommand(const QString& contentId, const QString& teamId,
                                             std::int32_t cmd, const QString& jsonData)
{
    m_log.Log(QStringLiteral("team: ") + BoundedExcerpt(teamId) + QStringLiteral(", send cmd: ") +
              QString::number(cmd) + QStringLiteral(", ") + BoundedExcerpt(jsonData));
    // The command is logged even when there is no client to send it to.
    if (!m_hasClient) {
        return;
    }
    // Only null strings are refused; an empty QString is not null and passes.
    if (contentId.isNull() || teamId.isNull() || jsonData.isNull()) {
        throw std::invalid_argument("control command strings must not be null");
    }
    SyncContentControlData command;
    command.set_cmd(cmd);
    command.set_contentid(contentId.toStdString());
    command.set_teamid(teamId.toStdString());
    command.set_jsondata(jsonData.toStdString());
    SendMsg(kControlMessageId, 0, SyncMessageCodec::Encode(command));
    ++m_controlCommandsSent;
}

void BridgeServerService::Dispose()
{
    // Cleared at once, so that sends stop before the worker's queued state change arrives.
    m_hasClient = false;
    m_connected = false;
    PostTo(m_worker.data(), [worker = m_worker.data()] { worker->DisposeClient(); });
}
