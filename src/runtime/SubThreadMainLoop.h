#pragma once

#include "runtime/Thread.h"

// The loading-time thread: it keeps the screen alive while the main thread is blocked in
// a file call. Until the loading screen and the blocking-call announcements exist, the
// thread is started and stopped with the game but is never given a frame to draw.
namespace SubThreadMainLoop {

class ExecuteSubThreadMainLoop : public Thread::ThreadObj {
public:
    // Starts the thread; it waits for work.
    ExecuteSubThreadMainLoop();
    // Stops and joins the thread.
    ~ExecuteSubThreadMainLoop() override;

protected:
    void run() override {}
};

} // namespace SubThreadMainLoop

// The loading-time thread object while the game runs (made and deleted by GameMain).
extern SubThreadMainLoop::ExecuteSubThreadMainLoop* subThreadMainLoop;
