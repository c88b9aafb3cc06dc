/*
 * Tests when a player dot's coordinate text changes and when that change is announced. Each row
 * places the dot, reads its text, clears pending flags with TakeChanges, counts notices, and then
 * moves the dot. The text, the CoordinateTextChanged signal and the CoordinateTextChange flag must
 * then all agree on whether the shown text changed. Rounding to tenths, the sign near zero, NaN
 * and infinity decide the outcome.
 */
#include "viewmodels/PlayerDotViewModel.h"

#include "support/QtPrinters.h"
#include "support/launch/SignalCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Another NaN than kNaN: its bits differ, its text does not.
float OtherNaN()
{
    return std::nanf("7");
}

struct Move
{
    const char* name;
    float fromX, fromZ;
    float toX, toZ;
    QString text; // after the move
    bool noticed; // whether the text changed
};

class PlayerDotCoordinateTextTest : public ::testing::TestWithParam<Move>
{
};

// The coordinate text is made when it is read; its change notice follows
// the shown tenths, so it comes exactly when the text changes.
TEST_P(PlayerDotCoordinateTextTest, NoticeComesExactlyWhenTheTextChanges)
{
    const Move& move = GetParam();
    PlayerDotViewModel dot{QDateTime()};
    dot.SetWorld(move.fromX, move.fromZ);
    const QString before = dot.CoordinateText();
    // Clears the flags set by the first placement so the check below sees only those of the move.
    dot.TakeChanges();
    // Attached after the first placement, so only the move's notice is counted.
    const SignalCounter notices(&dot, &PlayerDotViewModel::CoordinateTextChanged);

    dot.SetWorld(move.toX, move.toZ);

    EXPECT_EQ(dot.CoordinateText(), move.text);
    EXPECT_EQ(notices.count(), move.noticed ? 1 : 0);
    EXPECT_EQ((dot.TakeChanges() & PlayerDotViewModel::CoordinateTextChange) != 0, move.noticed);
    EXPECT_EQ(before != dot.CoordinateText(), move.noticed);
}

// 1.51 to 1.54 still shows 1.5, so there is no notice. -0.04 and 0.04 both show 0.0 without a
// minus. -0.25 shows -0.3, rounding halves away from zero. Two different NaNs both show nan, so
// there is no notice.
INSTANTIATE_TEST_SUITE_P(
    Moves, PlayerDotCoordinateTextTest,
    ::testing::Values(Move{"WithinATenth", 1.51f, 2.0f, 1.54f, 2.02f, "X 1.5  Z 2.0m", false},
                      Move{"AcrossATenth", 1.54f, 2.0f, 1.56f, 2.0f, "X 1.6  Z 2.0m", true},
                      Move{"ZAlone", 1.0f, 2.0f, 1.0f, -2.0f, "X 1.0  Z -2.0m", true},
                      Move{"AroundZeroNoMinus", -0.04f, 0.0f, 0.04f, 0.0f, "X 0.0  Z 0.0m", false},
                      Move{"HalfRoundsAway", 0.0f, 0.0f, 0.05f, -0.25f, "X 0.1  Z -0.3m", true},
                      Move{"FromTheStart", 0.0f, 0.0f, 0.01f, -0.01f, "X 0.0  Z 0.0m", false},
                      Move{"LosesItsPosition", 1.0f, 1.0f, kNaN, 1.0f, "X nan  Z 1.0m", true},
                      Move{"AnotherNaN", kNaN, kNaN, OtherNaN(), kNaN, "X nan  Z nanm", false},
                      Move{"FindsItsPosition", kNaN, kNaN, 3.0f, 4.0f, "X 3.0  Z 4.0m", true},
                      Move{"StaysInfinite", kInf, 1.0f, kInf, 1.02f, "X inf  Z 1.0m", false}),
    [](const ::testing::TestParamInfo<Move>& info) { return std::string(info.param.name); });

} // namespace
