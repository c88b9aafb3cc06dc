/*
 * Checks both colour converters against fixed tables. BoolToColor reads an optional "first|second"
 * parameter: exactly two parts pick the first for true and the second otherwise. Any other
 * parameter falls back to a fixed default pair. Only a real bool true counts as true; missing,
 * text and number values all get the false colour. ConnectionStatusToColor gives a third colour to
 * anything that is not a bool.
 */
#include "viewmodels/Converters.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// An invalid QVariant, used both as a missing value and as a missing parameter.
const QVariant kNone;
const QVariant kTrue(true);
const QVariant kFalse(false);

struct ColorCase
{
    const char* name;
    QVariant value;
    QVariant parameter;
    QColor expected;
};

void PrintTo(const ColorCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoolToColorTest : public ::testing::TestWithParam<ColorCase>
{
};

TEST_P(BoolToColorTest, Converts)
{
    const ColorCase& c = GetParam();
    // The converter is built fresh for each case, so no case depends on another.
    EXPECT_EQ(Converters().BoolToColor(c.value, c.parameter), c.expected) << c.name;
}

// With one part or three parts the parameter is ignored, and the result is the same default as
// with no parameter at all.
INSTANTIATE_TEST_SUITE_P(
    Table, BoolToColorTest,
    ::testing::Values(
        ColorCase{"TrueWithPair", kTrue, QStringLiteral("#08D8B6|#D95B5B"), QColor(0x08, 0xD8, 0xB6)},
        ColorCase{"FalseWithPair", kFalse, QStringLiteral("#08D8B6|#D95B5B"), QColor(0xD9, 0x5B, 0x5B)},
        ColorCase{"TrueWithOnePart", kTrue, QStringLiteral("#08D8B6"), QColor(0x00, 0x80, 0x00)},
        ColorCase{"FalseWithOnePart", kFalse, QStringLiteral("#08D8B6"), QColor(0xFF, 0x00, 0x00)},
        ColorCase{"TrueWithThreeParts", kTrue, QStringLiteral("#111111|#222222|#333333"),
                  QColor(0x00, 0x80, 0x00)},
        ColorCase{"TrueWithoutParameter", kTrue, kNone, QColor(0x00, 0x80, 0x00)},
        ColorCase{"FalseWithoutParameter", kFalse, kNone, QColor(0xFF, 0x00, 0x00)},
        ColorCase{"NoValueIsFalse", kNone, QStringLiteral("#08D8B6|#D95B5B"), QColor(0xD9, 0x5B, 0x5B)},
        ColorCase{"TextValueIsFalse", QVariant(QStringLiteral("true")), kNone, QColor(0xFF, 0x00, 0x00)},
        ColorCase{"NumberValueIsFalse", QVariant(1), kNone, QColor(0xFF, 0x00, 0x00)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionStatusToColorTest, GreenRedOrGrey)
{
    const Converters converters;
    EXPECT_EQ(converters.ConnectionStatusToColor(kTrue), QColor(0x32, 0xCD, 0x32));
    EXPECT_EQ(converters.ConnectionStatusToColor(kFalse), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(converters.ConnectionStatusToColor(kNone), QColor(0x80, 0x80, 0x80));
    // The text "True" is grey like a missing value: a string is not converted to bool.
    EXPECT_EQ(converters.ConnectionStatusToColor(QVariant(QStringLiteral("True"))), QColor(0x80, 0x80, 0x80));
}

} // namespace
