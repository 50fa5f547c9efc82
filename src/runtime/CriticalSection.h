#pragma once

#include <mutex>

namespace CriticalSection {

// A re-entrant lock with a nesting counter. The counter is kept for diagnostics only:
// it says how deep the lock is held, not by whom.
class CriticalSectionObj {
public:
    CriticalSectionObj();
    virtual ~CriticalSectionObj();

    CriticalSectionObj(const CriticalSectionObj&) = delete;
    CriticalSectionObj& operator=(const CriticalSectionObj&) = delete;

    // Take the lock (re-entrant for the owning thread) and raise the counter.
    void enter();
    // Lower the counter and release one level of the lock.
    void leave();
    // Take the lock when that needs no wait (always for the owning thread); false otherwise.
    bool tryEnter();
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
    std::recursive_mutex mutex_;
    int counter_ = 0;
    bool initialised_ = false;
};

} // namespace CriticalSection
