#include "platform/SysTime.h"

#include <gtest/gtest.h>

namespace sys_time_test {

TEST(SysTime, MonotonicClockCanBeFrozenAndAdvanced)
{
    const uint64_t before = sysMonotonicUs();
    EXPECT_GE(sysMonotonicUs(), before);
    sysTimeTestFreezeMonotonic(7'000'999);
    EXPECT_EQ(sysMonotonicUs(), 7'000'999u);
    EXPECT_EQ(sysMonotonicMs(), 7'000u);
    sysTimeTestAdvanceMonotonic(1);
    EXPECT_EQ(sysMonotonicMs(), 7'001u);
    sysTimeTestReleaseMonotonic();
    EXPECT_GE(sysMonotonicUs(), before);
}

TEST(SysTime, FixedWallClockGivesTheSameLocalTimeEverywhere)
{
    // 2019-06-12 05:05:30 UTC, shown nine hours ahead.
    sysTimeTestSetWallClock(1560315930, 9 * 3600);
    EXPECT_EQ(sysWallClockSeconds(), 1560315930);
    SysDateTime t;
    sysLocalTime(&t);
    EXPECT_EQ(t.year, 2019);
    EXPECT_EQ(t.month, 6);
    EXPECT_EQ(t.day, 12);
    EXPECT_EQ(t.weekday, 3);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 30);
    EXPECT_EQ(t.millisecond, 0);
    sysTimeTestClearWallClock();
    EXPECT_NE(sysWallClockSeconds(), 1560315930);  // the system's clock again
}

} // namespace sys_time_test
