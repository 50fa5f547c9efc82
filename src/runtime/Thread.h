#pragma once

#include <cstdint>

namespace Thread {

struct ThreadState;

// A worker thread driven by events: each kick runs `run` once on the thread. A `run` that
// returns at once makes an on-demand worker; one that loops makes a long-running thread.
class ThreadObj {
public:
    ThreadObj();
    // Stops the thread when one exists and closes its events.
    virtual ~ThreadObj();

    ThreadObj(const ThreadObj&) = delete;
    ThreadObj& operator=(const ThreadObj&) = delete;

    // Create the thread (ending an old one first); it waits for its first kick.
    virtual int start();
    // Ask the thread to end and wait for it.
    virtual void stop();
    // Run `run` once; a busy thread returns a non-zero status at once.
    virtual int kick();
    // Ask the thread to end without waiting.
    virtual void requestStop();
    virtual void setStackSize(uint32_t bytes);
    virtual void setPriority(int priority);
    virtual void setName(const char* name);
    virtual bool isRunning() const;
    // Whether the thread is inside `run`.
    virtual bool isBusy() const;
    // Wait until the thread is outside `run`.
    virtual void waitIdle();

protected:
    // One unit of work; every derived class provides it.
    virtual void run() = 0;
    // Whether an end was asked for (long-running bodies poll it).
    bool stopRequested() const;

private:
    ThreadState* state_ = nullptr;
    uint32_t stackSize_ = 16384;
    int priority_ = 0;
};

} // namespace Thread
