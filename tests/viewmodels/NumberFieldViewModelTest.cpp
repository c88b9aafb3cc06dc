/*
 * Tests the number field view model: the static ParsePort, ParseFloat and FormatFloat helpers
 * through tables of text and value, and then a live field. In the live field, a store callback
 * records each value the field hands on and echoes it back through Show. Each table row carries
 * its input, so a change to the parsers fails the row for that exact text. The fixture tests then
 * pin the order of Edit, Tidy and Show: Edit keeps the text as typed and hands a valid value on at
 * once, Tidy rewrites accepted text, and Show marks a value the kind cannot store.
 */
#include "viewmodels/NumberFieldViewModel.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// One row of the port table: the text typed, and the port expected or nullopt when the text must
// be refused.
struct PortCase
{
    const char* text;
    std::optional<int> port;
};

class ParsePortTest : public ::testing::TestWithParam<PortCase>
{
};

TEST_P(ParsePortTest, OnlyDigitsFromOneTo65535)
{
    // The text is streamed after the check so a failing row names its input; an engaged optional
    // never equals nullopt.
    EXPECT_EQ(NumberFieldViewModel::ParsePort(QString::fromUtf8(GetParam().text)), GetParam().port)
        << GetParam().text;
}

// Accepted: 1 through 65535, with surrounding spaces trimmed. Refused: leading zeros, 0, 65536, a
// number past 32 bits, either sign, a decimal point, empty text, a trailing letter and full-width
// digits.
INSTANTIATE_TEST_SUITE_P(Texts, ParsePortTest,
                         ::testing::Values(PortCase{"1", 1}, PortCase{"7799", 7799}, PortCase{"65535", 65535},
                                           PortCase{" 8080 ", 8080}, PortCase{"007799", std::nullopt},
                                           PortCase{"0", std::nullopt}, PortCase{"65536", std::nullopt},
                                           PortCase{"6553600000", std::nullopt}, PortCase{"-5", std::nullopt},
                                           PortCase{"+5", std::nullopt}, PortCase{"80.0", std::nullopt},
                                           PortCase{"", std::nullopt}, PortCase{"80a", std::nullopt},
                                           PortCase{"８０", std::nullopt}));

struct FloatCase
{
    const char* text;
    std::optional<float> value;
};

class ParseFloatTest : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(ParseFloatTest, OnlyNumbersAFloatHolds)
{
    // An optional float compares by float ==, so the parsed value must match the literal exactly.
    EXPECT_EQ(NumberFieldViewModel::ParseFloat(QString::fromUtf8(GetParam().text)), GetParam().value)
        << GetParam().text;
}

// Float max written out in full is accepted, while 3.5e38 and the 40-digit number, both above it,
// are refused rather than turned into infinity; inf, nan, a decimal comma, a lone minus and
// letters are refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFloatTest,
    ::testing::Values(FloatCase{"10", 10.0f}, FloatCase{"-3.75", -3.75f}, FloatCase{"0.1", 0.1f},
                      FloatCase{" 2 ", 2.0f}, FloatCase{"3.4e38", 3.4e38f},
                      FloatCase{"340282346638528859811704183484516925440", std::numeric_limits<float>::max()},
                      FloatCase{"3.5e38", std::nullopt},
                      FloatCase{"9999999999999999999999999999999999999999", std::nullopt},
                      FloatCase{"inf", std::nullopt}, FloatCase{"-inf", std::nullopt},
                      FloatCase{"nan", std::nullopt}, FloatCase{"1,5", std::nullopt},
                      FloatCase{"", std::nullopt}, FloatCase{"-", std::nullopt},
                      FloatCase{"abc", std::nullopt}));

struct FormatCase
{
    float value;
    const char* text;
};

class FormatFloatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatFloatTest, ShortestPlainTextThatReadsBack)
{
    const QString text = NumberFieldViewModel::FormatFloat(GetParam().value);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
    // Formatting must lose nothing: the shown text parses back to the very same float.
    EXPECT_EQ(NumberFieldViewModel::ParseFloat(text), GetParam().value) << "the text reads back";
}

// 1e10 and 1e-7 come out in plain digits with no exponent. -0 shows as 0, which still reads back
// because 0 == -0. 16777217 is one past 2^24 and not a float, so the literal rounds to 16777216,
// which is what shows.
INSTANTIATE_TEST_SUITE_P(Values, FormatFloatTest,
                         ::testing::Values(FormatCase{10.0f, "10"}, FormatCase{0.1f, "0.1"},
                                           FormatCase{-2.25f, "-2.25"}, FormatCase{359.5f, "359.5"},
                                           FormatCase{1e10f, "10000000000"}, FormatCase{1e-7f, "0.0000001"},
                                           FormatCase{-0.0f, "0"}, FormatCase{16777217.0f, "16777216"}));

class NumberFieldTest : public ::testing::Test
{
protected:
    // Each call replaces the previous field, so a reference from an earlier call dangles after the
    // next one. The callback captures this, and taken keeps collecting across fields.
    NumberFieldViewModel& Field(NumberFieldViewModel::Kind kind)
    {
        m_field = std::make_unique<NumberFieldViewModel>(kind, [this](double v) {
            taken.push_back(v);
            // The form echoes the value back, as ConfigViewModel does.
            m_field->Show(v);
        });
        return *m_field;
    }

    // Every value passed to the store callback, in order.
    std::vector<double> taken;
    std::unique_ptr<NumberFieldViewModel> m_field;
};

TEST_F(NumberFieldTest, TypingKeepsTheTextAsTypedWhileTheValueGoesOn)
{
    NumberFieldViewModel& field = Field(NumberFieldViewModel::Kind::Float);
    // "1." already parses as 1, so each of the four edits hands a value on, even an unchanged one:
    // 1, 1, 1.5, 1.5.
    for (const char* typed : {"1", "1.", "1.5", "1.50"}) {
        field.Edit(QString::fromLatin1(typed));
        EXPECT_EQ(field.Text(), QString::fromLatin1(typed)) << "never rewritten under the caret";
        EXPECT_TRUE(field.IsValid()) << typed;
    }
    EXPECT_EQ(taken, (std::vector<double>{1, 1, 1.5, 1.5}));
    // Tidy replaces the typed text with the formatted value, so "1.50" becomes "1.5".
    field.Tidy();
    EXPECT_EQ(field.Text(), QStringLiteral("1.5"));
}

TEST_F(NumberFieldTest, ARefusedTextStaysMarkedAndIsNotTidiedAway)
{
    NumberFieldViewModel& field = Field(NumberFieldViewModel::Kind::Port);
    // Show never calls the store callback (taken is still empty below), and it runs before the
    // counter is connected, so errors counts only the edits.
    field.Show(7799);
    int errors = 0;
    QObject::connect(&field, &NumberFieldViewModel::ErrorChanged, &field, [&] { ++errors; });
    // 65536 is out of range: one ErrorChanged for becoming invalid, and nothing is stored.
    field.Edit(QStringLiteral("65536"));
    EXPECT_FALSE(field.IsValid());
    EXPECT_EQ(errors, 1);
    // Tidy leaves refused text as typed so the mark stays on what the user wrote.
    field.Tidy();
    EXPECT_EQ(field.Text(), QStringLiteral("65536"));
    EXPECT_TRUE(taken.empty());
    // Turning valid again gives the second ErrorChanged, and 7801 is the only value ever stored.
    field.Edit(QStringLiteral("7801"));
    EXPECT_TRUE(field.IsValid());
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(taken, std::vector<double>{7801});
}

struct ReasonCase
{
    const char* name;
    NumberFieldViewModel::Kind kind;
    const char* typed;
    const char* reason;
};

// Combines the fixture with a parameter so each row builds its own field.
class NumberFieldReasonTest : public NumberFieldTest, public ::testing::WithParamInterface<ReasonCase>
{
};

TEST_P(NumberFieldReasonTest, SaysWhyATextCannotBeStored)
{
    NumberFieldViewModel& field = Field(GetParam().kind);
    field.Edit(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(field.Error(), QString::fromUtf8(GetParam().reason));
}

// Empty port text gets the same message as an out-of-range port. For floats, a value too large and
// infinity share one message, a lone minus and nan share another, and a storable value leaves
// Error empty.
INSTANTIATE_TEST_SUITE_P(
    Reasons, NumberFieldReasonTest,
    ::testing::Values(
        ReasonCase{"PortOutOfRange", NumberFieldViewModel::Kind::Port, "65536", "端口须在 1 至 65535 之间"},
        ReasonCase{"PortNotANumber", NumberFieldViewModel::Kind::Port, "", "端口须在 1 至 65535 之间"},
        ReasonCase{"FloatTooLarge", NumberFieldViewModel::Kind::Float, "1e39", "数值过大"},
        ReasonCase{"FloatInfinite", NumberFieldViewModel::Kind::Float, "inf", "数值过大"},
        ReasonCase{"FloatNotANumber", NumberFieldViewModel::Kind::Float, "-", "请输入数字"},
        ReasonCase{"FloatNaN", NumberFieldViewModel::Kind::Float, "nan", "请输入数字"},
        ReasonCase{"Storable", NumberFieldViewModel::Kind::Float, "-1e3", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NumberFieldTest, ShownValuesAreMarkedWhenTheyCannotBeStored)
{
    NumberFieldViewModel& ports = Field(NumberFieldViewModel::Kind::Port);
    // Show writes the value into the text even when the kind cannot store it, and marks the field
    // invalid; a later valid Show clears the mark.
    ports.Show(0);
    EXPECT_EQ(ports.Text(), QStringLiteral("0"));
    EXPECT_FALSE(ports.IsValid());
    ports.Show(9258);
    EXPECT_TRUE(ports.IsValid());

    // This second Field call destroys the port field, so ports is not used again.
    NumberFieldViewModel& floats = Field(NumberFieldViewModel::Kind::Float);
    floats.Show(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(floats.IsValid());
}

} // namespace
