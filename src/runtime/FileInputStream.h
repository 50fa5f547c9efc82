#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/Thread.h"

namespace File {

// The outcome of a file open: the system's error code, 0 on success.
class FileResultInterface {
public:
    virtual ~FileResultInterface() = default;
    virtual bool isSuccess() const = 0;
};

class FileResult : public FileResultInterface {
public:
    bool isSuccess() const override { return code == 0; }
    int code = 0;
};

class FileInputStream;

// Work run on the reader thread right after a read, with the bytes it read: a packed read
// unpacks there, so the frame that receives it only hands the result on.
using AfterReadFn = void (*)(void* context, const void* buffer, uint32_t countRead);

// One asynchronous read of a stream: the stream's own record, queued on the shared
// reader threads (FileReader) and reused for each of the stream's reads.
class FileReadAsyncObj {
public:
    enum State : uint32_t { kIdle = 0, kQueued = 1, kRunning = 2 };

    explicit FileReadAsyncObj(FileInputStream* owner) : owner(owner) {}

    // Whether the read has not finished (nor been taken back) yet.
    bool pending() const { return state.load(std::memory_order_acquire) != kIdle; }
    // Read now, on the calling thread, then run the after-read work; the bytes read.
    uint32_t perform();

    FileInputStream* owner;
    void* buffer = nullptr;
    uint32_t count = 0;
    int64_t offset = 0;                 // file offset the read starts at, fixed at readAsync
    AfterReadFn afterRead = nullptr;    // run on the reader thread once the bytes are in
    void* afterReadContext = nullptr;
    std::atomic<uint32_t> countRead{0};
    std::atomic<uint32_t> state{kIdle};
    FileReadAsyncObj* next = nullptr;   // the reader's queue
};

// A readable file: opened below the asset root (root kinds 0 and 1) or by the path as
// given (any other root kind), read synchronously or on the shared reader threads.
class FileInputStreamInterface {
public:
    virtual ~FileInputStreamInterface() = default;
    virtual const FileResult& open(const char* path) = 0;
    virtual bool openOk(const char* path) = 0;
    virtual void close() = 0;
    virtual uint32_t read(void* buffer, uint32_t count) = 0;
    virtual void readAsync(void* buffer, uint32_t count) = 0;
    virtual bool isBusy() const = 0;
    virtual int seek(int32_t offset, int origin) = 0;
    virtual int64_t tell() const = 0;
    virtual int skip(int32_t offset) = 0;
    virtual int64_t getSize() const = 0;
    virtual void waitAsync() = 0;
    virtual bool isOpen() const = 0;
    virtual int getRootKind() const = 0;
    virtual const FileResult& getResult() const = 0;
};

class FileInputStream : public FileInputStreamInterface {
public:
    explicit FileInputStream(int rootKind);
    // Waits for a running read and closes the file.
    ~FileInputStream() override;

    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    // Build the full path, open it for reading and learn its size.
    const FileResult& open(const char* path) override;
    // `open`, then whether it succeeded.
    bool openOk(const char* path) override;
    // Wait for a running read, then close the file.
    void close() override;
    // Read `count` bytes at the current position; `count` when all were read, else 0.
    uint32_t read(void* buffer, uint32_t count) override;
    // Start reading `count` bytes at the current position on the read thread; the
    // position moves past them at once, so the stream can be seek'd for the next read.
    void readAsync(void* buffer, uint32_t count) override;
    // `readAsync`, then `afterRead` on the reader thread before the read counts as done (it
    // is not run for a read taken back unstarted).
    void readAsyncThen(void* buffer, uint32_t count, AfterReadFn afterRead, void* context);
    // Whether an asynchronous read is still running.
    bool isBusy() const override;
    // Move the position (origin 0 start, 1 current, 2 end); -1 when it would be negative.
    int seek(int32_t offset, int origin) override;
    int64_t tell() const override;
    int skip(int32_t offset) override;
    int64_t getSize() const override;
    // Wait until an asynchronous read has finished.
    void waitAsync() override;
    // End an asynchronous read without its bytes: one not yet started is taken back (its
    // buffer is never written and it counts 0 bytes read); one running is waited for.
    // Afterwards the buffer belongs to the caller again.
    void cancelAsync();
    bool isOpen() const override { return isOpen_ != 0; }
    int getRootKind() const override { return rootKind_; }
    const FileResult& getResult() const override { return result_; }

    // Bytes the last asynchronous read delivered (valid once it is no longer busy).
    uint32_t asyncCountRead() const { return readJob_.countRead.load(); }
    // The full path of the last open.
    const char* fullPath() const { return fullPath_; }

private:
    friend class FileReadAsyncObj;
    // Read at an explicit offset; the bytes read.
    uint32_t readAt(void* buffer, uint32_t count, int64_t offset);

    FileReadAsyncObj readJob_;
    int file_ = -1;
    FileResult result_;
    char fullPath_[261] = {};
    int isOpen_ = 0;
    int rootKind_;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

} // namespace File
