#include "platform/CriticalSection.h"

namespace CriticalSection {

namespace {

// Spinning before a waiting thread sleeps, in pause instructions (a few hundred
// microseconds): a holder of the allocator lock is done within a microsecond, and sleeping
// and waking costs more than that. Between two looks at the lock word a waiter pauses for
// up to kMaxBackoff instructions (some tens of microseconds). Looking rarely is what keeps
// a contended lock fast: each hand-over to another core moves the lock word and the heap's
// bookkeeping with it, so a holder that takes the lock again at once should usually win.
constexpr unsigned kSpinBudget = 16384;
constexpr unsigned kMaxBackoff = 1024;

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
    unsigned backoff = 1;
    for (unsigned spent = 0; spent < kSpinBudget; spent += backoff) {
        uint32_t seen = state_.load(std::memory_order_relaxed);
        if (seen == 0 && state_.compare_exchange_weak(seen, 1, std::memory_order_acquire,
                                                      std::memory_order_relaxed))
            return;
        for (unsigned i = 0; i < backoff; ++i)
            cpuRelax();
        if (backoff < kMaxBackoff)
            backoff *= 2;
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
