// Interim bindings of the file layer to the allocator and clock.
#include "runtime/FileArchiveInternal.h"

#include <chrono>

uint64_t fileLargestFree(int)
{
    return uint64_t(1) << 30;
}

uint64_t fileClockMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

MemLockGuard::MemLockGuard() {}
MemLockGuard::~MemLockGuard() {}
