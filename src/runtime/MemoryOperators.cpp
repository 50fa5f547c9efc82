// The program's global allocation and release operators, routed to the game's heap
// allocator so that containers and library objects also live in its arenas.
//
// Every form hands out blocks aligned to at least kMemGeneralAlignment (or to the
// requested alignment when larger), gives a size of 0 a block of its own, and reports
// exhaustion the way C++ requires: the new-handler is called while one is installed,
// then std::bad_alloc is thrown (the nothrow forms return null instead).
//
// The definitions are weak and the derived forms call the basic ones, as the standard
// library's own do: a program may still replace operator new and delete itself (tests that
// count allocations do), and every form then follows its replacement consistently.

#include "runtime/Memory.h"

#include <new>

#define MEM_OPERATOR __attribute__((weak))

// Referenced from memInit, so that linking the allocator always links these operators.
void memLinkOperators() {}

namespace {

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    if (size == 0)
        size = 1;
    if (alignment < kMemGeneralAlignment)
        alignment = kMemGeneralAlignment;
    for (;;) {
        if (void* pointer = memAlloc(size, kHeapThreadDefault, alignment, 0))
            return pointer;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

// [SECTION] Basic forms: these reach the allocator.

MEM_OPERATOR void* operator new(std::size_t size)
{
    return allocateOrThrow(size, kMemGeneralAlignment);
}

MEM_OPERATOR void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}

MEM_OPERATOR void operator delete(void* pointer) noexcept
{
    memFree(pointer);
}

MEM_OPERATOR void operator delete(void* pointer, std::align_val_t) noexcept
{
    memFree(pointer);
}

// [SECTION] Derived forms: arrays, nothrow and sized ones call the basic forms.

MEM_OPERATOR void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

MEM_OPERATOR void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}

MEM_OPERATOR void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

MEM_OPERATOR void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

MEM_OPERATOR void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

MEM_OPERATOR void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new[](size, alignment);
    } catch (...) {
        return nullptr;
    }
}

MEM_OPERATOR void operator delete[](void* pointer) noexcept { ::operator delete(pointer); }
MEM_OPERATOR void operator delete(void* pointer, std::size_t) noexcept { ::operator delete(pointer); }
MEM_OPERATOR void operator delete[](void* pointer, std::size_t) noexcept { ::operator delete[](pointer); }
MEM_OPERATOR void operator delete(void* pointer, const std::nothrow_t&) noexcept { ::operator delete(pointer); }
MEM_OPERATOR void operator delete[](void* pointer, const std::nothrow_t&) noexcept { ::operator delete[](pointer); }
MEM_OPERATOR void operator delete[](void* pointer, std::align_val_t alignment) noexcept
{
    ::operator delete(pointer, alignment);
}
MEM_OPERATOR void operator delete(void* pointer, std::size_t, std::align_val_t alignment) noexcept
{
    ::operator delete(pointer, alignment);
}
MEM_OPERATOR void operator delete[](void* pointer, std::size_t, std::align_val_t alignment) noexcept
{
    ::operator delete[](pointer, alignment);
}
MEM_OPERATOR void operator delete(void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    ::operator delete(pointer, alignment);
}
MEM_OPERATOR void operator delete[](void* pointer, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    ::operator delete[](pointer, alignment);
}
