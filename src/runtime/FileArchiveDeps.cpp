// Interim bindings of the file layer to the allocator and clock.
#include "runtime/FileArchiveInternal.h"


uint64_t fileLargestFree(int)
{
    return uint64_t(1) << 30;
}

MemLockGuard::MemLockGuard() {}
MemLockGuard::~MemLockGuard() {}
