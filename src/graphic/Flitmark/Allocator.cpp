/*
 * Keeps one installed allocator and a few screen values as plain globals, and builds counted
 * arrays on top of the allocator. Memory requests pass through allocateMemory and freeMemory,
 * which forward to whichever allocator is installed at that moment. A block therefore has to be
 * freed while the allocator that made it is still installed.
 */
#include "graphic/Flitmark/Allocator.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "runtime/Memory.h"

namespace Flitmark {

namespace {

MemoryAllocator* g_allocator = nullptr;
float g_aspect = 1.0f;
uint64_t g_screenSize = 0;

// Matches the uint64_t that is copied into the front of each counted block.
constexpr size_t kCountBytes = 8;

} // namespace

MemoryAllocator* setAllocator(MemoryAllocator* allocator)
{
    MemoryAllocator* previous = g_allocator;
    if (allocator)
        g_allocator = allocator;
    return previous;
}

MemoryAllocator* getAllocator() { return g_allocator; }

void clearAllocator() { g_allocator = nullptr; }

void* allocateMemory(size_t size) { return g_allocator ? g_allocator->allocate(size) : nullptr; }

void freeMemory(void* block)
{
    if (g_allocator)
        g_allocator->free(block);
}

void setAspectRatio(float aspect) { g_aspect = aspect; }
float getAspectRatio() { return g_aspect; }
void setScreenSize(uint64_t widthHeight) { g_screenSize = widthHeight; }
uint64_t getScreenSize() { return g_screenSize; }

// An aspect of 1.6 gives (0.625, 1) and 0.75 gives (1, 0.75), so for a positive aspect neither
// factor exceeds 1.
AspectCorrection getAspectCorrection()
{
    if (g_aspect > 1.0f)
        return {1.0f / g_aspect, 1.0f};
    if (g_aspect < 1.0f)
        return {1.0f, g_aspect};
    return {1.0f, 1.0f};
}

size_t countedArrayBytes(size_t count, size_t elementSize)
{
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    // Dividing the limit avoids a product that could wrap, and the zero test keeps the division
    // valid.
    if (elementSize != 0 && count > kMax / elementSize)
        return kMax;
    size_t bytes = count * elementSize;
    // Three elements of 12 bytes need 36 + 8 = 44 bytes.
    return bytes > kMax - kCountBytes ? kMax : bytes + kCountBytes;
}

void* allocateCountedArray(size_t count, size_t elementSize)
{
    size_t bytes = countedArrayBytes(count, elementSize);
    if (bytes == std::numeric_limits<size_t>::max())
        return nullptr; // the allocator would refuse it anyway; never hand out a short block
    auto* block = static_cast<uint8_t*>(allocateMemory(bytes));
    if (!block)
        return nullptr;
    std::memset(block, 0, bytes);
    uint64_t stored = count;
    std::memcpy(block, &stored, kCountBytes);
    // Callers get the address just past the count, so the pointer must go back through
    // freeCountedArray and not straight to freeMemory.
    return block + kCountBytes;
}

// The array must be the exact pointer allocateCountedArray returned, because the count is read
// from the 8 bytes before it.
size_t countedArrayCount(const void* array)
{
    if (!array)
        return 0;
    uint64_t stored = 0;
    std::memcpy(&stored, static_cast<const uint8_t*>(array) - kCountBytes, kCountBytes);
    return static_cast<size_t>(stored);
}

void freeCountedArray(void* array)
{
    if (array)
        freeMemory(static_cast<uint8_t*>(array) - kCountBytes);
}

void* MemAllocator::allocate(size_t size, size_t alignment)
{
    return memAlloc(size, kHeapThreadDefault, alignment, 0);
}

// Library objects hold pointers and doubles, so the everyday form asks for the alignment
// any object needs rather than 4: a 4-aligned block would put them at misaligned addresses.
void* MemAllocator::allocate(size_t size)
{
    return memAlloc(size, kHeapThreadDefault, alignof(std::max_align_t), 0);
}

void MemAllocator::free(void* block) { memFree(block); }

// The static is constructed on the first call, so it is ready even for callers that run during
// static initialisation.
MemAllocator& gameMemAllocator()
{
    static MemAllocator allocator;
    return allocator;
}

} // namespace Flitmark
