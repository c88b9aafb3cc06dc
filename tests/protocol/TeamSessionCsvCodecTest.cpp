/*
 * Checks the team-session CSV codec in both directions. EncodeRow and FileStart must produce exact
 * bytes. EncodeFile followed by Decode must give back every record. Decode must skip a damaged
 * line on its own while still reading the good rows around it. Sample builds one fully filled
 * record that the round-trip cases each change in one place, and SampleWith rewrites one
 * comma-separated column of its encoded row to make a damaged line. The remaining cases pin the
 * row and skip-report limits, the ListItem cleaning of names and stages, the escaping of outside
 * text and the duration format.
 */
#include "protocol/TeamSessionCsvCodec.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/DisplayText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace Codec = TeamSessionCsvCodec;

// The twelve column names in the order EncodeRow writes them, ending in CR LF like every row.
// FileStart puts the UTF-8 byte order mark in front, and Decode recognises the header with or
// without that mark.
const QByteArray kHeaderRow = "Date,Start time,End time,Duration,Content,Team ID,Team name,Players,"
                              "Player names,Stages reached,How it ended,Launch parameters matched\r\n";

// A record with every field set and consistent: 14:03:59 to 14:21:07 is 17 min 8 s, and
// PlayerCount matches the four names given.
TeamSessionRecord Sample()
{
    TeamSessionRecord r;
    r.Date = QDate(2024, 5, 1);
    r.StartTime = QTime(14, 3, 59);
    r.EndTime = QTime(14, 21, 7);
    // 17 * 60 + 8 = 1028 seconds, which the duration column writes as 0:17:08.
    r.DurationSeconds = 17 * 60 + 8;
    r.ContentName = QStringLiteral("DemoQuest");
    r.TeamId = QStringLiteral("team-1");
    r.TeamName = QStringLiteral("Alpha");
    r.PlayerCount = 4;
    // Lists share one cell, joined with "; ", as the expected row in RowHasTheDocumentedColumns
    // shows.
    r.PlayerNames = {QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy"), QStringLiteral("Di")};
    r.StagesReached = {QStringLiteral("Stage1"), QStringLiteral("Stage2")};
    // Closed is written as "closed" and true as "yes".
    r.End = TeamSessionEnd::Closed;
    r.LaunchParametersMatched = true;
    return r;
}

TEST(TeamSessionCsvCodecTest, NewFileStartsWithByteOrderMarkAndHeader)
{
    // The three byte order mark bytes come directly before the header, with nothing between them.
    EXPECT_EQ(Codec::FileStart(), QByteArray("\xEF\xBB\xBF") + kHeaderRow);
}

TEST(TeamSessionCsvCodecTest, RowHasTheDocumentedColumns)
{
    // Column by column: the date as yyyy-MM-dd, the times as HH:mm:ss, the duration as H:MM:SS
    // (1028 s gives 0:17:08), then content, team ID, team name, player count, the two lists joined
    // by "; ", the end and the match flag.
    EXPECT_EQ(Codec::EncodeRow(Sample()),
              QByteArray("2024-05-01,14:03:59,14:21:07,0:17:08,DemoQuest,team-1,"
                         "Alpha,4,Ann; Bo; Cy; Di,Stage1; Stage2,closed,yes\r\n"));
}

// A spreadsheet opening the file never runs a name the bridge sent.
TEST(TeamSessionCsvCodecTest, TextsThatWouldStartAFormulaAreWrittenAsText)
{
    TeamSessionRecord r = Sample();
    r.TeamName = QStringLiteral("=1+1");
    r.ContentName = QStringLiteral("@SUM(A1)");
    r.TeamId = QStringLiteral("-2");
    r.PlayerNames = {QStringLiteral("+Ann")};
    r.StagesReached = {QStringLiteral("Stage1")};
    // A leading @, - or = gets a single quote in front, so @SUM(A1) becomes '@SUM(A1), and +Ann
    // inside the list becomes '+Ann. Stage1 starts with a letter and is written unchanged.
    EXPECT_EQ(Codec::EncodeRow(r), QByteArray("2024-05-01,14:03:59,14:21:07,0:17:08,'@SUM(A1),'-2,'=1+1,4,"
                                              "'+Ann,Stage1,closed,yes\r\n"));
}

// name becomes the test's suffix through the name generator passed to INSTANTIATE_TEST_SUITE_P.
struct RoundTripCase
{
    const char* name;
    TeamSessionRecord record;
};

class TeamSessionRoundTripTest : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(TeamSessionRoundTripTest, WhatIsWrittenReadsBackUnchanged)
{
    const TeamSessionRecord& record = GetParam().record;
    // Sample is written after the changed record, so a change that broke the row boundary, such as
    // a stray quote or line break, would also show up in the second row.
    const Codec::DecodedDay day = Codec::Decode(Codec::EncodeFile({record, Sample()}));
    EXPECT_EQ(day.SkippedCount, 0);
    EXPECT_FALSE(day.HeaderMissing);
    // ASSERT stops the test before Rows is indexed when the count is wrong.
    ASSERT_EQ(day.Rows.size(), 2);
    EXPECT_EQ(day.Rows[0], record);
    EXPECT_EQ(day.Rows[1], Sample());
}

// Copies Sample, applies the lambda to the copy and pairs it with a name, so each case states only
// how it differs from Sample.
template <typename Change> RoundTripCase Case(const char* name, Change change)
{
    TeamSessionRecord record = Sample();
    change(record);
    return RoundTripCase{name, record};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeamSessionRoundTripTest,
    ::testing::Values(Case("Plain", [](TeamSessionRecord&) {}),
                      Case("ChineseTexts",
                           [](TeamSessionRecord& r) {
                               // Non-ASCII text must survive the UTF-8 write and read unchanged.
                               r.TeamName = QStringLiteral("红队");
                               r.ContentName = QStringLiteral("星际探险");
                               r.PlayerNames = {QStringLiteral("小明"), QStringLiteral("小红")};
                               r.StagesReached = {QStringLiteral("第一关")};
                           }),
                      Case("CommasAndQuotes",
                           [](TeamSessionRecord& r) {
                               // Commas and double quotes inside a cell must be quoted on write
                               // and unquoted on read. Without quoting, the TeamId "a,b" would
                               // split into two columns and the row would have 13 fields.
                               r.TeamName = QStringLiteral("Alpha, \"the first\"");
                               r.ContentName = QStringLiteral("Demo \"Quest\" Two");
                               r.TeamId = QStringLiteral("a,b");
                           }),
                      // What was written escaped reads back as written.
                      Case("Escapes",
                           [](TeamSessionRecord& r) {
                               // These strings hold literal backslash sequences, not control
                               // characters. They must read back as the same backslashes, not be
                               // turned into the characters they name.
                               r.TeamName = QStringLiteral("abc\\u202EEVIL\\u202C.exe");
                               r.ContentName = QStringLiteral("Demo\\r\\nQuest");
                               r.PlayerNames = {QStringLiteral("\\x1B[2J")};
                           }),
                      Case("EmptyListsAndTexts",
                           [](TeamSessionRecord& r) {
                               // Empty lists must come back empty, not as a list holding one empty
                               // item, and empty texts must come back empty too.
                               r.PlayerNames.clear();
                               r.StagesReached.clear();
                               r.TeamName.clear();
                               r.ContentName.clear();
                               r.PlayerCount = 0;
                           }),
                      Case("ListsWithMoreNotKept",
                           [](TeamSessionRecord& r) {
                               // The MorePlayerNames and MoreStages counts are set while the lists
                               // keep Sample's items, and the record must still compare equal
                               // after reading.
                               r.PlayerCount = 40;
                               r.MorePlayerNames = 36;
                               r.MoreStages = 3;
                           }),
                      Case("TextsAFormulaWouldStartWith",
                           [](TeamSessionRecord& r) {
                               // Each formula-like text gets a quote on write, and texts that
                               // already start with a quote, like 'quoted and '=marked, must also
                               // read back exactly as given.
                               r.TeamName = QStringLiteral("=HYPERLINK(\"http://x\")");
                               r.ContentName = QStringLiteral("+Demo");
                               r.TeamId = QStringLiteral("-5");
                               r.PlayerNames = {QStringLiteral("@Ann"), QStringLiteral("Bo")};
                               r.StagesReached = {QStringLiteral("'quoted"), QStringLiteral("'=marked")};
                           }),
                      Case("Expired", [](TeamSessionRecord& r) { r.End = TeamSessionEnd::Expired; }),
                      Case("RunningAtExitNotMatched",
                           [](TeamSessionRecord& r) {
                               // Sample only covers Closed and true, so the other end kinds and a
                               // false match flag need their own cases.
                               r.End = TeamSessionEnd::RunningAtExit;
                               r.LaunchParametersMatched = false;
                           }),
                      Case("LongerThanADay",
                           [](TeamSessionRecord& r) {
                               // 27:00:05 is longer than a day, so the duration column has no
                               // 24-hour limit. The end time 17:04:04 is the start 14:03:59 plus
                               // 27:00:05, modulo a day.
                               r.DurationSeconds = 27 * 3600 + 5;
                               r.EndTime = QTime(17, 4, 4);
                           }),
                      Case("AroundMidnight",
                           [](TeamSessionRecord& r) {
                               // The end time is earlier on the clock than the start, and both are
                               // kept as given.
                               r.StartTime = QTime(23, 59, 59);
                               r.EndTime = QTime(0, 0, 0);
                               r.DurationSeconds = 1;
                           })),
    [](const auto& info) { return std::string(info.param.name); });

// line is placed between two good rows. problem is the exact text Decode must report for it.
struct DamagedCase
{
    const char* name;
    QByteArray line;
    QString problem;
};

class TeamSessionDamagedLineTest : public ::testing::TestWithParam<DamagedCase>
{
};

// A good row, the damaged line, a good row: both good rows are read, the
// damaged line is reported with its number, its problem and its text.
TEST_P(TeamSessionDamagedLineTest, IsSkippedAndTheRestIsRead)
{
    const DamagedCase& c = GetParam();
    const QByteArray good = Codec::EncodeRow(Sample());
    const Codec::DecodedDay day =
        Codec::Decode(QByteArray(Codec::FileStart() + good + c.line + "\r\n" + good));
    ASSERT_EQ(day.Rows.size(), 2);
    // Rows[1] is the good row after the damaged line, which shows that reading resumed after the
    // skip.
    EXPECT_EQ(day.Rows[1], Sample());
    EXPECT_EQ(day.SkippedCount, 1);
    ASSERT_EQ(day.Skipped.size(), 1);
    EXPECT_EQ(day.Skipped[0].LineNumber, 3);
    EXPECT_EQ(day.Skipped[0].Problem, c.problem);
    // The excerpt must equal what BoundedExcerpt gives for the raw damaged bytes.
    EXPECT_EQ(day.Skipped[0].Excerpt, BoundedExcerpt(QByteArrayView(c.line)));
}

// Replaces one column of Sample's encoded row by splitting on bare commas. This is exact only
// because none of Sample's fields holds a comma or a quote. The trailing CR LF is chopped and not
// put back, so the caller adds the line end when it wants one.
QByteArray SampleWith(int column, const QByteArray& value)
{
    QByteArray row = Codec::EncodeRow(Sample());
    row.chop(2);
    QList<QByteArray> fields = row.split(',');
    fields[column] = value;
    return fields.join(',');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeamSessionDamagedLineTest,
    ::testing::Values(
        DamagedCase{"TooFewFields", "2024-05-01,14:00:00", QStringLiteral("2 fields instead of 12")},
        DamagedCase{"TooManyFields", SampleWith(11, "yes,extra"), QStringLiteral("13 fields instead of 12")},
        DamagedCase{"FarTooManyFields", SampleWith(11, "yes,extra,more"), QStringLiteral("too many fields")},
        DamagedCase{"BadDate", SampleWith(0, "2024-13-01"), QStringLiteral("bad date")},
        DamagedCase{"ShortDate", SampleWith(0, "2024-5-1"), QStringLiteral("bad date")},
        DamagedCase{"NoSuchDay", SampleWith(0, "2023-02-29"), QStringLiteral("bad date")},
        DamagedCase{"LettersInTheDate", SampleWith(0, "2024-0a-01"), QStringLiteral("bad date")},
        DamagedCase{"SecondsOverFiftyNine", SampleWith(2, "14:21:60"), QStringLiteral("bad time")},
        DamagedCase{"ShortTime", SampleWith(1, "9:00:00"), QStringLiteral("bad time")},
        DamagedCase{"BadStartTime", SampleWith(1, "25:00:00"), QStringLiteral("bad time")},
        DamagedCase{"BadEndTime", SampleWith(2, "noon"), QStringLiteral("bad time")},
        DamagedCase{"MinutesOverFiftyNine", SampleWith(3, "0:60:00"), QStringLiteral("bad duration")},
        DamagedCase{"DurationWithoutHours", SampleWith(3, ":10:00"), QStringLiteral("bad duration")},
        DamagedCase{"DurationText", SampleWith(3, "long"), QStringLiteral("bad duration")},
        DamagedCase{"NegativePlayers", SampleWith(7, "-1"), QStringLiteral("bad player count")},
        DamagedCase{"HugePlayers", SampleWith(7, "99999999"), QStringLiteral("bad player count")},
        DamagedCase{"UnknownEnd", SampleWith(10, "crashed"), QStringLiteral("bad end")},
        DamagedCase{"UnknownMatch", SampleWith(11, "maybe"), QStringLiteral("bad launch match")},
        DamagedCase{"TornRow", "2024-05-01,14:00:00,14:0", QStringLiteral("3 fields instead of 12")},
        DamagedCase{"UnclosedQuote", SampleWith(6, "\"Alpha"), QStringLiteral("quote not closed")},
        DamagedCase{"TextAfterClosingQuote", SampleWith(6, "\"Al\"pha"),
                    QStringLiteral("text after a closing quote")},
        DamagedCase{"BinaryGarbage", QByteArray("\x00\x01\"\xff", 4),
                    QStringLiteral("quote inside an unquoted field")}),
    [](const auto& info) { return std::string(info.param.name); });

// With no line end after it, the open quote runs to the end of the data. Only that last line is
// lost, and both good rows before it are kept.
TEST(TeamSessionCsvCodecTest, UnclosedQuoteOnTheLastLineLosesOnlyThatLine)
{
    const QByteArray good = Codec::EncodeRow(Sample());
    const Codec::DecodedDay day =
        Codec::Decode(QByteArray(Codec::FileStart() + good + good + SampleWith(6, "\"Alp")));
    EXPECT_EQ(day.Rows.size(), 2);
    EXPECT_EQ(day.SkippedCount, 1);
}

TEST(TeamSessionCsvCodecTest, FileWithoutByteOrderMarkOrHeaderIsStillRead)
{
    const QByteArray row = Codec::EncodeRow(Sample());
    // The header is recognised without the byte order mark, so HeaderMissing stays false.
    const Codec::DecodedDay withHeader = Codec::Decode(QByteArray(kHeaderRow + row));
    EXPECT_FALSE(withHeader.HeaderMissing);
    EXPECT_EQ(withHeader.Rows.size(), 1);

    // When the first line is already a row, HeaderMissing is set, and that line is read as a row
    // rather than reported as a skip.
    const Codec::DecodedDay headless = Codec::Decode(QByteArray(row + row));
    EXPECT_TRUE(headless.HeaderMissing);
    EXPECT_EQ(headless.Rows.size(), 2);
    EXPECT_EQ(headless.SkippedCount, 0);
}

TEST(TeamSessionCsvCodecTest, BareLineFeedsAndEmptyLinesAreRead)
{
    QByteArray row = Codec::EncodeRow(Sample());
    row.replace("\r\n", "\n");
    // Every CR LF becomes a bare LF here. The blank lines before and between the rows are passed
    // over without being counted as skipped.
    const Codec::DecodedDay day = Codec::Decode(QByteArray(Codec::FileStart() + "\n" + row + "\n\n" + row));
    EXPECT_EQ(day.Rows.size(), 2);
    EXPECT_EQ(day.SkippedCount, 0);
}

TEST(TeamSessionCsvCodecTest, TextThatIsNotUtf8BecomesReplacementCharacters)
{
    // The two bytes that are not valid UTF-8 each become one U+FFFD, and the row is still kept.
    const QByteArray row = SampleWith(6, QByteArray("Al\xff\xfepha"));
    const Codec::DecodedDay day = Codec::Decode(QByteArray(Codec::FileStart() + row));
    ASSERT_EQ(day.Rows.size(), 1);
    EXPECT_EQ(day.Rows[0].TeamName, QStringLiteral("Al\uFFFD\uFFFDpha"));
}

TEST(TeamSessionCsvCodecTest, KeepsAtMostTheRowLimit)
{
    const QByteArray row = Codec::EncodeRow(Sample());
    QByteArray text = Codec::FileStart();
    // Reserves the full size once, so the loop of kMaxRows + 3 appends never regrows the buffer.
    text.reserve(text.size() + row.size() * (Codec::kMaxRows + 3));
    for (int i = 0; i < Codec::kMaxRows + 3; ++i) {
        text += row;
    }
    const Codec::DecodedDay day = Codec::Decode(text);
    // The three rows past the limit are dropped, and Truncated reports that rows were dropped.
    EXPECT_EQ(day.Rows.size(), Codec::kMaxRows);
    EXPECT_TRUE(day.Truncated);
}

TEST(TeamSessionCsvCodecTest, ReportsTheFirstSkipsAndCountsTheRest)
{
    QByteArray text = Codec::FileStart();
    // Each junk line has one field and is skipped. All of them are counted in SkippedCount, but
    // only the first kMaxReportedSkips are kept in Skipped.
    for (int i = 0; i < Codec::kMaxReportedSkips + 7; ++i) {
        text += "junk\r\n";
    }
    text += Codec::EncodeRow(Sample());
    const Codec::DecodedDay day = Codec::Decode(text);
    EXPECT_EQ(day.Rows.size(), 1);
    EXPECT_EQ(day.SkippedCount, Codec::kMaxReportedSkips + 7);
    EXPECT_EQ(day.Skipped.size(), Codec::kMaxReportedSkips);
    EXPECT_EQ(day.Skipped.constLast().LineNumber, Codec::kMaxReportedSkips + 1);
}

TEST(TeamSessionCsvCodecTest, ExcerptOfAHugeDamagedLineIsBounded)
{
    // A 1 MiB line without any comma fails as "field too long" rather than by its field count, and
    // the row after it is still read.
    const QByteArray huge(1 << 20, 'x');
    const Codec::DecodedDay day =
        Codec::Decode(QByteArray(Codec::FileStart() + huge + "\r\n" + Codec::EncodeRow(Sample())));
    EXPECT_EQ(day.Rows.size(), 1);
    ASSERT_EQ(day.Skipped.size(), 1);
    EXPECT_EQ(day.Skipped[0].Problem, QStringLiteral("field too long"));
    // The excerpt may run past kMaxExcerptChars by fewer than 40 characters.
    EXPECT_LT(day.Skipped[0].Excerpt.size(), kMaxExcerptChars + 40);
}

struct ItemCase
{
    const char* name;
    QString text;
    QString expected;
};

class ListItemTest : public ::testing::TestWithParam<ItemCase>
{
};

TEST_P(ListItemTest, KeepsTheListReadable)
{
    EXPECT_EQ(Codec::ListItem(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListItemTest,
    ::testing::Values(
        ItemCase{"Plain", QStringLiteral("Ann"), QStringLiteral("Ann")},
        ItemCase{"LineBreaksAndTabs", QStringLiteral("A\r\nB\tC"), QStringLiteral("A\\r\\nB\\tC")},
        ItemCase{"ControlAndDirection", QStringLiteral("a\x1B\u202Eb"), QStringLiteral("a\\x1B\\u202Eb")},
        ItemCase{"CutBeforeEscaping", QString(99, QLatin1Char('n')) + QStringLiteral("\u202Ex"),
                 QString(99, QLatin1Char('n')) + QStringLiteral("\\u202E")},
        ItemCase{"Separator", QStringLiteral("A; B;C"), QStringLiteral("A, B,C")},
        ItemCase{"BlanksAtTheEnds", QStringLiteral("  Ann \n"), QStringLiteral("Ann")},
        ItemCase{"CutToTheLimit", QString(150, QLatin1Char('n')), QString(100, QLatin1Char('n'))},
        ItemCase{"NeverHalfASurrogatePair", QString(99, QLatin1Char('n')) + QStringLiteral("\U0001F600"),
                 QString(99, QLatin1Char('n'))},
        ItemCase{"Chinese", QStringLiteral("小明"), QStringLiteral("小明")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TeamSessionCsvCodecTest, NamesAreWrittenAsTheListKeepsThem)
{
    TeamSessionRecord record = Sample();
    record.PlayerNames = {QStringLiteral("A;B"), QStringLiteral("C\nD")};
    const Codec::DecodedDay day = Codec::Decode(Codec::EncodeFile({record}));
    ASSERT_EQ(day.Rows.size(), 1);
    // ListItem is applied on write, so what reads back is the cleaned item, not the original name.
    EXPECT_EQ(day.Rows[0].PlayerNames, (QStringList{QStringLiteral("A,B"), QStringLiteral("C\\nD")}));
}

// Every cell holding outside text is written with the escapes the screen
// shows: no raw ESC, NUL, right-to-left override or line break reaches the
// file, whichever column the text is in; reading gives the shown text.
TEST(TeamSessionCsvCodecTest, OutsideTextIsWrittenEscapedInEveryCell)
{
    // A single string combining a direction override, a pop of that override, an escape sequence,
    // CR LF, NUL and an isolate mark, placed in every text column.
    const QString hostile =
        QStringLiteral("abc\u202EEVIL\u202C.exe\x1B[2J\r\n") + QChar(0) + QStringLiteral("\u2066x");
    TeamSessionRecord record = Sample();
    record.ContentName = hostile;
    record.TeamId = hostile;
    record.TeamName = hostile;
    record.PlayerNames = {hostile, QStringLiteral("Bo")};
    record.StagesReached = {hostile};
    const QByteArray row = Codec::EncodeRow(record);

    const QByteArray body = row.chopped(2); // the row's own CR LF
    // None of these raw byte sequences may appear anywhere in the row body, whichever column
    // carried them.
    for (const QByteArray& raw : {QByteArray("\x1B"), QByteArray(1, '\0'), QByteArray("\r"), QByteArray("\n"),
                                  QByteArray("\xE2\x80\xAE"), QByteArray("\xE2\x81\xA6")}) {
        EXPECT_FALSE(body.contains(raw)) << raw.toHex().toStdString() << " in " << row.toStdString();
    }
    // The single-value columns read back as DisplayText of the input, and the list columns read
    // back as ListItem of it.
    const QString shown = DisplayText(hostile);
    const Codec::DecodedDay day = Codec::Decode(QByteArray(Codec::FileStart() + row));
    ASSERT_EQ(day.Rows.size(), 1);
    EXPECT_EQ(day.Rows[0].ContentName, shown);
    EXPECT_EQ(day.Rows[0].TeamId, shown);
    EXPECT_EQ(day.Rows[0].TeamName, shown);
    EXPECT_EQ(day.Rows[0].PlayerNames, (QStringList{Codec::ListItem(hostile), QStringLiteral("Bo")}));
    EXPECT_EQ(day.Rows[0].StagesReached, QStringList{Codec::ListItem(hostile)});
}

// seconds is signed, so the negative case below can be expressed.
struct DurationCase
{
    std::int64_t seconds;
    const char* text;
};

class DurationFormatTest : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P(DurationFormatTest, HoursMinutesSeconds)
{
    EXPECT_EQ(Codec::FormatDuration(GetParam().seconds), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, DurationFormatTest,
                         ::testing::Values(DurationCase{0, "0:00:00"}, DurationCase{59, "0:00:59"},
                                           DurationCase{61, "0:01:01"}, DurationCase{3600, "1:00:00"},
                                           DurationCase{100 * 3600 + 5, "100:00:05"},
                                           DurationCase{-5, "0:00:00"}));

} // namespace
