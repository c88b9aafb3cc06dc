#pragma once

#include "services/IBridgeServerService.h"

class ReplayRecorderService;

// The bridge as the team commands see it: every control command that goes
// out is also written into the replay of its team, with where it came from.
// Everything else passes to the bridge unchanged.
class ReplayCommandRecorder final : public IBridgeServerService
{
    Q_OBJECT
public:
    ReplayCommandRecorder(IBridgeServerService& bridge, ReplayRecorderService& recorder, QString source,
                          QObject* parent = nullptr);

    QCoro::Task<void> Connect(QString ip, int port) override;
    void SendMsg(std::int32_t messageId, std::int32_t headerParam, const QByteArray& body) override;
    void SendControlCommand(const QString& contentId, const QString& teamId, std::int32_t cmd,
                            const QString& jsonData) override;
    void Dispose() override;

    // The command's name as the replay keeps it (the log's language).
    static QString CommandName(std::int32_t cmd, const QString& jsonData);

private:
    IBridgeServerService& m_bridge;
    ReplayRecorderService& m_recorder;
    QString m_source;
};
