/*
 * Checks CsvText. RecordReader walks a byte buffer one record per Next(), answering Record,
 * Damaged or End, and AppendRow writes a row that the reader reads back unchanged. After Damaged,
 * LineNumber, LineText and Problem describe the first physical line of the failed record, and
 * reading restarts on the line after it, so a broken line costs only itself. Limits on fields per
 * record, lines per quoted field and bytes per field turn oversized input into damaged lines
 * instead of records.
 */
#include "protocol/CsvText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Reader = CsvText::RecordReader;

// What a reader gives for a text, one entry per Next(): a record as its
// fields joined by "|", a skipped line as "#<line> <problem>".
QStringList ReadAll(const QByteArray& text, Reader::Limits limits = {})
{
    QStringList out;
    Reader reader(text, limits);
    // The guard caps the loop at 100000 calls, so a reader that never reaches End fails the
    // comparison instead of hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
        const Reader::Outcome outcome = reader.Next();
        if (outcome == Reader::Outcome::End) {
            break;
        }
        if (outcome == Reader::Outcome::Damaged) {
            out.append(QStringLiteral("#%1 %2").arg(reader.LineNumber()).arg(reader.Problem()));
            continue;
        }
        QStringList fields;
        for (const QByteArray& field : reader.Fields()) {
            // Fields are raw bytes; decoding them as UTF-8 here lets the UTF-8 case compare
            // against a QString.
            fields.append(QString::fromUtf8(field));
        }
        out.append(fields.join(QLatin1Char('|')));
    }
    return out;
}

struct ReadCase
{
    const char* name;
    QByteArray text;
    QStringList expected;
    // Left as is, limits take the reader's own defaults.
    Reader::Limits limits = {};
};

class CsvReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(CsvReadTest, CutsRecordsAndSkipsOnlyTheDamagedLine)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(ReadAll(c.text, c.limits), c.expected);
}

// Each of these helpers changes one limit and leaves the other two at their defaults.
Reader::Limits WithMaxFields(int fields)
{
    Reader::Limits limits;
    limits.MaxFields = fields;
    return limits;
}

Reader::Limits WithMaxLines(int lines)
{
    Reader::Limits limits;
    limits.MaxRecordLines = lines;
    return limits;
}

Reader::Limits WithMaxFieldBytes(qsizetype bytes)
{
    Reader::Limits limits;
    limits.MaxFieldBytes = bytes;
    return limits;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReadTest,
    ::testing::Values(
        ReadCase{"PlainRowWithCrLf", "a,b,c\r\n", {"a|b|c"}},
        ReadCase{"BareLineFeedsAndNoFinalLineEnd", "a,b\nc,d", {"a|b", "c|d"}},
        ReadCase{"QuotedComma", "\"a,b\",c\r\n", {"a,b|c"}},
        ReadCase{"DoubledQuotes", "\"say \"\"hi\"\"\",x\n", {"say \"hi\"|x"}},
        ReadCase{"LineBreaksInsideQuotes",
                 "\"one\r\ntwo\nthree\",z\r\nnext,row\r\n",
                 {"one\r\ntwo\nthree|z", "next|row"}},
        ReadCase{"EmptyFields", ",,\n", {"||"}},
        ReadCase{"EmptyLineIsOneEmptyField", "a\n\nb\n", {"a", "", "b"}},
        ReadCase{"QuotedEmptyField", "\"\",x\n", {"|x"}},
        ReadCase{"Utf8PassesThrough",
                 "\xe9\x98\x9f\xe4\xbc\x8d,\"\xe7\x8e\xa9,\xe5\xae\xb6\"\n",
                 {QStringLiteral("队伍|玩,家")}},
        ReadCase{
            "UnclosedQuoteCostsOnlyItsLine", "\"open\nx,y\nz,w\n", {"#1 quote not closed", "x|y", "z|w"}},
        ReadCase{"UnclosedQuoteAtTheEnd", "a,b\n\"open,c\n", {"a|b", "#2 quote not closed"}},
        ReadCase{"UnclosedQuoteRunningIntoALaterQuote",
                 "\"bad\nok,1\n\"q\",2\n",
                 {"#1 text after a closing quote", "ok|1", "q|2"}},
        ReadCase{"QuoteInsideUnquotedField", "ab\"c,d\nx\n", {"#1 quote inside an unquoted field", "x"}},
        ReadCase{"CarriageReturnAlone", "a\rb\nc\n", {"#1 carriage return without line feed", "c"}},
        ReadCase{"TooManyFields", "1,2,3,4\n5,6\n", {"#1 too many fields", "5|6"}, WithMaxFields(3)},
        ReadCase{"RecordSpanningTooManyLines",
                 "\"a\nb\nc\",d\ne\n",
                 {"#1 quoted field spans too many lines", "b", "#3 quote inside an unquoted field", "e"},
                 WithMaxLines(2)},
        ReadCase{"UnquotedFieldTooLong", "abcde,x\nok\n", {"#1 field too long", "ok"}, WithMaxFieldBytes(4)},
        ReadCase{"QuotedFieldTooLong", "\"abcde\"\nok\n", {"#1 field too long", "ok"}, WithMaxFieldBytes(4)},
        ReadCase{"DamagedLastLineWithoutLineEnd", "ok\n\"x\"y", {"ok", "#2 text after a closing quote"}},
        ReadCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReadEdgeTest, LineTextIsTheFirstPhysicalLineOfTheRecord)
{
    Reader reader(QByteArrayView("ok,1\r\n\"multi\nline\",2\r\nbroken\"quote\r\n"));
    ASSERT_EQ(reader.Next(), Reader::Outcome::Record);
    EXPECT_EQ(reader.LineText(), QByteArrayView("ok,1"));
    EXPECT_EQ(reader.LineNumber(), 1);
    ASSERT_EQ(reader.Next(), Reader::Outcome::Record);
    EXPECT_EQ(reader.LineText(), QByteArrayView("\"multi"));
    EXPECT_EQ(reader.LineNumber(), 2);
    ASSERT_EQ(reader.Next(), Reader::Outcome::Damaged);
    EXPECT_EQ(reader.LineText(), QByteArrayView("broken\"quote"));
    EXPECT_EQ(reader.LineNumber(), 4);
    EXPECT_EQ(reader.Next(), Reader::Outcome::End);
}

// Each "x line opens a quote that the next line's quote closes, leaving x as text after a closing
// quote; only the last one finds no closing quote. Exactly kBroken+1 entries prove each bad line
// was skipped alone.
TEST(CsvReadEdgeTest, ManyOpenQuotesEachCostOnlyTheirOwnLine)
{
    QByteArray text;
    constexpr int kBroken = 5000;
    for (int i = 0; i < kBroken; ++i) {
        text += "\"x\n";
    }
    text += "last,row\n";
    const QStringList read = ReadAll(text);
    ASSERT_EQ(read.size(), kBroken + 1);
    EXPECT_EQ(read.constLast(), QStringLiteral("last|row"));
    EXPECT_EQ(read.constFirst(), QStringLiteral("#1 text after a closing quote"));
    EXPECT_EQ(read[kBroken - 1], QStringLiteral("#%1 quote not closed").arg(kBroken));
}

struct WriteCase
{
    const char* name;
    QList<QByteArray> fields;
    QByteArray expected;
};

class CsvWriteTest : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(CsvWriteTest, QuotesOnlyWhatNeedsItAndReadsBackTheSame)
{
    const WriteCase& c = GetParam();
    QByteArray out;
    // AppendRow appends to out and ends the row with CR LF, as every expected text shows.
    CsvText::AppendRow(out, c.fields);
    EXPECT_EQ(out, c.expected);

    Reader reader(out);
    ASSERT_EQ(reader.Next(), Reader::Outcome::Record);
    // Reading the written row back must give the same fields and then End, so AppendRow's quoting
    // must undo exactly under the reader.
    EXPECT_EQ(reader.Fields(), c.fields);
    EXPECT_EQ(reader.Next(), Reader::Outcome::End);
}

// Only fields holding a comma, quote, CR or LF are quoted, with inner quotes doubled; blanks and
// UTF-8 bytes are written bare, and empty fields leave just the commas.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvWriteTest,
    ::testing::Values(WriteCase{"Plain", {"a", "b c"}, "a,b c\r\n"},
                      WriteCase{"Comma", {"a,b", "c"}, "\"a,b\",c\r\n"},
                      WriteCase{"Quote", {"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
                      WriteCase{"CarriageReturnAndLineFeed",
                                {"one\r\ntwo", "x\ry", "p\nq"},
                                "\"one\r\ntwo\",\"x\ry\",\"p\nq\"\r\n"},
                      WriteCase{"EmptyFields", {"", "", ""}, ",,\r\n"},
                      WriteCase{"LeadingAndTrailingBlanksKept", {" a ", "b"}, " a ,b\r\n"},
                      WriteCase{"Utf8", {"\xe9\x98\x9f\xe4\xbc\x8d"}, "\xe9\x98\x9f\xe4\xbc\x8d\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
