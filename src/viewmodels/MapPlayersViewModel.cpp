/*
 * Keeps the live map's players in one list, with m_rowById giving each id's current row. Players
 * are updated per snapshot and pruned by a timer started in the constructor. Update,
 * CleanupExpired and Clear each end by recounting the players without a position and sending a
 * single PlayersChanged. Any removal must rebuild m_rowById so the rows stay right.
 */
#include "viewmodels/MapPlayersViewModel.h"

#include "viewmodels/ShownText.h"

#include <QStringList>
#include <utility>

MapPlayersViewModel::MapPlayersViewModel(Clock clock, QObject* parent)
    : ObservableObject(parent),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    m_cleanupTimer.setInterval(kCleanupIntervalMs);
    connect(&m_cleanupTimer, &QTimer::timeout, this, &MapPlayersViewModel::CleanupExpired);
    m_cleanupTimer.start();
}

void MapPlayersViewModel::Update(const ContentSnapshot& content)
{
    const QDateTime now = m_clock();
    const qsizetype before = m_players.size();
    // A player listed under two teams keeps the first; later listings in
    // the same snapshot only move it.
    const quint32 snapshot = ++m_snapshots;
    for (const TeamSnapshot& team : content.Teams) {
        for (const PlayerSnapshot& player : team.Players) {
            // A new id gets the next row, so rows keep the order of first appearance.
            int row = m_rowById.value(player.Id, -1);
            if (row < 0) {
                row = static_cast<int>(m_players.size());
                MapPlayer added;
                added.Id = player.Id;
                m_players.append(std::move(added));
                m_rowById.insert(player.Id, row);
            }
            MapPlayer& kept = m_players[row];
            kept.Name = player.PlayerNick;
            kept.X = player.X;
            kept.Z = player.Z;
            kept.LastUpdate = now;
            if (kept.Snapshot != snapshot) {
                kept.Snapshot = snapshot;
                kept.TeamId = team.Id;
            }
        }
    }
    // Update never removes players, so the count changes only when new ones were appended.
    if (m_players.size() != before) {
        Q_EMIT PlayerCountChanged();
    }
    UpdateUnpositioned();
    Q_EMIT PlayersChanged();
}

void MapPlayersViewModel::CleanupExpired()
{
    const QDateTime now = m_clock();
    const qsizetype before = m_players.size();
    m_players.removeIf(
        [&](const MapPlayer& player) { return player.LastUpdate.msecsTo(now) > kPlayerExpiryMs; });
    if (m_players.size() == before) {
        return;
    }
    // Removal shifts later rows down, so every id is mapped afresh to its new row.
    m_rowById.clear();
    for (qsizetype row = 0; row < m_players.size(); ++row) {
        m_rowById.insert(m_players.at(row).Id, static_cast<int>(row));
    }
    if (m_players.isEmpty()) {
        // A big team that left gives its memory back, not only its rows.
        m_players = {};
        m_rowById = {};
    }
    Q_EMIT PlayerCountChanged();
    UpdateUnpositioned();
    Q_EMIT PlayersChanged();
}

void MapPlayersViewModel::Clear()
{
    if (m_players.isEmpty()) {
        return;
    }
    m_players = {};
    m_rowById = {};
    Q_EMIT PlayerCountChanged();
    UpdateUnpositioned();
    Q_EMIT PlayersChanged();
}

void MapPlayersViewModel::SetChosenTeamId(const QString& value)
{
    // A changed team id also sends PlayersChanged, so the view redraws which players stand out.
    if (SET_PROPERTY(m_chosenTeamId, value, &MapPlayersViewModel::ChosenTeamIdChanged)) {
        Q_EMIT PlayersChanged();
    }
}

void MapPlayersViewModel::Retranslate()
{
    // Clearing the stored text makes UpdateUnpositioned see a difference and notify whenever there
    // is any unpositioned text to show.
    m_unpositionedText.clear();
    UpdateUnpositioned();
}

void MapPlayersViewModel::UpdateUnpositioned()
{
    int unpositioned = 0;
    QStringList names;
    for (const MapPlayer& player : std::as_const(m_players)) {
        // Every unpositioned player is counted, but because the test short-circuits only the first
        // three in row order are named.
        if (!player.HasPosition() && ++unpositioned <= kMaxListedUnpositioned) {
            names.append(ShownText(player.Name, kMaxListedNameChars));
        }
    }
    QString text;
    if (unpositioned > 0) {
        text = tr("无位置 %1: %2").arg(unpositioned).arg(names.join(tr("、", "between names")));
        // With five unpositioned players and three names, the text gets the trailing suffix.
        if (unpositioned > names.size()) {
            text += tr(" 等");
        }
    }
    if (unpositioned != m_unpositionedCount || text != m_unpositionedText) {
        m_unpositionedCount = unpositioned;
        m_unpositionedText = std::move(text);
        Q_EMIT UnpositionedChanged();
    }
}
