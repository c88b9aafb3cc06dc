/*
 * Wraps another bridge so that each control command sent through it is also handed to the replay
 * recorder, with a readable name and the source given at construction. Connect, SendMsg and
 * Dispose go to the wrapped bridge unchanged. The bridge and the recorder are held by reference,
 * so both must outlive this object.
 */
#include "services/ReplayCommandRecorder.h"

#include "services/ReplayRecorderService.h"

ReplayCommandRecorder::ReplayCommandRecorder(IBridgeServerService& bridge, ReplayRecorderService& recorder,
                                             QString source, QObject* parent)
    : IBridgeServerService(parent), m_bridge(bridge), m_recorder(recorder), m_source(std::move(source))
{
}

QCoro::Task<void> ReplayCommandRecorder::Connect(QString ip, int port)
{
    return m_bridge.Connect(std::move(ip), port);
}

void ReplayCommandRecorder::SendMsg(std::int32_t messageId, std::int32_t headerParam, const QByteArray& body)
{
    m_bridge.SendMsg(messageId, headerParam, body);
}

void ReplayCommandRecorder::SendControlCommand(const QString& contentId, const QString& teamId,
                                               std::int32_t cmd, const QString& jsonData)
{
    // The command goes to the bridge first; the recorder then gets the team, the raw code,
    // CommandName's text and m_source.
    m_bridge.SendControlCommand(contentId, teamId, cmd, jsonData);
    // Only a command that went out is part of the team's story.
    m_recorder.OnCommand(teamId, cmd, CommandName(cmd, jsonData), m_source);
}

void ReplayCommandRecorder::Dispose()
{
    m_bridge.Dispose();
}

// Codes 1 to 6 get fixed names. A seek keeps at most the first 200 characters of its JSON after
// the word, and any other code is written by number: cmd 9 gives "command 9".
QString ReplayCommandRecorder::CommandName(std::int32_t cmd, const QString& jsonData)
{
    switch (cmd) {
    case 1:
        return QStringLiteral("pause");
    case 2:
        return QStringLiteral("resume");
    case 3:
        return QStringLiteral("seek ") + jsonData.left(200);
    case 4:
        return QStringLiteral("close");
    case 5:
        return QStringLiteral("play");
    case 6:
        return QStringLiteral("reset height");
    default:
        return QStringLiteral("command %1").arg(cmd);
    }
}
