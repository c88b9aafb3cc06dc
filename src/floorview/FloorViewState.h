#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// What the floor's tablets and the venue's monitoring see of the console at
// one moment: plain values copied from the view models on the UI thread,
// read by the floor view's thread.
struct FloorViewHeadset
{
    QString Number;
    QString Serial;
    std::optional<int> BatteryPercent;
    std::optional<bool> Charging;
    // "free", "starting", "in-team" or "lost".
    QString Status;
    // Its team still plays, whether or not the headset is lost.
    bool InGame = false;
    bool HasAlert = false;
};

struct FloorViewTeam
{
    QString Id;
    QString Name;
    QString Content;
    QString Stage;
    std::int64_t ElapsedSeconds = 0;
    int Players = 0;
    bool Matched = false;
    bool HasAlert = false;
    // "#rrggbb", the colour of its players' dots.
    QString Colour;
};

struct FloorViewAlert
{
    // The number a tablet acknowledges it by.
    QString Id;
    QString Kind;
    QString Subject;
    QString Message;
    QString Time;
};

struct FloorViewPlayer
{
    // Floor position in metres (x, z).
    float X = 0;
    float Z = 0;
    // The player's team: its place in Teams, whose colour its dot takes.
    int Team = 0;
};

struct FloorViewState
{
    // "zh" or "en": the page speaks the console's language.
    QString Language = QStringLiteral("zh");
    bool BridgeConnected = false;
    std::vector<FloorViewHeadset> Headsets;
    std::vector<FloorViewTeam> Teams;
    std::vector<FloorViewAlert> Alerts;
    std::vector<FloorViewPlayer> Players;
    // The experience area's corners on the floor (x, z), in order.
    std::vector<std::pair<float, float>> Area;
    // Open alerts, those beyond the list's length included.
    int AlertsOpen = 0;
    // When the newest bridge snapshot shown was processed (ms since the
    // epoch; 0 before the first): a page tells how old what it shows is.
    std::int64_t SnapshotAtMs = 0;
    // Counters since the console started.
    std::uint64_t BridgeSnapshots = 0;
    std::uint64_t CommandsSent = 0;
    std::uint64_t Sessions = 0;
};
