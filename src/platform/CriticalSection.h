#pragma once

#include <atomic>
#include <cstdint>

namespace CriticalSection {

// A re-entrant lock with a nesting counter. The counter is kept for diagnostics only:
// it says how deep the lock is held, not by whom.
//
// The allocator takes this lock on every allocation and release, so entering an
// uncontended lock is one compare-and-swap and leaving it one exchange. A thread that
// finds the lock taken spins, checking less and less often (holders keep it for a few
// hundred instructions, and a holder that takes it again at once keeps its caches warm),
// and only sleeps on the lock word when the lock stays taken for long.
class CriticalSectionObj {
public:
    CriticalSectionObj();
    virtual ~CriticalSectionObj();

    CriticalSectionObj(const CriticalSectionObj&) = delete;
    CriticalSectionObj& operator=(const CriticalSectionObj&) = delete;

    // Take the lock (re-entrant for the owning thread) and raise the counter.
    void enter()
    {
        const void* self = threadMarker();
        uint32_t expected = 0;
        if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            // Taken: by this thread (a nested enter) or by another one.
            if (owner_.load(std::memory_order_relaxed) != self)
                enterContended();
        }
        owner_.store(self, std::memory_order_relaxed);
        ++depth_;
        ++counter_;
    }

    // Lower the counter and release one level of the lock.
    void leave()
    {
        --counter_;
        if (--depth_ != 0)
            return;
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(0, std::memory_order_release) == kLockedWithSleepers)
            wakeOne();
    }

    // Take the lock when that needs no wait (always for the owning thread); false otherwise.
    bool tryEnter()
    {
        const void* self = threadMarker();
        uint32_t expected = 0;
        if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed) &&
            owner_.load(std::memory_order_relaxed) != self)
            return false;
        owner_.store(self, std::memory_order_relaxed);
        ++depth_;
        ++counter_;
        return true;
    }

    // The nesting counter.
    int nesting() const { return counter_; }

    // Holds a lock for the guard's lifetime.
    class ScopedLock {
    public:
        explicit ScopedLock(CriticalSectionObj* lock) : lock_(lock) { lock_->enter(); }
        virtual ~ScopedLock() { lock_->leave(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        CriticalSectionObj* lock_;
    };

private:
    // Lock word values: free, held, held while another thread sleeps on it.
    static constexpr uint32_t kLockedWithSleepers = 2;

    // An address unique to the calling thread among the living threads: its owner tag.
    static const void* threadMarker()
    {
        static thread_local char marker;
        return &marker;
    }

    void enterContended();
    void wakeOne();

    // Waiting threads read only the lock word; it has a cache line of its own so that the
    // holder's bookkeeping below does not keep taking that line away from them.
    alignas(64) std::atomic<uint32_t> state_{0};
    // Only the owning thread ever writes its own tag here, so a relaxed read can show a
    // thread its own tag only while it really holds the lock.
    alignas(64) std::atomic<const void*> owner_{nullptr};
    uint32_t depth_ = 0;
    int counter_ = 0;
    bool initialised_ = false;
};

} // namespace CriticalSection
