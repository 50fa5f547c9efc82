/*
 * Runs the loop that drains the owner's waiting work: run takes pieces through writeOne until none
 * wait, then signals idle_ and sleeps on wake_, with one mutex guarding the flags and the owner's
 * queue.
 */
#include "platform/WriterThread.h"

#include "platform/SysThread.h"

namespace {

constexpr uint32_t kWriterStack = 256 * 1024;

} // namespace

bool WriterThread::start(const char* name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (running_)
        return true;
    stopping_ = false;
    thread_ = sysThreadCreate(name, kWriterStack, &WriterThread::threadMain, this, nullptr);
    if (!thread_)
        return false;
    running_ = true;
    return true;
}

void WriterThread::stop()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!running_)
            return;
        stopping_ = true;
    }
    // The lock is let go first, since run needs it to see stopping_ and finish before the wait
    // below can return.
    wake_.notify_all();
    sysThreadWait(thread_);
    sysThreadClose(thread_);
    thread_ = nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    running_ = false;
}

void WriterThread::waitIdle(std::unique_lock<std::mutex>& lock)
{
    idle_.wait(lock, [this] { return !running_ || (!busy_ && !work_.hasWork()); });
}

unsigned WriterThread::threadMain(void* self)
{
    static_cast<WriterThread*>(self)->run();
    return 0;
}

void WriterThread::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (work_.hasWork()) {
            busy_ = true;
            work_.writeOne(lock);
            continue;
        }
        busy_ = false;
        idle_.notify_all();
        // Tested only once no work waits, so a stop still writes what is queued.
        if (stopping_)
            return;
        wake_.wait(lock);
    }
}
