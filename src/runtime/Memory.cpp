// Temporary: plain malloc until the arena allocator lands.
#include "runtime/Memory.h"

#include <cstdlib>
#include <cstring>

namespace { unsigned g_group = 0; int g_top = 0; }

void* memAlloc(size_t size, int, size_t alignment, unsigned flags)
{
    if (size == 0) return nullptr;
    if (alignment < 16) alignment = 16;
    void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p && (flags & 1)) std::memset(p, 0, size);
    return p;
}
void memFree(void* p) { std::free(p); }
int memSetAllocFromTop(int mode) { int old = g_top; g_top = mode; return old; }
void memSetGroup(unsigned g) { g_group = g; }
unsigned memGetGroup() { return g_group; }
