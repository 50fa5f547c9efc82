#include "platform/CriticalSection.h"
#include "runtime/Memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace memory_lock_test {

using CriticalSection::CriticalSectionObj;

TEST(MemoryLock, ReentrantWithANestingCounter)
{
    CriticalSectionObj lock;
    EXPECT_EQ(lock.nesting(), 0);
    lock.enter();
    lock.enter();
    EXPECT_EQ(lock.nesting(), 2);
    {
        CriticalSectionObj::ScopedLock guard(&lock);
        EXPECT_EQ(lock.nesting(), 3);
    }
    EXPECT_EQ(lock.nesting(), 2);
    lock.leave();
    lock.leave();
    EXPECT_EQ(lock.nesting(), 0);
}

TEST(MemoryLock, OtherThreadsWaitUntilTheLastLeave)
{
    CriticalSectionObj lock;
    std::atomic<bool> taken{false};
    lock.enter();
    lock.enter();
    std::thread other([&] {
        CriticalSectionObj::ScopedLock guard(&lock);
        taken = true;
    });
    lock.leave();
    // Still held once: the other thread must not get in, however long it tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load());
    lock.leave();
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(lock.nesting(), 0);
}

TEST(MemoryLock, ExcludesOtherThreads)
{
    CriticalSectionObj lock;
    long counter = 0;
    int insideAtOnce = 0;
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                CriticalSectionObj::ScopedLock outer(&lock);
                CriticalSectionObj::ScopedLock inner(&lock);
                if (++insideAtOnce != 1)
                    ++overlaps;
                ++counter;
                --insideAtOnce;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4L * 50000);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(lock.nesting(), 0);
}

TEST(MemoryLock, AllocatorLockAllowsAllocationWhileHeld)
{
    CriticalSectionObj* lock = memLock();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(memLock(), lock);
    CriticalSectionObj::ScopedLock guard(lock);
    const int depth = lock->nesting();
    void* data = memNew(64);
    EXPECT_NE(data, nullptr);
    memDelete(data);
    EXPECT_EQ(lock->nesting(), depth);
}

} // namespace memory_lock_test
