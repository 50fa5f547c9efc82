#include "runtime/Clock.h"

#include "platform/SysTime.h"

#include <atomic>

namespace {

// The clock source, chosen once: when the timer offers a period below 10 ms that period is
// requested, otherwise the plain tick count serves with a recorded period of 1.
struct ClockSource {
    ClockSource()
    {
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        if (sysTimerGetDevCaps(&minimum, &maximum) && minimum < 10) {
            sysTimerBeginPeriod(minimum);
            timerPeriod = true;
            period = minimum;
            periodHeld.store(true);
        }
    }

    bool timerPeriod = false;  // the timer was asked for its minimum period
    uint32_t period = 1;       // ms
    std::atomic<bool> periodHeld{false};
};

// Made on first use, which the language makes thread-safe: the clock is read before the
// system is set up and from every thread.
ClockSource& clockSource()
{
    static ClockSource source;
    return source;
}

} // namespace

uint64_t msClock()
{
    clockSource();
    // Both sources (the timer with its period raised and the plain tick count) are the
    // monotonic clock here.
    return sysMonotonicMs();
}

void clockInit() { clockSource(); }

void clockTerm()
{
    ClockSource& source = clockSource();
    if (source.periodHeld.exchange(false))
        sysTimerEndPeriod(source.period);
}

uint32_t clockPeriod() { return clockSource().period; }

bool clockUsesTimerPeriod() { return clockSource().timerPeriod; }

CalendarTime timeMsToCalendar(uint64_t ms)
{
    CalendarTime out;
    const uint64_t days = ms / 86400000u;
    const uint64_t t = ms % 86400000u;
    out.hour = static_cast<uint16_t>(t / 3600000u);
    out.minute = static_cast<uint16_t>(t / 60000u % 60u);
    out.second = static_cast<uint16_t>(t / 1000u % 60u);
    out.millisecond = static_cast<uint16_t>(t % 1000u);
    // 1970-01-01 was a Thursday.
    out.weekday = static_cast<uint16_t>((days + 4) % 7);

    // Civil date from a day count, on 400-year eras starting on 0000-03-01 (the leap day
    // then falls at the end of each year, which keeps the month arithmetic linear).
    const uint64_t z = days + 719468u;
    const uint64_t era = z / 146097u;
    const uint64_t dayOfEra = z - era * 146097u;
    const uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460u + dayOfEra / 36524u - dayOfEra / 146096u) / 365u;
    const uint64_t dayOfYear = dayOfEra - (365u * yearOfEra + yearOfEra / 4u - yearOfEra / 100u);
    const uint64_t shiftedMonth = (5u * dayOfYear + 2u) / 153u;  // 0 = March
    const uint64_t day = dayOfYear - (153u * shiftedMonth + 2u) / 5u + 1u;
    const uint64_t month = shiftedMonth < 10u ? shiftedMonth + 3u : shiftedMonth - 9u;
    const uint64_t year = yearOfEra + era * 400u + (month <= 2u ? 1u : 0u);
    out.year = static_cast<uint16_t>(year);
    out.month = static_cast<uint16_t>(month);
    out.day = static_cast<uint16_t>(day);
    return out;
}

void timePackLocalStamp(uint32_t* word)
{
    if (!word)
        return;
    SysDateTime now;
    sysLocalTime(&now);
    const uint32_t year = static_cast<uint32_t>(now.year % 100);
    const uint32_t stamp = (static_cast<uint32_t>(now.minute) & 0x3Fu)
                         | (static_cast<uint32_t>(now.hour) & 0x1Fu) << 6
                         | (static_cast<uint32_t>(now.day) & 0x1Fu) << 11
                         | (static_cast<uint32_t>(now.month) & 0x0Fu) << 16
                         | (year & 0x7Fu) << 20;
    *word = (*word & 0xF8000000u) | stamp;
}
