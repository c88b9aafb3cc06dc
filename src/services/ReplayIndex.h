#pragma once

#include "models/ReplayEvent.h"

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>

class QIODevice;

// Something worth a mark on a replay's timeline.
struct ReplayMark
{
    std::int64_t TimeMs = 0;
    // Command, Stage or Alert.
    ReplayEventKind Kind = ReplayEventKind::Command;
    QString Text;
};

struct ReplayPlayerInfo
{
    QString Id;
    QString Nick;
};

// One recorded session as the index knows it.
struct ReplaySessionInfo
{
    std::uint32_t Number = 0;
    QString TeamId;
    QString TeamName;
    QString ContentName;
    QString VenueMapPath;
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    // TeamSessionEnd's value; -1 while the file holds no end (still running,
    // or the console stopped without a word).
    int EndCode = -1;
    QMap<std::uint32_t, ReplayPlayerInfo> Players;
    // Commands, stage changes and alerts (of the team, and of the venue while
    // it ran), in time order.
    QList<ReplayMark> Marks;
    int MarksLeftOut = 0;
};

struct ReplayChunkRef
{
    qint64 Offset = 0;
    std::int64_t FirstMs = 0;
    std::int64_t LastMs = 0;
};

struct ReplayBatteryReading
{
    std::int64_t TimeMs = 0;
    QString Serial;
    int Percent = 0;
};

// The one session an opened replay shows: the team's session that began
// nearest to StartMs (within ToleranceMs), or the file's first.
struct ReplayFocus
{
    QString TeamId;
    std::int64_t StartMs = 0;
    std::int64_t ToleranceMs = 0;
    bool FirstSession = false;
};

// What a replay file holds, read once from start to end: its sessions with
// their players and marks, where each chunk lies and which moments it
// covers (so a moment is found without reading the file again), and the
// headsets' battery readings. Built in linear time; every list is capped.
struct ReplayIndex
{
    static constexpr int kMaxSessions = 4096;
    static constexpr int kMaxPlayersPerSession = 1024;
    static constexpr int kMaxMarksPerSession = 20'000;
    static constexpr int kMaxChunks = 2'000'000;
    static constexpr int kMaxBatteryReadings = 500'000;
    static constexpr int kMaxVenueMarks = 200'000;

    // False when the file is not a replay file or of a newer version (Error says which).
    bool Ok = false;
    QString Error;
    // Bytes of a torn or damaged tail that were skipped, and why.
    qint64 SkippedBytes = 0;
    QString DamageReason;
    QList<ReplayChunkRef> Chunks;
    QList<ReplaySessionInfo> Sessions;
    QList<ReplayBatteryReading> Batteries;

    static ReplayIndex Build(QIODevice& device);
    // Where every chunk lies, but the sessions, marks and readings of the
    // focused session's own chunks only: a session of a long day opens
    // without unpacking the rest of the day. Chunks' LastMs outside those
    // chunks are the next chunk's FirstMs.
    static ReplayIndex BuildFor(QIODevice& device, const ReplayFocus& focus);

    const ReplaySessionInfo* Session(std::uint32_t number) const;
    // The session of the team that began nearest to startMs (within toleranceMs).
    const ReplaySessionInfo* FindSession(const QString& teamId, std::int64_t startMs,
                                         std::int64_t toleranceMs) const;
};
