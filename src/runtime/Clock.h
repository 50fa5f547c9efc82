#pragma once

#include <cstdint>

// The game's clocks: one millisecond clock for every timer, the calendar split of a
// millisecond count, and the packed local date stamp of saved and sent records.

// Milliseconds of the game's clock. The source is chosen the first time any caller asks
// (start-up code reads the clock before the system is set up), so it needs no set-up call.
uint64_t msClock();

// Choose the clock source once per process (msClock does it on first use too): when the
// timer offers a period below 10 ms, that period is requested; otherwise the plain tick
// count serves with a recorded period of 1.
void clockInit();
// Give back the timer period requested by clockInit (once).
void clockTerm();
// The timer period the clock runs at, in ms.
uint32_t clockPeriod();
// Whether the clock source requested a timer period.
bool clockUsesTimerPeriod();

// A calendar split of a millisecond count.
struct CalendarTime {
    uint16_t year = 0;
    uint16_t month = 0;    // 1-12
    uint16_t weekday = 0;  // 0 Sunday .. 6 Saturday
    uint16_t day = 0;      // 1-31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t millisecond = 0;
};

// Split `ms`, counted from 1970-01-01 00:00, into calendar fields.
CalendarTime timeMsToCalendar(uint64_t ms);

// Pack the current local time into `word`: bits 0-5 minute, 6-10 hour, 11-15 day,
// 16-19 month (1-12), 20-26 year modulo 100; bits 27-31 keep their value.
void timePackLocalStamp(uint32_t* word);
