#pragma once

// The link's clock: ticks of 100 ns from the monotonic clock, which tests can freeze and
// step, so that the link's long waits cost no wall time there.

#include "platform/SysTime.h"

#include <cstdint>

namespace ux::kesto {

constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kTicksPerSecond = 10000000;

inline int64_t linkNowTicks() { return static_cast<int64_t>(sysMonotonicUs()) * 10; }

// True while a test holds the clock: it may then jump at any moment, so nothing may sleep
// in real time until a deadline on it.
inline bool linkClockStepped() { return sysTimeTestMonotonicFrozen(); }

} // namespace ux::kesto

// Report through the library's error reporter under a fixed source line, when the object's
// log level is 1 or more.
#define KESTO_REPORT_AT(functionName, line, ...)                           \
    do {                                                                   \
        if (logLevel >= 1)                                                 \
            ::util::logError(functionName, line, __VA_ARGS__);             \
    } while (0)
