#pragma once

#include "models/ContentExportData.h"
#include "protocol/MessageInfo.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

class SyncContentData;

// Checks what a content's bridge server sends against what the console
// relies on: frames it can cut, snapshots it can decode, teams it can key
// and command, stage and area names it can find in the stage export, and
// progress that only moves forward. Fed frame by frame; reads no socket.
class BridgeConformance final
{
public:
    using Clock = std::chrono::steady_clock;

    // One kind of fault, how often it was seen and the first example.
    struct Violation
    {
        QString kind;
        std::int64_t count = 0;
        QString firstExample;
    };

    explicit BridgeConformance(std::optional<ContentExportData> stages = std::nullopt);

    void OnFrame(const MessageInfo& frame, Clock::time_point at);
    // The connection could not cut a frame: the stream is broken from here.
    void OnFramingError(const QString& error);

    std::int64_t Frames() const { return m_frames; }
    const std::map<std::int32_t, std::int64_t>& FramesById() const { return m_framesById; }
    std::int64_t SnapshotsDecoded() const { return m_snapshotsDecoded; }
    std::int64_t SnapshotsFailed() const { return m_snapshotsFailed; }
    QString FirstDecodeError() const { return m_firstDecodeError; }
    // Snapshots per second between the first and the last decoded one.
    double SnapshotRate() const;
    qsizetype TeamsSeen() const { return m_lastProgress.size(); }
    QList<Violation> Violations() const;
    bool Conforms() const { return Violations().isEmpty(); }
    // Why a check that decoded no snapshot has nothing to judge: what the
    // bridge sent instead. Empty once a snapshot decoded.
    QString NoSnapshotReason() const;

    static constexpr std::int32_t kSnapshotMessageId = 501;
    static constexpr std::int32_t kHeartbeatMessageId = 0;

private:
    // Where a team stands: its play time and, with a stage export, the
    // "Order" of its stage and area there (-1 when not found).
    struct Progress
    {
        std::int64_t spanTime = 0;
        int stageOrder = -1;
        int areaOrder = -1;
    };

    void CheckSnapshot(const SyncContentData& content);
    void Count(const QString& kind, const QString& example);
    const StageExportData* FindStage(const QString& name) const;
    static const StageAreaExportData* FindArea(const StageExportData& stage, const QString& name);

    std::optional<ContentExportData> m_stages;
    std::int64_t m_frames = 0;
    std::map<std::int32_t, std::int64_t> m_framesById;
    std::int64_t m_snapshotsDecoded = 0;
    std::int64_t m_snapshotsFailed = 0;
    QString m_firstDecodeError;
    std::optional<Clock::time_point> m_firstSnapshotAt;
    Clock::time_point m_lastSnapshotAt;
    QHash<QString, Progress> m_lastProgress;
    QList<Violation> m_violations; // in order of first appearance
};
