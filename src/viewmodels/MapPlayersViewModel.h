#pragma once

#include <QtQml/qqmlregistration.h>

#include "map/MapPlayer.h"
#include "models/ContentSnapshot.h"
#include "viewmodels/ObservableObject.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>

// The players of the live map: one plain record per player the bridge
// reports, in order of first appearance, and nothing else per player. What
// the map draws of them is made by the view while it is shown, from these
// records; a snapshot reaches it as one notice (PlayersChanged), never one
// per player. Players silent for more than 3 s are dropped by a 1 s timer.
//
// Players whose position is not a finite number are counted and named apart
// (they have no place on the map). The chosen team's players stand out and
// always show their names.
class MapPlayersViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(int PlayerCount READ PlayerCount NOTIFY PlayerCountChanged)
    Q_PROPERTY(bool HasPlayers READ HasPlayers NOTIFY PlayerCountChanged)
    // Players whose position is not a finite number; the header names the
    // first of them ("无位置 2: Alice、Bob"; empty when there is none).
    Q_PROPERTY(int UnpositionedCount READ UnpositionedCount NOTIFY UnpositionedChanged)
    Q_PROPERTY(QString UnpositionedText READ UnpositionedText NOTIFY UnpositionedChanged)
    // The team chosen in the team list, or empty.
    Q_PROPERTY(QString ChosenTeamId READ ChosenTeamId WRITE SetChosenTeamId NOTIFY ChosenTeamIdChanged)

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

    MapPlayersViewModel(Clock clock, QObject* parent);

    // Moves known players, appends new ones in order of first appearance. A
    // player listed under two teams is one player, of the first team.
    void Update(const ContentSnapshot& content);
    // Drops players silent for more than 3 s.
    void CleanupExpired();
    // Drops every player at once, giving their memory back.
    void Clear();

    const QList<MapPlayer>& Players() const { return m_players; }
    // The row of a player id, or -1.
    int IndexOf(const QString& id) const { return m_rowById.value(id, -1); }

    int PlayerCount() const { return static_cast<int>(m_players.size()); }
    bool HasPlayers() const { return !m_players.isEmpty(); }
    int UnpositionedCount() const { return m_unpositionedCount; }
    QString UnpositionedText() const { return m_unpositionedText; }
    QString ChosenTeamId() const { return m_chosenTeamId; }
    void SetChosenTeamId(const QString& value);

    // The operator's language changed: the list of players without a
    // position is made anew.
    void Retranslate();

Q_SIGNALS:
    void PlayerCountChanged();
    void UnpositionedChanged();
    void ChosenTeamIdChanged();
    // The players moved, came or went: one notice for a whole snapshot.
    void PlayersChanged();

private:
    void UpdateUnpositioned();

    Clock m_clock;
    QList<MapPlayer> m_players;
    QHash<QString, int> m_rowById;
    // Snapshots taken so far.
    quint32 m_snapshots = 0;
    int m_unpositionedCount = 0;
    QString m_unpositionedText;
    QString m_chosenTeamId;
    QTimer m_cleanupTimer;
};
