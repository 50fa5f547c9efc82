#pragma once

#include <cstddef>
#include <cstdint>

// The slots a field's objects and short-lived work items are made in. Pieces lock, garbage
// lands, chain links show and projectiles fly many times a match, and each would otherwise be
// an allocation in the middle of a tick; the field makes its pools once when it is set up,
// and an object or item made there goes back to its pool when deleted. Every slot fits the
// largest kind a field makes; when the slots run out (more than a field can hold, which play
// never reaches) or a kind is larger, it comes from the heap as before, so a pool changes
// where objects live and nothing else.
//
// Objects find their way back through a word in front of each one (allocate and release,
// used by NubiObjBase's and PooledWork's operators new and delete), so a pooled object is
// deleted like any other.

namespace Nubi::Obj {

class NubiObjPool {
public:
    // The largest object a slot holds, and the word in front of every object.
    static constexpr size_t kObjectBytes = 288;
    static constexpr size_t kPrefixBytes = 16;
    static constexpr size_t kSlotBytes = kPrefixBytes + kObjectBytes;

    NubiObjPool() = default;
    ~NubiObjPool();
    NubiObjPool(const NubiObjPool&) = delete;
    NubiObjPool& operator=(const NubiObjPool&) = delete;

    // Make `slots` free slots in one allocation (none: every object comes from the heap).
    // Only while no slot is taken; a pool is sized once.
    void reserve(int slots);

    // A free slot for an object of `bytes` (its prefix in front), or null.
    void* take(size_t bytes);
    // Give back a slot of take.
    void give(void* slot);

    // Memory for an object of `bytes` with the word in front: a free slot of `pool`, else a
    // block of `heapAllocate` (null when that has none).
    static void* allocate(NubiObjPool* pool, size_t bytes, void* (*heapAllocate)(size_t));
    // Give the memory of an object of allocate back to its pool, or else to `heapRelease`
    // (the partner of the heap allocation that made it). Null is ignored.
    static void release(void* object, void (*heapRelease)(void*));

    int capacity() const { return slotCount; }
    int inUse() const { return taken; }

    // Objects made on the heap for want of a free slot in the pool they were meant for,
    // since the program started (tests).
    static uint64_t misses();

    // Tests: the number of slots later reserve calls make instead of their own (a negative
    // value restores them), so that a whole match can run with every object on the heap.
    static void setSlotsForTest(int slots);

private:
    unsigned char* storage = nullptr;
    void* freeList = nullptr;  // free slots, each holding the next in its first word
    int slotCount = 0;
    int taken = 0;
};

} // namespace Nubi::Obj
