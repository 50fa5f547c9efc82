#pragma once

#include <cstddef>
#include <cstdint>

// Shared by the parts of the file layer, and what it takes from the allocator and the clock.

namespace File { class FileInputStream; }

// Make and delete the layer's streams in allocator memory.
File::FileInputStream* fileNewStream(int rootKind, int heap);
void fileDeleteStream(File::FileInputStream* stream);

// Allocate with the allocator's allocate-from-top mode flipped for this one block; the
// mode is put back under the allocator's lock.
void* fileAllocFlipped(uint64_t size, int heap, size_t alignment, unsigned flags);
// The largest block a heap can still hand out.
uint64_t fileLargestFree(int heap);

// Holds the allocator's lock for a scope.
struct MemLockGuard {
    MemLockGuard();
    ~MemLockGuard();
    MemLockGuard(const MemLockGuard&) = delete;
    MemLockGuard& operator=(const MemLockGuard&) = delete;
};

// The stored and loaded sizes of an archive member; true when it is a "COMP" container.
// Both sizes are 0 for an empty member or one that cannot be read.
bool fileMemberLayout(uint32_t handle, uint16_t index, uint32_t* stored, uint32_t* unpacked);
// Report a member lookup to the asset lookup recorder (a missing member always).
void fileRecordMemberLookup(uint32_t handle, uint16_t index, bool found);
