#include "protocol/DisplayText.h"
#include "protocol/BoundedExcerpt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase
{
    const char* name;
    QString text;
    QString shown;
};

class DisplayTextTest : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(DisplayTextTest, WritesControlAndBidirectionalCharactersEscaped)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(DisplayText(c.text), c.shown);
    // A log line quotes outside text the same way.
    EXPECT_EQ(BoundedExcerpt(QStringView(c.text)), c.shown);
    // Converting to UTF-8 checks that the byte-based excerpt functions decode and escape the same
    // way the QString path does.
    const QByteArray utf8 = c.text.toUtf8();
    EXPECT_EQ(BoundedExcerpt(QByteArrayView(utf8)), c.shown);
    EXPECT_EQ(QString::fromStdString(BoundedExcerptUtf8(std::string_view(utf8.constData(), utf8.size()))),
              c.shown);
}

// Builds a one-unit QString, so cases can name single UTF-16 units by number.
QString Utf16(char16_t c)
{
    return QString(QChar(c));
}

// The cases sit on both sides of each range: 0x1F and 0x7F are escaped while space and tilde stay,
// 0x9F is escaped while 0xA0 stays, and the code points just outside the separator and isolate
// blocks stay. Backslash is never doubled.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTextTest,
    ::testing::Values(
        EscapeCase{"Plain", QStringLiteral("Team 1 \u961F\u4F0D \U0001F600"),
                   QStringLiteral("Team 1 \u961F\u4F0D \U0001F600")},
        EscapeCase{"LineFeedForgesNoLine", QStringLiteral("a\n[ERROR] 2024-05-01 14:04:02.517 forged"),
                   QStringLiteral("a\\n[ERROR] 2024-05-01 14:04:02.517 forged")},
        EscapeCase{"CarriageReturnAndTab", QStringLiteral("a\r\nb\tc"), QStringLiteral("a\\r\\nb\\tc")},
        EscapeCase{"Nul", QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("\\x00x")},
        EscapeCase{"TerminalEscape", QStringLiteral("\x1B[31mred\x1B[0m\x07"),
                   QStringLiteral("\\x1B[31mred\\x1B[0m\\x07")},
        EscapeCase{"LastC0", QStringLiteral("\x1F"), QStringLiteral("\\x1F")},
        EscapeCase{"SpaceAndTildeStay", QStringLiteral(" ~"), QStringLiteral(" ~")},
        EscapeCase{"Delete", QStringLiteral("\x7F"), QStringLiteral("\\x7F")},
        EscapeCase{"C1", Utf16(0x80) + Utf16(0x85) + Utf16(0x9B) + Utf16(0x9F),
                   QStringLiteral("\\x80\\x85\\x9B\\x9F")},
        EscapeCase{"AfterC1Stays", Utf16(0xA0) + Utf16(0xFF), Utf16(0xA0) + Utf16(0xFF)},
        EscapeCase{"LineAndParagraphSeparators", Utf16(0x2028) + Utf16(0x2029),
                   QStringLiteral("\\u2028\\u2029")},
        EscapeCase{"EmbeddingsAndOverrides",
                   Utf16(0x202A) + Utf16(0x202B) + Utf16(0x202C) + Utf16(0x202D) + Utf16(0x202E),
                   QStringLiteral("\\u202A\\u202B\\u202C\\u202D\\u202E")},
        EscapeCase{"Isolates", Utf16(0x2066) + Utf16(0x2067) + Utf16(0x2068) + Utf16(0x2069),
                   QStringLiteral("\\u2066\\u2067\\u2068\\u2069")},
        EscapeCase{"NeighboursStay", Utf16(0x2027) + Utf16(0x202F) + Utf16(0x2065) + Utf16(0x206A),
                   Utf16(0x2027) + Utf16(0x202F) + Utf16(0x2065) + Utf16(0x206A)},
        EscapeCase{"DirectionMarks", Utf16(0x061C) + Utf16(0x200E) + Utf16(0x200F),
                   QStringLiteral("\\u061C\\u200E\\u200F")},
        EscapeCase{"JoinersStay", Utf16(0x200C) + Utf16(0x200D), Utf16(0x200C) + Utf16(0x200D)},
        EscapeCase{"OverrideReversesNoFileName", QStringLiteral("report\u202Egnp.exe"),
                   QStringLiteral("report\\u202Egnp.exe")},
        EscapeCase{"BackslashStays", QStringLiteral("C:\\MapData\\venue.map \\n"),
                   QStringLiteral("C:\\MapData\\venue.map \\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// Text read back from a file written escaped shows as the first time.
TEST(DisplayTextEdgeTest, ShowingWhatWasShownChangesNothing)
{
    const QString hostile = QStringLiteral("abc\u202EEVIL\u202C.exe\x1B[2J\r\n") + QChar(0);
    const QString once = DisplayText(hostile);
    EXPECT_EQ(once, QStringLiteral("abc\\u202EEVIL\\u202C.exe\\x1B[2J\\r\\n\\x00"));
    // Every escape is written in printable ASCII, and backslash is left alone, so a second pass
    // finds nothing to change.
    EXPECT_EQ(DisplayText(once), once);
}

struct BoundedCase
{
    const char* name;
    QString text;
    qsizetype max;
    QString shown;
};

class DisplayTextBoundedTest : public ::testing::TestWithParam<BoundedCase>
{
};

TEST_P(DisplayTextBoundedTest, CutsBeforeItEscapes)
{
    EXPECT_EQ(DisplayText(GetParam().text, GetParam().max), GetParam().shown);
}

// The limit counts input characters, not output: "Cut" keeps "Ann" of max 3 and adds U+2026, so
// the override after it never shows. With max 2, the kept U+202E and A become seven characters
// plus the ellipsis, and a limit that would end inside the emoji's pair keeps only "A".
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTextBoundedTest,
    ::testing::Values(BoundedCase{"Short", QStringLiteral("Ann\u202E"), 8, QStringLiteral("Ann\\u202E")},
                      BoundedCase{"Cut", QStringLiteral("Annabel\u202E"), 3, QStringLiteral("Ann\u2026")},
                      BoundedCase{"EscapeInTheKeptPart", QStringLiteral("\u202EAnnabel"), 2,
                                  QStringLiteral("\\u202EA\u2026")},
                      BoundedCase{"NeverHalfAPair", QStringLiteral("A\U0001F600B"), 2,
                                  QStringLiteral("A\u2026")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayTextEdgeTest, EveryCharacterOfTheBasicPlaneIsShownWithoutALineOrDirectionControl)
{
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // A lone surrogate is not a character on its own, so those units are left out of the
        // sweep.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const QString shown = DisplayText(QString(QChar(static_cast<char16_t>(c))));
        for (const QChar s : shown) {
            ASSERT_FALSE(DisplayEscape::IsEscaped(s.unicode())) << std::hex << static_cast<unsigned>(c);
            ASSERT_TRUE(s.unicode() >= 0x20 || c < 0x20) << std::hex << static_cast<unsigned>(c);
        }
        ASSERT_EQ(shown.size(), DisplayEscape::EscapedSize(static_cast<char16_t>(c)));
    }
}

TEST(DisplayTextEdgeTest, ATextWithNothingToEscapeIsSharedNotCopied)
{
    const QString text = QStringLiteral("Team ") + QString::number(42);
    const QString shown = DisplayText(text);
    // Comparing data pointers checks that text with nothing to escape comes back as the same
    // implicitly shared QString, with no copy made.
    EXPECT_EQ(shown.constData(), text.constData());
}

TEST(DisplayTextEdgeTest, EscapingTwiceChangesNothingMore)
{
    const QString text = QStringLiteral("a\nb\x1B\u202E\\x1B");
    EXPECT_EQ(DisplayText(DisplayText(text)), DisplayText(text));
    // The excerpt function must also leave its own output unchanged, matching a single DisplayText
    // pass.
    EXPECT_EQ(BoundedExcerpt(QStringView(BoundedExcerpt(QStringView(text)))), DisplayText(text));
}

} // namespace
