#include "platform/SysMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace sys_memory_test {

namespace {

// Larger than the C library's own mapping threshold (128 KiB, raised by itself only after a
// mapped block this big was freed), under the 32 MiB the game sets.
constexpr size_t kBlockBytes = 24u * 1024u * 1024u;

// Keeps the compiler from dropping a malloc and free pair nobody reads.
void* volatile keptBlock = nullptr;

} // namespace

// The renderer's large per-frame blocks come from the heap and go back to it: no block is
// mapped for itself (each unmap stops every core) and the heap keeps its top after a free
// instead of handing the pages to the kernel to fault in again next frame.
TEST(SysMemory, KeepFreedMemoryTakesLargeBlocksFromTheHeapAndKeepsThem)
{
    sysKeepFreedMemory();
    const struct mallinfo2 before = mallinfo2();
    void* block = std::malloc(kBlockBytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlockBytes);
    keptBlock = block;
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblks, before.hblks) << "the block was mapped on its own";
    std::free(keptBlock);
    keptBlock = nullptr;
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.arena, held.arena) << "the heap gave its top back to the kernel";
}

} // namespace sys_memory_test
