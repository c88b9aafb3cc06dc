#pragma once

#include "StageList.h"
#include "VenuePaths.h"
#include "messages.pb.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// K teams of P players walking closed paths inside the play area (a
// rectangle, or a venue's boundary clear of its obstacles) and moving
// through the content's stages and areas; reacts to the control commands a
// console sends. Players launched by a console join with the ids it handed
// to their headsets, so that the console matches them to its launch records.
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
        // Where the teams walk; without it, circles in the rectangle above.
        std::optional<VenuePaths> Paths;
    };

    // A launched player whose headset dropped out stays in its team, standing
    // still, this long; a content keeps a lost player's place for a while.
    static constexpr std::int64_t kLostPlayerMs = 30000;

    SimulatedVenue(StageList stages, Options options);

    // Adds a team of one player carrying the ids a console handed to a
    // headset at launch, so that the console can match it to its launch record.
    void AddLaunchedTeam(const QString& contentId, const QString& teamId, const QString& playerId,
                         const QString& playerNick);

    // A player the console launched joins its team: the team is created when
    // the bridge does not know it yet; a simulated team of that id is taken
    // over by the launched players.
    void JoinPlayer(const QString& contentId, const QString& teamId, const QString& teamName,
                    const QString& playerId, const QString& playerNick, std::int64_t nowMs);
    // The player's content closed: it leaves at once. A team without players
    // leaves the snapshots.
    void LeavePlayer(const QString& playerId);
    // The player's headset dropped out: it stands still for kLostPlayerMs.
    void LosePlayer(const QString& playerId, std::int64_t nowMs);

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
        // Where on the venue the team walks, kept for its whole life.
        int Slot = 0;
        // A launched team: its players, and the content id it was started with.
        QString ContentId;
        struct LaunchedPlayer
        {
            QString Id;
            QString Nick;
            QString ContentId;
            std::int64_t LostAtMs = -1;
        };
        std::vector<LaunchedPlayer> Launched;
        bool Launch = false;
    };

    void Place(const Team& team, double phase, std::int64_t playMs, SyncPlayerData& player) const;
    void DropExpired(std::int64_t nowMs);

    std::int64_t PlayMs(const Team& team, std::int64_t nowMs) const;
    std::int64_t StepOf(const Team& team, std::int64_t nowMs) const;
    int TotalSteps() const;
    Team* Find(const std::string& id);

    StageList m_stages;
    Options m_options;
    QString m_contentId;
    std::vector<Team> m_teams;
    int m_nextSlot = 0;
};
