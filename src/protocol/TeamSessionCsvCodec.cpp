/*
 * Converts team session records to and from the day's CSV text. EncodeRow writes fixed formats for
 * the date, times and duration, CsvText::Cell for bridge texts and JoinList for the two lists.
 * EncodeFile puts FileStart before the rows. Decode runs a CsvText::RecordReader over the bytes
 * and passes each row through IsHeader and ToRecord, whose field parsers mirror the writers; rows
 * that fail go to Skip and reading goes on. ListItem and FormatDuration are shared by writing and
 * by callers so that written text reads back the same.
 */
#include "protocol/TeamSessionCsvCodec.h"

#include "protocol/BoundedExcerpt.h"
#include "protocol/CsvText.h"
#include "protocol/DisplayText.h"

#include <array>
#include <optional>

namespace TeamSessionCsvCodec {

namespace {

// IsHeader compares a row against these names byte for byte, so a header differing in any byte is
// taken as a data row: it sets HeaderMissing and is skipped as bad.
constexpr std::array<const char*, kColumnCount> kHeader = {
    "Date",      "Start time", "End time",     "Duration",       "Content",      "Team ID",
    "Team name", "Players",    "Player names", "Stages reached", "How it ended", "Launch parameters matched"};

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kListSeparator = QStringLiteral("; ");
// Rows claiming more players than this are refused as bad player count.
constexpr int kMaxPlayerCount = 1'000'000;
// Longest field a row of ours can hold: a full list of full names, each
// character written escaped ("\u202E": six bytes for one character).
constexpr qsizetype kMaxFieldBytes = 6 * kMaxItemChars * (kMaxListItems + 1) + 64;

QByteArray EndText(TeamSessionEnd end)
{
    switch (end) {
    case TeamSessionEnd::Closed:
        return QByteArrayLiteral("closed");
    case TeamSessionEnd::Expired:
        return QByteArrayLiteral("expired");
    case TeamSessionEnd::RunningAtExit:
        return QByteArrayLiteral("running at exit");
    }
    // Reached only for a value outside the three named ends; such a value is written as expired.
    return QByteArrayLiteral("expired");
}

std::optional<TeamSessionEnd> ParseEnd(QByteArrayView text)
{
    // Parsing compares against EndText itself, so the written and accepted spellings cannot drift
    // apart.
    for (const TeamSessionEnd end :
         {TeamSessionEnd::Closed, TeamSessionEnd::Expired, TeamSessionEnd::RunningAtExit}) {
        if (text == EndText(end)) {
            return end;
        }
    }
    return std::nullopt;
}

QString MoreMarker(int count)
{
    return QStringLiteral("(+") + QString::number(count) + QStringLiteral(" more)");
}

QByteArray JoinList(const QStringList& items, int more)
{
    QStringList kept;
    kept.reserve(items.size() + 1);
    for (const QString& item : items) {
        kept.append(ListItem(item));
    }
    // The marker goes last, after the kept entries, which is where SplitList looks for it.
    if (more > 0) {
        kept.append(MoreMarker(more));
    }
    return CsvText::Cell(kept.join(kListSeparator));
}

// Splits a list column; a last entry "(+N more)" gives the count of the rest.
void SplitList(const QString& text, QStringList& items, int& more)
{
    items.clear();
    more = 0;
    if (text.isEmpty()) {
        return;
    }
    items = text.split(kListSeparator);
    const QString& last = items.constLast();
    if (last.startsWith(QStringLiteral("(+")) && last.endsWith(QStringLiteral(" more)"))) {
        bool ok = false;
        // Strips the two-character "(+" and the six-character " more)": for "(+3 more)", nine
        // characters, this takes one character at index 2, giving 3. A marker whose count is not a
        // positive number stays as an ordinary entry.
        const int count = QStringView(last).sliced(2, last.size() - 8).toInt(&ok);
        if (ok && count > 0) {
            more = count;
            items.removeLast();
        }
    }
    // Entries beyond kMaxListItems are dropped but added to more, so 40 entries with no marker
    // leave 32 and more = 8.
    if (items.size() > kMaxListItems) {
        more += static_cast<int>(items.size()) - kMaxListItems;
        items.resize(kMaxListItems);
    }
}

bool IsDigits(QByteArrayView text)
{
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    // An empty text has no digits and is rejected.
    return !text.isEmpty();
}

std::optional<std::int64_t> ParseDuration(QByteArrayView text)
{
    const qsizetype firstColon = text.indexOf(':');
    // Hours take 1 to 7 digits before the first colon, then exactly :MM:SS follows; for "0:17:08"
    // the colon is at 1, the length is 7 = 1 + 6 and the second colon is at 4.
    if (firstColon < 1 || firstColon > 7 || text.size() != firstColon + 6 || text[firstColon + 3] != ':') {
        return std::nullopt;
    }
    const QByteArrayView hours = text.first(firstColon);
    const QByteArrayView minutes = text.sliced(firstColon + 1, 2);
    const QByteArrayView seconds = text.sliced(firstColon + 4, 2);
    if (!IsDigits(hours) || !IsDigits(minutes) || !IsDigits(seconds)) {
        return std::nullopt;
    }
    const int m = minutes.toInt();
    const int s = seconds.toInt();
    if (m > 59 || s > 59) {
        return std::nullopt;
    }
    // 0:17:08 gives 0*3600 + 17*60 + 8 = 1028 seconds; at most seven hour digits keep the product
    // well inside 64 bits.
    return hours.toLongLong() * 3600 + m * 60 + s;
}

int Digits(QByteArrayView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            // -1 marks a non-digit; real values are never negative, so callers test for below
            // zero.
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// yyyy-MM-dd exactly; the date library's format parser costs more than the
// rest of a row.
QDate ParseDate(QByteArrayView text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return {};
    }
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0) {
        return {};
    }
    return QDate(year, month, day); // invalid when the day does not exist
}

// HH:mm:ss exactly.
QTime ParseTime(QByteArrayView text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return {};
    }
    const int hour = Digits(text, 0, 2);
    const int minute = Digits(text, 3, 2);
    const int second = Digits(text, 6, 2);
    // QTime::isValid rejects all-digit values such as hour 24 or minute 60.
    if (hour < 0 || minute < 0 || second < 0 || !QTime::isValid(hour, minute, second)) {
        return {};
    }
    return QTime(hour, minute, second);
}

bool IsHeader(const QList<QByteArray>& fields)
{
    if (fields.size() != kColumnCount) {
        return false;
    }
    for (int i = 0; i < kColumnCount; ++i) {
        if (fields[i] != kHeader[static_cast<std::size_t>(i)]) {
            return false;
        }
    }
    return true;
}

// The row's record, or the problem that keeps it from being one.
std::optional<TeamSessionRecord> ToRecord(const QList<QByteArray>& fields, QString& problem)
{
    if (fields.size() != kColumnCount) {
        problem = QStringLiteral("%1 fields instead of %2").arg(fields.size()).arg(kColumnCount);
        return std::nullopt;
    }
    TeamSessionRecord record;
    record.Date = ParseDate(fields[0]);
    if (!record.Date.isValid()) {
        problem = QStringLiteral("bad date");
        return std::nullopt;
    }
    record.StartTime = ParseTime(fields[1]);
    record.EndTime = ParseTime(fields[2]);
    if (!record.StartTime.isValid() || !record.EndTime.isValid()) {
        problem = QStringLiteral("bad time");
        return std::nullopt;
    }
    const std::optional<std::int64_t> duration = ParseDuration(fields[3]);
    if (!duration) {
        problem = QStringLiteral("bad duration");
        return std::nullopt;
    }
    record.DurationSeconds = *duration;
    record.ContentName = CsvText::CellText(fields[4]);
    record.TeamId = CsvText::CellText(fields[5]);
    record.TeamName = CsvText::CellText(fields[6]);
    // At most seven digits keeps toInt within int before the kMaxPlayerCount check; an empty or
    // signed field fails IsDigits.
    bool countOk = IsDigits(fields[7]) && fields[7].size() <= 7;
    record.PlayerCount = countOk ? fields[7].toInt() : -1;
    if (!countOk || record.PlayerCount > kMaxPlayerCount) {
        problem = QStringLiteral("bad player count");
        return std::nullopt;
    }
    // The cell is unescaped by CellText before splitting; entries written through ListItem hold no
    // ';', so the "; " separator cannot come from inside one.
    SplitList(CsvText::CellText(fields[8]), record.PlayerNames, record.MorePlayerNames);
    SplitList(CsvText::CellText(fields[9]), record.StagesReached, record.MoreStages);
    const std::optional<TeamSessionEnd> end = ParseEnd(fields[10]);
    if (!end) {
        problem = QStringLiteral("bad end");
        return std::nullopt;
    }
    record.End = *end;
    // Only the exact lowercase words are accepted; anything else makes the row bad.
    if (fields[11] != "yes" && fields[11] != "no") {
        problem = QStringLiteral("bad launch match");
        return std::nullopt;
    }
    record.LaunchParametersMatched = fields[11] == "yes";
    return record;
}

void Skip(DecodedDay& day, int lineNumber, const QString& problem, QByteArrayView lineText)
{
    ++day.SkippedCount;
    // Every skip is counted, but only the first kMaxReportedSkips keep their line number, problem
    // and excerpt.
    if (day.Skipped.size() < kMaxReportedSkips) {
        day.Skipped.append(SkippedLine{lineNumber, problem, BoundedExcerpt(lineText)});
    }
}

} // namespace

QByteArray FileStart()
{
    // The byte-order mark goes before the header row so that spreadsheets read the file as UTF-8.
    QByteArray out(kUtf8Bom);
    QList<QByteArray> header;
    for (const char* name : kHeader) {
        header.append(QByteArray(name));
    }
    CsvText::AppendRow(out, header);
    return out;
}

QByteArray EncodeRow(const TeamSessionRecord& record)
{
    // A negative player count is written as 0 through qMax. The date, times and duration are
    // ASCII, so toLatin1 loses nothing.
    const QList<QByteArray> fields = {
        record.Date.toString(kDateFormat).toLatin1(),
        record.StartTime.toString(kTimeFormat).toLatin1(),
        record.EndTime.toString(kTimeFormat).toLatin1(),
        FormatDuration(record.DurationSeconds).toLatin1(),
        CsvText::Cell(record.ContentName),
        CsvText::Cell(record.TeamId),
        CsvText::Cell(record.TeamName),
        QByteArray::number(qMax(0, record.PlayerCount)),
        JoinList(record.PlayerNames, record.MorePlayerNames),
        JoinList(record.StagesReached, record.MoreStages),
        EndText(record.End),
        record.LaunchParametersMatched ? QByteArrayLiteral("yes") : QByteArrayLiteral("no"),
    };
    QByteArray out;
    CsvText::AppendRow(out, fields);
    return out;
}

QByteArray EncodeFile(const QList<TeamSessionRecord>& records)
{
    QByteArray out = FileStart();
    for (const TeamSessionRecord& record : records) {
        out += EncodeRow(record);
    }
    return out;
}

QString ListItem(QStringView text)
{
    // Trimmed before and after cutting, so "  Ann " becomes "Ann" and a cut that ends in a blank
    // leaves no trailing space.
    text = text.trimmed();
    if (text.size() > kMaxItemChars) {
        text.truncate(kMaxItemChars);
        // A cut between the halves of a surrogate pair would leave half a character, so the lone
        // high half is dropped too.
        if (text.back().isHighSurrogate()) {
            text.chop(1);
        }
        text = text.trimmed();
    }
    QString item = text.toString();
    item.replace(QLatin1Char(';'), QLatin1Char(','));
    return DisplayText(item);
}

QString FormatDuration(std::int64_t seconds)
{
    // 3725 seconds gives 1:02:05; hours are not padded and can exceed 23.
    seconds = qMax<std::int64_t>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

DecodedDay Decode(QByteArrayView bytes)
{
    DecodedDay day;
    // The three-byte mark is optional when reading, so files saved without it still parse.
    if (bytes.startsWith(QByteArrayView(kUtf8Bom))) {
        bytes = bytes.sliced(3);
    }
    CsvText::RecordReader::Limits limits;
    limits.MaxFields = kColumnCount + 1; // one more tells a long row from a full one
    limits.MaxFieldBytes = kMaxFieldBytes;
    CsvText::RecordReader reader(bytes, limits);
    bool first = true;
    while (true) {
        const CsvText::RecordReader::Outcome outcome = reader.Next();
        if (outcome == CsvText::RecordReader::Outcome::End) {
            break;
        }
        if (outcome == CsvText::RecordReader::Outcome::Damaged) {
            // A damaged first line still counts as the file's first line, so it never sets
            // HeaderMissing.
            first = false;
            Skip(day, reader.LineNumber(), reader.Problem(), reader.LineText());
            continue;
        }
        const QList<QByteArray>& fields = reader.Fields();
        if (fields.size() == 1 && fields[0].isEmpty()) {
            continue; // an empty line
        }
        if (IsHeader(fields)) {
            first = false; // also a header repeated by joined files
            continue;
        }
        // HeaderMissing is set only when the first non-empty, undamaged line is a data row.
        if (first) {
            day.HeaderMissing = true;
            first = false;
        }
        QString problem;
        std::optional<TeamSessionRecord> record = ToRecord(fields, problem);
        if (!record) {
            Skip(day, reader.LineNumber(), problem, reader.LineText());
            continue;
        }
        // Checked after parsing, so Truncated is set only when a valid row beyond kMaxRows exists;
        // bad rows before it are still counted and reported.
        if (day.Rows.size() >= kMaxRows) {
            day.Truncated = true;
            break;
        }
        day.Rows.append(std::move(*record));
    }
    return day;
}

} // namespace TeamSessionCsvCodec
