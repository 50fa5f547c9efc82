#pragma once

#include <atomic>
#include <cstdint>

#include "platform/CriticalSection.h"

struct SysThread;
struct SysSemaphore;

namespace File {

class FileReadAsyncObj;

// The reader threads every stream's asynchronous reads run on: a small fixed pool started
// once, on the first read, and kept. Making a thread for each read cost the frame that
// started it more than the read itself; handing a read to a waiting thread costs a lock and
// one wake-up. Reads are taken in the order they were handed over.
//
// A job is the stream's own record (no allocation per read); it is pending from `submit`
// until a thread has read it, or until it is taken back by `withdraw` or by `shutdown`.
class FileReader {
public:
    static constexpr int kThreadCount = 2;

    // The reader the streams share.
    static FileReader& shared();

    FileReader() = default;
    // Ends the threads (as `shutdown`).
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Queue a read, starting the threads when none run. False when no thread can take it
    // (none could be made, or the reader is shutting down): the caller reads it itself.
    bool submit(FileReadAsyncObj* job);
    // Take back a read no thread has started: it ends with nothing read, its buffer never
    // touched. False when it was not queued (already running, or done).
    bool withdraw(FileReadAsyncObj* job);
    // Return once the job is no longer pending.
    void wait(const FileReadAsyncObj* job);
    // Cancel the reads still queued (they end with nothing read), let the running ones
    // finish and end the threads. A later `submit` starts them again.
    void shutdown();

    // Threads this reader has started in its life (they are kept between reads).
    uint32_t threadsStarted() const { return threadsStarted_.load(); }
    // Whether its threads are up.
    bool running() const { return running_.load(); }

private:
    // A copy of the process (fork) has none of the threads: the shared reader is held still
    // across the copy, and in the copy it forgets its threads and ends the reads still
    // queued, so that the copy's first read starts threads of its own instead of waiting
    // for ever on threads that do not run there.
    static void holdForCopy();
    static void releaseAfterCopy();
    static void forgetThreadsInCopy();
    static unsigned threadBody(void* self);
    // Start the threads; called with the lock held. False when not one could be made.
    bool startLocked();
    // Mark a job done and wake whoever waits for one.
    void finish(FileReadAsyncObj* job, uint32_t countRead);

    CriticalSection::CriticalSectionObj lock_;
    SysSemaphore* work_ = nullptr;  // one token per queued read (and one per thread to end)
    SysThread* threads_[kThreadCount] = {};
    FileReadAsyncObj* head_ = nullptr;
    FileReadAsyncObj* tail_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    // Raised each time a job finishes; waiters sleep on it, never on the job itself, so a
    // job's owner may free it the moment it sees it done.
    std::atomic<uint32_t> finished_{0};
    std::atomic<uint32_t> threadsStarted_{0};
};

} // namespace File
