#pragma once

#include "services/IBridgeServerService.h"

#include <QList>
#include <stdexcept>

// A bridge client without a socket: control commands are kept for the test;
// it can be told to fail the way a broken connection does.
class FakeBridgeServerService final : public IBridgeServerService
{
public:
    struct SentCommand
    {
        QString contentId;
        QString teamId;
        std::int32_t cmd;
        QString jsonData;
        bool operator==(const SentCommand&) const = default;
    };

    QCoro::Task<void> Connect(QString, int) override { co_return; }
    void SendMsg(std::int32_t, std::int32_t, const QByteArray&) override {}
    void SendControlCommand(const QString& contentId, const QString& teamId, std::int32_t cmd,
                            const QString& jsonData) override
    {
        if (failSends) {
            throw std::runtime_error("write failed: broken pipe");
        }
        commands.append({contentId, teamId, cmd, jsonData});
    }
    void Dispose() override {}

    QList<SentCommand> commands;
    bool failSends = false;
};
