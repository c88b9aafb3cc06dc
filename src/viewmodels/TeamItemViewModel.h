#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/ContentSnapshot.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/ShownText.h"

#include <QString>
#include <cstdint>
#include <optional>

// One card of the team list: a team the bridge reports with players.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class TeamItemViewModel : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString Id READ Id NOTIFY IdChanged)
    Q_PROPERTY(QString TeamName READ TeamName NOTIFY TeamNameChanged)
    Q_PROPERTY(QString ContentName READ ContentName NOTIFY ContentNameChanged)
    // The names cut for the card (see ShownText).
    Q_PROPERTY(QString ShownTeamName READ ShownTeamName NOTIFY TeamNameChanged)
    Q_PROPERTY(QString ShownContentName READ ShownContentName NOTIFY ContentNameChanged)
    Q_PROPERTY(QString PlayerCount READ PlayerCount NOTIFY PlayerCountChanged)
    Q_PROPERTY(
        bool IsLaunchParameterMatched READ IsLaunchParameterMatched NOTIFY IsLaunchParameterMatchedChanged)
    Q_PROPERTY(
        QString LaunchParameterWarning READ LaunchParameterWarning NOTIFY LaunchParameterWarningChanged)
    Q_PROPERTY(bool IsSelected READ IsSelected NOTIFY IsSelectedChanged)
    Q_PROPERTY(bool HasOpenAlert READ HasOpenAlert NOTIFY HasOpenAlertChanged)
    // The team's time in its current area in milliseconds; the card shows it as m:ss.
    Q_PROPERTY(double SpanTimeMs READ SpanTimeMs NOTIFY SpanTimeMsChanged)
    // How many of the team's headsets left during the game and are still
    // listed as lost; the card carries a marker while there are any.
    Q_PROPERTY(int LostHeadsetCount READ LostHeadsetCount NOTIFY LostHeadsetCountChanged)

public:
    // A card shows about this many characters of a name.
    static constexpr qsizetype kShownNameChars = 64;

    using ObservableObject::ObservableObject;

    QString Id() const { return m_id; }
    QString TeamName() const { return m_teamName; }
    QString ContentName() const { return m_contentName; }
    QString ShownTeamName() const { return ShownText(m_teamName, kShownNameChars); }
    QString ShownContentName() const { return ShownText(m_contentName, kShownNameChars); }
    QString PlayerCount() const { return FormatPlayerCount(m_playerCount); }
    bool IsLaunchParameterMatched() const { return m_isLaunchParameterMatched; }
    // Empty while the team matches its launch parameters.
    QString LaunchParameterWarning() const
    {
        return m_isLaunchParameterMatched ? QStringLiteral("") : LaunchParameterWarningText();
    }
    // Whether this card is the list's selected one; drives the card's highlight.
    bool IsSelected() const { return m_isSelected; }

    // The last team data received for this card; none before the first.
    const std::optional<TeamSnapshot>& TeamData() const { return m_teamData; }
    // Monotonic milliseconds of the last report (creation time at first).
    std::int64_t LastUpdateTime() const { return m_lastUpdateTime; }

    // Fills a new card from the snapshot that first reported its team.
    void SetTeamData(const TeamSnapshot& team, const QString& contentName, std::int64_t now);
    // Takes over a newer report: the data, the player count and the time;
    // the id and the names stay as first seen.
    void RefreshTeamData(const TeamSnapshot& team, std::int64_t now);
    void SetLaunchParameterMatched(bool matched);
    void SetIsSelected(bool value)
    {
        SET_PROPERTY(m_isSelected, value, &TeamItemViewModel::IsSelectedChanged);
    }
    // Whether an alert about this team waits for the operator; the card
    // carries a marker while it does.
    bool HasOpenAlert() const { return m_hasOpenAlert; }
    void SetHasOpenAlert(bool value)
    {
        SET_PROPERTY(m_hasOpenAlert, value, &TeamItemViewModel::HasOpenAlertChanged);
    }

    double SpanTimeMs() const { return m_teamData ? static_cast<double>(m_teamData->SpanTime) : 0.0; }
    int LostHeadsetCount() const { return m_lostHeadsetCount; }
    void SetLostHeadsetCount(int value)
    {
        SET_PROPERTY(m_lostHeadsetCount, value, &TeamItemViewModel::LostHeadsetCountChanged);
    }

    // 3 players as "3人".
    static QString FormatPlayerCount(int count);
    static QString LaunchParameterWarningText();

    // The operator's language changed: the card's texts are made anew.
    void Retranslate();

Q_SIGNALS:
    void IdChanged();
    void TeamNameChanged();
    void ContentNameChanged();
    void PlayerCountChanged();
    void IsLaunchParameterMatchedChanged();
    void LaunchParameterWarningChanged();
    void IsSelectedChanged();
    void HasOpenAlertChanged();
    void SpanTimeMsChanged();
    void LostHeadsetCountChanged();

private:
    void SetPlayerCount(int value)
    {
        SET_PROPERTY(m_playerCount, value, &TeamItemViewModel::PlayerCountChanged);
    }

    QString m_id = QStringLiteral("");
    QString m_teamName = QStringLiteral("");
    QString m_contentName = QStringLiteral("");
    int m_playerCount = 0;
    bool m_isLaunchParameterMatched = true;
    bool m_isSelected = false;
    bool m_hasOpenAlert = false;
    int m_lostHeadsetCount = 0;
    std::optional<TeamSnapshot> m_teamData;
    std::int64_t m_lastUpdateTime = 0;
};
