#include "viewmodels/PlayerMapViewModel.h"

#include "map/LabelThinning.h"
#include "viewmodels/PlayerDotViewModel.h"

#include <QStringList>
#include <utility>

namespace {

// A player's dot is drawn 5 pixels up and left of its projected point, and
// the marker's dot 4 pixels above that.
constexpr double kDotOffset = 5;
constexpr double kMarkerDotRise = 4;

} // namespace

PlayerMapViewModel::PlayerMapViewModel(ISettingsService& settings, IMapLoaderService& mapLoader, Clock clock,
                                       QObject* parent)
    : ObservableObject(parent),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_venue(new MapVenueViewModel(settings, mapLoader, this)), m_viewport(new MapViewportViewModel(this)),
      m_players(new PlayerDotListModel(this))
{
    connect(m_venue, &MapVenueViewModel::ProjectionChanged, this,
            &PlayerMapViewModel::RecalculateAllPlayerPositions);
    connect(m_viewport, &MapViewportViewModel::ViewportChanged, this,
            &PlayerMapViewModel::RecalculateAllPlayerPositions);
    m_cleanupTimer.setInterval(kCleanupIntervalMs);
    connect(&m_cleanupTimer, &QTimer::timeout, this, &PlayerMapViewModel::CleanupExpiredPlayers);
    m_cleanupTimer.start();
}

PlayerMapViewModel::~PlayerMapViewModel() = default;

void PlayerMapViewModel::UpdatePlayersCore(const ContentSnapshot& content)
{
    const QDateTime now = m_clock();
    bool added = false;
    for (const TeamSnapshot& team : content.Teams) {
        for (const PlayerSnapshot& player : team.Players) {
            const QString& id = player.Id;
            PlayerDotViewModel* dot = m_playersById.value(id);
            const bool isNew = dot == nullptr;
            if (isNew) {
                dot = new PlayerDotViewModel(now);
                dot->SetPlayerId(id);
            }
            dot->SetPlayerName(player.PlayerNick);
            dot->SetWorld(player.X, player.Z);
            dot->SetLastUpdate(now);
            PlaceDot(*dot);
            if (isNew) {
                // The new row carries its values; it needs no change notice.
                dot->SetLabelShown(false);
                dot->SetPointerShown(false);
                dot->TakeChanges();
                m_players->Append(dot);
                m_playersById.insert(id, dot);
                added = true;
            }
        }
    }
    // A player standing still costs the view nothing; the moves of all the
    // others reach it as one notice.
    NotifyPlayers();
    if (added) {
        Q_EMIT PlayerCountChanged();
        Q_EMIT HasPlayersChanged();
    }
}

void PlayerMapViewModel::PlaceDot(PlayerDotViewModel& dot) const
{
    if (!dot.HasPosition()) {
        // Nowhere on the map: the marker stays hidden where it was.
        dot.SetEdge({});
        return;
    }
    const QPointF canvas =
        m_venue->Projection().ToCanvas(dot.WorldX(), dot.WorldZ()) - QPointF(kDotOffset, kDotOffset);
    dot.SetCanvasX(canvas.x());
    dot.SetCanvasY(canvas.y());
    const QPointF markerDot = m_viewport->Viewport().ToView(canvas - QPointF(0, kMarkerDotRise));
    dot.SetEdge(PointFromEdge(markerDot, m_venue->CanvasSize(), kEdgeMargin));
}

void PlayerMapViewModel::ThinPlayerLabels()
{
    // Labels in the content's own pixels (zoom scales labels and distances
    // alike); pointers in the map area's.
    LabelThinning labels(QSizeF(kMarkerLabelWidth, kMarkerLabelHeight));
    LabelThinning pointers(QSizeF(kPointerSize, kPointerSize));
    for (int i = 0; i < m_players->Count(); ++i) {
        PlayerDotViewModel* dot = m_players->Dot(i);
        dot->SetLabelShown(dot->IsOnScreen() &&
                           labels.Offer(QPointF(dot->LabelCanvasX(), dot->LabelCanvasY())));
        dot->SetPointerShown(dot->HasPosition() && !dot->IsOnScreen() && pointers.Offer(dot->Edge().At));
    }
}

void PlayerMapViewModel::Retranslate()
{
    m_venue->Retranslate();
    NotifyPlayers();
}

void PlayerMapViewModel::NotifyPlayers()
{
    ThinPlayerLabels();
    m_players->NotifyChangedRows();
    int offScreen = 0;
    int unpositioned = 0;
    QStringList names;
    for (int i = 0; i < m_players->Count(); ++i) {
        const PlayerDotViewModel* dot = m_players->Dot(i);
        if (!dot->HasPosition()) {
            if (++unpositioned <= kMaxListedUnpositioned) {
                QString name = dot->PlayerName();
                if (name.size() > kMaxListedNameChars) {
                    name = name.left(kMaxListedNameChars) + QStringLiteral("…");
                }
                names.append(name);
            }
        } else if (!dot->IsOnScreen()) {
            ++offScreen;
        }
    }
    SET_PROPERTY(m_offScreenCount, offScreen, &PlayerMapViewModel::OffScreenCountChanged);
    QString text;
    if (unpositioned > 0) {
        text = tr("无位置 %1: %2").arg(unpositioned).arg(names.join(tr("、", "between names")));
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

void PlayerMapViewModel::CleanupExpiredPlayers()
{
    const QDateTime now = m_clock();
    bool removed = false;
    for (int i = m_players->Count() - 1; i >= 0; --i) {
        PlayerDotViewModel* dot = m_players->Dot(i);
        if (dot->LastUpdate().msecsTo(now) > kPlayerExpiryMs) {
            m_playersById.remove(dot->PlayerId());
            m_players->RemoveAt(i);
            removed = true;
        }
    }
    if (removed) {
        NotifyPlayers();
        Q_EMIT PlayerCountChanged();
        Q_EMIT HasPlayersChanged();
    }
}

void PlayerMapViewModel::RecalculateAllPlayerPositions()
{
    for (int i = 0; i < m_players->Count(); ++i) {
        PlaceDot(*m_players->Dot(i));
    }
    NotifyPlayers();
}
