#include "runtime/Thread.h"

#include "platform/SysThread.h"

#include <cstring>

namespace Thread {

ThreadObj::ThreadObj() = default;

ThreadObj::~ThreadObj()
{
    if (thread_)
        endThread();
}

int ThreadObj::start()
{
    // An old thread is ended first; its handles are closed too, so restarting an object
    // does not leak the previous thread's events.
    if (thread_)
        endThread();
    running_.store(0);
    stop_.store(0);
    workEvent_ = sysEventCreate(false, false);
    idleEvent_ = sysEventCreate(true, true);
    ackEvent_ = sysEventCreate(false, false);
    if (!workEvent_ || !idleEvent_ || !ackEvent_) {
        closeHandles();
        return 0;
    }
    // Running is raised before the thread exists so that nothing can see a live thread
    // that is not yet marked running.
    running_.store(1);
    thread_ = sysThreadCreate(name_, stackSize_, &ThreadObj::threadBody, this, &threadId_);
    if (!thread_) {
        // No thread: the object stays stopped instead of claiming a thread that never ran.
        running_.store(0);
        closeHandles();
        return 0;
    }
    return sysThreadSetPriority(thread_, priority_);
}

void ThreadObj::stop()
{
    if (running_.load() == 0)
        return;
    endThread();
}

int ThreadObj::kick()
{
    if (running_.load() == 0)
        return 0;
    // After a stop request the body may already have left its loop: nobody would take the
    // work or acknowledge it, so the kick is refused instead of waiting for ever.
    if (stop_.load() != 0)
        return static_cast<int>(kSysWaitTimeout);
    const uint32_t idle = sysEventWait(idleEvent_, 0);
    if (idle != kSysWaitSignalled)
        return static_cast<int>(idle);
    sysEventSet(workEvent_);
    return static_cast<int>(sysEventWait(ackEvent_, kSysWaitInfinite));
}

void ThreadObj::requestStop()
{
    if (running_.load() == 0)
        return;
    stop_.store(1);
    sysEventSet(workEvent_);
}

void ThreadObj::setStackSize(uint32_t bytes) { stackSize_ = bytes; }

void ThreadObj::setPriority(int priority) { priority_ = priority; }

void ThreadObj::setName(const char* name)
{
    if (!name)
        return;
    std::strncpy(name_, name, sizeof name_ - 1);
    name_[sizeof name_ - 1] = '\0';
}

bool ThreadObj::isRunning() const { return running_.load() != 0; }

bool ThreadObj::isBusy() const
{
    if (!idleEvent_)
        return false;
    return sysEventWait(idleEvent_, 0) != kSysWaitSignalled;
}

void ThreadObj::waitIdle()
{
    if (running_.load() == 0)
        return;
    sysEventWait(idleEvent_, kSysWaitInfinite);
}

bool ThreadObj::stopRequested() const { return stop_.load() != 0; }

unsigned ThreadObj::threadBody(void* self)
{
    ThreadObj* owner = static_cast<ThreadObj*>(self);
    for (;;) {
        sysEventWait(owner->workEvent_, kSysWaitInfinite);
        sysEventReset(owner->idleEvent_);
        sysEventSet(owner->ackEvent_);
        if (owner->stop_.load() != 0)
            break;
        owner->run();
        sysEventSet(owner->idleEvent_);
    }
    sysEventSet(owner->idleEvent_);
    owner->running_.store(0);
    return 0;
}

void ThreadObj::endThread()
{
    stop_.store(1);
    sysEventSet(workEvent_);
    sysThreadWait(thread_);
    closeHandles();
}

void ThreadObj::closeHandles()
{
    sysEventDestroy(workEvent_);
    sysEventDestroy(idleEvent_);
    sysEventDestroy(ackEvent_);
    sysThreadClose(thread_);
    workEvent_ = nullptr;
    idleEvent_ = nullptr;
    ackEvent_ = nullptr;
    thread_ = nullptr;
}

} // namespace Thread
