#include "platform/vyn/VynBackup.h"

#include "platform/ByteReader.h"
#include "platform/Crc.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vyn {

namespace {

constexpr uint8_t kRecordMagic[4] = {'T', 'B', 'R', 'C'};
constexpr uint32_t kRecordFormat = 1;
constexpr size_t kMaxSlots = 16;

std::atomic<WriteStageHook> g_stageHook{nullptr};

void reachStage(WriteStage stage, const std::string& path)
{
    if (WriteStageHook hook = g_stageHook.load())
        hook(stage, path.c_str());
}

void putU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

bool writeAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

} // namespace

void setWriteStageHook(WriteStageHook hook)
{
    g_stageHook.store(hook);
}

void writeFileHeader(uint8_t* out, const void* magic, uint32_t format, const void* bytes, uint32_t length)
{
    std::memcpy(out, magic, 4);
    putU32(out + 4, format);
    putU32(out + 8, length);
    putU32(out + 12, crcCompute(bytes, length));
}

bool readFileHeader(ByteReader& reader, FileHeader& header)
{
    reader.bytes(header.magic, 4);
    header.format = reader.u32();
    header.length = reader.u32();
    header.checksum = reader.u32();
    return reader.ok();
}

void encodeRecord(const void* bytes, uint32_t size, std::vector<uint8_t>& image)
{
    image.resize(kRecordHeaderSize + size);
    writeFileHeader(image.data(), kRecordMagic, kRecordFormat, bytes, size);
    if (size > 0)
        std::memcpy(image.data() + kRecordHeaderSize, bytes, size);
}

RecordStatus decodeRecord(const uint8_t* image, size_t imageSize, size_t expectedSize)
{
    ByteReader reader(image, imageSize, ByteReader::Order::Little);
    FileHeader header;
    if (!readFileHeader(reader, header))
        return kRecordShort;
    if (std::memcmp(header.magic, kRecordMagic, 4) != 0 || header.format != kRecordFormat)
        return kRecordCorrupt;
    const uint32_t size = header.length;
    if (reader.remaining() != size || size != expectedSize)
        return kRecordShort;
    if (crcCompute(reader.view(size), size) != header.checksum)
        return kRecordCorrupt;
    return kRecordIntact;
}

bool readSmallFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    uint8_t chunk[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > limit) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return ok;
}

std::string recordCopyPath(const std::string& path)
{
    return path + ".bak";
}

namespace {

RecordStatus readOneRecordFile(const std::string& path, void* dest, size_t size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? kRecordMissing : kRecordCorrupt;
    // A folder or a device under the name holds no record (and a pipe could keep the read
    // waiting for ever).
    if (!S_ISREG(info.st_mode))
        return kRecordCorrupt;
    std::vector<uint8_t> image;
    // A file far larger than the record cannot be it; do not read it whole.
    if (!readSmallFile(path, kRecordHeaderSize + size + 1, image))
        return static_cast<size_t>(info.st_size) > kRecordHeaderSize + size ? kRecordShort : kRecordCorrupt;
    RecordStatus status = decodeRecord(image.data(), image.size(), size);
    if (status == kRecordIntact && size > 0)
        std::memcpy(dest, image.data() + kRecordHeaderSize, size);
    return status;
}

const char* recordStatusText(RecordStatus status)
{
    switch (status) {
    case kRecordIntact: return "intact";
    case kRecordMissing: return "missing";
    case kRecordShort: return "of the wrong length";
    case kRecordCorrupt: return "damaged";
    }
    return "unreadable";
}

} // namespace

std::string recordFileText(const std::string& path, RecordStatus status)
{
    struct stat info {};
    if (status != kRecordMissing && ::lstat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return "a folder, not a file";
        if (!S_ISREG(info.st_mode))
            return "not a regular file";
    }
    return recordStatusText(status);
}

namespace {

// A store replaces a record file by renaming over it, which a folder under the name refuses:
// while the other file serves the record, such a thing is moved out of the way so that both
// are written again. The text to add to the line that reports it.
std::string moveAsideIfNotAFile(const std::string& name)
{
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return std::string();
    std::string aside;
    if (setAsideNumbered(name, kRecordSetAsideSuffix, aside))
        return "; it is kept as " + aside;
    return "; it cannot be moved, so the record is not stored until it is";
}

} // namespace

RecordStatus readRecordFile(const std::string& path, void* dest, size_t size)
{
    const RecordStatus status = readOneRecordFile(path, dest, size);
    const std::string copy = recordCopyPath(path);
    if (status == kRecordIntact) {
        struct stat info {};
        if (::lstat(copy.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            const std::string text = recordFileText(copy, kRecordCorrupt);
            std::fprintf(stderr, "vyn: the copy %s is %s%s\n", copy.c_str(), text.c_str(), moveAsideIfNotAFile(copy).c_str());
        }
        return status;
    }
    // One bad sector must not cost the record: the copy written beside it after every store
    // holds the same bytes, or those of the store before when the crash came between the two.
    if (readOneRecordFile(copy, dest, size) != kRecordIntact)
        return status;
    const std::string text = recordFileText(path, status);
    std::fprintf(stderr, "vyn: %s is %s%s; its last good copy %s is used\n", path.c_str(), text.c_str(),
                 moveAsideIfNotAFile(path).c_str(), copy.c_str());
    return kRecordIntact;
}

std::string setAsideRecordFiles(const std::string& path)
{
    std::string kept;
    for (const std::string& name : {path, recordCopyPath(path)}) {
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0)
            continue;
        std::string aside;
        const bool moved = setAsideNumbered(name, kRecordSetAsideSuffix, aside);
        kept += kept.empty() ? "; kept as " : " and ";
        kept += moved ? aside : name + " (it cannot be moved: the next store replaces it)";
    }
    return kept;
}

void removeStaleTemp(const std::string& path)
{
    const std::string temp = path + ".tmp";
    struct stat info {};
    if (::lstat(temp.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    if (::unlink(temp.c_str()) == 0)
        std::fprintf(stderr, "vyn: %s of an interrupted write is removed\n", temp.c_str());
}

bool setAsideNumbered(const std::string& path, const char* suffix, std::string& aside)
{
    for (int n = 1; n <= kMaxSetAside; ++n) {
        const std::string name = path + suffix + (n == 1 ? std::string() : "." + std::to_string(n));
        // A hard link fails on a name that exists, where a rename would replace it.
        if (::link(path.c_str(), name.c_str()) == 0) {
            ::unlink(path.c_str());
            aside = name;
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno == ENOENT)
            return false;
        // A file system without hard links: look first, then rename.
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0)
            continue;
        if (::rename(path.c_str(), name.c_str()) != 0)
            return false;
        aside = name;
        return true;
    }
    return false;
}

bool writeFileAtomic(const std::string& path, const void* bytes, size_t size, std::string& error)
{
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    reachStage(WriteStage::TempOpened, path);
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    size_t half = size / 2;
    bool ok = writeAll(fd, data, half);
    if (ok)
        reachStage(WriteStage::TempHalfWritten, path);
    ok = ok && writeAll(fd, data + half, size - half);
    ok = ok && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        error = "cannot write " + temp + ": " + std::strerror(saved);
        ::unlink(temp.c_str());
        return false;
    }
    reachStage(WriteStage::TempSynced, path);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    reachStage(WriteStage::Renamed, path);
    // The rename itself is only durable once the folder is synced.
    int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// ---- BackupWriter ----------------------------------------------------------------------

BackupWriter::~BackupWriter()
{
    // Stopped here, while the slots the thread writes are still whole.
    stop();
}

bool BackupWriter::start()
{
    {
        std::lock_guard<std::mutex> guard(thread_.mutex());
        slots_.reserve(kMaxSlots);
    }
    if (thread_.start("VynBackup"))
        return true;
    std::fprintf(stderr, "vyn: cannot start the backup writer; records are stored on the caller's thread\n");
    return false;
}

void BackupWriter::stop()
{
    thread_.stop();
}

int BackupWriter::addSlot(const std::string& path, size_t size)
{
    std::lock_guard<std::mutex> guard(thread_.mutex());
    // The writer holds slot references only by index, but the vector must never move.
    if (slots_.size() >= kMaxSlots)
        return -1;
    slots_.reserve(kMaxSlots);
    Slot slot;
    slot.path = path;
    slot.size = size;
    slot.pending.resize(size);
    // Nothing of this slot is being written yet: what an interrupted write left can go.
    removeStaleTemp(path);
    removeStaleTemp(recordCopyPath(path));
    slots_.push_back(std::move(slot));
    return static_cast<int>(slots_.size()) - 1;
}

void BackupWriter::store(int slot, const void* bytes)
{
    {
        std::lock_guard<std::mutex> guard(thread_.mutex());
        if (slot < 0 || static_cast<size_t>(slot) >= slots_.size())
            return;
        Slot& s = slots_[static_cast<size_t>(slot)];
        if (s.size > 0)
            std::memcpy(s.pending.data(), bytes, s.size);
        s.dirty = true;
        if (!thread_.running()) {
            // No thread (it could not be started): write here rather than lose the record.
            s.dirty = false;
            writing_ = s.pending;
            writeSlot(s, writing_);
            return;
        }
    }
    thread_.wake();
}

void BackupWriter::flush()
{
    std::unique_lock<std::mutex> lock(thread_.mutex());
    thread_.waitIdle(lock);
}

bool BackupWriter::hasWork()
{
    for (const Slot& s : slots_) {
        if (s.dirty)
            return true;
    }
    return false;
}

void BackupWriter::writeOne(std::unique_lock<std::mutex>& lock)
{
    for (size_t index = 0; index < slots_.size(); ++index) {
        Slot& next = slots_[index];
        if (!next.dirty)
            continue;
        next.dirty = false;
        writing_ = next.pending;
        lock.unlock();
        writeSlot(slots_[index], writing_);
        lock.lock();
        return;
    }
}

// Runs outside the lock on the writer thread; the slot's path and size never change.
void BackupWriter::writeSlot(Slot& slot, const std::vector<uint8_t>& bytes)
{
    encodeRecord(bytes.data(), static_cast<uint32_t>(slot.size), image_);
    std::string error;
    // The record, then its copy: each write is atomic, so at any moment at least one of the
    // two is whole, and both are once the store is done.
    if (writeFileAtomic(slot.path, image_.data(), image_.size(), error) &&
        writeFileAtomic(recordCopyPath(slot.path), image_.data(), image_.size(), error)) {
        slot.failing = false;
        return;
    }
    // Reported once per run of failures; the record stays in memory and the next save of
    // it tries again.
    if (!slot.failing)
        std::fprintf(stderr, "vyn: backup record not stored: %s\n", error.c_str());
    slot.failing = true;
}

} // namespace Vyn
