#pragma once

#include "models/TeamSessionRecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The sessions of one day as rows of plain values, newest first. Rows are
// inserted and removed one range at a time, never by a reset, so a view
// keeps the delegates of the rows that stay. Role names are the members a
// delegate declares as required properties:
//
//   date, startTime, endTime, duration (texts: 2024-05-01, 14:03:59, 0:17:08)
//   contentName, teamId, teamName (texts, control and direction characters
//   written escaped: DisplayText)
//   playerCount (int), playerNames, stagesReached (texts)
//   endReason (text for the operator), endKind ("closed", "expired",
//   "runningAtExit"), launchParametersMatched (bool), launchMatchText (text)
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class TeamSessionListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session history view model owns its list")
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)
public:
    enum Role
    {
        DateRole = Qt::UserRole + 1,
        StartTimeRole,
        EndTimeRole,
        DurationRole,
        ContentNameRole,
        TeamIdRole,
        TeamNameRole,
        PlayerCountRole,
        PlayerNamesRole,
        StagesReachedRole,
        EndReasonRole,
        EndKindRole,
        LaunchParametersMatchedRole,
        LaunchMatchTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(m_rows.size()); }
    const TeamSessionRecord& At(int row) const { return m_rows.at(row); }

    // A session that just ended goes on top.
    void Prepend(const TeamSessionRecord& record);
    // Shows another day: its rows (given oldest first, as the file holds
    // them) replace the present ones, removed and inserted as ranges.
    void ReplaceAll(const QList<TeamSessionRecord>& oldestFirst);
    // The operator's language changed: every text role reads anew.
    void Retranslate();

Q_SIGNALS:
    void CountChanged();

private:
    QList<TeamSessionRecord> m_rows; // newest first
};
