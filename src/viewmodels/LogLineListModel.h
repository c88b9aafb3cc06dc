#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <vector>

// The log panel's lines as the operator sees them: newest last, a line
// repeated with the same level and text folded into one row with a count
// (moved to the end as the newest, with its latest time), rows filtered by
// level and by text. The rows change in place: a flush removes what moved or
// aged out and inserts the new rows at the end, so a list scrolled back stays
// where it is. Bounded to kMaxEntries rows and kMaxChars characters of text.
class LogLineListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the log panel's lines")

public:
    enum class Level
    {
        Info = 0,
        Warning = 1,
        Error = 2
    };
    Q_ENUM(Level)
    enum Role
    {
        LevelRole = Qt::UserRole + 1,
        TimeRole,
        MessageRole,
        CountRole
    };

    static constexpr int kMaxEntries = 2000;
    static constexpr qsizetype kMaxChars = 400'000;
    // What one row shows of a long message; the file keeps all of it.
    static constexpr qsizetype kShownChars = 2000;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Finished log lines, oldest first, in one change of the rows.
    void Add(const QStringList& lines);
    void Clear();
    // Rows of at least minimumLevel whose text holds text (any letter case).
    void SetFilter(Level minimumLevel, const QString& text);

    // Log lines the kept rows stand for, folded ones counted each time.
    qint64 LineCount() const { return m_lineCount; }
    // The shown rows as text, each as its line (with " (×N)" when folded) and CR LF.
    QString Text() const;

private:
    struct Entry
    {
        Level level = Level::Info;
        QString time;
        QString message;
        QString key;
        bool prefixed = false; // began with a level, as every log line does
        qint64 count = 1;
        quint64 touched = 0; // the flush that last added to it
        bool gone = false;
    };
    using Entries = std::list<Entry>;

    bool Passes(const Entry& entry) const;
    void RemoveRows(const std::vector<int>& sortedRows);
    static QString LineOf(const Entry& entry);

    Entries m_entries;
    QHash<QString, Entries::iterator> m_byKey;
    std::vector<const Entry*> m_shown;
    qsizetype m_chars = 0;
    qint64 m_lineCount = 0;
    quint64 m_flush = 0;
    Level m_minimumLevel = Level::Info;
    QString m_text;
};
