/*
 * Routes live and replay snapshots to the player map: live ones are dropped while m_replaying is
 * set, and BeginReplay and EndReplay each clear the players and may swap the venue map.
 */
#include "viewmodels/MapFeed.h"

#include "viewmodels/PlayerMapViewModel.h"

#include <QFileInfo>

MapFeed::MapFeed(PlayerMapViewModel& map, QObject* parent) : QObject(parent), m_map(map) {}

void MapFeed::OnLiveSnapshot(const std::shared_ptr<const ContentSnapshot>& snapshot)
{
    if (snapshot && !m_replaying) {
        m_map.UpdatePlayersCore(*snapshot);
    }
}

void MapFeed::BeginReplay(const QString& venueMapPath)
{
    m_replaying = true;
    m_map.ClearPlayers();
    // A map that cannot be found here leaves the configured one in place.
    if (!venueMapPath.isEmpty() && QFileInfo::exists(venueMapPath)) {
        m_map.LoadMap(venueMapPath);
        m_otherMapShown = true;
    }
}

void MapFeed::OnReplayFrame(const ContentSnapshot& snapshot)
{
    if (m_replaying) {
        m_map.UpdatePlayersCore(snapshot);
    }
}

void MapFeed::EndReplay()
{
    // An EndReplay with no replay begun, or a second one, leaves the map untouched.
    if (!m_replaying) {
        return;
    }
    m_replaying = false;
    m_map.ClearPlayers();
    if (m_otherMapShown) {
        m_otherMapShown = false;
        m_map.LoadMap(std::nullopt);
    }
}
