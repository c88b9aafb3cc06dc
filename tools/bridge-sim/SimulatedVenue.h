#pragma once

#include "StageList.h"
#include "messages.pb.h"

#include <QString>
#include <cstdint>
#include <vector>

// K teams of P players walking closed paths inside a rectangular play area
// and moving through the content's stages and areas; reacts to the control
// commands a console sends.
class SimulatedVenue
{
public:
    struct Options
    {
        int Teams = 3;
        int Players = 4;
        double AreaWidth = 10.0;  // X extent, metres
        double AreaLength = 10.0; // Z extent, metres
        double AreaSeconds = 5.0; // time a team spends in one area
    };

    SimulatedVenue(StageList stages, Options options);

    // Adds a team of one player carrying the ids a console handed to a
    // headset at launch, so that the console can match it to its launch record.
    void AddLaunchedTeam(const QString& contentId, const QString& teamId, const QString& playerId,
                         const QString& playerNick);

    // The content's state at nowMs (milliseconds since the run began).
    SyncContentData Snapshot(std::int64_t nowMs);
    // Applies a control command; returns what it did, for the console output.
    QString Apply(const SyncContentControlData& command, std::int64_t nowMs);

    static QString CommandName(std::int32_t cmd);

    // The first stage and its first area: a place the stage export knows.
    QString FirstStage() const;
    QString FirstArea() const;

private:
    struct Team
    {
        QString Id;
        QString Name;
        std::int64_t StartMs = 0;
        std::int64_t PausedAtMs = -1;
        std::int64_t PausedTotalMs = 0;
        std::int64_t StepOffset = 0; // area steps added by seeks
        bool Closed = false;
        // A launched team: its one player, and the content id it was started with.
        QString ContentId;
        QString PlayerId;
        QString PlayerNick;
    };

    std::int64_t PlayMs(const Team& team, std::int64_t nowMs) const;
    std::int64_t StepOf(const Team& team, std::int64_t nowMs) const;
    int TotalSteps() const;
    Team* Find(const std::string& id);

    StageList m_stages;
    Options m_options;
    QString m_contentId;
    std::vector<Team> m_teams;
};
