#pragma once

// Threads, events, semaphores and sleeping: the few operating-system services the runtime's
// thread, lock and loading-thread code needs, behind a flat interface. Handles are opaque.

#include <cstdint>

// Wait results, in the values the runtime's callers compare against.
constexpr uint32_t kSysWaitSignalled = 0;
constexpr uint32_t kSysWaitTimeout = 0x102;
// A time-out that never ends.
constexpr uint32_t kSysWaitInfinite = 0xFFFFFFFFu;

// The smallest stack a thread is given, whatever its owner asked for: system libraries
// (the C library's formatting, the GL driver) need far more than the small stacks the game's
// own workers ask for.
constexpr uint32_t kSysMinStackBytes = 256u * 1024u;

// [SECTION] Threads

struct SysThread;
using SysThreadEntry = unsigned (*)(void* argument);

// Start a thread running entry(argument) with at least `stackBytes` of stack (never less than
// kSysMinStackBytes) and an OS-visible name (cut to 15 bytes). `threadId`, when given,
// receives a process-unique id. Null when the thread could not be made.
SysThread* sysThreadCreate(const char* name, uint32_t stackBytes, SysThreadEntry entry,
                           void* argument, uint32_t* threadId);
// Wait until the thread's entry has returned. Safe to call more than once.
void sysThreadWait(SysThread* thread);
// Release the handle; a thread still running goes on detached. Null is ignored.
void sysThreadClose(SysThread* thread);
// Keep a scheduling priority for the thread. Priorities are bookkeeping only here; the call
// reports success (non-zero) as long as the handle exists.
int sysThreadSetPriority(SysThread* thread, int priority);
int sysThreadGetPriority(const SysThread* thread);
// The stack size the thread was really given.
uint32_t sysThreadStackBytes(const SysThread* thread);
// The name the OS shows for the thread (empty when unknown).
void sysThreadGetName(const SysThread* thread, char* out, uint32_t size);

// [SECTION] Process copies

// Have `prepare` run in the thread that copies the process (fork) just before the copy, and
// `after` in that thread right after it, in the original and in the copy alike. A lock that
// another thread holds at the moment of the copy stays held for good in the copy, where that
// thread does not run; a holder of such locks takes them all in `prepare`, so the copy starts
// with them free. False when the handlers could not be registered.
bool sysOnProcessCopy(void (*prepare)(), void (*after)());
// As above, with `inCopy` run in the copy in place of `inOriginal`: for a holder of threads,
// which are not copied, and which the copy must forget.
bool sysOnProcessCopy(void (*prepare)(), void (*inOriginal)(), void (*inCopy)());

// [SECTION] Events

struct SysEvent;

// An event: manual-reset events stay signalled until reset; auto-reset events release one
// waiter and clear themselves (or stay signalled until the next wait when no one waits).
SysEvent* sysEventCreate(bool manualReset, bool signalled);
void sysEventDestroy(SysEvent* event);
void sysEventSet(SysEvent* event);
void sysEventReset(SysEvent* event);
// Wait up to `timeoutMs` (0 tests without waiting): kSysWaitSignalled or kSysWaitTimeout.
uint32_t sysEventWait(SysEvent* event, uint32_t timeoutMs);

// [SECTION] Semaphores

struct SysSemaphore;

// A counting semaphore holding `initial` (0..maximum) tokens.
SysSemaphore* sysSemaphoreCreate(int32_t initial, int32_t maximum);
void sysSemaphoreDestroy(SysSemaphore* semaphore);
// Add `count` tokens; refused (false, nothing added) when that would pass the maximum.
bool sysSemaphoreRelease(SysSemaphore* semaphore, int32_t count);
// Take one token, waiting up to `timeoutMs`: kSysWaitSignalled or kSysWaitTimeout.
uint32_t sysSemaphoreWait(SysSemaphore* semaphore, uint32_t timeoutMs);

// [SECTION] Sleeping

// Sleep at least `ms` milliseconds (0 yields).
void sysSleepMs(uint32_t ms);
// Sleep at least `us` microseconds.
void sysSleepUs(uint64_t us);
// Give the rest of the time slice to another ready thread.
void sysYield();
// Sleep until the monotonic clock (sysMonotonicUs) reads `us`: an absolute deadline, so a
// late wake-up of one sleep is not added to the next.
void sysSleepUntilUs(uint64_t us);
// Let the calling thread's timed sleeps wake at most `ns` nanoseconds after their time (the
// kernel otherwise groups wake-ups up to 50 us late).
void sysSetTimerSlackNs(uint64_t ns);
// How far sysRaiseThreadPriority got.
enum class SysThreadClass { Normal, Raised, RealTime };
// Ask the scheduler to run the calling thread ahead of ordinary work: the lowest real-time
// priority where the system allows it, otherwise a raised nice value (our own, or granted by
// the desktop's real-time service where one runs), otherwise nothing (refusals are quiet).
// A thread left in the ordinary class asks for a short time slice, which needs no rights,
// so that it runs soon after it wakes. For a thread that sleeps most of its time and must
// wake on time.
SysThreadClass sysRaiseThreadPriority();

// The threads of the process at one moment, so that the ones a library starts inside a call
// can be told from the rest afterwards.
struct SysThreadSnapshot {
    static constexpr int kCapacity = 256;
    int32_t ids[kCapacity];
    int32_t count = 0;
};
void sysThreadSnapshot(SysThreadSnapshot* snapshot);
// Add to `started` the threads running now that `before` does not list (up to its capacity).
void sysThreadsStartedSince(const SysThreadSnapshot& before, SysThreadSnapshot* started);
// Raise each listed thread as sysRaiseThreadPriority raises the calling one: for a library's
// workers that do a frame's work on the frame thread's behalf, such as a software renderer's
// rasteriser threads, which otherwise wait behind every other process on a busy machine while
// the frame thread waits for them. They sleep between frames, so they take no more than the
// frame's own work. Threads that have ended, and threads their library gave a scheduling
// class or a nice value of their own, are passed over. Returns how many were raised.
int32_t sysRaiseThreads(const SysThreadSnapshot& threads);
// A pause inside a short busy wait (spares the sibling hardware thread).
void sysSpinPause();
