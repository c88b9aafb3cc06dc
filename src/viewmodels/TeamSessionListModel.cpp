/*
 * Serves one day's session history to a QML list, newest row first. Each role is read from a
 * TeamSessionRecord field as a formatted text, a number or a bool. Records arrive either singly at
 * the top through Prepend, or as a whole day through ReplaceAll, which reverses their file order.
 * Language-dependent texts are built at read time, so Retranslate only has to announce which roles
 * changed.
 */
#include "viewmodels/TeamSessionListModel.h"

#include "protocol/DisplayText.h"
#include "protocol/TeamSessionCsvCodec.h"

#include <algorithm>
#include <iterator>

namespace {

QString EndReason(TeamSessionEnd end)
{
    switch (end) {
    case TeamSessionEnd::Closed:
        return TeamSessionListModel::tr("已结束");
    case TeamSessionEnd::Expired:
        return TeamSessionListModel::tr("超时消失");
    case TeamSessionEnd::RunningAtExit:
        return TeamSessionListModel::tr("退出时仍在进行");
    }
    // This is reached only for a value outside the enum, and gives an empty text.
    return {};
}

// These keys do not depend on the language, so a delegate can compare against them, unlike
// EndReason's translated text.
QString EndKind(TeamSessionEnd end)
{
    switch (end) {
    case TeamSessionEnd::Closed:
        return QStringLiteral("closed");
    case TeamSessionEnd::Expired:
        return QStringLiteral("expired");
    case TeamSessionEnd::RunningAtExit:
        return QStringLiteral("runningAtExit");
    }
    return {};
}

// Names come from the bridge, or from a file anyone may have edited: shown
// only through DisplayText, like every team and player name of the console.
QString ListText(const QStringList& items, int more, const QString& separator, const QString& moreText)
{
    // The items are joined first and the joined text is escaped as a whole. Example: items [a, b]
    // with more 3 give DisplayText of a, the separator and b, followed by moreText with %1 set to
    // 3. A more of 0 adds nothing.
    QString text = DisplayText(items.join(separator));
    if (more > 0) {
        text += moreText.arg(more);
    }
    return text;
}

} // namespace

int TeamSessionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant TeamSessionListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index, or a row out of range, gives an empty QVariant for every role.
    if (!index.isValid() || index.row() < 0 || index.row() >= Count()) {
        return {};
    }
    const TeamSessionRecord& r = m_rows.at(index.row());
    switch (role) {
    case DateRole:
        return r.Date.toString(QStringLiteral("yyyy-MM-dd"));
    case StartTimeRole:
        return r.StartTime.toString(QStringLiteral("HH:mm:ss"));
    case EndTimeRole:
        return r.EndTime.toString(QStringLiteral("HH:mm:ss"));
    case DurationRole:
        // The duration uses the CSV codec's formatting, so the list shows it exactly as the file
        // writes it.
        return TeamSessionCsvCodec::FormatDuration(r.DurationSeconds);
    case ContentNameRole:
        return DisplayText(r.ContentName);
    case TeamIdRole:
        return DisplayText(r.TeamId);
    case TeamNameRole:
        return DisplayText(r.TeamName);
    case PlayerCountRole:
        // The count is returned as an int, not as text.
        return r.PlayerCount;
    case PlayerNamesRole:
        return ListText(r.PlayerNames, r.MorePlayerNames, tr("、"), tr(" 等另外 %1 人"));
    case StagesReachedRole:
        // Stages keep a fixed arrow separator in every language; only the text for further stages
        // is translated.
        return ListText(r.StagesReached, r.MoreStages, QStringLiteral(" → "), tr(" 等另外 %1 关"));
    case EndReasonRole:
        return EndReason(r.End);
    case EndKindRole:
        return EndKind(r.End);
    case LaunchParametersMatchedRole:
        return r.LaunchParametersMatched;
    case LaunchMatchTextRole:
        return r.LaunchParametersMatched ? tr("匹配") : tr("不匹配");
    default:
        return {};
    }
}

QHash<int, QByteArray> TeamSessionListModel::roleNames() const
{
    return {
        {DateRole, "date"},
        {StartTimeRole, "startTime"},
        {EndTimeRole, "endTime"},
        {DurationRole, "duration"},
        {ContentNameRole, "contentName"},
        {TeamIdRole, "teamId"},
        {TeamNameRole, "teamName"},
        {PlayerCountRole, "playerCount"},
        {PlayerNamesRole, "playerNames"},
        {StagesReachedRole, "stagesReached"},
        {EndReasonRole, "endReason"},
        {EndKindRole, "endKind"},
        {LaunchParametersMatchedRole, "launchParametersMatched"},
        {LaunchMatchTextRole, "launchMatchText"},
    };
}

void TeamSessionListModel::Prepend(const TeamSessionRecord& record)
{
    // Row 0 holds the newest session, so an ended session is inserted there.
    beginInsertRows({}, 0, 0);
    m_rows.prepend(record);
    endInsertRows();
    Q_EMIT CountChanged();
}

void TeamSessionListModel::ReplaceAll(const QList<TeamSessionRecord>& oldestFirst)
{
    // The rows are replaced as two ranges rather than by a model reset. Each step is skipped when
    // its list is empty, since an empty list has no row range to announce.
    if (!m_rows.isEmpty()) {
        beginRemoveRows({}, 0, Count() - 1);
        m_rows.clear();
        endRemoveRows();
    }
    if (!oldestFirst.isEmpty()) {
        beginInsertRows({}, 0, static_cast<int>(oldestFirst.size()) - 1);
        m_rows.reserve(oldestFirst.size());
        // The reverse copy turns oldest-first input into newest-first rows: [a, b, c] becomes [c,
        // b, a].
        std::copy(oldestFirst.crbegin(), oldestFirst.crend(), std::back_inserter(m_rows));
        endInsertRows();
    }
    // This is emitted even when both the old and the new list were empty.
    Q_EMIT CountChanged();
}

void TeamSessionListModel::Retranslate()
{
    if (!m_rows.isEmpty()) {
        // Only the roles built from tr() are named. Dates, names, counts and endKind do not depend
        // on the language.
        Q_EMIT dataChanged(index(0), index(Count() - 1),
                           {PlayerNamesRole, StagesReachedRole, EndReasonRole, LaunchMatchTextRole});
    }
}
