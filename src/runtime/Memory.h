#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/CriticalSection.h"

// The game's heap allocator. Two arenas are reserved once from the runtime library and
// managed here: heap 1 holds the archive images of the file layer, heap 0 everything else
// (the global operator new and delete of the program are routed to it). Every block, free
// or used, starts with a 48-byte header that links its physical neighbours and records its
// size, heap and memory group (the scene that allocated it). Free blocks also sit on their
// heap's free list, which is kept in ascending size order; an allocation takes the smallest
// free block that fits (among equal sizes the one nearest the head of the list) and a
// release merges the block with free neighbours at once.
//
// Any thread may allocate and release; each heap has its own lock. Heap 0's requests of 16
// data bytes to 64 KiB pass through a cache per thread, in bins by size class: while
// the caches are on such a request is rounded up to its class's size, a released block is
// kept by the releasing thread and handed out again for any request of its class without
// the lock, an empty bin takes a few blocks of its class from the heap at once, and a full
// bin gives half its blocks back to the free list in a batch. Everything else, and every
// block that comes back from a cache, runs under its heap's lock with the placement
// described above.

constexpr int kHeapCount = 32;
// Heap id meaning "the calling thread's default heap" (0 for every thread).
constexpr int kHeapThreadDefault = 32;

constexpr size_t kHeap0ArenaBytes = 524288000;   // 500 MiB
constexpr size_t kHeap1ArenaBytes = 1073741824;  // 1 GiB

// Memory group values: 0-509 name the allocating scene (scene id + 1, 0 before the first
// scene); the two highest values mark free blocks and the end sentinel of an arena.
constexpr unsigned kMemGroupMax = 509;
constexpr unsigned kMemGroupFree = 510;
constexpr unsigned kMemGroupEnd = 511;

// Alignment of the general allocation paths (memNew, operator new): enough for any
// fundamental type and for 16-byte vector loads.
constexpr size_t kMemGeneralAlignment = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

// Allocation flags: stored in the tag's two low bits. Bit 0 also asks for zero-filled data.
constexpr unsigned kMemFlagZero = 1;

// The header in front of every block. Blocks are only 4-byte aligned (data sizes are
// multiples of 4), so the header is packed to an alignment of 4.
struct __attribute__((packed, aligned(4))) HeapBlockHeader {
    HeapBlockHeader* previous;      // physically preceding header, null for the first block
    HeapBlockHeader* next;          // physically following header, null for the end sentinel
    HeapBlockHeader* freePrevious;  // free list neighbours (free blocks only)
    HeapBlockHeader* freeNext;
    uint64_t size;                  // bytes of the data area; bit 0 set = free
    uint16_t tag;                   // bits 0-1 flags, 2-6 heap id, 7-15 memory group
    uint8_t reserved[6];
};
static_assert(sizeof(HeapBlockHeader) == 48, "the block header is 48 bytes");

// One of the 32 heaps. Only formatted heaps have an arena.
struct HeapDescriptor {
    HeapBlockHeader* firstHeader;   // start of the arena
    HeapBlockHeader* lastHeader;    // the end sentinel (arena end - 48)
    HeapBlockHeader* freeListHead;  // smallest free block
    uint32_t heapId;
};

// Set up the allocator: the lock, the descriptors, and the two arenas (heap 1, then heap 0).
// Runs at static start-up and, whatever the order of static initialisers, before the first
// allocation; later calls do nothing. The program stops when an arena cannot be reserved.
void memInit();

// Sanitizer builds: show the used parts of the arenas to the leak checker as memory that
// holds pointers, withdrawing what was shown before. It runs at exit by itself, before the
// checker; a program that checks for leaks earlier (a libFuzzer program checks after an
// input) calls it first, or every C library block that only the game's objects point to
// looks lost. Does nothing in other builds.
void memShowArenasToLeakChecker();

// Make [start, end) one free block of `heap` followed by the end sentinel. Start must be
// 4-byte aligned; the arena must hold at least 100 bytes. Whatever the heap held is lost.
void memFormatHeap(int heap, void* start, void* end);

// Allocate `size` bytes from `heap` (0-31, or kHeapThreadDefault) with the data aligned to
// `alignment` (rounded up to a multiple of 4), and no more: with 4 the data may sit at any
// multiple of 4, so a caller that places an object there asks for at least alignof(T).
// Flag bits are stored in the block's tag and bit 0 zero-fills the data. Null for size 0,
// for an unformatted heap, for a request no free block can hold, and for a size or
// alignment too large to represent.
void* memAlloc(size_t size, int heap, size_t alignment, unsigned flags);

// Release a block of memAlloc, merging it with free neighbours; null is ignored.
void memFree(void* pointer);

// Switch allocate-from-top on (1) or off (0) for all threads; returns the previous mode.
// From the top, an allocation takes the highest-addressed free block that fits and carves
// itself from that block's high end.
int memSetAllocFromTop(int mode);

// The memory group stamped on new blocks (the scene id + 1); values above 509 become 509.
void memSetGroup(unsigned group);
unsigned memGetGroup();

// The general allocation paths used by the program's objects: the thread's default heap,
// data aligned to 16 bytes. memNewTagged marks the block with flag 1 and zero-fills it.
void* memNew(size_t size);
void* memNewTagged(size_t size);
void memDelete(void* pointer);

// Data bytes of the largest free block of a heap (0 for an unformatted heap). Blocks kept
// in the per-thread caches are not counted.
uint64_t memLargestFree(int heap);

// Heap 0's lock (the heap of the game's objects); other code may also take it as a short
// general-purpose system lock.
CriticalSection::CriticalSectionObj* memLock();

// --- Diagnostics (tests and debug tools) -------------------------------------------------

// How many blocks the calling thread has allocated since it started (tests of paths that
// must not allocate read it before and after).
uint64_t memThreadAllocations();

// Give the blocks in the calling thread's cache back to heap 0's free list. The diagnostics
// below do it first, so that they show the calling thread's released blocks as free.
void memFlushThreadCache();

// Switch the per-thread caches on (the default) or off for all threads; returns the previous
// setting. Switching empties the calling thread's cache; other threads' caches keep their
// blocks until they fill or end. Tests that follow heap 0's placement block by block turn
// them off.
bool memSetThreadCaches(bool on);

// A snapshot of one block: where its header lies and a copy of the header (the copy keeps
// tests away from the live header, which sanitizer builds mark as unaddressable).
struct MemBlockView {
    const HeapBlockHeader* address;
    HeapBlockHeader header;

    uint64_t size() const { return header.size & ~uint64_t(1); }
    bool isFree() const { return (header.size & 1) != 0; }
    unsigned flags() const { return header.tag & 3u; }
    unsigned heap() const { return (header.tag >> 2) & 31u; }
    unsigned group() const { return header.tag >> 7; }
};

// The block of a pointer handed out by memAlloc (found through the offset word before it).
MemBlockView memBlockView(const void* pointer);

// A copy of a heap's descriptor (all null when the heap is not formatted).
HeapDescriptor memHeapDescriptor(int heap);

// Check a heap's structure: the physical chain (links, sizes within the arena, tags), the
// free list (ascending sizes, links, exactly the free blocks), no two adjacent free blocks,
// and the allocator's index of the free list. Returns null when sound, otherwise a
// description of the first fault found (valid until the calling thread's next call).
const char* memCheckHeap(int heap);

// Copy the free list of a heap in list order into `out` (at most `capacity` entries).
// Returns the number of entries on the list.
size_t memFreeList(int heap, MemBlockView* out, size_t capacity);

// Copy the physical chain of a heap, end sentinel included, into `out` (at most `capacity`
// entries). Returns the number of blocks.
size_t memHeapBlocks(int heap, MemBlockView* out, size_t capacity);
