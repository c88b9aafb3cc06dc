/*
 * Builds plain snapshots of the desk's devices, teams, alerts and settings for the floor tablets,
 * and carries out what the tablets ask for. The constructor numbers alerts as the alert list
 * inserts them. Start stores a sink and starts a timer whose ticks run Publish, and so does each
 * Apply; Publish hands a fresh Compose result to the sink whenever one is set. Compose reads the
 * view models and m_alertIds, and also drops numbers of alerts no longer listed. Apply sends an
 * acknowledgement to Acknowledge and every other kind to CommandTeam; both log the tablet's
 * address and raise a toast only when something was done.
 */
#include "viewmodels/FloorViewPublisher.h"

#include "protocol/BoundedExcerpt.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"
#include "viewmodels/AlertListViewModel.h"
#include "viewmodels/DeviceListViewModel.h"
#include "viewmodels/ShownText.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"

#include <QDateTime>
#include <QtMath>
#include <cmath>

namespace {

// Eight colours a tablet tells apart on a white map, repeated beyond.
constexpr const char* kTeamColours[] = {"#2f6fde", "#e0752b", "#2e9d5b", "#c23b8e",
                                        "#7a4fd6", "#16a3b5", "#b5a316", "#8a5a3b"};

// Cuts outside text to kMaxTextChars (128) characters before it enters a state.
QString Shown(const QString& text)
{
    return ShownText(text, FloorViewPublisher::kMaxTextChars);
}

} // namespace

// m_headsetStatus is built from m_sources after the move, so it refers to the sources this object
// holds.
FloorViewPublisher::FloorViewPublisher(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_headsetStatus(m_sources.records, m_sources.teams)
{
    m_timer.setInterval(kIntervalMs);
    // Each tick composes and hands on a whole new state.
    connect(&m_timer, &QTimer::timeout, this, &FloorViewPublisher::Publish);
    // Numbered as raised, so a number never passes to a later alert.
    ViewModelListModel* alerts = m_sources.alerts.Alerts();
    connect(alerts, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { NumberInsertedAlerts(first, last); });
    // Alerts already listed when the publisher is made are numbered at once; with none, last is -1
    // and the loop does nothing.
    NumberInsertedAlerts(0, static_cast<int>(m_sources.alerts.Alerts()->Count()) - 1);
}

QString FloorViewPublisher::TeamColour(int index)
{
    const int count = static_cast<int>(std::size(kTeamColours));
    // Wraps any index onto the eight colours, negatives included: index 9 gives colour 1, and
    // index -1 gives (-1 % 8 + 8) % 8 = 7.
    return QString::fromLatin1(kTeamColours[((index % count) + count) % count]);
}

void FloorViewPublisher::NumberInsertedAlerts(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        if (const AlertItemViewModel* alert = m_sources.alerts.Alerts()->At(row)) {
            // Numbers start at 1 and only grow, so this publisher never hands one number to two
            // alerts.
            m_alertIds.insert(alert, QString::number(m_nextAlertId++));
        }
    }
}

void FloorViewPublisher::CountSnapshot()
{
    // Counters only; Compose copies them into each state.
    ++m_snapshots;
    // Wall-clock milliseconds since the epoch of the latest snapshot.
    m_snapshotAtMs = QDateTime::currentMSecsSinceEpoch();
}

void FloorViewPublisher::Start(Sink sink)
{
    m_sink = std::move(sink);
    m_timer.start();
    // Publishes once right away, so the first state does not wait the 200 ms interval.
    Publish();
}

void FloorViewPublisher::Stop()
{
    m_timer.stop();
    // With the sink cleared, a Publish from a later Apply sends nothing.
    m_sink = {};
}

void FloorViewPublisher::Publish()
{
    // Without a sink nothing is composed.
    if (m_sink) {
        m_sink(Compose());
    }
}

std::shared_ptr<const FloorViewState> FloorViewPublisher::Compose()
{
    auto state = std::make_shared<FloorViewState>();
    const ContentControlSetting* setting = m_sources.settings.Setting();
    // Any language other than exactly "en", or no setting at all, gives "zh".
    state->Language =
        setting && setting->Language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("zh");
    // False when no callback was given.
    state->BridgeConnected = m_sources.isBridgeConnected && m_sources.isBridgeConnected();

    const QList<DeviceItemViewModel*> devices = m_sources.devices.Devices()->Items();
    state->Headsets.reserve(static_cast<std::size_t>(devices.size()));
    for (const DeviceItemViewModel* device : devices) {
        FloorViewHeadset headset;
        headset.Number = device->SequenceText();
        headset.Serial = device->DeviceSnText();
        const int percent = device->BatteryPercent();
        // A negative percent means none is known; the headset's battery is then left at its
        // default.
        if (percent >= 0) {
            headset.BatteryPercent = percent;
        }
        headset.Charging = device->IsCharging();
        headset.Status = m_headsetStatus.Of(*device);
        headset.InGame = m_headsetStatus.IsInGame(*device);
        headset.HasAlert = device->HasOpenAlert();
        state->Headsets.push_back(std::move(headset));
    }

    const QList<TeamItemViewModel*> teams = m_sources.teams.Teams()->Items();
    state->Teams.reserve(static_cast<std::size_t>(teams.size()));
    int index = 0;
    for (const TeamItemViewModel* card : teams) {
        FloorViewTeam team;
        team.Id = card->Id();
        team.Name = Shown(card->TeamName());
        team.Content = Shown(card->ContentName());
        team.Matched = card->IsLaunchParameterMatched();
        team.HasAlert = card->HasOpenAlert();
        team.Colour = TeamColour(index++);
        // Teams without data keep their defaults for stage, elapsed time and players.
        if (const std::optional<TeamSnapshot>& data = card->TeamData()) {
            team.Stage = Shown(data->CurStage);
            // SpanTime is in milliseconds: 90500 gives 90 seconds, and a negative value gives 0.
            team.ElapsedSeconds = std::max<std::int64_t>(0, data->SpanTime / 1000);
            team.Players = static_cast<int>(data->Players.size());
            for (const PlayerSnapshot& player : data->Players) {
                // Players without a finite position are left off the map but are still counted in
                // Players above.
                if (player.HasPosition && std::isfinite(player.X) && std::isfinite(player.Z)) {
                    // The team index is the size of Teams before this team is pushed, which is the
                    // team's place in the list and so matches its colour.
                    state->Players.push_back({player.X, player.Z, static_cast<int>(state->Teams.size())});
                }
            }
        }
        state->Teams.push_back(std::move(team));
    }

    const QList<AlertItemViewModel*> alerts = m_sources.alerts.Alerts()->Items();
    for (const AlertItemViewModel* item : alerts) {
        const auto id = m_alertIds.constFind(item);
        // An alert without a number is not sent to the tablets.
        if (id == m_alertIds.cend()) {
            continue;
        }
        state->Alerts.push_back(
            {*id, item->KindText(), Shown(item->SubjectText()), Shown(item->Message()), item->TimeText()});
    }
    state->AlertsOpen = m_sources.alerts.OpenCount();
    // Numbers of acknowledged alerts are forgotten.
    if (m_alertIds.size() > alerts.size()) {
        QHash<const AlertItemViewModel*, QString> open;
        for (const AlertItemViewModel* item : alerts) {
            const auto id = m_alertIds.constFind(item);
            if (id != m_alertIds.cend()) {
                open.insert(item, *id);
            }
        }
        m_alertIds = std::move(open);
    }

    if (setting) {
        // The experience area: a rectangle turned about its centre.
        const double angle = qDegreesToRadians(static_cast<double>(setting->OriginRotation));
        const double halfLength = setting->GameLength / 2.0;
        const double halfWidth = setting->GameWidth / 2.0;
        const double corners[4][2] = {{-halfLength, -halfWidth},
                                      {halfLength, -halfWidth},
                                      {halfLength, halfWidth},
                                      {-halfLength, halfWidth}};
        for (const auto& corner : corners) {
            // Each corner is turned by angle about the centre and moved to (OriginX, OriginY),
            // with OriginY used as the map's z. With length 10, width 4, rotation 0 and origin (0,
            // 0), the corners are (-5,-2), (5,-2), (5,2) and (-5,2).
            const double x = setting->OriginX + corner[0] * std::cos(angle) - corner[1] * std::sin(angle);
            const double z = setting->OriginY + corner[0] * std::sin(angle) + corner[1] * std::cos(angle);
            // A corner that is not finite is dropped, so Area may hold fewer than four points.
            if (std::isfinite(x) && std::isfinite(z)) {
                state->Area.emplace_back(static_cast<float>(x), static_cast<float>(z));
            }
        }
    }

    state->BridgeSnapshots = m_snapshots;
    state->SnapshotAtMs = m_snapshotAtMs;
    // 0 when no callback was given.
    state->CommandsSent = m_sources.commandsSent ? m_sources.commandsSent() : 0;
    state->Sessions = m_sessions;
    return state;
}

void FloorViewPublisher::Apply(const FloorViewAction& action, const QString& address)
{
    // Any kind other than AcknowledgeAlert is taken as a team command.
    if (action.What == FloorViewAction::Kind::AcknowledgeAlert) {
        Acknowledge(action.Target, address);
    } else {
        CommandTeam(action, address);
    }
    // Every page sees the change at once, not at the next tick.
    Publish();
}

void FloorViewPublisher::Acknowledge(const QString& alertId, const QString& address)
{
    // The tablet's number is matched through m_alertIds, so only numbered alerts can be
    // acknowledged.
    for (AlertItemViewModel* item : m_sources.alerts.Alerts()->Items()) {
        const auto id = m_alertIds.constFind(item);
        if (id == m_alertIds.cend() || *id != alertId) {
            continue;
        }
        const QString kind = item->KindText();
        m_sources.log.Log(QStringLiteral("Floor view: alert ") + alertId + QStringLiteral(" (") +
                          BoundedExcerpt(item->Message()) + QStringLiteral(") acknowledged from ") + address);
        m_sources.alerts.Acknowledge(item);
        Q_EMIT OnToastRequested(tr("场地平板 %1 确认了提醒：%2").arg(address, kind), true);
        return;
    }
    // Reached when no listed alert carries the number, for example one already acknowledged from
    // another tablet.
    m_sources.log.Log(QStringLiteral("Floor view: alert ") + BoundedExcerpt(alertId) +
                      QStringLiteral(" from ") + address + QStringLiteral(" is no longer open"));
}

void FloorViewPublisher::CommandTeam(const FloorViewAction& action, const QString& address)
{
    // Any kind other than PauseTeam is handled as a resume.
    const bool pause = action.What == FloorViewAction::Kind::PauseTeam;
    const char* what = pause ? "pause" : "resume";
    for (const TeamItemViewModel* card : m_sources.teams.Teams()->Items()) {
        // Ids are compared exactly. A team with that id but no data is passed over, and if no
        // other team matches, the action ends in the "no such team" log line.
        if (card->Id() != action.Target || !card->TeamData()) {
            continue;
        }
        m_sources.log.Log(QStringLiteral("Floor view: ") + QLatin1String(what) + QStringLiteral(" of team ") +
                          BoundedExcerpt(card->Id()) + QStringLiteral(" asked from ") + address);
        const bool sent = m_sources.teamDetail.SendTeamControlCommandFor(
            *card->TeamData(), pause ? TeamDetailViewModel::kPause : TeamDetailViewModel::kResume);
        // A toast follows only a command that was sent.
        if (sent) {
            // The team's id is shown when its name is empty, cut to 32 characters.
            const QString name = ShownText(card->TeamName().isEmpty() ? card->Id() : card->TeamName(), 32);
            Q_EMIT OnToastRequested(pause ? tr("场地平板 %1 暂停了队伍 %2").arg(address, name)
                                          : tr("场地平板 %1 继续了队伍 %2").arg(address, name),
                                    true);
        }
        return;
    }
    m_sources.log.Log(QStringLiteral("Floor view: ") + QLatin1String(what) + QStringLiteral(" of team ") +
                      BoundedExcerpt(action.Target) + QStringLiteral(" from ") + address +
                      QStringLiteral(": no such team"));
}
