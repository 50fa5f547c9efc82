#include "platform/SysMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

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

// The allocator makes arena pages resident while other threads use blocks on them: the pages
// wholly inside the range become resident with their contents kept, and a page the range
// only partly covers is left to its first write.
TEST(SysMemory, MakeResidentFaultsInWholePagesAndKeepsWhatTheyHold)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kPages = 8;
    void* mapped = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    madvise(mapped, kPages * page, MADV_NOHUGEPAGE);
    char* bytes = static_cast<char*>(mapped);
    std::memset(bytes + 3 * page + 100, 0x5A, 200);  // page 3 holds data already

    // From the middle of page 1 to the middle of page 6: pages 2 to 5 lie wholly inside.
    ASSERT_TRUE(sysMakeResident(bytes + page + page / 2, 5 * page));
    unsigned char state[kPages];
    ASSERT_EQ(mincore(mapped, kPages * page, state), 0);
    const bool expected[kPages] = {false, false, true, true, true, true, false, false};
    for (size_t i = 0; i < kPages; ++i)
        EXPECT_EQ((state[i] & 1) != 0, expected[i]) << "page " << i;
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ(bytes[3 * page + 100 + i], 0x5A) << "byte " << i;
    EXPECT_EQ(bytes[2 * page], 0);
    munmap(mapped, kPages * page);
}

} // namespace sys_memory_test
