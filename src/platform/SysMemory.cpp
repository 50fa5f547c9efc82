#include "platform/SysMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Blocks below this come from the heap and are kept there when freed (32 MiB is the most
// the C library takes: a full-screen picture still fits).
constexpr int kSysMemoryMapThreshold = 32 * 1024 * 1024;
// Free memory at the top of a heap is given back only beyond this.
constexpr int kSysMemoryTrimThreshold = 128 * 1024 * 1024;

} // namespace

void* sysReserveArena(size_t bytes)
{
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

bool sysMakeResident(void* start, size_t bytes)
{
    static const uintptr_t pageBytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + pageBytes - 1) & ~(pageBytes - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(pageBytes - 1);
    if (to <= from)
        return true;
#if defined(MADV_POPULATE_WRITE)
    return madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

void sysKeepFreedMemory()
{
    // Setting either also stops the C library from moving both by itself.
    mallopt(M_MMAP_THRESHOLD, kSysMemoryMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kSysMemoryTrimThreshold);
}
