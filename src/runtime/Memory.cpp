// The game's heap allocator.
//
// [SECTION] Sanitizer support
// [SECTION] Allocator state and start-up
// [SECTION] Size index of the free list
// [SECTION] Free list
// [SECTION] Allocation and release
// [SECTION] Public interface
// [SECTION] Diagnostics
//
// The free list of a heap is one doubly linked list in ascending size order, threaded
// through the free headers. Allocation wants "the first entry whose size is at least N"
// and release wants "insert before the first entry whose size is at least N"; walking the
// list for that would cost a step per free block. Both questions only ever need the FIRST
// entry of some size, so each heap keeps an index from size to the first list entry of
// that size:
//  - sizes below kSmallLimit: one slot per size (a multiple of 4) and a two-level bitmap of
//    the occupied slots;
//  - larger sizes: a red-black tree with one node per size. The node lives in the data
//    area of the size's first block (a free block that large has room for it) and moves
//    when another block becomes the first of that size.
// The list itself stays exactly what a plain walk would produce, so which block an
// allocation takes, including ties between equal sizes, does not depend on the index.

#include "runtime/Memory.h"

#include "platform/SysMemory.h"
#include "platform/SysThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

// =========================================================================================
// [SECTION] Sanitizer support
// =========================================================================================
// Under AddressSanitizer the game's objects live in our arenas rather than in the
// sanitizer's heap, so the allocator marks headers, alignment slack, the tail past the
// requested size and released blocks as unaddressable; overruns and uses after release
// are then reported as they would be for malloc. The allocator's own code reads those
// bytes and is therefore built without address checks. The arenas come from the platform
// layer rather than malloc there, so that the leak checker does not read 1.5 GiB at every
// exit; it is shown the used parts instead.

#include "platform/SanitizerBuild.h"
#if defined(TUMBALO_ASAN_BUILD)
#define MEM_ASAN 1
#endif

#if defined(MEM_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define MEM_UNCHECKED __attribute__((no_sanitize_address))
#define MEM_POISON(address, bytes) ASAN_POISON_MEMORY_REGION((address), (bytes))
#define MEM_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION((address), (bytes))
#else
#define MEM_UNCHECKED
#define MEM_POISON(address, bytes) ((void)(address), (void)(bytes))
#define MEM_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

// Defined next to the global operators. memInit calls it so that any program that links
// the allocator also links the operators that route the program's objects to it.
void memLinkOperators();

namespace {

using Header = HeapBlockHeader;

constexpr uint64_t kHeaderBytes = sizeof(HeapBlockHeader);
constexpr uint64_t kFreeBit = 1;
constexpr uint16_t kTagHeapAndFlags = 0x7F;
// In the first reserved header byte of a block that waits in a thread's cache: released,
// though still marked used.
constexpr uint8_t kCachedMark = 1;

// Requests beyond these are refused outright; they keep every size computation far from
// 64-bit overflow and the data offset within its signed 32-bit word.
constexpr uint64_t kMaxRequest = uint64_t(1) << 40;
constexpr uint64_t kMaxAlignment = uint64_t(1) << 30;

// Free sizes below this are indexed by slot; larger ones by the tree.
constexpr uint64_t kSmallLimit = 4096;
constexpr unsigned kSmallSlots = kSmallLimit / 4;
constexpr unsigned kSmallWords = kSmallSlots / 64;
static_assert(kSmallWords <= 63, "the summary word needs a spare bit");

// A tree node: one per free size of kSmallLimit bytes or more, kept in the data area of
// that size's first block on the free list.
struct __attribute__((packed, aligned(4))) SizeNode {
    SizeNode* parent;
    SizeNode* child[2];
    uint64_t size;
    uint32_t red;
};
static_assert(sizeof(SizeNode) <= kSmallLimit, "a node must fit in any block it indexes");

struct HeapState {
    // Each heap has a lock of its own, so that threads on different heaps never meet; it is
    // made in place at start-up (a constructor here would run after the first allocations).
    alignas(64) unsigned char lockStorage[sizeof(CriticalSection::CriticalSectionObj)];
    // Read by every release (which checks the block against its arena) and before every
    // locked call, written only when the heap is formatted: on a line of their own. The
    // list and index below are rewritten by every locked call, and a release on another
    // core would otherwise fetch their line again after each one.
    alignas(64) CriticalSection::CriticalSectionObj* lock;
    const Header* arenaFirst;
    const Header* arenaLast;
    // How far up the arena splits have written (under the lock), and how far the arena's
    // pages have been made resident ahead of them (outside the lock).
    alignas(64) std::atomic<uintptr_t> splitTop;
    std::atomic<uintptr_t> residentTop;
    alignas(64) HeapDescriptor descriptor;
    Header* freeListTail;
    uint64_t smallSummary;              // bit w: smallBits[w] is not zero
    uint64_t smallBits[kSmallWords];    // bit i: a free block of 4 * i bytes exists
    Header* smallFirst[kSmallSlots];    // first list entry of each small size
    SizeNode* root;
    SizeNode nil;                       // the tree's shared leaf; always black
};

// Zero-initialised, so it is usable before any static initialiser has run.
struct AllocatorState {
    alignas(64) HeapState heaps[kHeapCount];
    // Read and written with atomic operations: no heap's lock guards them.
    alignas(64) unsigned group;
    int allocFromTop;
};

AllocatorState g_mem;

inline CriticalSection::CriticalSectionObj* heapLock(unsigned heapId) { return g_mem.heaps[heapId].lock; }
// 0 not started, 1 being set up, 2 ready. Read on every call, so on a line of its own too.
struct alignas(64) InitState {
    std::atomic<int> value{0};
};
InitState g_initState;
thread_local int t_defaultHeap = 0;
thread_local uint64_t t_allocations = 0;

// The description of the last fault memCheckHeap found on this thread.
thread_local char t_checkMessage[256];

[[noreturn]] void memFatal(const char* message)
{
    std::fprintf(stderr, "memory: %s\n", message);
    std::abort();
}

// =========================================================================================
// [SECTION] Header helpers
// =========================================================================================

MEM_UNCHECKED inline uint64_t sizeOf(const Header* block) { return block->size & ~kFreeBit; }
MEM_UNCHECKED inline bool isFree(const Header* block) { return (block->size & kFreeBit) != 0; }
MEM_UNCHECKED inline unsigned heapOf(const Header* block) { return (block->tag >> 2) & 31u; }
inline char* bytesOf(Header* block) { return reinterpret_cast<char*>(block); }
inline Header* headerAt(char* address) { return reinterpret_cast<Header*>(address); }
inline SizeNode* nodeOf(Header* block) { return reinterpret_cast<SizeNode*>(bytesOf(block) + kHeaderBytes); }
inline Header* blockOfNode(SizeNode* node) { return headerAt(reinterpret_cast<char*>(node) - kHeaderBytes); }

MEM_UNCHECKED inline void writeHeader(Header* block, Header* previous, Header* next, uint64_t size, uint16_t tag)
{
    block->previous = previous;
    block->next = next;
    block->freePrevious = nullptr;
    block->freeNext = nullptr;
    block->size = size;
    block->tag = tag;
    for (uint8_t& byte : block->reserved)
        byte = 0;
}

inline uint16_t makeTag(unsigned group, unsigned heap, unsigned flags)
{
    return static_cast<uint16_t>(group << 7 | heap << 2 | (flags & 3u));
}

// =========================================================================================
// [SECTION] Size index of the free list
// =========================================================================================

// The tree code names the two sides of a node 0 (smaller sizes) and 1 (larger sizes), so
// that each rule is written once for a side and its mirror.

// Make `to` take `from`'s place under `parent` (or at the root).
MEM_UNCHECKED inline void treeReplaceChild(HeapState& heap, SizeNode* parent, SizeNode* from, SizeNode* to)
{
    if (parent == &heap.nil)
        heap.root = to;
    else
        parent->child[parent->child[1] == from] = to;
}

// Rotate x down towards `side`: its child on the other side takes its place.
MEM_UNCHECKED void treeRotate(HeapState& heap, SizeNode* x, int side)
{
    SizeNode* y = x->child[1 - side];
    x->child[1 - side] = y->child[side];
    if (y->child[side] != &heap.nil)
        y->child[side]->parent = x;
    y->parent = x->parent;
    treeReplaceChild(heap, x->parent, x, y);
    y->child[side] = x;
    x->parent = y;
}

MEM_UNCHECKED void treeInsert(HeapState& heap, SizeNode* z, uint64_t size)
{
    SizeNode* nil = &heap.nil;
    SizeNode* parent = nil;
    for (SizeNode* x = heap.root; x != nil; x = x->child[size > x->size])
        parent = x;
    z->parent = parent;
    z->child[0] = nil;
    z->child[1] = nil;
    z->size = size;
    z->red = 1;
    if (parent == nil)
        heap.root = z;
    else
        parent->child[size > parent->size] = z;

    while (z->parent->red) {
        SizeNode* p = z->parent;
        SizeNode* g = p->parent;
        const int side = p == g->child[1];
        SizeNode* uncle = g->child[1 - side];
        if (uncle->red) {
            p->red = 0;
            uncle->red = 0;
            g->red = 1;
            z = g;
            continue;
        }
        if (z == p->child[1 - side]) {
            z = p;
            treeRotate(heap, z, side);
            p = z->parent;
        }
        p->red = 0;
        g->red = 1;
        treeRotate(heap, g, 1 - side);
    }
    heap.root->red = 0;
}

// Put v where u was (u's parent now points at v).
MEM_UNCHECKED void treeTransplant(HeapState& heap, SizeNode* u, SizeNode* v)
{
    treeReplaceChild(heap, u->parent, u, v);
    v->parent = u->parent;
}

MEM_UNCHECKED void treeErase(HeapState& heap, SizeNode* z)
{
    SizeNode* nil = &heap.nil;
    uint32_t removedRed = z->red;
    SizeNode* x;
    if (z->child[0] == nil || z->child[1] == nil) {
        x = z->child[z->child[0] == nil];
        treeTransplant(heap, z, x);
    } else {
        SizeNode* y = z->child[1];
        while (y->child[0] != nil)
            y = y->child[0];
        removedRed = y->red;
        x = y->child[1];
        if (y->parent == z) {
            x->parent = y;
        } else {
            treeTransplant(heap, y, x);
            y->child[1] = z->child[1];
            y->child[1]->parent = y;
        }
        treeTransplant(heap, z, y);
        y->child[0] = z->child[0];
        y->child[0]->parent = y;
        y->red = z->red;
    }
    if (removedRed)
        return;

    while (x != heap.root && !x->red) {
        SizeNode* p = x->parent;
        const int side = x == p->child[1];
        SizeNode* w = p->child[1 - side];
        if (w->red) {
            w->red = 0;
            p->red = 1;
            treeRotate(heap, p, side);
            w = p->child[1 - side];
        }
        if (!w->child[0]->red && !w->child[1]->red) {
            w->red = 1;
            x = p;
            continue;
        }
        if (!w->child[1 - side]->red) {
            w->child[side]->red = 0;
            w->red = 1;
            treeRotate(heap, w, 1 - side);
            w = p->child[1 - side];
        }
        w->red = p->red;
        p->red = 0;
        w->child[1 - side]->red = 0;
        treeRotate(heap, p, side);
        x = heap.root;
    }
    x->red = 0;
}

// Move a node to another address (another block of the same size became the first).
MEM_UNCHECKED void treeMove(HeapState& heap, SizeNode* from, SizeNode* to)
{
    to->parent = from->parent;
    to->child[0] = from->child[0];
    to->child[1] = from->child[1];
    to->size = from->size;
    to->red = from->red;
    treeReplaceChild(heap, to->parent, from, to);
    for (int side = 0; side < 2; ++side)
        if (to->child[side] != &heap.nil)
            to->child[side]->parent = to;
}

// The node of the smallest size >= size, or null.
MEM_UNCHECKED SizeNode* treeLowerBound(HeapState& heap, uint64_t size)
{
    SizeNode* best = nullptr;
    for (SizeNode* x = heap.root; x != &heap.nil;) {
        if (x->size >= size) {
            best = x;
            x = x->child[0];
        } else {
            x = x->child[1];
        }
    }
    return best;
}

MEM_UNCHECKED void indexReset(HeapState& heap)
{
    heap.smallSummary = 0;
    for (uint64_t& word : heap.smallBits)
        word = 0;
    heap.nil.parent = &heap.nil;
    heap.nil.child[0] = &heap.nil;
    heap.nil.child[1] = &heap.nil;
    heap.nil.size = 0;
    heap.nil.red = 0;
    heap.root = &heap.nil;
}

// A size gains its first list entry.
MEM_UNCHECKED void indexAdd(HeapState& heap, uint64_t size, Header* first)
{
    if (size < kSmallLimit) {
        unsigned slot = static_cast<unsigned>(size >> 2);
        heap.smallFirst[slot] = first;
        heap.smallBits[slot >> 6] |= uint64_t(1) << (slot & 63);
        heap.smallSummary |= uint64_t(1) << (slot >> 6);
    } else {
        treeInsert(heap, nodeOf(first), size);
    }
}

// Another block became the first list entry of a size.
MEM_UNCHECKED void indexReplace(HeapState& heap, uint64_t size, Header* oldFirst, Header* newFirst)
{
    if (size < kSmallLimit)
        heap.smallFirst[size >> 2] = newFirst;
    else
        treeMove(heap, nodeOf(oldFirst), nodeOf(newFirst));
}

// A size has no list entry any more.
MEM_UNCHECKED void indexErase(HeapState& heap, uint64_t size, Header* first)
{
    if (size < kSmallLimit) {
        unsigned slot = static_cast<unsigned>(size >> 2);
        uint64_t& word = heap.smallBits[slot >> 6];
        word &= ~(uint64_t(1) << (slot & 63));
        if (word == 0)
            heap.smallSummary &= ~(uint64_t(1) << (slot >> 6));
    } else {
        treeErase(heap, nodeOf(first));
    }
}

// The first list entry whose size is >= size, or null: the list's first fit.
MEM_UNCHECKED Header* indexFirstFit(HeapState& heap, uint64_t size)
{
    if (size < kSmallLimit) {
        unsigned slot = static_cast<unsigned>(size >> 2);
        unsigned w = slot >> 6;
        uint64_t bits = heap.smallBits[w] & (~uint64_t(0) << (slot & 63));
        if (bits != 0)
            return heap.smallFirst[(w << 6) + static_cast<unsigned>(__builtin_ctzll(bits))];
        uint64_t words = heap.smallSummary & (~uint64_t(0) << (w + 1));
        if (words != 0) {
            w = static_cast<unsigned>(__builtin_ctzll(words));
            return heap.smallFirst[(w << 6) + static_cast<unsigned>(__builtin_ctzll(heap.smallBits[w]))];
        }
        size = kSmallLimit;
    }
    SizeNode* node = treeLowerBound(heap, size);
    return node ? blockOfNode(node) : nullptr;
}

// =========================================================================================
// [SECTION] Free list
// =========================================================================================
// The list is always in ascending size order, so a block is the first of its size exactly
// when its list predecessor is smaller (or it has none).

// The block becomes (entering) or stops being an entry of its present size in the index,
// with its list links as they then are. Only the first entry of a size is named.
MEM_UNCHECKED void indexUpdate(HeapState& heap, Header* block, bool entering)
{
    const uint64_t size = sizeOf(block);
    Header* previous = block->freePrevious;
    if (previous && sizeOf(previous) == size)
        return;
    Header* next = block->freeNext;
    const bool sizeContinues = next && sizeOf(next) == size;
    if (entering) {
        if (sizeContinues)
            indexReplace(heap, size, next, block);
        else
            indexAdd(heap, size, block);
    } else {
        if (sizeContinues)
            indexReplace(heap, size, block, next);
        else
            indexErase(heap, size, block);
    }
}

// The block stops being an entry of its size; its list links are left as they are.
MEM_UNCHECKED inline void indexLeave(HeapState& heap, Header* block) { indexUpdate(heap, block, false); }
// The block has just taken its place on the list at its present size.
MEM_UNCHECKED inline void indexEnter(HeapState& heap, Header* block) { indexUpdate(heap, block, true); }

// Make `first` and `second` neighbours on the list (either may be null: an end of the list).
MEM_UNCHECKED inline void listJoin(HeapState& heap, Header* first, Header* second)
{
    if (first)
        first->freeNext = second;
    else
        heap.descriptor.freeListHead = second;
    if (second)
        second->freePrevious = first;
    else
        heap.freeListTail = first;
}

// Link `block` between `previous` and `next`.
MEM_UNCHECKED void listLinkBetween(HeapState& heap, Header* block, Header* previous, Header* next)
{
    listJoin(heap, previous, block);
    listJoin(heap, block, next);
}

MEM_UNCHECKED void listUnlink(HeapState& heap, Header* block)
{
    indexLeave(heap, block);
    listJoin(heap, block->freePrevious, block->freeNext);
    block->freePrevious = nullptr;
    block->freeNext = nullptr;
}

// Insert before the first entry whose size is >= the block's own, or at the end.
MEM_UNCHECKED void listInsert(HeapState& heap, Header* block)
{
    Header* at = indexFirstFit(heap, sizeOf(block));
    listLinkBetween(heap, block, at ? at->freePrevious : heap.freeListTail, at);
    indexEnter(heap, block);
}

// =========================================================================================
// [SECTION] Allocator state and start-up
// =========================================================================================

MEM_UNCHECKED void formatLocked(int heapId, char* start, char* end)
{
    HeapState& heap = g_mem.heaps[heapId];
    indexReset(heap);
    Header* first = headerAt(start);
    Header* last = headerAt(end - kHeaderBytes);
    const unsigned id = static_cast<unsigned>(heapId);
    writeHeader(first, nullptr, last, (uint64_t(end - start) - 2 * kHeaderBytes) | kFreeBit,
                makeTag(kMemGroupFree, id, 0));
    writeHeader(last, first, nullptr, 0, makeTag(kMemGroupEnd, id, 0));
    heap.descriptor.firstHeader = first;
    heap.descriptor.lastHeader = last;
    heap.descriptor.freeListHead = first;
    heap.descriptor.heapId = id;
    heap.arenaFirst = first;
    heap.arenaLast = last;
    heap.splitTop.store(reinterpret_cast<uintptr_t>(first) + kHeaderBytes, std::memory_order_relaxed);
    heap.residentTop.store(reinterpret_cast<uintptr_t>(first), std::memory_order_relaxed);
    heap.freeListTail = first;
    indexAdd(heap, sizeOf(first), first);
    MEM_POISON(first, kHeaderBytes);
    MEM_POISON(last, kHeaderBytes);
}

#if defined(MEM_ASAN)
// Free blocks at least this large split the spans shown to the leak checker: they hold the
// untouched parts of the arenas.
constexpr uint64_t kLeakScanGap = uint64_t(1) << 20;

// The spans shown last, withdrawn before the next showing (the checker keeps every region it
// is given until it is withdrawn by its exact start and size).
struct ShownSpan {
    char* start;
    size_t bytes;
};
constexpr int kMaxShownSpans = 128;
ShownSpan g_shownSpans[kMaxShownSpans];
int g_shownSpanCount = 0;

MEM_UNCHECKED void showSpan(char* start, char* end)
{
    if (end <= start) return;
    if (g_shownSpanCount == kMaxShownSpans) {
        // Out of room: the last span grows to cover this one and the gap before it.
        ShownSpan& last = g_shownSpans[kMaxShownSpans - 1];
        __lsan_unregister_root_region(last.start, last.bytes);
        last.bytes = static_cast<size_t>(end - last.start);
        __lsan_register_root_region(last.start, last.bytes);
        return;
    }
    g_shownSpans[g_shownSpanCount++] = {start, static_cast<size_t>(end - start)};
    __lsan_register_root_region(start, static_cast<size_t>(end - start));
}

// The used parts of the start-up arenas are where the program's objects keep their pointers
// to memory of the C library.
MEM_UNCHECKED void showArenasToLeakChecker()
{
    // Heap 0's lock guards the list of shown spans.
    CriticalSection::CriticalSectionObj::ScopedLock spansLock(heapLock(0));
    for (int i = 0; i < g_shownSpanCount; ++i) __lsan_unregister_root_region(g_shownSpans[i].start, g_shownSpans[i].bytes);
    g_shownSpanCount = 0;
    for (int heapId : {0, 1}) {
        CriticalSection::CriticalSectionObj::ScopedLock lock(heapLock(heapId));
        const HeapDescriptor& d = g_mem.heaps[heapId].descriptor;
        char* spanStart = bytesOf(d.firstHeader);
        for (Header* block = d.firstHeader; block != d.lastHeader; block = block->next) {
            if (isFree(block) && sizeOf(block) >= kLeakScanGap) {
                showSpan(spanStart, bytesOf(block));
                spanStart = bytesOf(block->next);
            }
        }
        showSpan(spanStart, bytesOf(d.lastHeader));
    }
}
#endif

char* reserveArena(size_t bytes)
{
#if defined(MEM_ASAN)
    return static_cast<char*>(sysReserveArena(bytes));
#else
    return static_cast<char*>(std::malloc(bytes));
#endif
}

void reserveAndFormat(int heapId, size_t bytes)
{
    // The arenas stay reserved until the process ends; the program cannot run without them.
    char* arena = reserveArena(bytes);
    if (!arena) {
        std::fprintf(stderr, "memory: cannot reserve the %zu-byte arena of heap %d\n", bytes, heapId);
        std::abort();
    }
    formatLocked(heapId, arena, arena + bytes);
}

// A copy of the process (fork) made while another thread is inside the allocator would find
// that heap's lock held for good, with no thread left to release it: the copy's first
// allocation from that heap would wait for ever (a network cabinet forked while its parent's
// proxy thread handles a datagram). The copying thread takes every heap's lock
// first, in heap order as any nested taking does, and leaves them in both processes after.
void takeHeapsForCopy()
{
    for (HeapState& heap : g_mem.heaps) heap.lock->enter();
}

void leaveHeapsAfterCopy()
{
    for (int i = kHeapCount; i-- > 0;) g_mem.heaps[i].lock->leave();
}

// Nothing here may allocate through operator new: it runs inside the first allocation.
void initialise()
{
    for (HeapState& heap : g_mem.heaps) {
        heap.lock = new (heap.lockStorage) CriticalSection::CriticalSectionObj();
        heap.descriptor = HeapDescriptor{};
        heap.arenaFirst = nullptr;
        heap.arenaLast = nullptr;
        heap.freeListTail = nullptr;
        indexReset(heap);
    }
    g_mem.allocFromTop = 0;
    g_mem.group = 0;
    t_defaultHeap = 0;
    reserveAndFormat(1, kHeap1ArenaBytes);
    reserveAndFormat(0, kHeap0ArenaBytes);
    if (!sysOnProcessCopy(takeHeapsForCopy, leaveHeapsAfterCopy))
        std::fprintf(stderr, "memory: cannot guard the heaps across a fork; a forked copy may wait for ever\n");
#if defined(MEM_ASAN)
    std::atexit(showArenasToLeakChecker);
#endif
    memLinkOperators();
}

void initialiseOnce()
{
    int expected = 0;
    if (g_initState.value.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        initialise();
        g_initState.value.store(2, std::memory_order_release);
        return;
    }
    while (g_initState.value.load(std::memory_order_acquire) != 2)
        std::this_thread::yield();
}

// Set up on first use, so that static initialisers of any file may allocate.
inline void ensureInitialised()
{
    if (g_initState.value.load(std::memory_order_acquire) != 2)
        initialiseOnce();
}

// Runs memInit at static start-up even when nothing allocates before main.
struct StartUp {
    StartUp() { memInit(); }
} g_startUp;

// =========================================================================================
// [SECTION] Allocation and release
// =========================================================================================

// The highest-addressed free block that fits, or null.
MEM_UNCHECKED Header* highestFit(HeapState& heap, uint64_t need)
{
    Header* block = heap.descriptor.lastHeader->previous;
    while (block && !(isFree(block) && sizeOf(block) >= need))
        block = block->previous;
    return block;
}

// Take a block of `need` data bytes, or null. Returns the used header.
//
// Normally the smallest free block that fits is taken (among equal sizes the one nearest
// the head of the list); the allocation keeps its header and low `need` bytes and the rest
// becomes a new free block. From the top, the highest-addressed block that fits is taken
// and the allocation is carved from its high end, the low part keeping the header. Either
// way the free remainder takes the old block's place on the list unless it is now smaller
// than its list predecessor, in which case it goes back in size order.
MEM_UNCHECKED Header* takeBlock(HeapState& heap, uint64_t need)
{
    const bool fromTop = __atomic_load_n(&g_mem.allocFromTop, __ATOMIC_RELAXED) != 0;
    Header* block = fromTop ? highestFit(heap, need) : indexFirstFit(heap, need);
    if (!block)
        return nullptr;
    const uint64_t size = sizeOf(block);
    if (size <= need + kHeaderBytes) {
        // Too small to leave a block behind: taken whole, size unchanged.
        listUnlink(heap, block);
        block->size = size;
        return block;
    }

    const uint64_t remainderSize = size - need - kHeaderBytes;
    Header* previous = block->freePrevious;
    Header* next = block->freeNext;
    const bool inPlace = !(previous && remainderSize < sizeOf(previous));
    // Leave the index before writing the new header: it may lie where the node is.
    if (inPlace)
        indexLeave(heap, block);
    else
        listUnlink(heap, block);

    Header* used;
    Header* remainder;
    if (!fromTop) {
        used = block;
        remainder = headerAt(bytesOf(block) + kHeaderBytes + need);
        writeHeader(remainder, block, block->next, remainderSize | kFreeBit,
                    static_cast<uint16_t>(kMemGroupFree << 7 | (block->tag & kTagHeapAndFlags)));
        block->size = need;
        // The remainder's header, and the index node a large free size keeps in its data,
        // are the highest bytes the split writes.
        const uintptr_t written = reinterpret_cast<uintptr_t>(remainder) + kHeaderBytes + sizeof(SizeNode);
        if (written > heap.splitTop.load(std::memory_order_relaxed))
            heap.splitTop.store(written, std::memory_order_relaxed);
    } else {
        remainder = block;
        used = headerAt(bytesOf(block) + size - need);
        writeHeader(used, block, block->next, need, 0);
        block->size = remainderSize | kFreeBit;
    }
    // The new header follows the old one in the physical chain.
    Header* made = fromTop ? used : remainder;
    block->next->previous = made;
    block->next = made;
    MEM_POISON(made, kHeaderBytes);

    if (inPlace) {
        listLinkBetween(heap, remainder, previous, next);
        indexEnter(heap, remainder);
    } else {
        listInsert(heap, remainder);
    }
    return used;
}

// Stamp a used block for the current group and hand out its data pointer, aligned to `align`,
// with the offset word in front of it.
MEM_UNCHECKED void* handOut(Header* block, unsigned heapId, uint64_t size, uint64_t align, unsigned flags)
{
    block->freePrevious = nullptr;
    block->freeNext = nullptr;
    block->tag = makeTag(__atomic_load_n(&g_mem.group, __ATOMIC_RELAXED), heapId, flags);

    const uintptr_t start = reinterpret_cast<uintptr_t>(block) + kHeaderBytes;
    uintptr_t data;
    if ((align & (align - 1)) == 0)
        data = (start + align - 1) & ~uintptr_t(align - 1);
    else
        data = (start + align - 1) / align * align;
    char* pointer = reinterpret_cast<char*>(data);
    const int32_t offset = static_cast<int32_t>(data - reinterpret_cast<uintptr_t>(block));
    std::memcpy(pointer - sizeof(int32_t), &offset, sizeof offset);

    // Header and slack, the requested bytes, then the tail up to the next header.
    MEM_POISON(block, data - reinterpret_cast<uintptr_t>(block));
    MEM_UNPOISON(pointer, size);
    const uintptr_t end = start + sizeOf(block);
    if (end > data + size)
        MEM_POISON(pointer + size, end - (data + size));
    return pointer;
}

// Splits move up an arena into pages nothing has touched yet, and the first write to such a
// page (a new free header) stops the writing thread in the kernel while it holds the heap's
// lock, and with it every thread that needs the lock (on an 8-core virtual machine an
// allocation that reached fresh pages held the lock for some 30 microseconds). So, outside the lock, whichever thread first
// sees the splits come within half of kResidentAhead of the resident part makes the next
// kResidentAhead bytes above them resident. (Pages inside blocks that were handed out but
// never written can still fault under the lock when a later split lands there; programs
// write what they allocate, so those are few.)
constexpr uintptr_t kResidentAhead = uintptr_t(8) << 20;
constexpr uintptr_t kResidentPageBytes = 4096;

void makeResidentAhead(HeapState& heap)
{
    const uintptr_t top = heap.splitTop.load(std::memory_order_relaxed);
    uintptr_t resident = heap.residentTop.load(std::memory_order_relaxed);
    if (top + kResidentAhead / 2 <= resident)
        return;
    // Made resident in whole pages: each step starts on the page where the last one ended.
    // (A split near the arena's end may note a top a few bytes past the end sentinel.)
    const uintptr_t end = reinterpret_cast<uintptr_t>(heap.arenaLast);
    const uintptr_t target = (top < end && end - top > kResidentAhead ? top + kResidentAhead : end) &
                             ~(kResidentPageBytes - 1);
    if (target <= resident ||
        !heap.residentTop.compare_exchange_strong(resident, target, std::memory_order_relaxed))
        return;
    const uintptr_t from = resident > top ? resident : top & ~(kResidentPageBytes - 1);
    if (from < target && !sysMakeResident(reinterpret_cast<void*>(from), target - from))
        heap.residentTop.store(end, std::memory_order_relaxed);  // the system cannot: stop asking
}

MEM_UNCHECKED void* allocLocked(int heapId, uint64_t size, uint64_t need, uint64_t align, unsigned flags)
{
    HeapState& heap = g_mem.heaps[heapId];
    if (!heap.descriptor.firstHeader)
        return nullptr;
    Header* block = takeBlock(heap, need);
    if (!block)
        return nullptr;
    return handOut(block, heap.descriptor.heapId, size, align, flags);
}

MEM_UNCHECKED int32_t readOffset(const void* pointer)
{
    int32_t offset;
    std::memcpy(&offset, static_cast<const char*>(pointer) - sizeof offset, sizeof offset);
    return offset;
}

// The header of a handed-out pointer, checked enough to refuse what cannot be one.
MEM_UNCHECKED Header* usedHeaderOf(const void* pointer)
{
    const int32_t offset = readOffset(pointer);
    if (offset < static_cast<int32_t>(kHeaderBytes))
        memFatal("memFree: not a block of the allocator");
    Header* block = headerAt(const_cast<char*>(static_cast<const char*>(pointer)) - offset);
    const HeapState& heap = g_mem.heaps[heapOf(block)];
    if (!heap.arenaFirst || block < heap.arenaFirst || block >= heap.arenaLast)
        memFatal("memFree: not a block of the allocator");
    if (isFree(block) || block->reserved[0] == kCachedMark)
        memFatal("memFree: block is already free");
    return block;
}

MEM_UNCHECKED void freeLocked(Header* block)
{
    HeapState& heap = g_mem.heaps[heapOf(block)];
    MEM_POISON(block, kHeaderBytes + sizeOf(block));
    block->size |= kFreeBit;
    block->tag = static_cast<uint16_t>(kMemGroupFree << 7 | (block->tag & kTagHeapAndFlags));

    Header* next = block->next;
    if (isFree(next)) {
        listUnlink(heap, next);
        block->size += sizeOf(next) + kHeaderBytes;
        block->next = next->next;
        block->next->previous = block;
    }

    Header* previous = block->previous;
    if (previous && isFree(previous)) {
        // The previous block absorbs this one and moves on the list only when it has
        // outgrown its list successor.
        const uint64_t grown = sizeOf(previous) + sizeOf(block) + kHeaderBytes;
        previous->next = block->next;
        block->next->previous = previous;
        Header* successor = previous->freeNext;
        if (successor && grown > sizeOf(successor)) {
            listUnlink(heap, previous);
            previous->size = grown | kFreeBit;
            listInsert(heap, previous);
        } else {
            indexLeave(heap, previous);
            previous->size = grown | kFreeBit;
            indexEnter(heap, previous);
        }
        return;
    }
    listInsert(heap, block);
}

// =========================================================================================
// [SECTION] Per-thread caches of small and medium blocks
// =========================================================================================
// Threads that allocate and release blocks at a high rate would otherwise meet on the
// heap's lock for every call. Each thread keeps the blocks of heap 0 up to 64 KiB that it
// releases in bins by size class and hands them out again without the lock. The classes
// are laid on the sizes that 16-byte aligned requests need (12 bytes of slack over a
// multiple of 16): 16-byte steps up to 524 bytes, then four steps per doubling. A class
// holds blocks of at least its size and serves requests that need at most that much; while
// the caches are on, such a request of heap 0 is therefore rounded up to its class's size,
// so that the block comes back to the class it left.
//
// A request that finds its bin empty takes a few blocks of the class from the heap under
// one lock (the size-ordered best fit, as any allocation); a full bin gives its older half
// back to the free list under one lock, where the blocks merge and are placed as any
// release. Blocks in a cache stay marked used. Only heap 0 has caches (the other heaps keep
// every placement as requested and released), and only while allocate-from-top is off. A
// thread's cache is emptied when the thread ends, and the diagnostics empty the calling
// thread's cache before they look.

constexpr int kCachedHeap = 0;
constexpr uint64_t kCacheMinBytes = 16;
constexpr uint64_t kCacheClassSlack = 12;
// Classes 1-32: 16-byte steps up to 524 bytes (a 512-byte request at 16-byte alignment).
// Classes 33-60: four steps per doubling from 652 to 65,548 bytes (a 64 KiB request).
constexpr unsigned kSmallClasses = 33;
constexpr unsigned kMediumGroups = 7;
constexpr unsigned kCacheClasses = kSmallClasses + 4 * kMediumGroups;
constexpr unsigned kCacheBinCapacity = 32;
constexpr unsigned kMediumBinCapacity = 8;
constexpr unsigned kSmallRefill = 8;
constexpr unsigned kMediumRefill = 2;

// The data size of a class's blocks.
constexpr uint64_t classBytes(unsigned sizeClass)
{
    if (sizeClass < kSmallClasses)
        return uint64_t(sizeClass) * 16 + kCacheClassSlack;
    const unsigned group = (sizeClass - kSmallClasses) / 4;
    const unsigned step = (sizeClass - kSmallClasses) % 4;
    return (uint64_t(512) << group) + (uint64_t(128) << group) * (step + 1) + kCacheClassSlack;
}

constexpr uint64_t kCacheMaxBytes = classBytes(kCacheClasses - 1);

constexpr unsigned log2Floor(uint64_t value) { return 63u - static_cast<unsigned>(__builtin_clzll(value)); }

// The class a request of `need` data bytes (16 to kCacheMaxBytes) takes its block from: the
// smallest whose size is at least `need`.
constexpr unsigned requestClass(uint64_t need)
{
    if (need <= classBytes(kSmallClasses - 1))
        return static_cast<unsigned>((need + 15 - kCacheClassSlack) >> 4);
    const uint64_t below = need - kCacheClassSlack - 1;
    const unsigned group = log2Floor(below) - 9;
    return kSmallClasses + group * 4 + static_cast<unsigned>((below >> (group + 7)) & 3);
}

// The class a released block of `size` data bytes (28 to kCacheMaxBytes) serves: the
// largest whose size is at most `size`.
constexpr unsigned blockClass(uint64_t size)
{
    if (size < classBytes(kSmallClasses))
        return static_cast<unsigned>((size - kCacheClassSlack) >> 4) < kSmallClasses - 1
                   ? static_cast<unsigned>((size - kCacheClassSlack) >> 4)
                   : kSmallClasses - 1;
    const uint64_t above = size - kCacheClassSlack;
    const unsigned group = log2Floor(above) - 9;
    return kSmallClasses + group * 4 + static_cast<unsigned>(above >> (group + 7)) - 5;
}

constexpr unsigned binCapacity(unsigned sizeClass) { return sizeClass < kSmallClasses ? kCacheBinCapacity : kMediumBinCapacity; }

static_assert(requestClass(kCacheMinBytes) == 1 && requestClass(kCacheMaxBytes) == kCacheClasses - 1, "classes 1-60");
static_assert(kCacheMaxBytes == 65536 + 12, "the largest class takes a 64 KiB request");
static_assert(blockClass(classBytes(1)) == 1 && blockClass(classBytes(1) - 1) == 0, "a class's blocks serve it");
static_assert(blockClass(classBytes(40)) == 40 && blockClass(classBytes(40) - 4) == 39 &&
                  requestClass(classBytes(40)) == 40 && requestClass(classBytes(40) + 4) == 41,
              "class bounds");
static_assert(blockClass(kCacheMaxBytes) == kCacheClasses - 1 && blockClass(classBytes(33) - 4) == 32, "class bounds");

std::atomic<bool> g_cachesOn{true};

// Plain data, so that reaching it costs no check whether it has been constructed; the
// owner below, made once per thread by its first allocation (or its first block kept, for a
// thread that only releases), empties it when the thread ends.
struct ThreadCache {
    Header* blocks[kCacheClasses][kCacheBinCapacity];
    uint8_t counts[kCacheClasses];
    bool owned;
    bool ended;
};

thread_local ThreadCache t_cache;

struct ThreadCacheOwner {
    ~ThreadCacheOwner();
};

thread_local ThreadCacheOwner t_cacheOwner;

// Make the calling thread's owner once. The C library records the owner's end-of-thread
// clean-up with an allocation of its own, which thus comes when the thread first allocates,
// not in the middle of a later path that should allocate nothing.
MEM_UNCHECKED inline void cacheAdopt(ThreadCache& cache)
{
    if (cache.owned)
        return;
    // Names the owner, which makes it (and its end-of-thread clean-up) for this thread.
    (void)&t_cacheOwner;
    cache.owned = true;
}

// Give `count` blocks of a bin, its oldest first, back to the heap.
MEM_UNCHECKED void cacheReturn(ThreadCache& cache, unsigned bin, unsigned count)
{
    // The blocks have waited a while and their headers, and their successors' (a used
    // block's next link never changes), are likely out of the cache: start loading them
    // before the lock, so that the misses overlap here rather than one by one under it.
    for (unsigned i = 0; i < count; ++i)
        __builtin_prefetch(cache.blocks[bin][i], 1);
    for (unsigned i = 0; i < count; ++i)
        __builtin_prefetch(cache.blocks[bin][i]->next, 1);
    heapLock(kCachedHeap)->enter();
    for (unsigned i = 0; i < count; ++i) {
        cache.blocks[bin][i]->reserved[0] = 0;
        freeLocked(cache.blocks[bin][i]);
    }
    heapLock(kCachedHeap)->leave();
    const unsigned left = cache.counts[bin] - count;
    for (unsigned i = 0; i < left; ++i)
        cache.blocks[bin][i] = cache.blocks[bin][i + count];
    cache.counts[bin] = static_cast<uint8_t>(left);
}

MEM_UNCHECKED void cacheEmpty(ThreadCache& cache)
{
    for (unsigned bin = 0; bin < kCacheClasses; ++bin)
        if (cache.counts[bin])
            cacheReturn(cache, bin, cache.counts[bin]);
}

ThreadCacheOwner::~ThreadCacheOwner()
{
    t_cache.ended = true;
    cacheEmpty(t_cache);
}

// Whether a request of `need` data bytes for `heapId` goes through the calling thread's
// cache.
MEM_UNCHECKED inline bool cacheServes(int heapId, uint64_t need)
{
    return heapId == kCachedHeap && need <= kCacheMaxBytes && need >= kCacheMinBytes &&
           g_cachesOn.load(std::memory_order_relaxed) && !t_cache.ended &&
           __atomic_load_n(&g_mem.allocFromTop, __ATOMIC_RELAXED) == 0;
}

// Mark a block as waiting in the cache and put it in its class's bin, which has room.
MEM_UNCHECKED inline void cachePut(ThreadCache& cache, Header* block, unsigned bin)
{
    block->reserved[0] = kCachedMark;
    MEM_POISON(block, kHeaderBytes + sizeOf(block));
    cache.blocks[bin][cache.counts[bin]++] = block;
}

// A block for a request of `need` data bytes (cacheServes said yes): the newest of its
// class's bin, or, when the bin is empty, the first of a few taken from the heap at the
// class's size, the others kept. Null when the heap is out of room.
MEM_UNCHECKED Header* cacheTake(uint64_t need)
{
    ThreadCache& cache = t_cache;
    const unsigned bin = requestClass(need);
    if (cache.counts[bin] != 0) {
        Header* block = cache.blocks[bin][--cache.counts[bin]];
        block->reserved[0] = 0;
        return block;
    }
    cacheAdopt(cache);
    HeapState& heap = g_mem.heaps[kCachedHeap];
    heap.lock->enter();
    Header* first = heap.descriptor.firstHeader ? takeBlock(heap, classBytes(bin)) : nullptr;
    const unsigned refill = bin < kSmallClasses ? kSmallRefill : kMediumRefill;
    Header* taken[kSmallRefill];
    unsigned count = 0;
    for (unsigned i = 1; first && i < refill; ++i) {
        Header* block = takeBlock(heap, classBytes(bin));
        if (!block)
            break;
        taken[count++] = block;
    }
    // Kept newest last, so that they come out in the order they lie in the arena (objects
    // made one after another then lie one after another, as without the cache).
    for (unsigned i = count; i-- > 0;) {
        Header* block = taken[i];
        // A block taken whole can be larger than the class and then serves a larger one.
        const uint64_t size = sizeOf(block);
        const unsigned ownBin = size <= kCacheMaxBytes ? blockClass(size) : 0;
        if (ownBin == 0 || cache.counts[ownBin] == binCapacity(ownBin)) {
            freeLocked(block);
            continue;
        }
        block->freePrevious = nullptr;
        block->freeNext = nullptr;
        block->tag = makeTag(__atomic_load_n(&g_mem.group, __ATOMIC_RELAXED), kCachedHeap, 0);
        cachePut(cache, block, ownBin);
    }
    heap.lock->leave();
    makeResidentAhead(heap);
    return first;
}

// Keep a released block in the calling thread's cache; false when it does not belong there.
MEM_UNCHECKED inline bool cacheKeep(Header* block)
{
    const uint64_t size = sizeOf(block);
    if (heapOf(block) != kCachedHeap || size > kCacheMaxBytes || size < classBytes(1) ||
        !g_cachesOn.load(std::memory_order_relaxed))
        return false;
    ThreadCache& cache = t_cache;
    if (cache.ended)
        return false;
    cacheAdopt(cache);
    const unsigned bin = blockClass(size);
    if (cache.counts[bin] == binCapacity(bin))
        cacheReturn(cache, bin, binCapacity(bin) / 2);
    cachePut(cache, block, bin);
    return true;
}

bool validHeapId(int heap) { return heap >= 0 && heap < kHeapCount; }

} // namespace

void memShowArenasToLeakChecker()
{
#if defined(MEM_ASAN)
    showArenasToLeakChecker();
#endif
}

// =========================================================================================
// [SECTION] Public interface
// =========================================================================================

void memInit()
{
    ensureInitialised();
}

void memFormatHeap(int heap, void* start, void* end)
{
    ensureInitialised();
    if (!validHeapId(heap))
        memFatal("memFormatHeap: heap id out of range");
    uintptr_t low = (reinterpret_cast<uintptr_t>(start) + 3) & ~uintptr_t(3);
    uintptr_t high = reinterpret_cast<uintptr_t>(end) & ~uintptr_t(3);
    if (high < low || high - low < 2 * kHeaderBytes + 4)
        memFatal("memFormatHeap: arena too small");
    CriticalSection::CriticalSectionObj::ScopedLock lock(heapLock(heap));
    formatLocked(heap, reinterpret_cast<char*>(low), reinterpret_cast<char*>(high));
}

void* memAlloc(size_t size, int heap, size_t alignment, unsigned flags)
{
    if (size == 0)
        return nullptr;
    if (heap == kHeapThreadDefault)
        heap = t_defaultHeap;
    if (!validHeapId(heap) || size > kMaxRequest || alignment > kMaxAlignment)
        return nullptr;
    const uint64_t align = alignment <= 4 ? 4 : (uint64_t(alignment) + 3) & ~uint64_t(3);
    const uint64_t need = ((uint64_t(size) + 3) & ~uint64_t(3)) + (align != 4 ? align - 4 : 0);

    ensureInitialised();
    void* data;
    if (cacheServes(heap, need)) {
        Header* block = cacheTake(need);
        data = block ? handOut(block, static_cast<unsigned>(heap), size, align, flags) : nullptr;
    } else {
        heapLock(heap)->enter();
        data = allocLocked(heap, size, need, align, flags);
        heapLock(heap)->leave();
        makeResidentAhead(g_mem.heaps[heap]);
    }
    if (!data)
        return nullptr;
    ++t_allocations;
    if (!t_cache.ended)
        cacheAdopt(t_cache);
    if (flags & kMemFlagZero)
        std::memset(data, 0, size);
    return data;
}

MEM_UNCHECKED void memFree(void* pointer)
{
    if (!pointer)
        return;
    ensureInitialised();
    // Start loading the block's header and its physical successor (a used block's next
    // link never changes) before the lock is taken, so that the misses overlap with it.
    Header* block = usedHeaderOf(pointer);
    if (cacheKeep(block))
        return;
    // Start loading the block's physical successor (a used block's next link never
    // changes) before the lock is taken, so that the miss overlaps with it.
    __builtin_prefetch(block->next, 1);
    CriticalSection::CriticalSectionObj* lock = heapLock(heapOf(block));
    lock->enter();
    freeLocked(block);
    lock->leave();
}

int memSetAllocFromTop(int mode)
{
    ensureInitialised();
    return __atomic_exchange_n(&g_mem.allocFromTop, mode, __ATOMIC_RELAXED);
}

void memSetGroup(unsigned group)
{
    ensureInitialised();
    // Above 509 the tag would read as a free block or an end sentinel.
    __atomic_store_n(&g_mem.group, group > kMemGroupMax ? kMemGroupMax : group, __ATOMIC_RELAXED);
}

unsigned memGetGroup()
{
    ensureInitialised();
    return __atomic_load_n(&g_mem.group, __ATOMIC_RELAXED);
}

void* memNew(size_t size)
{
    return memAlloc(size, kHeapThreadDefault, kMemGeneralAlignment, 0);
}

void* memNewTagged(size_t size)
{
    return memAlloc(size, kHeapThreadDefault, kMemGeneralAlignment, kMemFlagZero);
}

void memDelete(void* pointer)
{
    memFree(pointer);
}

MEM_UNCHECKED uint64_t memLargestFree(int heap)
{
    ensureInitialised();
    if (!validHeapId(heap))
        return 0;
    CriticalSection::CriticalSectionObj::ScopedLock lock(heapLock(heap));
    // The free list is kept in ascending size order: its tail is the largest block.
    const Header* tail = g_mem.heaps[heap].freeListTail;
    return tail ? sizeOf(tail) : 0;
}

CriticalSection::CriticalSectionObj* memLock()
{
    ensureInitialised();
    return heapLock(0);
}

// =========================================================================================
// [SECTION] Diagnostics
// =========================================================================================

namespace {

MEM_UNCHECKED MemBlockView viewOf(const Header* block)
{
    MemBlockView view{};
    view.address = block;
    view.header.previous = block->previous;
    view.header.next = block->next;
    view.header.freePrevious = block->freePrevious;
    view.header.freeNext = block->freeNext;
    view.header.size = block->size;
    view.header.tag = block->tag;
    for (size_t i = 0; i < sizeof block->reserved; ++i)
        view.header.reserved[i] = block->reserved[i];
    return view;
}

const char* checkFailed(const char* what, const void* where)
{
    std::snprintf(t_checkMessage, sizeof t_checkMessage, "%s (block %p)", what, where);
    return t_checkMessage;
}

// Walks the tree in order: sizes ascend, links agree, colours obey the rules, and every
// node is the first list entry of its size. Returns the black height, or -1 on a fault.
MEM_UNCHECKED int checkTree(HeapState& heap, SizeNode* node, SizeNode* parent, uint64_t low,
                            uint64_t high, size_t& nodes, const char*& error)
{
    if (node == &heap.nil)
        return 1;
    ++nodes;
    Header* block = blockOfNode(node);
    if (node->parent != parent)
        error = checkFailed("tree node with a wrong parent link", block);
    else if (node->size < low || node->size > high || node->size < kSmallLimit)
        error = checkFailed("tree node out of order", block);
    else if (!isFree(block) || sizeOf(block) != node->size)
        error = checkFailed("tree node not in a free block of its size", block);
    else if (block->freePrevious && sizeOf(block->freePrevious) == node->size)
        error = checkFailed("tree node not in the first block of its size", block);
    else if (node->red && (node->child[0]->red || node->child[1]->red))
        error = checkFailed("red tree node with a red child", block);
    if (error)
        return -1;
    int left = checkTree(heap, node->child[0], node, low, node->size - 1, nodes, error);
    if (left < 0)
        return -1;
    int right = checkTree(heap, node->child[1], node, node->size + 1, high, nodes, error);
    if (right < 0)
        return -1;
    if (left != right) {
        error = checkFailed("tree with unequal black heights", block);
        return -1;
    }
    return left + (node->red ? 0 : 1);
}

MEM_UNCHECKED const char* checkLocked(HeapState& heap)
{
    const HeapDescriptor& d = heap.descriptor;
    if (!d.firstHeader)
        return "heap not formatted";
    const unsigned id = d.heapId;
    const char* arenaLow = reinterpret_cast<const char*>(d.firstHeader);
    const char* arenaHigh = reinterpret_cast<const char*>(d.lastHeader);
    const uint64_t maxBlocks = uint64_t(arenaHigh - arenaLow) / kHeaderBytes + 1;

    // Physical chain.
    uint64_t freeBlocks = 0;
    uint64_t steps = 0;
    Header* previous = nullptr;
    Header* block = d.firstHeader;
    for (;;) {
        if (++steps > maxBlocks + 1)
            return checkFailed("physical chain does not end", block);
        if (block->previous != previous)
            return checkFailed("wrong previous-block link", block);
        if (heapOf(block) != id)
            return checkFailed("wrong heap id in tag", block);
        if (block == d.lastHeader)
            break;
        const uint64_t size = sizeOf(block);
        if (size % 4 != 0 || (block->size & 2) != 0)
            return checkFailed("size not a multiple of 4", block);
        const char* expectedNext = reinterpret_cast<const char*>(block) + kHeaderBytes + size;
        if (expectedNext > arenaHigh || reinterpret_cast<const char*>(block->next) != expectedNext)
            return checkFailed("next-block link does not follow the data area", block);
        const unsigned group = block->tag >> 7;
        if (isFree(block)) {
            ++freeBlocks;
            if (group != kMemGroupFree)
                return checkFailed("free block without the free group", block);
            if (isFree(block->next))
                return checkFailed("two adjacent free blocks", block);
        } else {
            if (group > kMemGroupMax)
                return checkFailed("used block with a reserved group", block);
            if (block->freePrevious || block->freeNext)
                return checkFailed("used block with free-list links", block);
            if (size == 0)
                return checkFailed("used block of size 0", block);
        }
        previous = block;
        block = block->next;
    }
    Header* last = d.lastHeader;
    if (last->next || last->size != 0 || (last->tag >> 7) != kMemGroupEnd)
        return checkFailed("broken end sentinel", last);

    // Free list: ascending sizes, consistent links, only free blocks of the chain.
    uint64_t entries = 0;
    uint64_t runs = 0;
    size_t smallRuns = 0;
    Header* listPrevious = nullptr;
    for (Header* entry = d.freeListHead; entry; entry = entry->freeNext) {
        if (++entries > freeBlocks)
            return checkFailed("more list entries than free blocks", entry);
        const char* at = reinterpret_cast<const char*>(entry);
        if (at < arenaLow || at >= arenaHigh)
            return checkFailed("list entry outside the arena", entry);
        if (!isFree(entry))
            return checkFailed("used block on the free list", entry);
        if (entry->next->previous != entry || (entry->previous && entry->previous->next != entry) ||
            (!entry->previous && entry != d.firstHeader))
            return checkFailed("list entry not in the physical chain", entry);
        if (entry->freePrevious != listPrevious)
            return checkFailed("wrong free-previous link", entry);
        const uint64_t size = sizeOf(entry);
        const bool first = !listPrevious || sizeOf(listPrevious) != size;
        if (listPrevious && sizeOf(listPrevious) > size)
            return checkFailed("free list out of size order", entry);
        if (first) {
            ++runs;
            if (size < kSmallLimit) {
                ++smallRuns;
                const unsigned slot = static_cast<unsigned>(size >> 2);
                if (!(heap.smallBits[slot >> 6] & (uint64_t(1) << (slot & 63))) || heap.smallFirst[slot] != entry)
                    return checkFailed("size slot does not name the first block of its size", entry);
            }
        }
        listPrevious = entry;
    }
    if (entries != freeBlocks)
        return checkFailed("free blocks missing from the free list", d.freeListHead);
    if (heap.freeListTail != listPrevious)
        return checkFailed("wrong free-list tail", heap.freeListTail);

    // Index: no slot or node without a list entry.
    size_t bitsSet = 0;
    for (unsigned w = 0; w < kSmallWords; ++w) {
        bitsSet += static_cast<size_t>(__builtin_popcountll(heap.smallBits[w]));
        if (((heap.smallSummary >> w) & 1) != (heap.smallBits[w] != 0))
            return "size summary word disagrees with the slots";
    }
    if (heap.smallSummary >> kSmallWords)
        return "size summary word has stray bits";
    if (bitsSet != smallRuns)
        return "size slots marked for sizes with no free block";
    if (heap.nil.red)
        return "tree leaf is red";
    if (heap.root != &heap.nil && (heap.root->red || heap.root->parent != &heap.nil))
        return checkFailed("bad tree root", blockOfNode(heap.root));
    size_t nodes = 0;
    const char* error = nullptr;
    if (checkTree(heap, heap.root, &heap.nil, kSmallLimit, ~uint64_t(0), nodes, error) < 0)
        return error;
    if (nodes != runs - smallRuns)
        return "tree nodes do not match the large free sizes";
    return nullptr;
}

} // namespace

uint64_t memThreadAllocations()
{
    return t_allocations;
}

void memFlushThreadCache()
{
    ensureInitialised();
    if (!t_cache.ended)
        cacheEmpty(t_cache);
}

bool memSetThreadCaches(bool on)
{
    ensureInitialised();
    const bool previous = g_cachesOn.exchange(on);
    memFlushThreadCache();
    return previous;
}

MemBlockView memBlockView(const void* pointer)
{
    ensureInitialised();
    const char* data = static_cast<const char*>(pointer);
    const Header* block = headerAt(const_cast<char*>(data) - readOffset(pointer));
    CriticalSection::CriticalSectionObj::ScopedLock lock(heapLock(heapOf(block)));
    return viewOf(block);
}

HeapDescriptor memHeapDescriptor(int heap)
{
    ensureInitialised();
    if (!validHeapId(heap))
        return HeapDescriptor{};
    CriticalSection::CriticalSectionObj::ScopedLock lock(heapLock(heap));
    return g_mem.heaps[heap].descriptor;
}

const char* memCheckHeap(int heap)
{
    memFlushThreadCache();
    if (!validHeapId(heap))
        return "heap id out of range";
    CriticalSection::CriticalSectionObj::ScopedLock lock(heapLock(heap));
    return checkLocked(g_mem.heaps[heap]);
}

namespace {

// Copy a chain of headers, following either the free-list links or the physical ones.
MEM_UNCHECKED size_t copyChain(int heap, MemBlockView* out, size_t capacity, bool freeList)
{
    memFlushThreadCache();
    if (!validHeapId(heap))
        return 0;
    CriticalSection::CriticalSectionObj::ScopedLock lock(heapLock(heap));
    const HeapDescriptor& d = g_mem.heaps[heap].descriptor;
    size_t count = 0;
    for (Header* block = freeList ? d.freeListHead : d.firstHeader; block;
         block = freeList ? block->freeNext : block->next) {
        if (count < capacity)
            out[count] = viewOf(block);
        ++count;
    }
    return count;
}

} // namespace

size_t memFreeList(int heap, MemBlockView* out, size_t capacity)
{
    return copyChain(heap, out, capacity, true);
}

size_t memHeapBlocks(int heap, MemBlockView* out, size_t capacity)
{
    return copyChain(heap, out, capacity, false);
}
