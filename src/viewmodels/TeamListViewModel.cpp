/*
 * Keeps the team column. Each bridge snapshot is merged into cards keyed by team id, and a 250 ms
 * timer removes cards whose team went silent, or was closed and then stopped being reported.
 * Expiry compares the clock against each card's LastUpdateTime, or its close time, passed through
 * StallWatch so that a console stall does not count as silence. Side tables for closed teams, open
 * alerts and lost headsets are applied to cards when the cards are made, and again when the tables
 * change. The status line follows the bridge state and whether any card exists.
 */
#include "viewmodels/TeamListViewModel.h"

#include "flows/TeamLaunchCheck.h"
#include "viewmodels/ShownText.h"

#include <QTimer>

#include <chrono>

namespace {

// Team ids match as the launch records match them: trimmed, ignoring letter case.
QString TeamKey(const QString& id)
{
    // Example: " abc-1 " and "ABC-1" both become "ABC-1". Only the lost-headset table uses this
    // key; the card map, the closed table and the alert set compare raw ids.
    return id.trimmed().toUpper();
}

std::int64_t SteadyMilliseconds()
{
    // steady_clock never goes back, so changing the wall clock can neither expire a card nor keep
    // one alive.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TeamListViewModel::TeamListViewModel(ILaunchParameterRecordService& records, Clock clock, QObject* parent)
    : ObservableObject(parent), m_records(records),
      m_clock(clock ? std::move(clock) : Clock(&SteadyMilliseconds)), m_stall(m_clock()),
      m_teams(new TeamListModel(this)), m_timer(new QTimer(this))
{
    // The timer is a child of this object and runs for its whole life.
    m_timer->setInterval(kCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TeamListViewModel::OnBeat);
    m_timer->start();
    // Only the first card and the last one change what the line says.
    connect(m_teams, &ViewModelListModel::CountChanged, this, [this] {
        // m_hasTeams holds the state the line was last written for. Adding a second card, or
        // removing one of several, therefore skips the update.
        if ((m_teams->Count() > 0) != m_hasTeams) {
            UpdateStatusText();
        }
    });
    UpdateStatusText();
}

void TeamListViewModel::SetSelectedTeam(TeamItemViewModel* team)
{
    // Setting the current card again does nothing and emits no signal.
    if (m_selectedTeam == team) {
        return;
    }
    // m_selectedTeam is a QPointer, so a card that has already been deleted reads as null and is
    // skipped here.
    if (m_selectedTeam) {
        m_selectedTeam->SetIsSelected(false);
    }
    m_selectedTeam = team;
    if (team) {
        team->SetIsSelected(true);
        Q_EMIT OnTeamSelected(team);
    } else {
        Q_EMIT OnTeamDeselected();
    }
    Q_EMIT SelectedTeamChanged();
}

void TeamListViewModel::ToggleSelection(TeamItemViewModel* team)
{
    // A card that is not in this list, such as one already removed, is ignored rather than
    // selected.
    if (!team || m_teams->IndexOf(team) < 0) {
        return;
    }
    SetSelectedTeam(team == m_selectedTeam ? nullptr : team);
}

void TeamListViewModel::RefreshTeamDataCore(const ContentSnapshot& snapshot)
{
    const std::int64_t now = m_clock();
    const QString& contentName = snapshot.ContentName;
    // A card shows one team: a later team under an id already seen in this
    // snapshot is ignored (the bridge session logs it), so that the name,
    // the count and the detail all come from the first.
    QSet<QString> seen;
    seen.reserve(snapshot.Teams.size());
    // New cards join the list together, in order, after the loop.
    QList<TeamItemViewModel*> added;
    for (const TeamSnapshot& team : snapshot.Teams) {
        // The id is marked seen before the player check. An empty first team therefore still
        // blocks a later team with players under the same id in this snapshot.
        if (seen.contains(team.Id)) {
            continue;
        }
        seen.insert(team.Id);
        // A team without players gets no card and does not refresh an existing card, so that card
        // keeps ageing toward expiry.
        if (team.Players.isEmpty()) {
            continue;
        }
        const QString& id = team.Id;
        // The lookup uses the raw id. A refresh keeps the name and content name the card was made
        // with.
        TeamItemViewModel* card = m_teamsById.value(id);
        if (card) {
            card->RefreshTeamData(team, now);
        } else {
            card = new TeamItemViewModel;
            card->SetTeamData(team, contentName, now);
            // A new card picks up alert and lost-headset state that was set before it existed.
            card->SetHasOpenAlert(m_teamsWithOpenAlerts.contains(id));
            card->SetLostHeadsetCount(m_lostHeadsets.value(TeamKey(id)));
            added.append(card);
            m_teamsById.insert(id, card);
        }
        // The match is checked on every report, so a card can turn from matched to unmatched and
        // back again.
        card->SetLaunchParameterMatched(IsLaunchParameterMatched(snapshot, team));
        // For a closed team that is still being reported, the close time moves to now. The 1 s
        // closed lifetime therefore counts from the team's last report.
        const auto closed = m_closedTeams.find(id);
        if (closed != m_closedTeams.end()) {
            *closed = now;
        }
    }
    m_teams->AppendAll(added);
    if (!added.isEmpty()) {
        // Refreshes alone leave the running set unchanged, so the signal is raised only when new
        // cards were added.
        Q_EMIT RunningTeamsChanged();
    }
}

QSet<QString> TeamListViewModel::RunningTeamIds() const
{
    QSet<QString> running;
    // The set is built on each call from the current cards. A closed id, and an id with no card,
    // are both left out.
    for (const TeamItemViewModel* card : m_teams->Items()) {
        if (!m_closedTeams.contains(card->Id())) {
            running.insert(card->Id());
        }
    }
    return running;
}

void TeamListViewModel::SetLostHeadsets(const QHash<QString, int>& byTeam)
{
    // The table is rebuilt, not merged, so teams missing from byTeam drop to zero. Ids that differ
    // only in case or surrounding blanks are summed: {"a":1, " A ":2} gives 3 under "A".
    m_lostHeadsets.clear();
    for (auto it = byTeam.constBegin(); it != byTeam.constEnd(); ++it) {
        m_lostHeadsets[TeamKey(it.key())] += it.value();
    }
    for (TeamItemViewModel* card : m_teams->Items()) {
        // value() gives 0 for a team with no entry, which clears that card's marker.
        card->SetLostHeadsetCount(m_lostHeadsets.value(TeamKey(card->Id())));
    }
}

void TeamListViewModel::MarkTeamClosed(const QString& teamId)
{
    // Only the blank check trims; the id is stored as given. Closing the same id again moves its
    // time to now, and an id without a card is recorded too.
    if (teamId.trimmed().isEmpty()) {
        return;
    }
    m_closedTeams.insert(teamId, m_clock());
    Q_EMIT RunningTeamsChanged();
}

void TeamListViewModel::OnBeat()
{
    // The beat is noted before the check, so a stall that has just ended is already known when
    // silence is measured.
    m_stall.Beat(m_clock());
    CheckTimerTick();
}

void TeamListViewModel::CheckTimerTick()
{
    const std::int64_t now = m_clock();
    const auto expired = [this, now](const TeamItemViewModel* card) {
        const auto closed = m_closedTeams.constFind(card->Id());
        // Example: if silence counts from 1 000 and now is 11 250, then 10 250 ms exceed 10 000
        // and the card expires.
        const bool silent = now - m_stall.SilentSince(card->LastUpdateTime()) > kSilentTeamLifetimeMs;
        const bool closedAndGone =
            closed != m_closedTeams.constEnd() && now - m_stall.SilentSince(*closed) > kClosedTeamLifetimeMs;
        return silent || closedAndGone;
    };
    // Expired cards leave in runs of neighbours, one removal per run, so
    // that a thousand teams going at once cost the view one step, not a
    // thousand.
    for (int end = m_teams->Count(); end > 0;) {
        if (!expired(m_teams->At(end - 1))) {
            --end;
            continue;
        }
        int first = end - 1;
        // The run grows downward while the next neighbour has also expired. Example with six cards
        // where 1, 2 and 3 expired: cards 5 and 4 are kept, the run grows from 3 down to 1,
        // RemoveTeams(1, 3) runs, and card 0 is kept.
        while (first > 0 && expired(m_teams->At(first - 1))) {
            --first;
        }
        RemoveTeams(first, end - first);
        end = first;
    }
}

void TeamListViewModel::RemoveTeamCore(TeamItemViewModel* team)
{
    // A card not in the list gives -1, and nothing is removed.
    const int index = m_teams->IndexOf(team);
    if (index >= 0) {
        RemoveTeams(index, 1);
    }
}

void TeamListViewModel::RemoveTeams(int first, int count)
{
    bool removesSelected = false;
    for (int i = first; i < first + count; ++i) {
        TeamItemViewModel* card = m_teams->At(i);
        const QString id = card->Id();
        // The map entry is removed only while it still points at this card.
        if (m_teamsById.value(id) == card) {
            m_teamsById.remove(id);
        }
        // The closed mark leaves with the card. A team reported again later therefore gets a fresh
        // card that is not closed.
        m_closedTeams.remove(id);
        removesSelected = removesSelected || m_selectedTeam == card;
    }
    // The ids are read before RemoveRange, because the cards are looked up by index and those rows
    // are gone afterwards.
    m_teams->RemoveRange(first, count);
    if (removesSelected) {
        // Deselection is signalled once, after the rows are gone.
        SetSelectedTeam(nullptr);
    }
    // This is emitted for every removal, including the removal of a closed team's card.
    Q_EMIT RunningTeamsChanged();
}

void TeamListViewModel::SetTeamsWithOpenAlerts(const QSet<QString>& teamIds)
{
    // The set is kept whole so that cards made later can look their id up in it. Ids are matched
    // raw.
    m_teamsWithOpenAlerts = teamIds;
    for (TeamItemViewModel* card : m_teams->Items()) {
        card->SetHasOpenAlert(m_teamsWithOpenAlerts.contains(card->Id()));
    }
}

void TeamListViewModel::Retranslate()
{
    UpdateStatusText();
    for (TeamItemViewModel* card : m_teams->Items()) {
        card->Retranslate();
    }
}

void TeamListViewModel::SetBridgeStatus(const BridgeStatus& status)
{
    m_bridgeStatus = status;
    UpdateStatusText();
}

void TeamListViewModel::UpdateStatusText()
{
    // Recorded here so that the CountChanged handler can tell when the list flips between having
    // cards and having none.
    m_hasTeams = m_teams->Count() > 0;
    // Connecting and Lost both count as down.
    SET_PROPERTY(m_isBridgeDown, m_bridgeStatus.State != BridgeLinkState::Connected,
                 &TeamListViewModel::IsBridgeDownChanged);
    // Today's date is read at each update. Whether the time carries its date is decided only when
    // the line is next rewritten.
    SET_PROPERTY(m_statusText, DescribeColumn(m_bridgeStatus, m_hasTeams, QDate::currentDate()),
                 &TeamListViewModel::StatusTextChanged);
}

QString TeamListViewModel::DescribeColumn(const BridgeStatus& status, bool hasTeams, const QDate& today)
{
    // The address is cut to the display length before it goes into the text.
    const QString address = ShownText(status.Address, kShownAddressChars);
    const QString since = status.Since.toString(
        status.Since.date() == today ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    switch (status.State) {
    case BridgeLinkState::Connected:
        // Connected with cards gives an empty text, because the cards speak for themselves.
        return hasTeams ? QString() : tr("桥接服务器已连接，当前没有正在运行的队伍。");
    case BridgeLinkState::Lost: {
        QString text = tr("与桥接服务器 %1 的连接已断开（自 %2 起），正在重新连接。").arg(address, since);
        if (hasTeams) {
            text += tr("下列队伍信息已停止更新。");
        }
        return text;
    }
    case BridgeLinkState::Connecting:
        break;
    }
    // While connecting with no address or no valid time, the plain text is used instead of one
    // with empty placeholders.
    if (address.isEmpty() || !status.Since.isValid()) {
        return tr("正在连接桥接服务器…");
    }
    return tr("正在连接桥接服务器 %1，自 %2 起尚未连上，将自动重试。").arg(address, since);
}

bool TeamListViewModel::IsLaunchParameterMatched(const ContentSnapshot& snapshot,
                                                 const TeamSnapshot& team) const
{
    // A TeamLaunchCheck is made for each call, over the shared record service.
    return TeamLaunchCheck(m_records).IsMatched(snapshot, team);
}

QString TeamListViewModel::GetContentId(const ContentSnapshot& snapshot, const TeamSnapshot& team,
                                        const PlayerSnapshot& player)
{
    return TeamLaunchCheck::ContentIdOf(snapshot, team, player);
}
