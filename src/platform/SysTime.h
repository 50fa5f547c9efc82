#pragma once

// Clocks and dates: the monotonic clock every timer of the game reads, the wall clock and
// local date used where a record carries a date, and the timer-period calls that have no
// meaning here but whose bookkeeping callers still see.
//
// Tests can freeze the monotonic clock and fix the wall clock, so that replays and every
// other dated record come out the same byte for byte.

#include <cstdint>

// A broken-down date and time.
struct SysDateTime {
    int year = 0;         // full year, e.g. 2019
    int month = 0;        // 1-12
    int day = 0;          // 1-31
    int weekday = 0;      // 0 Sunday .. 6 Saturday
    int hour = 0;         // 0-23
    int minute = 0;       // 0-59
    int second = 0;       // 0-60
    int millisecond = 0;  // 0-999
    int yearDay = 0;      // 0-365, days since 1 January
};

// [SECTION] Monotonic clock

// Microseconds of a clock that never goes back (counted from an arbitrary start).
uint64_t sysMonotonicUs();
// The same clock in whole milliseconds.
uint64_t sysMonotonicMs();

// [SECTION] Timer periods

// The range of timer periods the system offers, in ms. Always succeeds here (1 ms minimum:
// sleeps and the clock are precise without asking).
bool sysTimerGetDevCaps(uint32_t* minPeriodMs, uint32_t* maxPeriodMs);
// Ask for (and give back) a timer period. No effect here; the nesting is counted so that
// callers and tests can check each request is given back. Both return 0 (no error).
uint32_t sysTimerBeginPeriod(uint32_t periodMs);
uint32_t sysTimerEndPeriod(uint32_t periodMs);
// How many period requests are outstanding.
int sysTimerPeriodRequests();

// [SECTION] Wall clock and date

// Seconds since 1970-01-01 00:00 UTC.
int64_t sysWallClockSeconds();
// The current local date and time.
void sysLocalTime(SysDateTime* out);
// The local date and time of `unixSeconds` (seconds since 1970-01-01 00:00 UTC), in the
// system's time zone, or at the test offset while the wall clock is fixed.
void sysLocalTimeOf(int64_t unixSeconds, SysDateTime* out);

// [SECTION] Test hooks

// Stop the monotonic clock at `us`; it then moves only through sysTimeTestAdvanceMonotonic.
void sysTimeTestFreezeMonotonic(uint64_t us);
void sysTimeTestAdvanceMonotonic(uint64_t us);
// Let the monotonic clock run from the system again.
void sysTimeTestReleaseMonotonic();
// Whether the monotonic clock is frozen: a thread that sleeps until a deadline on that clock
// cannot sleep in real time then, as the clock may be stepped past it at any moment.
bool sysTimeTestMonotonicFrozen();
// Run the monotonic clock `factor` times as fast as the system's from now on, without a jump
// (1 gives back the system's pace). The process's timed sleeps and waits (SysThread's, and
// SysSocket's wait for a datagram) keep to the clock, so the whole program runs that much
// faster, its frames, timers and link waits alike: for a headless cabinet in a test whose
// checks count frames and messages, never seconds. Set it while no other thread reads the
// clock (before the program starts).
void sysTimeTestSpeedMonotonic(uint32_t factor);
// The factor the clock runs at (1 unless a test has sped it up).
uint32_t sysTimeTestMonotonicSpeed();
// The system's monotonic microsecond at which the clock reads `us` (a deadline to sleep to).
uint64_t sysMonotonicSystemUs(uint64_t us);
// A span of the clock in the system's time: `us` divided by the speed, rounded up.
uint64_t sysMonotonicSpanSystemUs(uint64_t us);
// Fix the wall clock at `unixSeconds`; local time is then that moment shifted by
// `utcOffsetSeconds`, whatever the machine's time zone.
void sysTimeTestSetWallClock(int64_t unixSeconds, int32_t utcOffsetSeconds);
// Read the wall clock and time zone from the system again.
void sysTimeTestClearWallClock();
