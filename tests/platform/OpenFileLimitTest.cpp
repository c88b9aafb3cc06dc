/*
 * Checks RaiseOpenFileLimit from three starting soft limits for open descriptors. The fixture
 * lowers the soft limit before each case and puts it back afterwards. One call must lift the soft
 * limit to the hard limit, report the values before and after, and leave the hard limit alone. A
 * second call must find the soft limit already at the hard limit and report no change.
 */
#include "platform/OpenFileLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

rlimit CurrentLimit()
{
    rlimit limit{};
    // A failing getrlimit is recorded as a test failure, but the zero-initialised limit is still
    // returned.
    EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    return limit;
}

// Each case starts from a chosen soft limit and puts the test process's own
// limit back afterwards.
class OpenFileLimitTest : public ::testing::TestWithParam<rlim_t>
{
protected:
    void SetUp() override
    {
        m_original = CurrentLimit();
        rlimit lowered = m_original;
        // The hard limit caps the chosen value, so RLIM_INFINITY starts the case already at the
        // hard limit; m_start keeps the value actually set, for the Before check.
        lowered.rlim_cur = std::min(GetParam(), m_original.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        m_start = lowered.rlim_cur;
    }
    void TearDown() override { setrlimit(RLIMIT_NOFILE, &m_original); }

    rlimit m_original{};
    rlim_t m_start = 0;
};

TEST_P(OpenFileLimitTest, RaisesTheSoftLimitToTheHardLimit)
{
    const OpenFileLimit result = RaiseOpenFileLimit();

    EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    EXPECT_EQ(result.Before, m_start);
    EXPECT_EQ(result.After, m_original.rlim_max);
    const rlimit now = CurrentLimit();
    EXPECT_EQ(now.rlim_cur, m_original.rlim_max);
    EXPECT_EQ(now.rlim_max, m_original.rlim_max) << "the hard limit is never changed";
}

TEST_P(OpenFileLimitTest, ASecondCallFindsNothingToDo)
{
    RaiseOpenFileLimit();
    const OpenFileLimit again = RaiseOpenFileLimit();

    EXPECT_TRUE(again.Error.isEmpty()) << again.Error.toStdString();
    EXPECT_EQ(again.Before, m_original.rlim_max);
    EXPECT_EQ(again.After, m_original.rlim_max);
}

// Far below, at the usual default, and already at the hard limit.
INSTANTIATE_TEST_SUITE_P(SoftLimits, OpenFileLimitTest,
                         ::testing::Values(rlim_t{64}, rlim_t{1024}, RLIM_INFINITY), [](const auto& info) {
                             return info.param == RLIM_INFINITY ? std::string("AtHardLimit")
                                                                : "Soft" + std::to_string(info.param);
                         });

} // namespace
