#include "platform/SysThread.h"

#include "platform/SysTime.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<uint32_t> g_nextThreadId{1};

// A condition variable timed against the monotonic clock, so a wall-clock change never
// stretches or cuts a wait.
void initMonotonicCond(pthread_cond_t* cond)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
}

timespec deadlineAfter(uint32_t timeoutMs)
{
    // The time-out is on the game's clock, which a test may run faster than the system's.
    const uint64_t us = sysMonotonicSpanSystemUs(static_cast<uint64_t>(timeoutMs) * 1000u);
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += static_cast<time_t>(us / 1000000u);
    t.tv_nsec += static_cast<long>(us % 1000000u) * 1000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// Wait on `cond` until ready() holds or the time-out passes; the mutex is held by the caller.
template <typename Ready>
uint32_t waitUntil(pthread_cond_t* cond, pthread_mutex_t* mutex, uint32_t timeoutMs, Ready ready)
{
    if (timeoutMs == kSysWaitInfinite) {
        while (!ready())
            pthread_cond_wait(cond, mutex);
        return kSysWaitSignalled;
    }
    if (timeoutMs == 0)
        return ready() ? kSysWaitSignalled : kSysWaitTimeout;
    const timespec deadline = deadlineAfter(timeoutMs);
    while (!ready()) {
        if (pthread_cond_timedwait(cond, mutex, &deadline) == ETIMEDOUT)
            return ready() ? kSysWaitSignalled : kSysWaitTimeout;
    }
    return kSysWaitSignalled;
}

} // namespace

// [SECTION] Threads

struct SysThread {
    pthread_t handle{};
    SysThreadEntry entry = nullptr;
    void* argument = nullptr;
    uint32_t stackBytes = 0;
    int priority = 0;
    char name[16] = {};
    pthread_mutex_t joinLock = PTHREAD_MUTEX_INITIALIZER;
    bool joined = false;
    // The record is shared by the handle and the running thread; the last to let go frees
    // it, so a handle may be closed while its thread still runs.
    std::atomic<int> owners{2};
};

namespace {

void releaseThreadRecord(SysThread* thread)
{
    if (thread->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        pthread_mutex_destroy(&thread->joinLock);
        delete thread;
    }
}

// The nice value threads had before one raised its own (sysRaiseThreadPriority); threads
// made afterwards start from it rather than from the raised thread's.
std::atomic<int> ordinaryNice{0};
std::atomic<bool> someThreadRaised{false};

void* threadTrampoline(void* raw)
{
    SysThread* thread = static_cast<SysThread*>(raw);
    if (someThreadRaised.load())
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), ordinaryNice.load());
    if (thread->name[0])
        pthread_setname_np(pthread_self(), thread->name);
    thread->entry(thread->argument);
    releaseThreadRecord(thread);
    return nullptr;
}

} // namespace

SysThread* sysThreadCreate(const char* name, uint32_t stackBytes, SysThreadEntry entry,
                           void* argument, uint32_t* threadId)
{
    if (!entry)
        return nullptr;
    SysThread* thread = new (std::nothrow) SysThread;
    if (!thread)
        return nullptr;
    thread->entry = entry;
    thread->argument = argument;
    if (name)
        std::strncpy(thread->name, name, sizeof thread->name - 1);

    // Round up to whole pages: some C libraries refuse other sizes.
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    uint64_t bytes = stackBytes < kSysMinStackBytes ? kSysMinStackBytes : stackBytes;
    bytes = (bytes + static_cast<uint64_t>(page) - 1) / static_cast<uint64_t>(page) * static_cast<uint64_t>(page);
    thread->stackBytes = static_cast<uint32_t>(bytes);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, static_cast<size_t>(bytes));
    // Ordinary scheduling, whatever the creating thread runs at (the frame thread may have
    // raised its own).
    sched_param ordinary{};
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    pthread_attr_setschedparam(&attr, &ordinary);
    const int error = pthread_create(&thread->handle, &attr, threadTrampoline, thread);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        delete thread;
        return nullptr;
    }
    if (threadId)
        *threadId = g_nextThreadId.fetch_add(1);
    return thread;
}

void sysThreadWait(SysThread* thread)
{
    if (!thread)
        return;
    pthread_mutex_lock(&thread->joinLock);
    if (!thread->joined) {
        pthread_join(thread->handle, nullptr);
        thread->joined = true;
    }
    pthread_mutex_unlock(&thread->joinLock);
}

void sysThreadClose(SysThread* thread)
{
    if (!thread)
        return;
    pthread_mutex_lock(&thread->joinLock);
    if (!thread->joined)
        pthread_detach(thread->handle);
    pthread_mutex_unlock(&thread->joinLock);
    releaseThreadRecord(thread);
}

int sysThreadSetPriority(SysThread* thread, int priority)
{
    if (!thread)
        return 0;
    thread->priority = priority;
    return 1;
}

int sysThreadGetPriority(const SysThread* thread) { return thread ? thread->priority : 0; }

uint32_t sysThreadStackBytes(const SysThread* thread) { return thread ? thread->stackBytes : 0; }

void sysThreadGetName(const SysThread* thread, char* out, uint32_t size)
{
    if (!out || size == 0)
        return;
    out[0] = '\0';
    if (!thread)
        return;
    std::strncpy(out, thread->name, size - 1);
    out[size - 1] = '\0';
}

// ---------------------------------------------------------------------------------------
// [SECTION] Process copies

bool sysOnProcessCopy(void (*prepare)(), void (*after)())
{
    return pthread_atfork(prepare, after, after) == 0;
}

bool sysOnProcessCopy(void (*prepare)(), void (*inOriginal)(), void (*inCopy)())
{
    return pthread_atfork(prepare, inOriginal, inCopy) == 0;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Events

struct SysEvent {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
    bool manualReset = false;
    bool signalled = false;
};

SysEvent* sysEventCreate(bool manualReset, bool signalled)
{
    SysEvent* event = new (std::nothrow) SysEvent;
    if (!event)
        return nullptr;
    initMonotonicCond(&event->cond);
    event->manualReset = manualReset;
    event->signalled = signalled;
    return event;
}

void sysEventDestroy(SysEvent* event)
{
    if (!event)
        return;
    pthread_cond_destroy(&event->cond);
    pthread_mutex_destroy(&event->mutex);
    delete event;
}

void sysEventSet(SysEvent* event)
{
    if (!event)
        return;
    pthread_mutex_lock(&event->mutex);
    event->signalled = true;
    // A manual-reset event frees every waiter; an auto-reset one only needs one.
    if (event->manualReset)
        pthread_cond_broadcast(&event->cond);
    else
        pthread_cond_signal(&event->cond);
    pthread_mutex_unlock(&event->mutex);
}

void sysEventReset(SysEvent* event)
{
    if (!event)
        return;
    pthread_mutex_lock(&event->mutex);
    event->signalled = false;
    pthread_mutex_unlock(&event->mutex);
}

uint32_t sysEventWait(SysEvent* event, uint32_t timeoutMs)
{
    if (!event)
        return kSysWaitTimeout;
    pthread_mutex_lock(&event->mutex);
    const uint32_t status = waitUntil(&event->cond, &event->mutex, timeoutMs,
                                      [event] { return event->signalled; });
    if (status == kSysWaitSignalled && !event->manualReset)
        event->signalled = false;
    pthread_mutex_unlock(&event->mutex);
    return status;
}

// [SECTION] Semaphores

struct SysSemaphore {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
    int32_t count = 0;
    int32_t maximum = 0;
};

SysSemaphore* sysSemaphoreCreate(int32_t initial, int32_t maximum)
{
    if (maximum <= 0 || initial < 0 || initial > maximum)
        return nullptr;
    SysSemaphore* semaphore = new (std::nothrow) SysSemaphore;
    if (!semaphore)
        return nullptr;
    initMonotonicCond(&semaphore->cond);
    semaphore->count = initial;
    semaphore->maximum = maximum;
    return semaphore;
}

void sysSemaphoreDestroy(SysSemaphore* semaphore)
{
    if (!semaphore)
        return;
    pthread_cond_destroy(&semaphore->cond);
    pthread_mutex_destroy(&semaphore->mutex);
    delete semaphore;
}

bool sysSemaphoreRelease(SysSemaphore* semaphore, int32_t count)
{
    if (!semaphore || count <= 0)
        return false;
    pthread_mutex_lock(&semaphore->mutex);
    const bool fits = count <= semaphore->maximum - semaphore->count;
    if (fits) {
        semaphore->count += count;
        if (count == 1)
            pthread_cond_signal(&semaphore->cond);
        else
            pthread_cond_broadcast(&semaphore->cond);
    }
    pthread_mutex_unlock(&semaphore->mutex);
    return fits;
}

uint32_t sysSemaphoreWait(SysSemaphore* semaphore, uint32_t timeoutMs)
{
    if (!semaphore)
        return kSysWaitTimeout;
    pthread_mutex_lock(&semaphore->mutex);
    const uint32_t status = waitUntil(&semaphore->cond, &semaphore->mutex, timeoutMs,
                                      [semaphore] { return semaphore->count > 0; });
    if (status == kSysWaitSignalled)
        --semaphore->count;
    pthread_mutex_unlock(&semaphore->mutex);
    return status;
}

// [SECTION] Sleeping

void sysSleepUs(uint64_t us)
{
    us = sysMonotonicSpanSystemUs(us);
    timespec rest;
    rest.tv_sec = static_cast<time_t>(us / 1000000u);
    rest.tv_nsec = static_cast<long>(us % 1000000u) * 1000L;
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

void sysSleepMs(uint32_t ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    sysSleepUs(static_cast<uint64_t>(ms) * 1000u);
}

void sysYield() { sched_yield(); }

void sysSleepUntilUs(uint64_t us)
{
    // The same clock as sysMonotonicUs reads (at its pace when a test has sped it up).
    us = sysMonotonicSystemUs(us);
    timespec until;
    until.tv_sec = static_cast<time_t>(us / 1000000u);
    until.tv_nsec = static_cast<long>(us % 1000000u) * 1000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void sysSetTimerSlackNs(uint64_t ns)
{
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(ns ? ns : 1), 0, 0, 0);
}

namespace {

// The slice a thread asks for when it must wake on time. On a busy core a thread that wakes
// runs at once only when its deadline in the fair scheduler comes before the running
// thread's, and that deadline is its slice away: with the default of a few milliseconds a
// frame thread waking beside a compiler waits its turn. A short slice costs no rights (it
// changes when a thread runs, not how much), and a thread that sleeps most of its time loses
// nothing by it. Kernels before 6.12 read no slice and ignore it.
constexpr uint64_t kPromptSliceNs = 300000;

// The kernel's scheduling attributes (sched_setattr has no wrapper in older C libraries).
struct SchedAttributes {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;
    uint64_t deadline;
    uint64_t period;
};

bool askShortSlice(pid_t thread)
{
#ifdef SYS_sched_setattr
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno != 0 || sched_getscheduler(thread) != SCHED_OTHER) return false;
    SchedAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.nice = nice;
    attributes.runtime = kPromptSliceNs;
    return syscall(SYS_sched_setattr, thread, &attributes, 0u) == 0;
#else
    (void)thread;
    return false;
#endif
}

// The lowest real-time priority where the system allows it, otherwise a raised nice value
// (our own, else through the desktop's real-time service, which SDL asks over D-Bus where one
// runs; it grants a raised nice value to a process of the user's session). A thread left
// at the ordinary class asks for a short slice. On Linux a thread id names the thread alone,
// for all of these.
SysThreadClass raiseThread(pid_t thread)
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (param.sched_priority >= 0 && sched_setscheduler(thread, SCHED_FIFO, &param) == 0)
        return SysThreadClass::RealTime;
    SysThreadClass obtained = SysThreadClass::Normal;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), -10) == 0 ||
        SDL_LinuxSetThreadPriorityAndPolicy(thread, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_OTHER) == 0)
        obtained = SysThreadClass::Raised;
    askShortSlice(thread);
    return obtained;
}

} // namespace

SysThreadClass sysRaiseThreadPriority()
{
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    if (errno == 0 && !someThreadRaised.exchange(true))
        ordinaryNice = nice;
    return raiseThread(self);
}

void sysThreadSnapshot(SysThreadSnapshot* snapshot)
{
    snapshot->count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || id <= 0) continue;
        if (snapshot->count < SysThreadSnapshot::kCapacity) snapshot->ids[snapshot->count++] = static_cast<int32_t>(id);
    }
    closedir(tasks);
}

void sysThreadsStartedSince(const SysThreadSnapshot& before, SysThreadSnapshot* started)
{
    SysThreadSnapshot now;
    sysThreadSnapshot(&now);
    for (int32_t i = 0; i < now.count && started->count < SysThreadSnapshot::kCapacity; ++i) {
        bool old = false;
        for (int32_t j = 0; j < before.count && !old; ++j) old = before.ids[j] == now.ids[i];
        if (!old) started->ids[started->count++] = now.ids[i];
    }
}

int32_t sysRaiseThreads(const SysThreadSnapshot& threads)
{
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    const int usual = someThreadRaised.load() ? ordinaryNice.load() : (errno == 0 ? current : 0);
    int32_t raised = 0;
    for (int32_t i = 0; i < threads.count; ++i) {
        const pid_t thread = static_cast<pid_t>(threads.ids[i]);
        // A thread its library put in a class or a nice value of its own (a cache writer at
        // idle priority) keeps it; an ended one answers neither.
        if (sched_getscheduler(thread) != SCHED_OTHER) continue;
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
        if (errno != 0 || nice != usual) continue;
        if (raiseThread(thread) != SysThreadClass::Normal) ++raised;
    }
    return raised;
}

void sysSpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
