#pragma once

#include <QtQml/qqmlregistration.h>

#include "flows/StallWatch.h"
#include "models/BridgeStatus.h"
#include "models/ContentSnapshot.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/TeamItemViewModel.h"
#include "viewmodels/TeamListModel.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

class ILaunchParameterRecordService;
class QTimer;

// The teams the bridge reports, one card each in order of first appearance,
// merged by team id (a team id reported twice in one snapshot stands for
// its first team); silent teams leave after 10 s, a team the operator
// closed leaves 1 s after it stops being reported. Above the cards the
// column says why it shows none, or that they no longer update: the bridge
// being connected to, lost (where and since when), or up with no team
// running. Everything runs on the UI thread.
class TeamListViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(ViewModelListModel* Teams READ Teams CONSTANT)
    Q_PROPERTY(
        TeamItemViewModel* SelectedTeam READ SelectedTeam WRITE SetSelectedTeam NOTIFY SelectedTeamChanged)
    Q_PROPERTY(QString StatusText READ StatusText NOTIFY StatusTextChanged)
    Q_PROPERTY(bool IsBridgeDown READ IsBridgeDown NOTIFY IsBridgeDownChanged)

public:
    // Monotonic milliseconds; tests pass a fake so expiry runs in no time.
    using Clock = std::function<std::int64_t()>;

    static constexpr int kCheckIntervalMs = 250;
    static constexpr std::int64_t kSilentTeamLifetimeMs = 10'000;
    static constexpr std::int64_t kClosedTeamLifetimeMs = 1'000;
    // Most characters of the bridge address quoted in the column.
    static constexpr qsizetype kShownAddressChars = 64;

    explicit TeamListViewModel(ILaunchParameterRecordService& records, Clock clock = {},
                               QObject* parent = nullptr);

    TeamListModel* Teams() const { return m_teams; }
    TeamItemViewModel* SelectedTeam() const { return m_selectedTeam; }
    // Selecting another card (or none) raises OnTeamSelected or OnTeamDeselected.
    void SetSelectedTeam(TeamItemViewModel* team);
    // The card's press: selects it, or deselects it when it is the selected one.
    Q_INVOKABLE void ToggleSelection(TeamItemViewModel* card);

    bool IsTeamClosed(const QString& id) const { return m_closedTeams.contains(id); }
    // The ids of the listed teams the operator has not closed.
    QSet<QString> RunningTeamIds() const;
    // Lost headsets by the id of the team they played in: the cards show a marker.
    void SetLostHeadsets(const QHash<QString, int>& byTeam);

    // Merges one snapshot into the list; UI thread.
    void RefreshTeamDataCore(const ContentSnapshot& snapshot);
    // Records that the operator closed this team; a blank id is ignored.
    void MarkTeamClosed(const QString& teamId);
    // The 250 ms check: drops silent and closed teams.
    void CheckTimerTick();
    // The timer's beat: notes a stall of the console (StallWatch), then
    // checks. After a stall, silence counts from the moment it ended, so
    // the snapshots that waited in the socket are read before a team the
    // bridge kept reporting could expire.
    void OnBeat();

    // What the column says above its cards; empty when the cards speak for themselves.
    QString StatusText() const { return m_statusText; }
    // True while the bridge is not connected (still connecting, or lost).
    bool IsBridgeDown() const { return m_isBridgeDown; }
    void SetBridgeStatus(const BridgeStatus& status);
    // The column's text for a bridge status, with or without cards; today
    // decides whether the time needs its date.
    static QString DescribeColumn(const BridgeStatus& status, bool hasTeams, const QDate& today);

    // The teams an open alert concerns: their cards, and cards made later,
    // carry the alert marker until the set no longer names them.
    void SetTeamsWithOpenAlerts(const QSet<QString>& teamIds);
    // The operator's language changed: the status line and every card are made anew.
    void Retranslate();
    void RemoveTeamCore(TeamItemViewModel* team);

    // True when every player of the team was launched from this console
    // with these content, team and player ids; false for a team without players.
    bool IsLaunchParameterMatched(const ContentSnapshot& snapshot, const TeamSnapshot& team) const;
    // The player's content id, else the team's, else the snapshot's.
    static QString GetContentId(const ContentSnapshot& snapshot, const TeamSnapshot& team,
                                const PlayerSnapshot& player);

Q_SIGNALS:
    void SelectedTeamChanged();
    void StatusTextChanged();
    void IsBridgeDownChanged();
    void OnTeamSelected(TeamItemViewModel* team);
    void OnTeamDeselected();
    // RunningTeamIds changed: a card came or went, or a team was closed.
    void RunningTeamsChanged();

private:
    void UpdateStatusText();
    // Removes count neighbouring cards from first on, in one step.
    void RemoveTeams(int first, int count);

    ILaunchParameterRecordService& m_records;
    Clock m_clock;
    StallWatch m_stall;
    TeamListModel* m_teams;
    QPointer<TeamItemViewModel> m_selectedTeam;
    QHash<QString, TeamItemViewModel*> m_teamsById;
    QHash<QString, std::int64_t> m_closedTeams;
    QSet<QString> m_teamsWithOpenAlerts;
    // Keyed by team id, trimmed and upper case.
    QHash<QString, int> m_lostHeadsets;
    BridgeStatus m_bridgeStatus;
    QString m_statusText;
    bool m_isBridgeDown = true;
    // Whether the status line was last written for a list with cards.
    bool m_hasTeams = false;
    QTimer* m_timer;
};
