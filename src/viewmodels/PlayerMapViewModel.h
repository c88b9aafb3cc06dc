#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/ContentSnapshot.h"
#include "viewmodels/MapPlayersViewModel.h"
#include "viewmodels/MapVenueViewModel.h"
#include "viewmodels/MapViewportViewModel.h"
#include "viewmodels/ObservableObject.h"

#include <optional>

class IMapLoaderService;
class ISettingsService;

// The live venue map, in three parts with one job each: the venue (the map
// loaded and projected onto the canvas), the viewport (the operator's zoom
// and pan) and the players (their latest positions from the snapshots).
// The map tab draws them; this object only holds them together and is the
// one entry of player positions.
class PlayerMapViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(MapVenueViewModel* Venue READ Venue CONSTANT)
    Q_PROPERTY(MapViewportViewModel* Viewport READ Viewport CONSTANT)
    Q_PROPERTY(MapPlayersViewModel* Players READ Players CONSTANT)

public:
    using Clock = MapPlayersViewModel::Clock;

    PlayerMapViewModel(ISettingsService& settings, IMapLoaderService& mapLoader, Clock clock = {},
                       QObject* parent = nullptr);

    MapVenueViewModel* Venue() const { return m_venue; }
    MapViewportViewModel* Viewport() const { return m_viewport; }
    MapPlayersViewModel* Players() const { return m_players; }

    // Loads the map at path, or the configured one when there is none (see MapVenueViewModel).
    void LoadMap(const std::optional<QString>& path = std::nullopt) { m_venue->LoadMap(path); }
    // The one entry of player positions: every snapshot, live or replayed,
    // on the UI thread. Moves known players, appends new ones in order of
    // first appearance; only expiry removes players.
    void UpdatePlayersCore(const ContentSnapshot& content) { m_players->Update(content); }
    // The 1 s timer's work: drops players silent for more than 3 s.
    void CleanupExpiredPlayers() { m_players->CleanupExpired(); }
    // Removes every player at once (the map switches between live and a replay).
    void ClearPlayers() { m_players->Clear(); }

    // The operator's language changed: the map status and the list of
    // players without a position are made anew.
    void Retranslate();

private:
    MapVenueViewModel* m_venue;
    MapViewportViewModel* m_viewport;
    MapPlayersViewModel* m_players;
};
