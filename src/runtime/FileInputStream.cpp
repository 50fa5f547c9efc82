#include "runtime/FileInputStream.h"

#include "platform/SysFile.h"
#include "runtime/AssetPath.h"
#include "runtime/FileReader.h"
#include "runtime/SubThread.h"

#include <cerrno>

namespace File {

namespace {

// Brackets a blocking file call with the loading-time thread's announcement.
struct BlockingCall {
    BlockingCall() : token(subThreadEnterBlocking()) {}
    ~BlockingCall() { subThreadLeaveBlocking(token); }
    uint32_t token;
};

} // namespace

uint32_t FileReadAsyncObj::perform()
{
    const uint32_t n = owner->readAt(buffer, count, offset);
    if (afterRead) afterRead(afterReadContext, buffer, n);
    return n;
}

FileInputStream::FileInputStream(int rootKind) : readJob_(this), rootKind_(rootKind) {}

FileInputStream::~FileInputStream()
{
    close();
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
    readAsyncThen(buffer, count, nullptr, nullptr);
}

void FileInputStream::readAsyncThen(void* buffer, uint32_t count, AfterReadFn afterRead, void* context)
{
    // A stream runs one read at a time; a second one waits for the first.
    waitAsync();
    readJob_.afterRead = afterRead;
    readJob_.afterReadContext = context;
    readJob_.buffer = buffer;
    readJob_.count = count;
    readJob_.offset = position_;
    readJob_.countRead.store(0);
    position_ += count;
    // Without a reader thread the read runs here, so a busy flag can never be left set
    // with nobody to clear it.
    if (!FileReader::shared().submit(&readJob_)) readJob_.countRead.store(readJob_.perform());
}

bool FileInputStream::isBusy() const
{
    return readJob_.pending();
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
    if (readJob_.pending()) FileReader::shared().wait(&readJob_);
}

void FileInputStream::cancelAsync()
{
    if (readJob_.pending() && !FileReader::shared().withdraw(&readJob_)) FileReader::shared().wait(&readJob_);
}

} // namespace File
