/*
 * Serves object memory from one 16-byte-aligned block whose free slots form a list threaded
 * through their own first bytes. allocate overwrites that link with the owning pool's address, or
 * null for heap memory, and release reads it back to choose between give and the heap. A slot's
 * first word is therefore a list link while free and a pool pointer while in use.
 */
#include "rules/NubiObjPool.h"

#include <cassert>
#include <cstring>
#include <new>

namespace Nubi::Obj {

namespace {

int g_slotsForTest = -1;
uint64_t g_misses = 0;

} // namespace

NubiObjPool::~NubiObjPool()
{
    // Every object goes before its field's pool (the field deletes them in its destructor).
    assert(taken == 0 && "field objects outlive their field's pool");
    ::operator delete[](storage, std::align_val_t(16));
}

void NubiObjPool::setSlotsForTest(int slots) { g_slotsForTest = slots; }

void NubiObjPool::reserve(int slots)
{
    if (taken != 0 || storage) return;
    if (g_slotsForTest >= 0) slots = g_slotsForTest;
    if (slots <= 0) return;
    storage = static_cast<unsigned char*>(::operator new[](size_t(slots) * kSlotBytes, std::align_val_t(16)));
    slotCount = slots;
    // Chained so that the first slots are taken first.
    freeList = nullptr;
    // Built from the back: three slots end up chained 0, 1, 2, null.
    for (int i = slots - 1; i >= 0; --i) {
        void* slot = storage + size_t(i) * kSlotBytes;
        std::memcpy(slot, &freeList, sizeof freeList);
        freeList = slot;
    }
}

void* NubiObjPool::allocate(NubiObjPool* pool, size_t bytes, void* (*heapAllocate)(size_t))
{
    void* slot = pool ? pool->take(bytes) : nullptr;
    if (!slot) {
        // Must be cleared before the prefix is written, or release would put heap memory on this
        // pool's free list.
        pool = nullptr;
        slot = heapAllocate(kPrefixBytes + bytes);
        if (!slot) return nullptr;
    }
    std::memcpy(slot, &pool, sizeof pool);
    return static_cast<unsigned char*>(slot) + kPrefixBytes;
}

void NubiObjPool::release(void* object, void (*heapRelease)(void*))
{
    if (!object) return;
    unsigned char* slot = static_cast<unsigned char*>(object) - kPrefixBytes;
    NubiObjPool* pool;
    std::memcpy(&pool, slot, sizeof pool);
    if (pool)
        pool->give(slot);
    else
        heapRelease(slot);
}

uint64_t NubiObjPool::misses() { return g_misses; }

void* NubiObjPool::take(size_t bytes)
{
    // Oversized requests count as misses too, but a null pool in allocate never gets here.
    if (!freeList || bytes > kObjectBytes) {
        ++g_misses;
        return nullptr;
    }
    void* slot = freeList;
    std::memcpy(&freeList, slot, sizeof freeList);
    ++taken;
    return slot;
}

void NubiObjPool::give(void* slot)
{
    std::memcpy(slot, &freeList, sizeof freeList);
    freeList = slot;
    --taken;
}

} // namespace Nubi::Obj
