#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

// How a team session came to its end.
enum class TeamSessionEnd : std::uint8_t
{
    // The operator ended the team from the console, and the bridge stopped
    // reporting it.
    Closed,
    // The bridge stopped reporting the team on its own; it counts as over
    // once the team list drops it.
    Expired,
    // The team was still playing when the console was closed.
    RunningAtExit
};

// One team session, from the bridge's first report of the team with players
// to its end: one row of the day's session history. Times are local, to the
// second; the session belongs to the day it started on.
struct TeamSessionRecord
{
    QDate Date;
    QTime StartTime;
    QTime EndTime;
    std::int64_t DurationSeconds = 0;
    QString ContentName;
    QString TeamId;
    QString TeamName;
    // Distinct players seen during the session.
    int PlayerCount = 0;
    // The first players' names, in order of first appearance; the names of
    // MorePlayerNames further players are not kept.
    QStringList PlayerNames;
    int MorePlayerNames = 0;
    // The stages the team reached, in order of first arrival; MoreStages
    // further stages are not kept.
    QStringList StagesReached;
    int MoreStages = 0;
    TeamSessionEnd End = TeamSessionEnd::Expired;
    // Whether every report of the team matched what this console launched.
    bool LaunchParametersMatched = false;

    bool operator==(const TeamSessionRecord&) const = default;
};
