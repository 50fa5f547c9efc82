/*
 * Checks the platform's threads, events and semaphores on Linux. The thread tests run small probes
 * on the thread in question, which store what pthread and the kernel report about it in a struct
 * that the test reads once the thread has ended. How far a priority can be raised depends on the
 * rights of the account, so those tests compare the answer given with the policy and nice value
 * really in force, and one of them gives up root in a forked child first. The event and semaphore
 * tests use zero or short timeouts where no signal may be found, so a wrong result fails instead
 * of hanging.
 */
#include "platform/SysThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace sys_thread_test {

namespace {

// The size stays 0 if the attributes can't be read, which fails the checks on it. The name has the
// 16 bytes Linux allows a thread name, terminator included.
struct StackProbe {
    size_t stackBytes = 0;
    char name[16] = {};
};

unsigned probeStack(void* raw)
{
    StackProbe* probe = static_cast<StackProbe*>(raw);
    pthread_attr_t attr;
    // This reads the attributes of the running thread, so it shows the stack really given, not the
    // one asked for. The attribute object has to be destroyed after a successful read.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &probe->stackBytes);
        pthread_attr_destroy(&attr);
    }
    pthread_getname_np(pthread_self(), probe->name, sizeof probe->name);
    return 0;
}

// Neither start value can come from a real thread: policies are not negative and nice values run
// from -20 to 19. A probe that never ran is therefore noticed.
struct SchedulingProbe {
    int policy = -1;
    int nice = 100;
};

// On Linux the nice value belongs to the single thread, so the kernel's thread id is passed. Since
// -1 is a valid nice value as well as the error result, errno is cleared first and decides; 100
// stands for a failed read.
int threadNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return errno == 0 ? nice : 100;
}

unsigned probeScheduling(void* raw)
{
    auto* probe = static_cast<SchedulingProbe*>(raw);
    sched_param param{};
    pthread_getschedparam(pthread_self(), &probe->policy, &param);
    probe->nice = threadNice();
    return 0;
}

unsigned setFlag(void* raw)
{
    static_cast<std::atomic<int>*>(raw)->store(1);
    return 0;
}

} // namespace

TEST(SysThread, SmallStackRequestsGetTheMinimumAndTheName)
{
    StackProbe probe;
    uint32_t id = 0;
    SysThread* thread = sysThreadCreate("a-rather-long-thread-name", 16384, probeStack, &probe, &id);
    ASSERT_NE(thread, nullptr);
    sysThreadWait(thread);
    sysThreadWait(thread);  // a second wait is harmless
    EXPECT_NE(id, 0u);
    EXPECT_GE(probe.stackBytes, kSysMinStackBytes);
    // Linux keeps 15 characters and a terminator and refuses a longer name outright, so the name
    // has to be cut before it is set for this part to show up.
    EXPECT_STREQ(probe.name, "a-rather-long-t");
    sysThreadClose(thread);
}

TEST(SysThread, LargeStackRequestsAreHonoured)
{
    StackProbe probe;
    SysThread* thread = sysThreadCreate("big", 4u << 20, probeStack, &probe, nullptr);
    ASSERT_NE(thread, nullptr);
    sysThreadWait(thread);
    // 4u << 20 is 4 MiB. The check is for at least that much, as the size may be rounded up.
    EXPECT_GE(probe.stackBytes, 4u << 20);
    sysThreadClose(thread);
}

TEST(SysThread, ClosingWithoutWaitingLetsTheThreadFinish)
{
    std::atomic<int> flag{0};
    SysThread* thread = sysThreadCreate("detached", 0, setFlag, &flag, nullptr);
    ASSERT_NE(thread, nullptr);
    sysThreadClose(thread);
    // The flag lives on this stack and a closed thread can't be waited for, so this loop is what
    // keeps the flag alive until the thread has stored to it.
    while (flag.load() == 0)
        sysYield();
}

TEST(SysThread, ARaisedThreadRunsAheadButItsNewThreadsDoNot)
{
    // On its own thread, so that the test program's main thread keeps its class.
    SysThreadClass obtained = SysThreadClass::Normal;
    int raisedPolicy = -1, raisedNice = 100;
    SchedulingProbe child;
    // Taken on the main thread, which is never raised here, as the measure for both the raised
    // thread and its child.
    const int ordinaryNice = threadNice();
    std::thread raised([&] {
        obtained = sysRaiseThreadPriority();
        sched_param param{};
        pthread_getschedparam(pthread_self(), &raisedPolicy, &param);
        raisedNice = threadNice();
        // Created while its creator is already raised. Linux threads take over their creator's
        // policy and nice value by default, so this is where an inherited class would show.
        SysThread* thread = sysThreadCreate("child", 0, probeScheduling, &child, nullptr);
        ASSERT_NE(thread, nullptr);
        sysThreadWait(thread);
        sysThreadClose(thread);
    });
    raised.join();
    // What the system allowed: each answer says what the thread then runs at.
    switch (obtained) {
    case SysThreadClass::RealTime: EXPECT_EQ(raisedPolicy, SCHED_FIFO); break;
    // A lower nice value means a higher priority, so raised means less than the ordinary value.
    case SysThreadClass::Raised: EXPECT_LT(raisedNice, ordinaryNice); break;
    case SysThreadClass::Normal: EXPECT_EQ(raisedPolicy, SCHED_OTHER); break;
    }
    EXPECT_EQ(child.policy, SCHED_OTHER) << "a thread made by the raised one inherited its class";
    EXPECT_EQ(child.nice, ordinaryNice);
}

// The slice the scheduler gives the calling thread (ns), from its own scheduling record; 0
// where the kernel does not show one.
uint64_t threadSliceNs()
{
    // The record is looked up by the kernel's thread id, under the process's own task directory.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/sched", static_cast<long>(syscall(SYS_gettid)));
    std::FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    char line[256];
    uint64_t slice = 0;
    // Each line holds a name, a colon and a value. If no line starts with se.slice, the slice
    // stays 0, the same answer as for a file that can't be opened.
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, "se.slice", 8) == 0) slice = std::strtoull(std::strchr(line, ':') + 1, nullptr, 10);
    std::fclose(file);
    return slice;
}

// Kernels from 6.12 on take a slice asked for by an ordinary thread.
bool kernelTakesSlices()
{
    utsname name{};
    int major = 0, minor = 0;
    // 6.12 and 7.0 pass, 6.11 does not. A release text without two leading numbers counts as an
    // older kernel.
    return uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
           (major > 6 || (major == 6 && minor >= 12));
}

TEST(SysThread, AThreadWithoutRightsStaysOrdinaryButAsksForAShortSlice)
{
    // What a player's account gets: run in a child that has given up root, if the test has it.
    struct Outcome {
        int obtained = -1;
        int policy = -1;
        int nice = 100;
        int ordinaryNice = 100;
        uint64_t sliceBefore = 0;
        uint64_t sliceAfter = 0;
    };
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        // Ends the child if it hangs, so that the parent's read and waitpid return.
        alarm(30);
        // The order matters: the groups go first and the user id last, because a process that is
        // no longer root may not change its groups. Setting the real, effective and saved ids
        // together leaves no way back to root.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0))
            _exit(2);
        Outcome outcome;
        std::thread probe([&] {
            outcome.ordinaryNice = threadNice();
            outcome.sliceBefore = threadSliceNs();
            outcome.obtained = static_cast<int>(sysRaiseThreadPriority());
            sched_param param{};
            pthread_getschedparam(pthread_self(), &outcome.policy, &param);
            outcome.nice = threadNice();
            outcome.sliceAfter = threadSliceNs();
        });
        probe.join();
        const bool written = write(pipeEnds[1], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
        // _exit skips the exit handlers and the flushing of output buffers copied from the parent,
        // which would otherwise happen twice. The status tells the failures apart: 2 for rights
        // not given up, 3 for an incomplete write.
        _exit(written ? 0 : 3);
    }
    // With the parent's own write end closed, read returns 0 if the child dies without writing.
    // Left open, it would keep the read waiting forever.
    close(pipeEnds[1]);
    Outcome outcome;
    const ssize_t got = read(pipeEnds[0], &outcome, sizeof outcome);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not give up its rights";
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof outcome));

    // Never the real-time class without rights; a desktop's real-time service may grant a
    // raised nice value, nothing else does.
    EXPECT_EQ(outcome.policy, SCHED_OTHER);
    if (outcome.obtained == static_cast<int>(SysThreadClass::Raised))
        EXPECT_LT(outcome.nice, outcome.ordinaryNice);
    else
        EXPECT_EQ(outcome.obtained, static_cast<int>(SysThreadClass::Normal));
    // A slice of 0 means that the kernel showed none, so there is nothing to compare. The bound is
    // in nanoseconds: 500000 is half a millisecond.
    if (kernelTakesSlices() && outcome.sliceBefore != 0) {
        EXPECT_LT(outcome.sliceAfter, outcome.sliceBefore);
        EXPECT_LE(outcome.sliceAfter, 500000u) << "the slice asked for is well under a millisecond";
    }
}

TEST(SysThread, TheThreadsStartedSinceASnapshotAreRaisedAndNoOthers)
{
    // Stand-ins for a library's workers: plain threads that wait until released and report
    // their nice value.
    struct Worker {
        // The id doubles as the ready flag, as no thread has id 0: start returns only once it is
        // set, so the thread is sure to exist when a snapshot follows. The nice value and policy
        // need no atomics because they are read only after finish has joined the thread.
        std::atomic<pid_t> tid{0};
        std::atomic<bool> release{false};
        int nice = 100;
        int policy = -1;
        std::thread thread;
        void start()
        {
            thread = std::thread([this] {
                tid = static_cast<pid_t>(syscall(SYS_gettid));
                while (!release.load()) sysSleepUs(200);
                // Read after the release, so the values include whatever was done to the thread
                // while it waited.
                nice = threadNice();
                sched_param param{};
                pthread_getschedparam(pthread_self(), &policy, &param);
            });
            while (tid.load() == 0) sysYield();
        }
        void finish()
        {
            release = true;
            thread.join();
        }
    };
    const int ordinaryNice = threadNice();
    Worker earlier;
    earlier.start();
    SysThreadSnapshot before;
    sysThreadSnapshot(&before);
    bool listed = false;
    for (int32_t i = 0; i < before.count; ++i) listed |= before.ids[i] == earlier.tid.load();
    EXPECT_TRUE(listed) << "a running thread missing from the snapshot";
    Worker started[2];
    for (Worker& worker : started) worker.start();
    // One the library itself put at idle priority, as a cache writer is.
    Worker idle;
    idle.start();
    sched_param idleParam{};
    // Given a thread id, this changes that one thread. SCHED_BATCH takes priority 0 and needs no
    // special rights, so the step works in an ordinary account too.
    ASSERT_EQ(sched_setscheduler(idle.tid.load(), SCHED_BATCH, &idleParam), 0);

    SysThreadSnapshot since;
    sysThreadsStartedSince(before, &since);
    // The two workers and the idle one. The snapshot lists threads whatever their class; leaving
    // the idle one alone is up to sysRaiseThreads.
    ASSERT_EQ(since.count, 3);
    bool both = true;
    // A count of exactly one also rules out an id listed twice.
    for (Worker& worker : started)
        both &= std::count(since.ids, since.ids + since.count, worker.tid.load()) == 1;
    EXPECT_TRUE(both) << "the threads started since are the workers";
    // Has to come before any finish call, since the workers note their class as soon as they are
    // released. Of the three threads passed, at most two may be counted as raised.
    const int32_t raised = sysRaiseThreads(since);
    earlier.finish();
    idle.finish();
    for (Worker& worker : started) worker.finish();
    EXPECT_EQ(idle.policy, SCHED_BATCH) << "a thread in a class of its library's choice was raised";
    EXPECT_EQ(earlier.policy, SCHED_OTHER) << "a thread from before the call was raised";
    EXPECT_EQ(earlier.nice, ordinaryNice);
    // What the system allows: both raised (the real-time class, or else a nice value of -10),
    // or, without the right to either, none.
    EXPECT_TRUE(raised == 2 || raised == 0) << raised;
    for (Worker& worker : started) {
        if (raised == 0)
            EXPECT_TRUE(worker.policy == SCHED_OTHER && worker.nice == ordinaryNice);
        else
            EXPECT_TRUE(worker.policy == SCHED_FIFO || worker.nice == -10) << worker.policy << " " << worker.nice;
    }
}

TEST(SysEvent, AutoResetReleasesOneWaitThenClears)
{
    SysEvent* event = sysEventCreate(false, false);
    EXPECT_EQ(sysEventWait(event, 0), kSysWaitTimeout);
    sysEventSet(event);
    sysEventSet(event);  // signals do not add up
    // The successful wait uses up the signal, so the next one times out although the event was set
    // twice.
    EXPECT_EQ(sysEventWait(event, 0), kSysWaitSignalled);
    EXPECT_EQ(sysEventWait(event, 0), kSysWaitTimeout);
    EXPECT_EQ(sysEventWait(event, 5), kSysWaitTimeout);
    sysEventDestroy(event);
}

TEST(SysEvent, ManualResetStaysSignalledUntilReset)
{
    SysEvent* event = sysEventCreate(true, true);
    EXPECT_EQ(sysEventWait(event, 0), kSysWaitSignalled);
    // Returns at once because the wait before did not clear the event; if it had, this one would
    // never end.
    EXPECT_EQ(sysEventWait(event, kSysWaitInfinite), kSysWaitSignalled);
    sysEventReset(event);
    EXPECT_EQ(sysEventWait(event, 0), kSysWaitTimeout);
    sysEventDestroy(event);
}

TEST(SysEvent, ManualResetWakesEveryWaiter)
{
    SysEvent* event = sysEventCreate(true, false);
    std::atomic<int> woken{0};
    std::thread a([&] { sysEventWait(event, kSysWaitInfinite); woken.fetch_add(1); });
    std::thread b([&] { sysEventWait(event, kSysWaitInfinite); woken.fetch_add(1); });
    // The signal may come before or after either thread starts to wait, and a manual-reset event
    // covers both. An auto-reset one would let a single thread go and leave the other join
    // hanging.
    sysEventSet(event);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    sysEventDestroy(event);
}

TEST(SysSemaphore, RefusesBadCountsAndTimesOut)
{
    // A start count above the maximum is refused, and so is a negative one.
    EXPECT_EQ(sysSemaphoreCreate(3, 2), nullptr);
    EXPECT_EQ(sysSemaphoreCreate(-1, 2), nullptr);
    SysSemaphore* semaphore = sysSemaphoreCreate(0, 3);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(sysSemaphoreWait(semaphore, 0), kSysWaitTimeout);
    EXPECT_EQ(sysSemaphoreWait(semaphore, 5), kSysWaitTimeout);
    EXPECT_TRUE(sysSemaphoreRelease(semaphore, 2));
    EXPECT_FALSE(sysSemaphoreRelease(semaphore, 2));  // 4 would pass the maximum
    EXPECT_FALSE(sysSemaphoreRelease(semaphore, 0));
    // The count went from 0 to 2. The release to 4 was refused as a whole, not cut to the maximum
    // of 3, and the release of 0 changed nothing, so exactly two waits succeed.
    EXPECT_EQ(sysSemaphoreWait(semaphore, 0), kSysWaitSignalled);
    EXPECT_EQ(sysSemaphoreWait(semaphore, 0), kSysWaitSignalled);
    EXPECT_EQ(sysSemaphoreWait(semaphore, 0), kSysWaitTimeout);
    sysSemaphoreDestroy(semaphore);
}

} // namespace sys_thread_test
