#include "platform/CriticalSection.h"
#include "runtime/Memory.h"

#include "MemoryTestArena.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(MemoryLock, EachHeapHasItsOwnLock)
{
    // Another thread works on a heap of its own and on heap 1 while this one holds heap 0's
    // lock: neither waits for it. The arena is made before the lock is taken (it comes from
    // heap 1 and formats heap 9); the thread is a plain flag-driven one so that starting it
    // needs nothing from heap 0 while the lock is held.
    TestArena arena;
    std::atomic<int> done{0};
    std::atomic<bool> go{false};
    std::thread other([&] {
        while (!go.load())
            std::this_thread::yield();
        void* own = arena.alloc(256, 16);
        void* archive = memAlloc(4096, 1, 16, 0);
        done = (own && archive) ? 1 : -1;
        memFree(own);
        memFree(archive);
    });
    {
        CriticalSectionObj::ScopedLock guard(memLock());
        go = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (done.load() == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(done.load(), 1) << "a heap other than 0 waited for heap 0's lock";
    }
    other.join();
}

// A copy of the process made while another thread holds a heap's lock can allocate from that
// heap: the fork waits until the lock is free instead of copying it held, with no thread in
// the copy to release it.
TEST(MemoryLock, AProcessForkedWhileAnotherThreadHoldsAHeapAllocatesInTheCopy)
{
    std::atomic<bool> held{false};
    std::atomic<bool> forking{false};
    std::thread holder([&] {
        CriticalSectionObj::ScopedLock guard(memLock());
        held = true;
        while (!forking.load())
            std::this_thread::yield();
        // Still held as the fork begins; a fork that does not wait for it copies it held.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    while (!held.load())
        std::this_thread::yield();
    forking = true;
    const pid_t pid = fork();
    if (pid == 0) {
        // A copy that waits for ever is ended here, and the test sees the signal.
        alarm(20);
        // Larger than any cache class: taken from heap 0 under its lock.
        void* block = memAlloc(256 * 1024, 0, 16, 0);
        memFree(block);
        _exit(block ? 0 : 1);
    }
    holder.join();
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the copy waited for heap 0's lock (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
}

} // namespace memory_lock_test
