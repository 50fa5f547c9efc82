// What the file layer takes from the allocator.
#include "runtime/FileArchiveInternal.h"

#include "runtime/Memory.h"

uint64_t fileLargestFree(int heap)
{
    return memLargestFree(heap);
}

// The allocator's lock, held while the allocate-from-top mode is flipped for one block, so
// that no other thread's allocation sees the flipped mode.
MemLockGuard::MemLockGuard()
{
    memLock()->enter();
}

MemLockGuard::~MemLockGuard()
{
    memLock()->leave();
}
