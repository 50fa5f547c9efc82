#pragma once

#include <cstddef>
#include <cstdint>

// Texture memory: three heaps that keep a copy of every texture's image. Each heap is a
// first-fit list of blocks over one pool, with 128-byte-aligned, reference-counted blocks;
// keyed blocks are shared by textures made from the same data. The block records of all
// three heaps come from one pool of 2048 records.

constexpr int kVramHeapCount = 3;
constexpr uint32_t kVramRecordCount = 2048;
constexpr size_t kVramAlignment = 128;

// One block of a heap, in address order between the heap's two sentinels.
struct VramBlock {
    static constexpr uint32_t kCountMask = 0xFFFFu;
    static constexpr uint32_t kHeapShift = 16;
    static constexpr uint32_t kHandedOutShift = 20;
    static constexpr uint32_t kKeyed = 1u << 24;
    static constexpr uint32_t kInUse = 1u << 25;

    VramBlock* prev = nullptr;
    VramBlock* next = nullptr;
    uint8_t* start = nullptr;
    size_t size = 0;
    uint32_t key = 0;
    uint32_t flags = 0;

    uint32_t refCount() const { return flags & kCountMask; }
    int heapId() const { return static_cast<int>((flags >> kHeapShift) & 0xF); }
    bool inUse() const { return (flags & kInUse) != 0; }
    bool keyed() const { return (flags & kKeyed) != 0; }
    bool handedOut() const { return ((flags >> kHandedOutShift) & 0xF) == 1; }
};

// The shared pool of block records: a free list threaded through the records' next links.
class VramNodePool {
public:
    // All records free.
    void reset();
    // A cleared record, or null when all are taken.
    VramBlock* take();
    void give(VramBlock* record);
    uint32_t available() const { return capacity - taken; }

    VramBlock records[kVramRecordCount];
    VramBlock* freeList = nullptr;
    uint32_t capacity = kVramRecordCount;
    uint32_t taken = 0;
};

class VramAllocator {
public:
    virtual ~VramAllocator();

    // Take a pool of `size` bytes (16-byte aligned) and cover it with one free block.
    bool init(int heapId, size_t size);
    // Free the pool and forget every block (their records go back to the pool).
    void clear();

    // A block of `size` bytes at a 128-byte boundary. With a key, a handed-out block of the
    // same key and size is shared (its count raised). Null when nothing fits, or when the
    // records to split a free block are not there.
    VramBlock* allocate(size_t size, uint32_t key);
    // Lower a block's count; at 0 it becomes free and merges with free neighbours. False
    // for null or a block not in use.
    bool release(VramBlock* block);
    // Lower every in-use block's count once, freeing those that reach 0 (termination).
    void releaseUnreferenced();

    // Blocks of the list (sentinels excluded), for diagnostics and tests.
    int blockCount() const;

    VramBlock head;
    VramBlock tail;
    uint8_t* pool = nullptr;
    size_t poolSize = 0;
    int heapId = 0;
    bool initialised = false;

private:
    void freeBlock(VramBlock* block);
};

extern VramAllocator vramHeaps[kVramHeapCount];
extern VramNodePool vramNodePool;

// Pool sizes of the three heaps: 128 MiB, 64 MiB, 64 MiB.
extern const size_t kVramHeapSizes[kVramHeapCount];

// (Re)build the three heaps: heaps set up before release their blocks and pools, the record
// pool is reset, and each heap gets its pool and one free block.
void vramInit();
// Give back the three pools (the end of the program; tests).
void vramTerm();
