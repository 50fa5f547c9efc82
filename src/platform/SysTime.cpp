/*
 * Reads the system's monotonic and real-time clocks and lets test hooks put other values in their
 * place. A monotonic read takes the frozen value first, then the paced clock, then the plain
 * system reading; the conversions back to system time undo the pace but do not look at the freeze.
 * Wall-clock reads switch in the same way between the system and a fixed moment. The overrides are
 * shared atomics: a hook stores the values before the flag or pace that makes readers use them.
 */
#include "platform/SysTime.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<bool> g_monotonicFrozen{false};
std::atomic<uint64_t> g_monotonicFrozenUs{0};

// Once a test has set the clock's pace it reads g_speedOriginUs + speed x (the system's
// clock - g_speedSystemOriginUs), at pace 1 too (which keeps what it ran ahead); 0: never set,
// the system's clock as it is.
std::atomic<uint32_t> g_speed{0};
std::atomic<uint64_t> g_speedSystemOriginUs{0};
std::atomic<uint64_t> g_speedOriginUs{0};

std::atomic<int> g_periodRequests{0};

uint64_t systemMonotonicUs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

std::atomic<bool> g_wallFixed{false};
std::atomic<int64_t> g_wallSeconds{0};
std::atomic<int32_t> g_wallOffset{0};

// tm counts years from 1900 and months from 0, so 119 and 0 become 2019 and 1.
void fromTm(const tm& t, int millisecond, SysDateTime* out)
{
    out->year = t.tm_year + 1900;
    out->month = t.tm_mon + 1;
    out->day = t.tm_mday;
    out->weekday = t.tm_wday;
    out->hour = t.tm_hour;
    out->minute = t.tm_min;
    out->second = t.tm_sec;
    out->millisecond = millisecond;
    out->yearDay = t.tm_yday;
}

} // namespace

// [SECTION] Monotonic clock

uint64_t sysMonotonicUs()
{
    if (g_monotonicFrozen.load(std::memory_order_acquire))
        return g_monotonicFrozenUs.load(std::memory_order_relaxed);
    const uint64_t system = systemMonotonicUs();
    const uint32_t speed = g_speed.load(std::memory_order_acquire);
    if (speed == 0)
        return system;
    const uint64_t systemOrigin = g_speedSystemOriginUs.load(std::memory_order_relaxed);
    // A reading taken before the origin counts as no time passed; the unsigned subtraction would
    // otherwise wrap to a huge span.
    const uint64_t since = system > systemOrigin ? system - systemOrigin : 0;
    return g_speedOriginUs.load(std::memory_order_relaxed) + since * speed;
}

uint64_t sysMonotonicSystemUs(uint64_t us)
{
    const uint32_t speed = g_speed.load(std::memory_order_acquire);
    if (speed == 0)
        return us;
    const uint64_t origin = g_speedOriginUs.load(std::memory_order_relaxed);
    const uint64_t systemOrigin = g_speedSystemOriginUs.load(std::memory_order_relaxed);
    if (us <= origin)
        return systemOrigin;
    // Rounded up so that the clock has reached `us` by then. With origins 1000 (clock) and 500
    // (system) at speed 4, 1010 gives 503, where the clock reads 1012; 502 would read only 1008.
    return systemOrigin + (us - origin + speed - 1) / speed;
}

uint64_t sysMonotonicSpanSystemUs(uint64_t us)
{
    const uint32_t speed = g_speed.load(std::memory_order_acquire);
    // Speed 0 (never set) must not reach the division.
    return speed <= 1 ? us : (us + speed - 1) / speed;
}

uint64_t sysMonotonicMs() { return sysMonotonicUs() / 1000u; }

// [SECTION] Timer periods

bool sysTimerGetDevCaps(uint32_t* minPeriodMs, uint32_t* maxPeriodMs)
{
    if (minPeriodMs)
        *minPeriodMs = 1;
    if (maxPeriodMs)
        *maxPeriodMs = 1000000;
    return true;
}

uint32_t sysTimerBeginPeriod(uint32_t)
{
    g_periodRequests.fetch_add(1);
    return 0;
}

uint32_t sysTimerEndPeriod(uint32_t)
{
    g_periodRequests.fetch_sub(1);
    return 0;
}

int sysTimerPeriodRequests() { return g_periodRequests.load(); }

// [SECTION] Wall clock and date

int64_t sysWallClockSeconds()
{
    if (g_wallFixed.load(std::memory_order_acquire))
        return g_wallSeconds.load(std::memory_order_relaxed);
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec);
}

void sysLocalTime(SysDateTime* out)
{
    if (!out)
        return;
    if (g_wallFixed.load(std::memory_order_acquire)) {
        sysLocalTimeOf(g_wallSeconds.load(std::memory_order_relaxed), out);
        return;
    }
    tm parts{};
    timespec now;
    // One reading supplies both the seconds and the milliseconds, so the two cannot straddle a
    // second boundary.
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &parts);
    fromTm(parts, static_cast<int>(now.tv_nsec / 1000000L), out);
}

void sysLocalTimeOf(int64_t unixSeconds, SysDateTime* out)
{
    if (!out)
        return;
    tm parts{};
    if (g_wallFixed.load(std::memory_order_acquire)) {
        // The offset is added first and the sum split as UTC, which keeps the machine's time zone
        // out: 0 with an offset of 32400 gives 09:00 on 1 January 1970.
        const time_t shifted = static_cast<time_t>(unixSeconds + g_wallOffset.load(std::memory_order_relaxed));
        gmtime_r(&shifted, &parts);
    } else {
        const time_t seconds = static_cast<time_t>(unixSeconds);
        localtime_r(&seconds, &parts);
    }
    fromTm(parts, 0, out);
}

// [SECTION] Test hooks

void sysTimeTestFreezeMonotonic(uint64_t us)
{
    g_monotonicFrozenUs.store(us, std::memory_order_relaxed);
    // Release pairs with the acquire in sysMonotonicUs: a reader that sees the flag also sees the
    // value stored above.
    g_monotonicFrozen.store(true, std::memory_order_release);
}

// Moves only the stored value, so it shows only while frozen; a new freeze overwrites it.
void sysTimeTestAdvanceMonotonic(uint64_t us) { g_monotonicFrozenUs.fetch_add(us); }

void sysTimeTestReleaseMonotonic() { g_monotonicFrozen.store(false, std::memory_order_release); }

bool sysTimeTestMonotonicFrozen() { return g_monotonicFrozen.load(std::memory_order_acquire); }

void sysTimeTestSpeedMonotonic(uint32_t factor)
{
    // The clock goes on from where it stands: the new pace counts from this moment.
    const uint64_t now = sysMonotonicUs();
    // `now` had to be read before this store, as it is worked out from the old origins.
    g_speedOriginUs.store(now, std::memory_order_relaxed);
    g_speedSystemOriginUs.store(systemMonotonicUs(), std::memory_order_relaxed);
    // A factor of 0 is stored as 1, since 0 would make readers ignore the origins.
    g_speed.store(factor ? factor : 1, std::memory_order_release);
}

uint32_t sysTimeTestMonotonicSpeed()
{
    const uint32_t speed = g_speed.load(std::memory_order_acquire);
    return speed ? speed : 1;
}

void sysTimeTestSetWallClock(int64_t unixSeconds, int32_t utcOffsetSeconds)
{
    g_wallSeconds.store(unixSeconds, std::memory_order_relaxed);
    g_wallOffset.store(utcOffsetSeconds, std::memory_order_relaxed);
    g_wallFixed.store(true, std::memory_order_release);
}

void sysTimeTestClearWallClock() { g_wallFixed.store(false, std::memory_order_release); }
