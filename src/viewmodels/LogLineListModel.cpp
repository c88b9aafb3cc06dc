/*
 * Splits each log line into a level, an optional stamp and a message, and folds lines with the
 * same key into one entry that moves to the end of m_entries. m_shown holds pointers to the
 * entries that pass the filter, in list order, and those pointers are the rows. Add changes rows
 * in place: it removes the rows of entries it touched or aged out, then appends the touched
 * entries that pass. SetFilter and Clear reset the whole model.
 */
#include "viewmodels/LogLineListModel.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

struct Prefix
{
    QLatin1String text;
    LogLineListModel::Level level;
};

// The order must follow the Level values 0, 1 and 2, since LineOf picks a prefix by indexing this
// table with the level.
const Prefix kPrefixes[] = {
    {QLatin1String("[INFO] "), LogLineListModel::Level::Info},
    {QLatin1String("[WARNING] "), LogLineListModel::Level::Warning},
    {QLatin1String("[ERROR] "), LogLineListModel::Level::Error},
};

// "yyyy-MM-dd HH:mm:ss.fff" and the space after it.
constexpr qsizetype kStampChars = 23;

// Only the separators are checked, not the digits. After "[INFO] " (at 7) it wants '-' at 11, ' '
// at 17, '.' at 26 and a space at 30, so the line needs at least 31 characters.
bool IsStampAt(const QString& line, qsizetype at)
{
    return line.size() >= at + kStampChars + 1 && line.at(at + 4) == QLatin1Char('-') &&
           line.at(at + 10) == QLatin1Char(' ') && line.at(at + 19) == QLatin1Char('.') &&
           line.at(at + kStampChars) == QLatin1Char(' ');
}

} // namespace

int LogLineListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant LogLineListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(m_shown.size())) {
        return {};
    }
    // m_shown points into m_entries. List nodes keep their address when spliced, so folding a line
    // never moves an entry that a row points at.
    const Entry& entry = *m_shown[static_cast<std::size_t>(index.row())];
    switch (role) {
    case LevelRole:
        return static_cast<int>(entry.level);
    case TimeRole:
        // The day is today's for nearly every line; the file has it.
        return entry.time.size() == kStampChars ? entry.time.mid(11) : entry.time;
    case Qt::DisplayRole:
    case MessageRole:
        return entry.message.size() > kShownChars ? entry.message.left(kShownChars) + QStringLiteral("…")
                                                  : entry.message;
    case CountRole:
        return static_cast<double>(entry.count);
    default:
        return {};
    }
}

QHash<int, QByteArray> LogLineListModel::roleNames() const
{
    return {{LevelRole, "level"}, {TimeRole, "time"}, {MessageRole, "message"}, {CountRole, "count"}};
}

bool LogLineListModel::Passes(const Entry& entry) const
{
    return entry.level >= m_minimumLevel &&
           (m_text.isEmpty() || entry.message.contains(m_text, Qt::CaseInsensitive) ||
            entry.time.contains(m_text, Qt::CaseInsensitive));
}

void LogLineListModel::Add(const QStringList& lines)
{
    if (lines.isEmpty()) {
        return;
    }
    const quint64 flush = ++m_flush;
    Entries agedOut; // kept until the rows that show them are gone
    for (const QString& line : lines) {
        Entry entry;
        qsizetype at = 0;
        for (const Prefix& prefix : kPrefixes) {
            if (line.startsWith(prefix.text)) {
                entry.level = prefix.level;
                at = prefix.text.size();
                break;
            }
        }
        entry.prefixed = at > 0;
        if (entry.prefixed && IsStampAt(line, at)) {
            entry.time = line.mid(at, kStampChars);
            at += kStampChars + 1;
        }
        entry.message = line.mid(at);
        // The time is not part of the key, so Info lines "X" with different stamps both key
        // "0|ps|X" and fold together, while an unprefixed "X" keys "0|--|X" and stays apart.
        entry.key = QString::number(static_cast<int>(entry.level)) +
                    (entry.prefixed ? QStringLiteral("|p") : QStringLiteral("|-")) +
                    (entry.time.isEmpty() ? QStringLiteral("-|") : QStringLiteral("s|")) + entry.message;
        entry.touched = flush;
        ++m_lineCount;

        if (const auto found = m_byKey.constFind(entry.key); found != m_byKey.cend()) {
            // The same line again: one row, counted, moved to the end as the newest.
            const Entries::iterator it = found.value();
            ++it->count;
            it->time = entry.time;
            it->touched = flush;
            // m_chars stays as it is, since the message is the same. The entry's old row, if
            // shown, is removed below and appended again at the end.
            m_entries.splice(m_entries.end(), m_entries, it);
            continue;
        }
        m_chars += entry.message.size();
        m_entries.push_back(std::move(entry));
        m_byKey.insert(m_entries.back().key, std::prev(m_entries.end()));
        // Evicts from the oldest end. The second bound keeps at least one entry, so a single
        // message longer than kMaxChars still stays.
        while (m_entries.size() > static_cast<std::size_t>(kMaxEntries) ||
               (m_chars > kMaxChars && m_entries.size() > 1)) {
            const Entries::iterator oldest = m_entries.begin();
            m_chars -= oldest->message.size();
            m_lineCount -= oldest->count;
            m_byKey.remove(oldest->key);
            // gone marks the entry for the row scan below. The entry lives on in agedOut until
            // that scan has removed its row, so no row points at a freed entry.
            oldest->gone = true;
            agedOut.splice(agedOut.end(), m_entries, oldest);
        }
    }

    std::vector<int> removed;
    for (std::size_t row = 0; row < m_shown.size(); ++row) {
        if (m_shown[row]->gone || m_shown[row]->touched == flush) {
            removed.push_back(static_cast<int>(row));
        }
    }
    RemoveRows(removed);

    // What this flush touched sits at the end, in order.
    auto first = m_entries.end();
    while (first != m_entries.begin() && std::prev(first)->touched == flush) {
        --first;
    }
    std::vector<const Entry*> added;
    for (auto it = first; it != m_entries.end(); ++it) {
        if (Passes(*it)) {
            added.push_back(&*it);
        }
    }
    if (!added.empty()) {
        const int at = static_cast<int>(m_shown.size());
        beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
        m_shown.insert(m_shown.end(), added.begin(), added.end());
        endInsertRows();
    }
}

void LogLineListModel::RemoveRows(const std::vector<int>& sortedRows)
{
    // Contiguous runs, last first, so the earlier rows keep their numbers.
    std::size_t end = sortedRows.size();
    // For rows {2, 3, 7}, row 7 is removed first, then rows 2 to 3. The caller must give ascending
    // rows without duplicates.
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && sortedRows[begin - 1] + 1 == sortedRows[begin]) {
            --begin;
        }
        const int firstRow = sortedRows[begin];
        const int lastRow = sortedRows[end - 1];
        beginRemoveRows({}, firstRow, lastRow);
        m_shown.erase(m_shown.begin() + firstRow, m_shown.begin() + lastRow + 1);
        endRemoveRows();
        end = begin;
    }
}

void LogLineListModel::Clear()
{
    beginResetModel();
    m_shown.clear();
    m_entries.clear();
    m_byKey.clear();
    m_chars = 0;
    m_lineCount = 0;
    endResetModel();
}

void LogLineListModel::SetFilter(Level minimumLevel, const QString& text)
{
    if (minimumLevel == m_minimumLevel && text == m_text) {
        return;
    }
    beginResetModel();
    m_minimumLevel = minimumLevel;
    m_text = text;
    m_shown.clear();
    for (const Entry& entry : m_entries) {
        if (Passes(entry)) {
            m_shown.push_back(&entry);
        }
    }
    endResetModel();
}

QString LogLineListModel::LineOf(const Entry& entry)
{
    QString line;
    if (entry.prefixed) {
        line = kPrefixes[static_cast<int>(entry.level)].text;
    }
    if (!entry.time.isEmpty()) {
        line += entry.time + QLatin1Char(' ');
    }
    line += entry.message;
    if (entry.count > 1) {
        line += QStringLiteral(" (×%1)").arg(entry.count);
    }
    return line;
}

QString LogLineListModel::Text() const
{
    QString text = QStringLiteral("");
    for (const Entry* entry : m_shown) {
        text += LineOf(*entry);
        text += QStringLiteral("\r\n");
    }
    return text;
}
