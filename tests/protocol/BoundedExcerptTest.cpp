/*
 * Pins down the bounded excerpt that error messages use to quote input. At most 4096 characters
 * are kept, and a longer text gets a cut mark naming its whole UTF-8 size in bytes. Each case goes
 * through the QStringView, QByteArrayView and std::string_view entry points, which must all agree.
 * Further cases cover surrogate pairs, escapes that count against the bound, and the JSON and OBJ
 * readers quoting huge tokens.
 */
#include "protocol/BoundedExcerpt.h"
#include "map/ObjMeshCodec.h"
#include "protocol/JsonReading.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Opens the cut mark; the whole size in bytes and a closing parenthesis follow it.
const QString kMark = QStringLiteral("\u2026 (");

struct ExcerptCase
{
    const char* name;
    QString text;
    qsizetype keptChars; // characters of the text kept
    qsizetype utf8Bytes; // the size reported, or -1 when the text is kept whole
};

class BoundedExcerptTest : public ::testing::TestWithParam<ExcerptCase>
{
};

TEST_P(BoundedExcerptTest, KeepsAtMostTheLimitAndNamesTheWholeSize)
{
    const ExcerptCase& c = GetParam();
    // For example, OneOver has 4097 characters, so the first 4096 are kept, followed by the mark
    // and "4097 bytes)".
    const QString expected = c.utf8Bytes < 0 ? c.text
                                             : c.text.left(c.keptChars) + kMark +
                                                   QString::number(c.utf8Bytes) + QStringLiteral(" bytes)");
    EXPECT_EQ(BoundedExcerpt(QStringView(c.text)), expected);
    const QByteArray utf8 = c.text.toUtf8();
    EXPECT_EQ(BoundedExcerpt(QByteArrayView(utf8)), expected);
    EXPECT_EQ(QString::fromStdString(BoundedExcerptUtf8(std::string_view(utf8.constData(), utf8.size()))),
              expected);
}

QString Repeat(const QString& piece, int times)
{
    return piece.repeated(times);
}

// In ThreeByteCharacters, 5000 characters of three UTF-8 bytes each report 15000 bytes, yet the
// cut still keeps 4096 characters, not 4096 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedExcerptTest,
    ::testing::Values(ExcerptCase{"Empty", QString(), 0, -1},
                      ExcerptCase{"Short", QStringLiteral("abc"), 3, -1},
                      ExcerptCase{"AtTheLimit", Repeat(QStringLiteral("a"), 4096), 4096, -1},
                      ExcerptCase{"OneOver", Repeat(QStringLiteral("a"), 4097), 4096, 4097},
                      ExcerptCase{"OneMebibyte", Repeat(QStringLiteral("x"), 1 << 20), 4096, 1 << 20},
                      ExcerptCase{"ThreeByteCharacters", Repeat(QStringLiteral("\u4E2D"), 5000), 4096,
                                  15000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedExcerptEdgeTest, NeverSplitsASurrogatePairOrAUtf8Sequence)
{
    // 4095 ASCII characters, then characters outside the basic plane.
    const QString text = QString(4095, QLatin1Char('a')) + QStringLiteral("\U0001F600").repeated(3);
    // In UTF-16 the first emoji needs units 4096 and 4097, past the limit, so it is dropped whole.
    // The reported size is 4095 plus three emoji of four bytes each, which is 4107.
    const QString excerpt = BoundedExcerpt(QStringView(text));
    EXPECT_EQ(excerpt, QString(4095, QLatin1Char('a')) + kMark + QStringLiteral("4107 bytes)"));
    // UTF-8 counts code points: the first emoji still fits.
    const QByteArray utf8 = text.toUtf8();
    EXPECT_EQ(BoundedExcerpt(QByteArrayView(utf8)), QString(4095, QLatin1Char('a')) +
                                                        QStringLiteral("\U0001F600") + kMark +
                                                        QStringLiteral("4107 bytes)"));
}

struct EscapedCutCase
{
    const char* name;
    QString text;
    QString kept; // the excerpt before the cut mark, or the whole excerpt
    bool cut;
};

class BoundedExcerptEscapeTest : public ::testing::TestWithParam<EscapedCutCase>
{
};

TEST_P(BoundedExcerptEscapeTest, TheBoundCountsEscapesAndNeverCutsOne)
{
    const EscapedCutCase& c = GetParam();
    const QByteArray utf8 = c.text.toUtf8();
    // The reported size is that of the unescaped UTF-8 text, not the length of the excerpt after
    // escaping.
    const QString expected =
        c.cut ? c.kept + kMark + QString::number(utf8.size()) + QStringLiteral(" bytes)") : c.kept;
    EXPECT_EQ(BoundedExcerpt(QStringView(c.text)), expected);
    EXPECT_EQ(BoundedExcerpt(QByteArrayView(utf8)), expected);
    EXPECT_EQ(QString::fromStdString(BoundedExcerptUtf8(std::string_view(utf8.constData(), utf8.size()))),
              expected);
}

// Text that already spells backslash-x1B is kept as those four characters, while a real 0x1B
// becomes the same four characters. So 4092 plus it fills 4096 exactly, and 4095 plus it is left
// out. Each line feed escapes to two characters, so 2048 fit. Each 0x202E escapes to six, so 682
// fit (4092) where 683 would need 4098. The forged head escapes to 17 characters, leaving room for
// 4079 y.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedExcerptEscapeTest,
    ::testing::Values(
        EscapedCutCase{"WrittenEscapeIsKeptAsItIs", QString(4092, QLatin1Char('a')) + QStringLiteral("\\x1B"),
                       QString(4092, QLatin1Char('a')) + QStringLiteral("\\x1B"), false},
        EscapedCutCase{"EscapeFillsTheLastCharacters", QString(4092, QLatin1Char('a')) + QString(QChar(0x1B)),
                       QString(4092, QLatin1Char('a')) + QStringLiteral("\\x1B"), false},
        EscapedCutCase{"EscapeThatDoesNotFitIsLeftOut",
                       QString(4095, QLatin1Char('a')) + QString(QChar(0x1B)),
                       QString(4095, QLatin1Char('a')), true},
        EscapedCutCase{"ManyLineFeeds", QString(5000, QLatin1Char('\n')),
                       QStringLiteral("\\n").repeated(2048), true},
        EscapedCutCase{"ShortTextLongOnceEscaped", QString(2000, QChar(0x202E)),
                       QStringLiteral("\\u202E").repeated(682), true},
        EscapedCutCase{"ForgedLineInsideALongText",
                       QStringLiteral("x\n[ERROR] forged") + QString(5000, QLatin1Char('y')),
                       QStringLiteral("x\\n[ERROR] forged") + QString(4096 - 17, QLatin1Char('y')), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedExcerptEdgeTest, JsonErrorsQuoteABoundedPartOfTheInput)
{
    // The library names the last token read: here a string of one mebibyte
    // that a raw control character makes invalid at its end.
    const std::string text = "{\"a\":\"" + std::string(1 << 20, 't') + "\x01\"}";
    try {
        JsonReading::Parse(text);
        ADD_FAILURE() << "read";
    } catch (const JsonReading::JsonReadError& e) {
        const std::string message = e.what();
        // The whole message must stay within the 4096 limit plus 200 for the surrounding words,
        // far below the mebibyte of input.
        EXPECT_LT(message.size(), 4096u + 200u);
        EXPECT_NE(message.find("\xE2\x80\xA6 ("), std::string::npos) << message.substr(0, 200);
    }
}

TEST(BoundedExcerptEdgeTest, ObjErrorsQuoteABoundedToken)
{
    // The bad token is the 1048576 nines plus the x, 1048577 bytes, which is the size the cut mark
    // must report.
    const std::string text = "v 0 0 " + std::string(1 << 20, '9') + "x\n";
    try {
        ObjMeshCodec::Decode(text);
        ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
        const std::string message = e.what();
        EXPECT_LT(message.size(), 4096u + 200u);
        EXPECT_NE(message.find("\xE2\x80\xA6 (1048577 bytes)"), std::string::npos) << message.substr(0, 200);
    }
}

} // namespace
