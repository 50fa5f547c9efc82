#include "runtime/FileReader.h"

#include "platform/SysThread.h"
#include "runtime/FileInputStream.h"

#include <cstdio>
#include <new>

namespace File {

namespace {

constexpr uint32_t kReaderStackBytes = 0x4000;
// Tokens are never short: a withdrawn read leaves its token behind, and a thread that
// wakes to an empty queue simply waits again.
constexpr int32_t kReaderTokenMax = 0x7FFFFFFF;

} // namespace

FileReader& FileReader::shared()
{
    // Never destroyed: streams that outlive static destruction may still ask it whether a
    // read is pending. The threads are ended by `shutdown` (the file layer's end).
    alignas(FileReader) static unsigned char storage[sizeof(FileReader)];
    static FileReader* reader = new (storage) FileReader;
    return *reader;
}

FileReader::~FileReader()
{
    shutdown();
}

void FileReader::holdForCopy()
{
    shared().lock_.enter();
}

void FileReader::releaseAfterCopy()
{
    shared().lock_.leave();
}

void FileReader::forgetThreadsInCopy()
{
    FileReader& reader = shared();
    // The threads and the semaphore they wait on stay the original's; their records are left
    // behind here, not ended. A read a thread had already taken is not ended either.
    for (SysThread*& thread : reader.threads_) thread = nullptr;
    reader.work_ = nullptr;
    while (FileReadAsyncObj* job = reader.head_) {
        reader.head_ = job->next;
        job->next = nullptr;
        reader.finish(job, 0);
    }
    reader.tail_ = nullptr;
    reader.running_.store(false);
    reader.stopping_.store(false);
    reader.lock_.leave();
}

bool FileReader::startLocked()
{
    static bool copyGuarded = false;
    if (this == &shared() && !copyGuarded) {
        copyGuarded = true;
        if (!sysOnProcessCopy(holdForCopy, releaseAfterCopy, forgetThreadsInCopy))
            std::fprintf(stderr, "file: cannot guard the reader across a fork; a forked copy may wait for ever\n");
    }
    work_ = sysSemaphoreCreate(0, kReaderTokenMax);
    if (!work_) return false;
    int made = 0;
    for (SysThread*& thread : threads_) {
        thread = sysThreadCreate("FileReader", kReaderStackBytes, &FileReader::threadBody, this, nullptr);
        if (thread) ++made;
    }
    threadsStarted_.fetch_add(uint32_t(made));
    if (made == 0) {
        sysSemaphoreDestroy(work_);
        work_ = nullptr;
        return false;
    }
    running_.store(true);
    return true;
}

bool FileReader::submit(FileReadAsyncObj* job)
{
    {
        CriticalSection::CriticalSectionObj::ScopedLock guard(&lock_);
        if (stopping_.load() || (!running_.load() && !startLocked())) return false;
        job->next = nullptr;
        job->state.store(FileReadAsyncObj::kQueued, std::memory_order_release);
        if (tail_) tail_->next = job;
        else head_ = job;
        tail_ = job;
    }
    sysSemaphoreRelease(work_, 1);
    return true;
}

bool FileReader::withdraw(FileReadAsyncObj* job)
{
    {
        CriticalSection::CriticalSectionObj::ScopedLock guard(&lock_);
        if (job->state.load() != FileReadAsyncObj::kQueued) return false;
        FileReadAsyncObj* previous = nullptr;
        FileReadAsyncObj* found = head_;
        for (; found && found != job; found = found->next) previous = found;
        if (!found) return false;
        if (previous) previous->next = job->next;
        else head_ = job->next;
        if (tail_ == job) tail_ = previous;
        job->next = nullptr;
    }
    finish(job, 0);
    return true;
}

void FileReader::wait(const FileReadAsyncObj* job)
{
    for (;;) {
        const uint32_t seen = finished_.load(std::memory_order_acquire);
        if (!job->pending()) return;
        finished_.wait(seen, std::memory_order_acquire);
    }
}

void FileReader::finish(FileReadAsyncObj* job, uint32_t countRead)
{
    job->countRead.store(countRead, std::memory_order_relaxed);
    // The last touch of the job: its owner may free it as soon as it reads idle.
    job->state.store(FileReadAsyncObj::kIdle, std::memory_order_release);
    finished_.fetch_add(1, std::memory_order_release);
    finished_.notify_all();
}

void FileReader::shutdown()
{
    {
        // The queued reads end under the lock, so a `withdraw` of one of them meanwhile
        // finds it already ended.
        CriticalSection::CriticalSectionObj::ScopedLock guard(&lock_);
        if (!running_.load() || stopping_.load()) return;
        stopping_.store(true);
        while (FileReadAsyncObj* job = head_) {
            head_ = job->next;
            job->next = nullptr;
            finish(job, 0);
        }
        tail_ = nullptr;
    }
    sysSemaphoreRelease(work_, kThreadCount);
    for (SysThread*& thread : threads_) {
        if (!thread) continue;
        sysThreadWait(thread);
        sysThreadClose(thread);
        thread = nullptr;
    }
    sysSemaphoreDestroy(work_);
    work_ = nullptr;
    running_.store(false);
    stopping_.store(false);
}

unsigned FileReader::threadBody(void* self)
{
    FileReader* reader = static_cast<FileReader*>(self);
    for (;;) {
        sysSemaphoreWait(reader->work_, kSysWaitInfinite);
        FileReadAsyncObj* job = nullptr;
        {
            CriticalSection::CriticalSectionObj::ScopedLock guard(&reader->lock_);
            if (reader->stopping_.load()) break;
            job = reader->head_;
            if (job) {
                reader->head_ = job->next;
                if (!reader->head_) reader->tail_ = nullptr;
                job->next = nullptr;
                job->state.store(FileReadAsyncObj::kRunning, std::memory_order_release);
            }
        }
        if (job) reader->finish(job, job->perform());
    }
    return 0;
}

} // namespace File
