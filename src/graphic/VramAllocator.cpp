/*
 * Hands out texture memory from heaps that are address-ordered lists of blocks covering one pool
 * each, with no holes between blocks. allocate shares a keyed block or splits the first free one
 * that fits, and release merges a freed block back into its neighbours. The heaps all draw block
 * records from one node pool, which must be reset before a heap is set up, since its free list
 * starts out empty.
 */
#include "graphic/VramAllocator.h"

#include <cstdlib>

VramAllocator vramHeaps[kVramHeapCount];
VramNodePool vramNodePool;
const size_t kVramHeapSizes[kVramHeapCount] = {0x8000000, 0x4000000, 0x4000000};

// [SECTION] Record pool

void VramNodePool::reset()
{
    freeList = nullptr;
    // Threaded from the last record to the first, so take hands out records[0] first.
    for (uint32_t i = capacity; i > 0; --i) {
        records[i - 1] = VramBlock{};
        records[i - 1].next = freeList;
        freeList = &records[i - 1];
    }
    taken = 0;
}

VramBlock* VramNodePool::take()
{
    VramBlock* record = freeList;
    if (!record) return nullptr;
    freeList = record->next;
    *record = VramBlock{};
    ++taken;
    return record;
}

void VramNodePool::give(VramBlock* record)
{
    if (!record) return;
    *record = VramBlock{};
    // The link is set after the record is cleared, which would otherwise wipe it.
    record->next = freeList;
    freeList = record;
    --taken;
}

// [SECTION] Heap

VramAllocator::~VramAllocator()
{
    std::free(pool);
    pool = nullptr;
}

bool VramAllocator::init(int id, size_t size)
{
    clear();
    heapId = id;
    // The id sits above the 16-bit count: heap 2 gives 0x20000.
    const uint32_t heapBits = static_cast<uint32_t>(id & 0xF) << VramBlock::kHeapShift;
    // The sentinels count as in use, so merging stops at them.
    head = VramBlock{};
    tail = VramBlock{};
    head.flags = tail.flags = VramBlock::kInUse | heapBits;
    head.next = &tail;
    tail.prev = &head;

    // The pool is aligned to 16 bytes only, so even the first block may need a gap before a
    // 128-byte boundary.
    pool = static_cast<uint8_t*>(std::aligned_alloc(16, size));
    VramBlock* whole = pool ? vramNodePool.take() : nullptr;
    // Without a pool or a record the heap stays uninitialised, and allocate then returns null.
    if (!whole) {
        std::free(pool);
        pool = nullptr;
        return false;
    }
    poolSize = size;
    whole->start = pool;
    whole->size = size;
    whole->flags = heapBits;
    whole->prev = &head;
    whole->next = &tail;
    head.next = whole;
    tail.prev = whole;
    initialised = true;
    return true;
}

void VramAllocator::clear()
{
    // A heap never set up has null links, so its list is walked only once initialised.
    if (initialised) {
        for (VramBlock* block = head.next; block && block != &tail;) {
            VramBlock* next = block->next;
            vramNodePool.give(block);
            block = next;
        }
    }
    head.next = &tail;
    tail.prev = &head;
    std::free(pool);
    pool = nullptr;
    poolSize = 0;
    initialised = false;
}

VramBlock* VramAllocator::allocate(size_t size, uint32_t key)
{
    if (!initialised) return nullptr;
    if (key != 0) {
        for (VramBlock* block = head.next; block != &tail; block = block->next) {
            // A count already at 0xFFFF is not raised, as the carry would run into the heap id
            // bits; a separate block is made instead.
            if (block->inUse() && block->keyed() && block->handedOut() && block->key == key && block->size == size &&
                block->refCount() < VramBlock::kCountMask) {
                ++block->flags;
                return block;
            }
        }
    }

    for (VramBlock* block = head.next; block != &tail; block = block->next) {
        if (block->inUse()) continue;
        const uintptr_t address = reinterpret_cast<uintptr_t>(block->start);
        // Bytes up to the next 128-byte boundary: an address ending in 0x90 needs 0x70, one
        // already on a boundary needs 0.
        const size_t gap = ((address + kVramAlignment - 1) & ~uintptr_t(kVramAlignment - 1)) - address;
        // The gap is compared first because the unsigned subtraction would wrap for a block
        // smaller than it.
        if (block->size < gap || block->size - gap < size) continue;

        // Both split records are taken before anything changes, so a shortage leaves the
        // list as it was.
        const bool splitGap = gap != 0;
        const bool splitRest = block->size - gap > size;
        const uint32_t needed = (splitGap ? 1u : 0u) + (splitRest ? 1u : 0u);
        if (vramNodePool.available() < needed) return nullptr;
        const uint32_t heapBits = static_cast<uint32_t>(heapId & 0xF) << VramBlock::kHeapShift;

        if (splitGap) {
            VramBlock* front = vramNodePool.take();
            front->start = block->start;
            front->size = gap;
            front->flags = heapBits;
            front->prev = block->prev;
            front->next = block;
            block->prev->next = front;
            block->prev = front;
            block->start += gap;
            block->size -= gap;
        }
        if (splitRest) {
            // The rest starts right after the requested bytes, not on a boundary: after a 100-byte
            // block, the next one taken from it leaves a 28-byte gap.
            VramBlock* rest = vramNodePool.take();
            rest->start = block->start + size;
            rest->size = block->size - size;
            rest->flags = heapBits;
            rest->prev = block;
            rest->next = block->next;
            block->next->prev = rest;
            block->next = rest;
            block->size = size;
        }
        block->key = key;
        block->flags = heapBits | (1u << VramBlock::kHandedOutShift) | VramBlock::kInUse | 1u |
                       (key != 0 ? VramBlock::kKeyed : 0u);
        return block;
    }
    return nullptr;
}

void VramAllocator::freeBlock(VramBlock* block)
{
    // The key stays behind in a freed block, but sharing looks at in-use blocks only, so it can't
    // match.
    block->flags &= ~(VramBlock::kInUse | VramBlock::kCountMask);
    VramBlock* before = block->prev;
    // The freed block keeps its own record and absorbs its neighbours', so the caller's pointer
    // still leads on through the list.
    if (before != &head && !before->inUse()) {
        block->start = before->start;
        block->size += before->size;
        block->prev = before->prev;
        before->prev->next = block;
        vramNodePool.give(before);
    }
    VramBlock* after = block->next;
    if (after != &tail && !after->inUse()) {
        block->size += after->size;
        block->next = after->next;
        after->next->prev = block;
        vramNodePool.give(after);
    }
}

bool VramAllocator::release(VramBlock* block)
{
    if (!block || !block->inUse() || block == &head || block == &tail) return false;
    if (block->refCount() > 0) --block->flags;
    if (block->refCount() > 0) return true;
    freeBlock(block);
    return true;
}

void VramAllocator::releaseUnreferenced()
{
    if (!initialised) return;
    for (VramBlock* block = head.next; block != &tail;) {
        // A merge may take the next block's record: walk on from the survivor.
        VramBlock* current = block;
        // Each count drops by one only, so a block shared three times stays in use with a count of
        // 2.
        if (current->inUse()) {
            if (current->refCount() > 0) --current->flags;
            if (current->refCount() == 0) freeBlock(current);
        }
        block = current->next;
    }
}

int VramAllocator::blockCount() const
{
    int count = 0;
    for (const VramBlock* block = head.next; block && block != &tail; block = block->next) ++count;
    return count;
}

// [SECTION] Start-up

void vramInit()
{
    // Heaps give their records back before the pool is reset; the other way round, records already
    // on the free list would be added again and the taken count would wrap below 0.
    for (VramAllocator& heap : vramHeaps) {
        if (!heap.initialised) continue;
        heap.releaseUnreferenced();
        heap.clear();
    }
    vramNodePool.reset();
    for (int id = 0; id < kVramHeapCount; ++id) vramHeaps[id].init(id, kVramHeapSizes[id]);
}

void vramTerm()
{
    // Blocks go whatever their counts, so no block pointer may be used after this.
    for (VramAllocator& heap : vramHeaps) heap.clear();
    vramNodePool.reset();
}
