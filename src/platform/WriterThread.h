#pragma once

// The one background thread that stores saves, shared by every kind of save file. Its owner
// keeps the waiting work behind the thread's lock and says through Work what waits and how
// one piece of it is written; the thread sleeps until woken, writes until nothing waits, and
// on stop writes what still waits before it ends. The files themselves are replaced
// atomically by the owner's write, so a process killed during a save keeps the old file.

#include <condition_variable>
#include <mutex>

struct SysThread;

class WriterThread {
public:
    // What the owner has to write. Both are called on the writer thread with the lock held.
    class Work {
    public:
        virtual ~Work() = default;
        // Something waits to be written.
        virtual bool hasWork() = 0;
        // Write one piece of what waits; the lock may be let go while the disk is written
        // and must be held again on return.
        virtual void writeOne(std::unique_lock<std::mutex>& lock) = 0;
    };

    explicit WriterThread(Work& work) : work_(work) {}
    // Writes what waits, then ends the thread.
    ~WriterThread() { stop(); }
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    // Start the thread (256 KiB of stack); true when it runs already. False when it cannot
    // be made: the owner then writes on its own thread.
    bool start(const char* name);
    // Write what waits, then end the thread (nothing when it does not run).
    void stop();
    // The thread runs (read with the lock held).
    bool running() const { return running_; }
    // The lock that guards the owner's waiting work.
    std::mutex& mutex() { return mutex_; }
    // Tell the thread that work waits.
    void wake() { wake_.notify_one(); }
    // With `lock` held on mutex(): wait until the thread has written everything that waits
    // (at once when it does not run).
    void waitIdle(std::unique_lock<std::mutex>& lock);

private:
    static unsigned threadMain(void* self);
    void run();

    Work& work_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool busy_ = false;
    bool stopping_ = false;
    bool running_ = false;
    SysThread* thread_ = nullptr;
};
