#pragma once

#include "models/ContentSnapshot.h"

#include <QObject>
#include <QString>
#include <memory>

class PlayerMapViewModel;

// Where the map's players come from: the bridge's live snapshots, or a
// replay's moments. Both arrive as plain snapshots through the map's one
// entry for them; while a replay shows, live snapshots pass the map by (the
// team list and the alerts still take them). Switching clears the players
// shown, so that no dot of the other source lingers, and a replay of a
// session recorded on another venue map shows that map until live returns.
class MapFeed final : public QObject
{
    Q_OBJECT
public:
    explicit MapFeed(PlayerMapViewModel& map, QObject* parent = nullptr);

    bool IsReplaying() const { return m_replaying; }

    // UI thread, with every processed bridge snapshot.
    void OnLiveSnapshot(const std::shared_ptr<const ContentSnapshot>& snapshot);
    // A replay begins (venueMapPath: the map it was recorded on; empty for the configured one).
    void BeginReplay(const QString& venueMapPath);
    void OnReplayFrame(const ContentSnapshot& snapshot);
    // Back to the live venue.
    void EndReplay();

private:
    PlayerMapViewModel& m_map;
    bool m_replaying = false;
    bool m_otherMapShown = false;
};
