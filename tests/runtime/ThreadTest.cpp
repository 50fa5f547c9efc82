#include "runtime/LocalSemaphore.h"
#include "runtime/Thread.h"

#include "platform/SysThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace thread_test {

namespace {

// A worker whose unit of work waits until the test opens a gate, so the test decides when a
// run ends without timing anything.
class GatedWorker : public Thread::ThreadObj {
public:
    GatedWorker() : gate(0, 16, "gate") {}
    ~GatedWorker() override { stop(); }

    SubThreadMainLoop::LocalSemaphore gate;
    std::atomic<int> runs{0};

protected:
    void run() override
    {
        gate.wait();
        runs.fetch_add(1);
    }
};

// A worker that counts units and returns at once.
class CountingWorker : public Thread::ThreadObj {
public:
    ~CountingWorker() override { stop(); }
    std::atomic<int> runs{0};

protected:
    void run() override { runs.fetch_add(1); }
};

// A long-running body kicked once: it loops until an end is asked for.
class LoopingWorker : public Thread::ThreadObj {
public:
    ~LoopingWorker() override { stop(); }
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    std::atomic<int> runs{0};

protected:
    void run() override
    {
        runs.fetch_add(1);
        entered.store(true);
        while (!stopRequested())
            sysYield();
        left.store(true);
    }
};

void waitUntilEnded(Thread::ThreadObj& worker)
{
    while (worker.isRunning())
        sysSleepMs(1);
}

} // namespace

TEST(Thread, SecondKickOnALongRunIsBusy)
{
    GatedWorker worker;
    EXPECT_NE(worker.start(), 0);
    ASSERT_TRUE(worker.isRunning());
    EXPECT_FALSE(worker.isBusy());

    EXPECT_EQ(worker.kick(), 0);
    EXPECT_TRUE(worker.isBusy());
    // The thread is inside run: the second kick is refused at once and queues nothing.
    EXPECT_NE(worker.kick(), 0);
    EXPECT_NE(worker.kick(), 0);

    worker.gate.release();
    worker.waitIdle();
    EXPECT_FALSE(worker.isBusy());
    EXPECT_EQ(worker.runs.load(), 1);

    // Idle again: the next kick is taken.
    EXPECT_EQ(worker.kick(), 0);
    worker.gate.release();
    worker.waitIdle();
    EXPECT_EQ(worker.runs.load(), 2);
}

TEST(Thread, EachKickRunsOneUnit)
{
    CountingWorker worker;
    worker.start();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(worker.kick(), 0);
        worker.waitIdle();
    }
    EXPECT_EQ(worker.runs.load(), 50);
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(worker.handle(), nullptr);
    EXPECT_EQ(worker.runs.load(), 50);  // stopping does not run the body
}

TEST(Thread, OperationsWithoutAThreadDoNothing)
{
    CountingWorker worker;
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(worker.isBusy());
    EXPECT_EQ(worker.kick(), 0);
    worker.requestStop();
    worker.waitIdle();
    worker.stop();
    EXPECT_EQ(worker.runs.load(), 0);
    EXPECT_EQ(worker.handle(), nullptr);
}

TEST(Thread, StopAfterTheBodyEndedLeavesTheHandleForTheDestructor)
{
    auto worker = std::make_unique<CountingWorker>();
    worker->start();
    worker->requestStop();
    waitUntilEnded(*worker);

    worker->stop();  // not running: nothing happens
    EXPECT_NE(worker->handle(), nullptr);
    EXPECT_EQ(worker->kick(), 0);
    EXPECT_EQ(worker->runs.load(), 0);
    worker.reset();  // the destructor closes the handles (the leak checker would see them)
}

TEST(Thread, KickRightAfterAStopRequestIsRefused)
{
    // The body may already be on its way out: a kick must neither run the unit nor wait
    // for an acknowledgement that nobody will give.
    for (int round = 0; round < 50; ++round) {
        CountingWorker worker;
        worker.start();
        worker.requestStop();
        // 0 when the body has already ended (nothing runs), a busy status while it ends.
        worker.kick();
        waitUntilEnded(worker);
        EXPECT_EQ(worker.runs.load(), 0);
    }
}

TEST(Thread, RestartAfterTheBodyEnded)
{
    CountingWorker worker;
    worker.start();
    const uint32_t firstId = worker.threadId();
    worker.requestStop();
    waitUntilEnded(worker);

    EXPECT_NE(worker.start(), 0);
    EXPECT_TRUE(worker.isRunning());
    EXPECT_NE(worker.threadId(), firstId);
    EXPECT_EQ(worker.kick(), 0);
    worker.waitIdle();
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST(Thread, StartOnARunningObjectReplacesTheThread)
{
    CountingWorker worker;
    worker.start();
    worker.start();
    EXPECT_TRUE(worker.isRunning());
    EXPECT_NE(worker.handle(), nullptr);
    EXPECT_EQ(worker.kick(), 0);
    worker.waitIdle();
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST(Thread, DestructorEndsAnIdleThread)
{
    std::atomic<int> runs{0};
    struct Plain : Thread::ThreadObj {
        explicit Plain(std::atomic<int>& r) : counter(r) {}
        std::atomic<int>& counter;
        void run() override { counter.fetch_add(1); }
    };
    {
        Plain worker(runs);
        worker.start();
        worker.kick();
        worker.waitIdle();
    }  // no stop: the base destructor ends the thread without running the body again
    EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, LongRunningBodyEndsOnStop)
{
    LoopingWorker worker;
    worker.start();
    EXPECT_EQ(worker.kick(), 0);
    while (!worker.entered.load())
        sysYield();
    EXPECT_TRUE(worker.isBusy());
    EXPECT_NE(worker.kick(), 0);
    worker.stop();
    EXPECT_TRUE(worker.left.load());
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST(Thread, StartSettingsAreKept)
{
    CountingWorker worker;
    EXPECT_EQ(worker.stackSize(), 16384u);
    EXPECT_EQ(worker.priority(), 0);
    worker.setStackSize(65536);
    worker.setPriority(2);
    worker.setName("counting");
    EXPECT_EQ(worker.start(), 1);
    EXPECT_EQ(worker.stackSize(), 65536u);
    EXPECT_EQ(sysThreadGetPriority(worker.handle()), 2);
    // The stored value stays what was asked; the thread gets at least the platform minimum.
    EXPECT_GE(sysThreadStackBytes(worker.handle()), kSysMinStackBytes);
    char name[16];
    sysThreadGetName(worker.handle(), name, sizeof name);
    EXPECT_STREQ(name, "counting");
}

TEST(LocalSemaphore, TokensCrossThreads)
{
    SubThreadMainLoop::LocalSemaphore ping(0, 256, "ping");
    SubThreadMainLoop::LocalSemaphore pong(0, 256, "pong");
    constexpr int kRounds = 200;
    std::atomic<int> seen{0};
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            ping.wait();
            seen.fetch_add(1);
            pong.release();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(ping.release());
        EXPECT_EQ(pong.wait(), 0u);
        EXPECT_EQ(seen.load(), i + 1);  // each round trip happened in order
    }
    other.join();
}

TEST(LocalSemaphore, ManyProducersOneConsumer)
{
    SubThreadMainLoop::LocalSemaphore tokens(0, 256, "tokens");
    constexpr int kProducers = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                tokens.release();
        });
    for (int i = 0; i < kProducers * kEach; ++i)
        EXPECT_EQ(tokens.wait(), 0u);
    for (auto& t : producers)
        t.join();
}

TEST(LocalSemaphore, CountStaysWithinItsMaximum)
{
    SubThreadMainLoop::LocalSemaphore tokens(1, 2, "small");
    EXPECT_TRUE(tokens.release());
    EXPECT_FALSE(tokens.release());
    EXPECT_EQ(tokens.wait(), 0u);
    EXPECT_EQ(tokens.wait(), 0u);
    EXPECT_TRUE(tokens.release());
}

} // namespace thread_test
