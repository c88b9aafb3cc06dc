#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/ContentSnapshot.h"
#include "viewmodels/MapVenueViewModel.h"
#include "viewmodels/MapViewportViewModel.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/PlayerDotListModel.h"

#include <QDateTime>
#include <QHash>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class IMapLoaderService;
class ISettingsService;
class PlayerDotViewModel;

// The live venue map, in three parts with one job each: the venue (the map
// loaded, projected onto the canvas), the viewport (the operator's zoom and
// pan) and the markers of the players from the bridge snapshots, kept here.
// Players silent for more than 3 s are dropped by a 1 s timer.
//
// Players whose position is not a finite number are counted and named apart
// (they have no place on the map); players outside the visible area are
// pointed at from its edge. Where markers crowd, a marker whose name and
// coordinates would cover those of a player shown before it shows its dot
// alone, and of pointers that would cover each other one is drawn.
class PlayerMapViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(MapVenueViewModel* Venue READ Venue CONSTANT)
    Q_PROPERTY(MapViewportViewModel* Viewport READ Viewport CONSTANT)
    Q_PROPERTY(PlayerDotListModel* Players READ Players CONSTANT)
    // The same rows for the pointers at the map's edge, told only of what those show.
    Q_PROPERTY(PlayerDotPointerListModel* PlayerPointers READ PlayerPointers CONSTANT)
    Q_PROPERTY(int PlayerCount READ PlayerCount NOTIFY PlayerCountChanged)
    Q_PROPERTY(bool HasPlayers READ HasPlayers NOTIFY HasPlayersChanged)
    // Players with a position outside the visible area (pointed at from its edge).
    Q_PROPERTY(int OffScreenCount READ OffScreenCount NOTIFY OffScreenCountChanged)
    // Players whose position is not a finite number; the header names the
    // first of them ("无位置 2: Alice、Bob"; empty when there is none).
    Q_PROPERTY(int UnpositionedCount READ UnpositionedCount NOTIFY UnpositionedChanged)
    Q_PROPERTY(QString UnpositionedText READ UnpositionedText NOTIFY UnpositionedChanged)

public:
    // The time now, in UTC by default (a local time would look up the time
    // zone for every player on every cleanup); tests pass a fake.
    using Clock = std::function<QDateTime()>;

    static constexpr int kCleanupIntervalMs = 1000;
    static constexpr qint64 kPlayerExpiryMs = 3000;
    // The header names this many players without a position, each cut to
    // kMaxListedNameChars characters.
    static constexpr int kMaxListedUnpositioned = 3;
    static constexpr int kMaxListedNameChars = 16;
    // A pointer at the edge stands this far inside it.
    static constexpr double kEdgeMargin = 14;
    // A marker's name and coordinate badge: the top 116 x 38 of its group.
    static constexpr double kMarkerLabelWidth = 116;
    static constexpr double kMarkerLabelHeight = 38;
    // Pointers at the edge closer than this (across and down) are drawn once.
    static constexpr double kPointerSize = 12;

    PlayerMapViewModel(ISettingsService& settings, IMapLoaderService& mapLoader, Clock clock = {},
                       QObject* parent = nullptr);
    ~PlayerMapViewModel() override;

    MapVenueViewModel* Venue() const { return m_venue; }
    MapViewportViewModel* Viewport() const { return m_viewport; }

    // Loads the map at path, or the configured one when there is none (see MapVenueViewModel).
    void LoadMap(const std::optional<QString>& path = std::nullopt) { m_venue->LoadMap(path); }
    // The one entry of player positions: every snapshot, live or replayed,
    // on the UI thread. Moves known players, appends new ones in order of
    // first appearance.
    void UpdatePlayersCore(const ContentSnapshot& content);
    // The 1 s timer's work: drops players silent for more than 3 s.
    void CleanupExpiredPlayers();

    PlayerDotListModel* Players() const { return m_players; }
    PlayerDotPointerListModel* PlayerPointers() const { return m_players->Pointers(); }
    int PlayerCount() const { return m_players->Count(); }
    bool HasPlayers() const { return m_players->Count() > 0; }
    int OffScreenCount() const { return m_offScreenCount; }
    int UnpositionedCount() const { return m_unpositionedCount; }
    QString UnpositionedText() const { return m_unpositionedText; }

    // The operator's language changed: the status and the list of players
    // without a position are made anew.
    void Retranslate();

Q_SIGNALS:
    void PlayerCountChanged();
    void HasPlayersChanged();
    void OffScreenCountChanged();
    void UnpositionedChanged();

private:
    void PlaceDot(PlayerDotViewModel& dot) const;
    void NotifyPlayers();
    void ThinPlayerLabels();
    void RecalculateAllPlayerPositions();

    Clock m_clock;
    MapVenueViewModel* m_venue;
    MapViewportViewModel* m_viewport;
    PlayerDotListModel* m_players;
    QHash<QString, PlayerDotViewModel*> m_playersById;
    int m_offScreenCount = 0;
    int m_unpositionedCount = 0;
    QString m_unpositionedText;
    QTimer m_cleanupTimer;
};
