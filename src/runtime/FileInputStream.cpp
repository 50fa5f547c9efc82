#include "runtime/FileInputStream.h"

#include "platform/SysFile.h"
#include "runtime/AssetPath.h"
#include "runtime/SubThread.h"

#include <cerrno>
#include <thread>

namespace File {

namespace {

// Brackets a blocking file call with the loading-time thread's announcement.
struct BlockingCall {
    BlockingCall() : token(subThreadEnterBlocking()) {}
    ~BlockingCall() { subThreadLeaveBlocking(token); }
    uint32_t token;
};

constexpr uint32_t kReadThreadStack = 0x4000;
constexpr int kReadThreadPriority = 1;

} // namespace

void FileReadAsyncObj::run()
{
    countRead.store(owner->readAt(buffer, count, offset));
    requestStop();
    pending.store(false);
}

FileInputStream::FileInputStream(int rootKind) : readThread_(this), rootKind_(rootKind)
{
    readThread_.setStackSize(kReadThreadStack);
    readThread_.setName("FileReadAsync");
}

FileInputStream::~FileInputStream()
{
    close();
    readThread_.stop();
}

const FileResult& FileInputStream::open(const char* path)
{
    if (isOpen_) close();
    size_ = 0;
    position_ = 0;
    if (fileBuildFullPath(path, rootKind_, fullPath_) != 0) {
        result_.code = ENAMETOOLONG;
        return result_;
    }
    BlockingCall blocking;
    int code = 0;
    int64_t size = 0;
    file_ = sysFileOpenRead(fullPath_, &code, &size);
    result_.code = code;
    if (file_ >= 0) {
        size_ = size > 0 ? size : 0;
        isOpen_ = 1;
    }
    return result_;
}

bool FileInputStream::openOk(const char* path)
{
    return open(path).isSuccess();
}

void FileInputStream::close()
{
    waitAsync();
    if (isOpen_) {
        BlockingCall blocking;
        sysFileClose(file_);
        file_ = -1;
        isOpen_ = 0;
    }
}

uint32_t FileInputStream::readAt(void* buffer, uint32_t count, int64_t offset)
{
    if (!isOpen_ || (count && !buffer)) return 0;
    BlockingCall blocking;
    int64_t n = sysFileReadAt(file_, buffer, count, offset);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t FileInputStream::read(void* buffer, uint32_t count)
{
    uint32_t n = readAt(buffer, count, position_);
    position_ += n;
    // A short read is a failed read: the caller gets 0, never a partly filled block.
    return n == count ? count : 0;
}

void FileInputStream::readAsync(void* buffer, uint32_t count)
{
    // A stream runs one read at a time; a second one waits for the first.
    waitAsync();
    readThread_.buffer = buffer;
    readThread_.count = count;
    readThread_.offset = position_;
    readThread_.countRead.store(0);
    position_ += count;
    readThread_.pending.store(true);
    readThread_.setPriority(kReadThreadPriority);
    readThread_.start();
    // Without a worker (no thread could be made, or it refused the work) the read runs
    // here, so a busy flag can never be left set with nobody to clear it.
    if (!readThread_.isRunning() || readThread_.kick() != 0) {
        readThread_.countRead.store(readAt(buffer, count, readThread_.offset));
        readThread_.pending.store(false);
    }
}

bool FileInputStream::isBusy() const
{
    return readThread_.pending.load();
}

int FileInputStream::seek(int32_t offset, int origin)
{
    int64_t base = origin == 1 ? position_ : origin == 2 ? size_ : 0;
    int64_t target = base + offset;
    if (target < 0) return -1;
    position_ = target;
    return 0;
}

int64_t FileInputStream::tell() const
{
    return position_;
}

int FileInputStream::skip(int32_t offset)
{
    return seek(offset, 1);
}

int64_t FileInputStream::getSize() const
{
    return size_;
}

void FileInputStream::waitAsync()
{
    if (!readThread_.pending.load()) return;
    // No stop request here: the worker takes its kick before it looks at the stop flag, so
    // a request right after readAsync could make it end without reading. Its `run` asks
    // for the end itself once the read is done.
    readThread_.waitIdle();
    while (readThread_.pending.load()) std::this_thread::yield();
}

} // namespace File
