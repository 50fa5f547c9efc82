#include "platform/SysTime.h"

#include "platform/SysSocket.h"
#include "platform/SysThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// The system's monotonic clock in microseconds (the clock the game's runs from).
uint64_t systemUs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The clock back at the system's pace when a test ends, whatever it checked.
struct ClockSpeed {
    explicit ClockSpeed(uint32_t factor) { sysTimeTestSpeedMonotonic(factor); }
    ~ClockSpeed() { sysTimeTestSpeedMonotonic(1); }
};

TEST(SysTime, ASpedUpClockRunsItsFactorFasterAndNeverGoesBack)
{
    const uint64_t before = sysMonotonicUs();
    {
        ClockSpeed speed(3);
        EXPECT_EQ(sysTimeTestMonotonicSpeed(), 3u);
        EXPECT_GE(sysMonotonicUs(), before) << "no jump back when the pace changes";
        // Between two readings of the sped clock, three times the system's time passed,
        // bounded by system readings taken inside and outside them (whatever the machine's
        // load made of the sleep).
        const uint64_t outerStart = systemUs();
        const uint64_t clockStart = sysMonotonicUs();
        const uint64_t innerStart = systemUs();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uint64_t innerEnd = systemUs();
        const uint64_t clockEnd = sysMonotonicUs();
        const uint64_t outerEnd = systemUs();
        EXPECT_GE(clockEnd - clockStart + 3, 3 * (innerEnd - innerStart));
        EXPECT_LE(clockEnd - clockStart, 3 * (outerEnd - outerStart) + 3);
        // A span of the clock is a third of it on the system's; a deadline ahead comes a third
        // as far ahead there.
        EXPECT_EQ(sysMonotonicSpanSystemUs(3000), 1000u);
        EXPECT_EQ(sysMonotonicSpanSystemUs(3001), 1001u);
        const uint64_t now = sysMonotonicUs();
        EXPECT_EQ(sysMonotonicSystemUs(now + 30000) - sysMonotonicSystemUs(now), 10000u);
    }
    // Back at the system's pace the clock keeps what it ran ahead: it never goes back.
    const uint64_t ahead = sysMonotonicUs();
    EXPECT_EQ(sysTimeTestMonotonicSpeed(), 1u);
    EXPECT_GE(sysMonotonicUs(), ahead);
    EXPECT_EQ(sysMonotonicSpanSystemUs(3000), 3000u);
}

// Every timed sleep and wait of the platform keeps to a sped clock: its time on the clock
// passes, in a hundredth of it on the system's. Unscaled, each would take its whole time
// (seconds); the bound on the system's time is far from both.
TEST(SysTime, SleepsAndWaitsKeepToASpedUpClock)
{
    ClockSpeed speed(100);
    constexpr uint64_t kWaitUs = 3'000'000;
    constexpr uint64_t kUnscaledBoundUs = 2'000'000;
    struct Wait {
        const char* name;
        void (*run)();
    };
    static SysEvent* event = sysEventCreate(false, false);
    static int socket = sysUdpSocketCreate();
    ASSERT_NE(event, nullptr);
    ASSERT_GE(socket, 0);
    const Wait waits[] = {
        {"sysSleepUs", [] { sysSleepUs(kWaitUs); }},
        {"sysSleepMs", [] { sysSleepMs(uint32_t(kWaitUs / 1000)); }},
        {"sysSleepUntilUs", [] { sysSleepUntilUs(sysMonotonicUs() + kWaitUs); }},
        {"sysEventWait", [] { EXPECT_EQ(sysEventWait(event, uint32_t(kWaitUs / 1000)), kSysWaitTimeout); }},
        {"sysSocketWaitReadable", [] { EXPECT_FALSE(sysSocketWaitReadable(socket, uint32_t(kWaitUs))); }},
    };
    for (const Wait& wait : waits) {
        SCOPED_TRACE(wait.name);
        const uint64_t systemStart = systemUs();
        const uint64_t clockStart = sysMonotonicUs();
        wait.run();
        const uint64_t clockEnd = sysMonotonicUs();
        const uint64_t systemEnd = systemUs();
        EXPECT_GE(clockEnd - clockStart, kWaitUs);
        EXPECT_LT(systemEnd - systemStart, kUnscaledBoundUs);
    }
    sysSocketClose(socket);
    sysEventDestroy(event);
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
