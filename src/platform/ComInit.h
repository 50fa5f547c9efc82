#pragma once

#include <cstdint>

namespace CriticalSection { class CriticalSectionObj; }

namespace com {

// A holder of the process-wide component start-up. Linux has no such service; the holder
// keeps its bookkeeping (one count for all holders, guarded by each holder's lock) so that
// callers see the counts and results they expect.
class ComInit {
public:
    ComInit();
    // Lowers the count like uninitialize (without taking the lock), then deletes the lock.
    virtual ~ComInit();

    ComInit(const ComInit&) = delete;
    ComInit& operator=(const ComInit&) = delete;

    // Raise the count (the first holder starts the service). True on success.
    virtual bool initialize(void* reserved);
    // Lower the count (the last holder stops the service); never below 0.
    virtual void uninitialize();

    // The process-wide count.
    static int32_t count();

private:
    CriticalSection::CriticalSectionObj* lock_;
};

} // namespace com
