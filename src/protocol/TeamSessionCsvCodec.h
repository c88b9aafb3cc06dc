#pragma once

#include "models/TeamSessionRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// The session history file of one day: UTF-8 comma-separated text for venue
// staff and spreadsheets, a byte-order mark (without one, spreadsheets read
// the names as another code page), a header row, then one row per session:
//
//   Date,Start time,End time,Duration,Content,Team ID,Team name,Players,
//   Player names,Stages reached,How it ended,Launch parameters matched
//   2024-05-01,14:03:59,14:21:07,0:17:08,DemoQuest,team-1,Alpha,4,
//   Ann; Bo; Cy; Di,Stage1; Stage2,closed,yes
//
// Dates are yyyy-MM-dd, times HH:mm:ss (local), the duration H:MM:SS; the
// name and stage lists are joined by "; ", and "(+N more)" ends a list whose
// further N entries were not kept. How it ended is "closed", "expired" or
// "running at exit"; the last column "yes" or "no". Every text from the
// bridge is written by CsvText::Cell: control and direction characters
// escaped as on screen, a text a spreadsheet would take for a formula after
// an apostrophe, which reading takes off again.
namespace TeamSessionCsvCodec {

inline constexpr int kColumnCount = 12;
// What reading keeps of one day, however large the file: rows beyond this
// are left unread (the store also reads no more than kMaxFileBytes).
inline constexpr int kMaxRows = 20'000;
inline constexpr qsizetype kMaxFileBytes = 16 * 1024 * 1024;
// Skipped lines reported in detail; the rest are only counted.
inline constexpr int kMaxReportedSkips = 20;
// Characters kept of one name or stage, and entries kept of one list.
inline constexpr qsizetype kMaxItemChars = 100;
inline constexpr int kMaxListItems = 32;

inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// The byte-order mark and the header row, for a new file.
QByteArray FileStart();
// One session as one row, ended by CR LF.
QByteArray EncodeRow(const TeamSessionRecord& record);
// A whole file: FileStart() and the rows in order.
QByteArray EncodeFile(const QList<TeamSessionRecord>& records);

// A name or stage as the list columns keep it: blanks at either end go, the
// text is cut to kMaxItemChars, the list separator ';' becomes ',', and
// control and direction characters are written escaped (DisplayText), so
// that an entry can neither break the row nor turn what follows around.
QString ListItem(QStringView text);

// H:MM:SS, e.g. 0:17:08; negative durations count as zero.
QString FormatDuration(std::int64_t seconds);

struct SkippedLine
{
    int LineNumber = 0;
    // Why, in English: "quote not closed", "bad date", ...
    QString Problem;
    // The line's text, cut to a bounded excerpt.
    QString Excerpt;
};

struct DecodedDay
{
    QList<TeamSessionRecord> Rows;
    // The first kMaxReportedSkips skipped lines; SkippedCount counts them all.
    QList<SkippedLine> Skipped;
    int SkippedCount = 0;
    // The text did not start with the header row (its rows were still read).
    bool HeaderMissing = false;
    // kMaxRows rows were kept and the rest left unread.
    bool Truncated = false;
};

// Reads a day's file. Any bytes are read: a line that is not a session row
// is skipped and reported, and reading goes on with the next line.
DecodedDay Decode(QByteArrayView bytes);

} // namespace TeamSessionCsvCodec
