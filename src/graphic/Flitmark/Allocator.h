#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// The UI library's memory and library-wide state. Every library object and array comes
// from the one installed allocator, so library memory carries the memory group of the
// scene that was current when it was made, like all game memory.

namespace Flitmark {

// Where the library gets its memory from.
class MemoryAllocator {
public:
    virtual ~MemoryAllocator() = default;
    // A block of at least `size` bytes aligned to `alignment`, or null.
    virtual void* allocate(size_t size, size_t alignment) = 0;
    // A block of at least `size` bytes, or null; every library allocation uses this form.
    virtual void* allocate(size_t size) = 0;
    // Give a block back; null is allowed.
    virtual void free(void* block) = 0;
};

// Install `allocator` unless it is null; returns the allocator installed before the call.
MemoryAllocator* setAllocator(MemoryAllocator* allocator);
MemoryAllocator* getAllocator();
// Leave no allocator installed (setAllocator cannot: it keeps the one in place on null), so
// that whoever installed one can give back the state of none it found.
void clearAllocator();
// allocate(size) / free of the installed allocator; null (or nothing) when none is installed.
void* allocateMemory(size_t size);
void freeMemory(void* block);

void setAspectRatio(float aspect);
float getAspectRatio();
// Width in the low half, height in the high half.
void setScreenSize(uint64_t widthHeight);
uint64_t getScreenSize();
inline uint64_t packScreenSize(uint32_t width, uint32_t height)
{
    return static_cast<uint64_t>(width) | (static_cast<uint64_t>(height) << 32);
}

struct AspectCorrection {
    float x;
    float y;
};
// (1/aspect, 1) above 1, (1, aspect) below 1, (1, 1) at 1.
AspectCorrection getAspectCorrection();

// The non-polymorphic root of most library classes; in a cast it holds the cast's index.
struct Base {
    int32_t value = -1;
};

// Counted arrays: one block holding an 8-byte element count followed by the elements.
// The owner keeps a pointer to the first element.

// Bytes for `count` elements of `elementSize` plus the count; saturates to the largest
// size (which every allocator refuses) instead of wrapping.
size_t countedArrayBytes(size_t count, size_t elementSize);
// A zero-filled array of `count` elements of `elementSize` bytes, or null.
void* allocateCountedArray(size_t count, size_t elementSize);
// The element count stored in front of an array made by allocateCountedArray (0 for null).
size_t countedArrayCount(const void* array);
// Free an array made by allocateCountedArray; null is ignored.
void freeCountedArray(void* array);

// A counted array of `count` objects of T, each constructed in place.
template <typename T>
T* newCountedArray(size_t count)
{
    T* array = static_cast<T*>(allocateCountedArray(count, sizeof(T)));
    if (array)
        for (size_t i = 0; i < count; ++i)
            new (array + i) T();
    return array;
}

// Destroy every element of an array made by newCountedArray, then free it.
template <typename T>
void deleteCountedArray(T* array)
{
    if (!array)
        return;
    size_t count = countedArrayCount(array);
    for (size_t i = 0; i < count; ++i)
        array[i].~T();
    freeCountedArray(array);
}

// Build one T in memory of the installed allocator; null when the allocation fails.
template <typename T, typename... Args>
T* newObject(Args&&... args)
{
    void* block = allocateMemory(sizeof(T));
    return block ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

// For T's clone (T makes this a friend): a new T owning its own copy of the `size` bytes of
// `from`'s record; null when either allocation fails.
template <typename T>
T* newObjectWithRecordOf(const T& from, size_t size)
{
    auto* record = static_cast<uint8_t*>(allocateMemory(size));
    T* object = record ? newObject<T>() : nullptr;
    if (!object) {
        freeMemory(record);
        return nullptr;
    }
    std::memcpy(record, from.record_, size);
    object->record_ = record;
    object->ownsRecord_ = true;
    return object;
}

// Run T's destructor and give its memory back to the installed allocator.
template <typename T>
void deleteObject(T* object)
{
    if (!object)
        return;
    object->~T();
    freeMemory(object);
}

// The game's allocator: every block comes from the game heap of the calling thread.
class MemAllocator final : public MemoryAllocator {
public:
    void* allocate(size_t size, size_t alignment) override;
    void* allocate(size_t size) override;
    void free(void* block) override;
};

// The one game allocator that system start-up installs with setAllocator.
MemAllocator& gameMemAllocator();

} // namespace Flitmark
