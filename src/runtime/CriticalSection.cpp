#include "runtime/CriticalSection.h"

namespace CriticalSection {

namespace {

// Rounds of spinning before a waiting thread sleeps. A holder of the allocator lock is
// done within a microsecond or so; sleeping and waking costs more than that.
constexpr int kSpinRounds = 200;

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

CriticalSectionObj::CriticalSectionObj() : initialised_(true) {}

CriticalSectionObj::~CriticalSectionObj()
{
    counter_ = 0;
    initialised_ = false;
}

void CriticalSectionObj::enterContended()
{
    for (int round = 0; round < kSpinRounds; ++round) {
        uint32_t seen = state_.load(std::memory_order_relaxed);
        if (seen == 0 && state_.compare_exchange_weak(seen, 1, std::memory_order_acquire,
                                                      std::memory_order_relaxed))
            return;
        cpuRelax();
    }
    // Mark the lock as having a sleeper, then sleep until the word changes. Whoever takes
    // the lock this way leaves the mark set, so its release wakes the next sleeper.
    while (state_.exchange(kLockedWithSleepers, std::memory_order_acquire) != 0)
        state_.wait(kLockedWithSleepers, std::memory_order_relaxed);
}

void CriticalSectionObj::wakeOne()
{
    state_.notify_one();
}

} // namespace CriticalSection
