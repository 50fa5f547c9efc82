#pragma once

#include "platform/CriticalSection.h"
#include "runtime/LocalSemaphore.h"
#include "runtime/SubThread.h"
#include "runtime/Thread.h"

#include <atomic>
#include <cstdint>

// The loading-time thread: while the main thread is blocked in an announced file call inside
// its update section and the loading screen (or the save icon) is to be shown, it runs the
// frames itself: draw the loading frame, present and pace, step the platform, poll input.
//
// Locks, always taken in this order: the renderer's lock, then the frame lock. The registry
// lock is never held together with another of them, and the loading-time thread reads the
// counters without it (they are atomic).
namespace SubThreadMainLoop {

class ExecuteSubThreadMainLoopBase : public Thread::ThreadObj {
};

class ExecuteSubThreadMainLoop : public ExecuteSubThreadMainLoopBase, public SubThreadBlockingCalls {
public:
    static constexpr int kRegistrySize = 16;
    // Tokens are the registry index plus this marker (its low four bits are zero).
    static constexpr uint32_t kTokenMarker = 0x5B7C0000u;
    static constexpr uint32_t kStackBytes = 65536;

    // Makes the locks and the semaphore, takes the main-thread lock for the calling (main)
    // thread, starts the thread and kicks it once into its loop.
    ExecuteSubThreadMainLoop();
    // Ends the loop, gives the main-thread lock back and joins the thread.
    ~ExecuteSubThreadMainLoop() override;

    uint32_t enterBlocking() override;
    void leaveBlocking(uint32_t token) override;
    // A try-enter of the main-thread lock succeeds only on the thread that owns it.
    bool callerIsMainThread() override;

    int32_t mainThreadCalls() const { return mainThreadCalls_.load(); }
    int32_t pendingCalls() const { return pendingCalls_.load(); }
    bool exited() const { return exited_.load(); }
    // What the loop did, for tests and benchmarks.
    uint32_t loadingFrames() const { return loadingFrames_.load(); }
    uint32_t idleSteps() const { return idleSteps_.load(); }
    uint32_t polls() const { return polls_.load(); }

protected:
    void run() override;

private:
    struct Entry {
        bool inUse = false;
        bool byMainThread = false;
        int32_t kind = 0;
    };

    // Whether something is to be shown: the loading screen is requested or the save icon shown.
    static bool somethingToShow();
    void loadingFrame();

    LocalSemaphore wake_{0, 256, "Sub Thread Main loop"};
    CriticalSection::CriticalSectionObj registryLock_;
    CriticalSection::CriticalSectionObj mainThreadLock_;
    CriticalSection::CriticalSectionObj frameLock_;
    std::atomic<int32_t> mainThreadCalls_{0};
    Entry registry_[kRegistrySize];
    std::atomic<int32_t> pendingCalls_{0};
    std::atomic<int32_t> callsPerKind_[2] = {0, 0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> exited_{false};
    // The main thread gave the GL context away for this run of blocking calls.
    std::atomic<bool> contextHandedOut_{false};
    bool started_ = false;
    std::atomic<uint32_t> loadingFrames_{0};
    std::atomic<uint32_t> idleSteps_{0};
    std::atomic<uint32_t> polls_{0};
};

// Draw one loading frame's picture (target, fade, loading screen, overlays).
void loadingFrameDraw();

} // namespace SubThreadMainLoop
