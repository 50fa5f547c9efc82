#pragma once

#include <atomic>
#include <cstdint>

struct SysThread;
struct SysEvent;

namespace Thread {

// A worker thread driven by events: each kick runs `run` once on the thread. A `run` that
// returns at once makes an on-demand worker; one that loops makes a long-running thread.
//
// A derived class must stop its thread in its own destructor when `run` may still be
// executing then: by the time this base destructor runs, the derived part is gone.
class ThreadObj {
public:
    ThreadObj();
    // Stops the thread when one exists and closes its events.
    virtual ~ThreadObj();

    ThreadObj(const ThreadObj&) = delete;
    ThreadObj& operator=(const ThreadObj&) = delete;

    // Create the thread (ending an old one first); it waits for its first kick. Returns
    // the result of setting the thread's priority (non-zero on success, 0 when no thread
    // could be made).
    virtual int start();
    // Ask the thread to end and wait for it.
    virtual void stop();
    // Run `run` once; a busy thread returns a non-zero status at once. 0 when the work was
    // taken (or when no thread runs).
    virtual int kick();
    // Ask the thread to end without waiting.
    virtual void requestStop();
    // Stack bytes for the next start (the platform gives at least its own minimum).
    virtual void setStackSize(uint32_t bytes);
    // Priority for the next start.
    virtual void setPriority(int priority);
    // The game does not name its threads; the text only labels the OS thread for debuggers.
    virtual void setName(const char* name);
    virtual bool isRunning() const;
    // Whether the thread is inside `run`.
    virtual bool isBusy() const;
    // Wait until the thread is outside `run`.
    virtual void waitIdle();

    uint32_t stackSize() const { return stackSize_; }
    int priority() const { return priority_; }
    uint32_t threadId() const { return threadId_; }
    // The platform's thread, while one exists.
    SysThread* handle() const { return thread_; }

protected:
    // One unit of work; every derived class provides it.
    virtual void run() = 0;
    // Whether an end was asked for (long-running bodies poll it).
    bool stopRequested() const;

private:
    static unsigned threadBody(void* self);
    // Set stop, wake the thread, wait for its body to end, close every handle.
    void endThread();
    void closeHandles();

    SysThread* thread_ = nullptr;
    uint32_t stackSize_ = 16384;
    int priority_ = 0;
    uint32_t threadId_ = 0;
    SysEvent* workEvent_ = nullptr;  // auto-reset: run once (or stop)
    SysEvent* idleEvent_ = nullptr;  // manual-reset: set while outside `run`
    SysEvent* ackEvent_ = nullptr;   // auto-reset: the thread took a work signal
    std::atomic<uint32_t> running_{0};
    std::atomic<uint32_t> stop_{0};
    char name_[16] = "ThreadObj";
};

} // namespace Thread
