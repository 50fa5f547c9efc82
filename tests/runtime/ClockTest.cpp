/*
 * Checks the millisecond clock, the packed local date stamp and the split of a millisecond count
 * into calendar fields. Test hooks freeze the monotonic and wall clocks, so the expected values
 * are exact; the hooks act on shared state and have to be released for the tests that follow. The
 * timer period is shared as well: starting the clock requests it and shutting down gives it back.
 */
#include "runtime/Clock.h"

#include "platform/SysTime.h"

#include <gtest/gtest.h>

namespace clock_test {

namespace {

// 2019-06-12 14:05:00 UTC.
constexpr int64_t kJune12At1405 = 1560348300;

class FixedWallClock : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a fixed date does not leak into another test.
    void TearDown() override { sysTimeTestClearWallClock(); }
};

} // namespace

TEST(Clock, ReadsBeforeAnySetUpAndFollowsTheFrozenClock)
{
    // No clockInit here: the first read chooses the source itself.
    const uint64_t first = msClock();
    EXPECT_GE(msClock(), first);
    EXPECT_TRUE(clockUsesTimerPeriod());
    EXPECT_EQ(clockPeriod(), 1u);

    sysTimeTestFreezeMonotonic(123'456'789);
    // The frozen value is in microseconds and is cut to whole milliseconds. Adding 544 gives
    // 123'457'333, which reads as 123'457.
    EXPECT_EQ(msClock(), 123'456u);
    sysTimeTestAdvanceMonotonic(544);
    EXPECT_EQ(msClock(), 123'457u);
    sysTimeTestReleaseMonotonic();
}

TEST(Clock, PeriodIsRequestedOnceAndGivenBackOnce)
{
    clockInit();
    clockInit();
    // The second clockInit adds no request, and below the second clockTerm gives back nothing
    // more.
    const int held = sysTimerPeriodRequests();
    EXPECT_EQ(held, 1);
    clockTerm();
    EXPECT_EQ(sysTimerPeriodRequests(), held - 1);
    clockTerm();
    EXPECT_EQ(sysTimerPeriodRequests(), held - 1);
    msClock();  // still readable after shut-down
}

TEST_F(FixedWallClock, DateStampHoldsTheLocalFields)
{
    sysTimeTestSetWallClock(kJune12At1405, 0);
    uint32_t stamp = 0;
    timePackLocalStamp(&stamp);
    // Fields from the lowest bit: minute in 6 bits, hour in 5, day in 5, month in 4 and the
    // two-digit year in 7. The five bits above them are not part of the date.
    EXPECT_EQ(stamp & 0x3Fu, 5u);
    EXPECT_EQ(stamp >> 6 & 0x1Fu, 14u);
    EXPECT_EQ(stamp >> 11 & 0x1Fu, 12u);
    EXPECT_EQ(stamp >> 16 & 0x0Fu, 6u);
    EXPECT_EQ(stamp >> 20 & 0x7Fu, 19u);
    EXPECT_EQ(stamp >> 27, 0u);
    EXPECT_EQ(stamp, 5u | 14u << 6 | 12u << 11 | 6u << 16 | 19u << 20);
}

TEST_F(FixedWallClock, DateStampKeepsTheTopFiveBits)
{
    // The same local time reached from another zone.
    sysTimeTestSetWallClock(kJune12At1405 - 9 * 3600, 9 * 3600);
    // Starting from all ones shows that the date bits are replaced while the top five survive.
    uint32_t stamp = 0xFFFFFFFFu;
    timePackLocalStamp(&stamp);
    EXPECT_EQ(stamp, 0xF8000000u | 5u | 14u << 6 | 12u << 11 | 6u << 16 | 19u << 20);
    // A null target is accepted; the call only has to return.
    timePackLocalStamp(nullptr);
}

TEST(Clock, CalendarFieldsOfMillisecondCounts)
{
    struct Case {
        uint64_t ms;
        CalendarTime expected;  // year, month, weekday, day, hour, minute, second, ms
    };
    // Months count from 1 and weekdays from Sunday as 0: the first day of 1970 was a Thursday, so
    // 4. The last row is the final millisecond of 1972, a Sunday.
    const Case cases[] = {
        {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {86'399'999, {1970, 1, 4, 1, 23, 59, 59, 999}},
        {uint64_t(kJune12At1405) * 1000 + 7'089, {2019, 6, 3, 12, 14, 5, 7, 89}},
        {951'782'400'000, {2000, 2, 2, 29, 0, 0, 0, 0}},     // leap day of a century leap year
        {4'107'542'400'000, {2100, 3, 1, 1, 0, 0, 0, 0}},    // 2100 is no leap year
        {94'694'399'999, {1972, 12, 0, 31, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        const CalendarTime t = timeMsToCalendar(c.ms);
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(t.year, c.expected.year);
        EXPECT_EQ(t.month, c.expected.month);
        EXPECT_EQ(t.weekday, c.expected.weekday);
        EXPECT_EQ(t.day, c.expected.day);
        EXPECT_EQ(t.hour, c.expected.hour);
        EXPECT_EQ(t.minute, c.expected.minute);
        EXPECT_EQ(t.second, c.expected.second);
        EXPECT_EQ(t.millisecond, c.expected.millisecond);
    }
}

} // namespace clock_test
