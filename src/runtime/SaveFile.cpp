#include "runtime/SaveFile.h"

#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynBackup.h"
#include "platform/ByteReader.h"
#include "platform/Crc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace SaveFile {

const char* statusText(Status status)
{
    switch (status) {
    case Status::Intact: return "intact";
    case Status::Missing: return "missing";
    case Status::Truncated: return "truncated";
    case Status::BadMagic: return "not a save file of this kind";
    case Status::WrongVersion: return "of another version";
    case Status::BadChecksum: return "corrupt (checksum)";
    case Status::TooLarge: return "too large";
    case Status::Unreadable: return "unreadable";
    case Status::Directory: return "a folder, not a file";
    case Status::NotRegular: return "not a regular file";
    }
    return "unknown";
}

Status decode(const uint8_t* image, size_t size, const char magic[4], uint32_t format, size_t maxPayload,
              const uint8_t** payload, size_t* payloadSize)
{
    ByteReader reader(image, size, ByteReader::Order::Little);
    Vyn::FileHeader header;
    if (!Vyn::readFileHeader(reader, header)) return Status::Truncated;
    if (std::memcmp(header.magic, magic, 4) != 0) return Status::BadMagic;
    if (header.format != format) return Status::WrongVersion;
    const uint32_t length = header.length;
    const uint32_t checksum = header.checksum;
    if (length > maxPayload) return Status::TooLarge;
    if (reader.remaining() < length) {
        // Cut short: what is left of the payload is named for a caller that can tell its
        // whole parts from the rest.
        const size_t left = reader.remaining();
        if (payload) *payload = reader.view(left);
        if (payloadSize) *payloadSize = left;
        return Status::Truncated;
    }
    const uint8_t* bytes = reader.view(length);
    if (reader.remaining() != 0) return Status::TooLarge;
    if (payload) *payload = bytes;
    if (payloadSize) *payloadSize = length;
    if (crcCompute(bytes, length) != checksum) return Status::BadChecksum;
    return Status::Intact;
}

Status read(const std::string& path, const char magic[4], uint32_t format, size_t maxPayload,
            std::vector<uint8_t>& payload, bool evenIfChecksumFails, uint32_t* headerChecksum)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? Status::Missing : Status::Unreadable;
    // Reading a pipe could wait for ever, and a folder reads as nothing: neither is a save file.
    if (S_ISDIR(info.st_mode)) return Status::Directory;
    if (!S_ISREG(info.st_mode)) return Status::NotRegular;
    if (static_cast<uint64_t>(info.st_size) > kHeaderSize + maxPayload) return Status::TooLarge;
    std::vector<uint8_t> image;
    // One byte more than the largest file may be: a longer file is refused without reading it whole.
    if (!Vyn::readSmallFile(path, kHeaderSize + maxPayload + 1, image)) {
        if (::stat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) <= kHeaderSize + maxPayload)
            return Status::Unreadable;
        return Status::TooLarge;
    }
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    const Status status = decode(image.data(), image.size(), magic, format, maxPayload, &bytes, &length);
    const bool partial = status == Status::BadChecksum || (status == Status::Truncated && bytes);
    if (status == Status::Intact || (partial && evenIfChecksumFails)) payload.assign(bytes, bytes + length);
    if (headerChecksum && (status == Status::Intact || partial)) {
        ByteReader reader(image.data(), image.size(), ByteReader::Order::Little);
        Vyn::FileHeader header;
        if (Vyn::readFileHeader(reader, header)) *headerChecksum = header.checksum;
    }
    return status;
}

std::string pathOf(const char* name)
{
    return std::string(vynDataDir()) + name;
}

std::string copyPathOf(const std::string& path)
{
    // The same name the cabinet's record files keep their copies under.
    return Vyn::recordCopyPath(path);
}

std::string setAside(const std::string& path)
{
    std::string aside;
    if (Vyn::setAsideNumbered(path, kSetAsideSuffix, aside)) return aside;
    std::fprintf(stderr, "save: %s cannot be set aside (%d kept already, or the folder refuses); the next store "
                 "replaces it\n", path.c_str(), Vyn::kMaxSetAside);
    return std::string();
}

namespace {

std::string setAsideName(const std::string& path, int n)
{
    std::string name = path;
    name += kSetAsideSuffix;
    if (n != 1) {
        name += '.';
        name += std::to_string(n);
    }
    return name;
}

} // namespace

std::string keepAside(const std::string& path)
{
    // A file kept aside before whose successor never reached the disk (a full disk, a kill)
    // is kept once, not once per start.
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0) {
        for (int n = 1; n <= Vyn::kMaxSetAside; ++n) {
            const std::string name = setAsideName(path, n);
            struct stat info {};
            if (::stat(name.c_str(), &info) == 0 && info.st_ino == file.st_ino && info.st_dev == file.st_dev)
                return name;
        }
    }
    for (int n = 1; n <= Vyn::kMaxSetAside; ++n) {
        const std::string name = setAsideName(path, n);
        // A second name for the same bytes: nothing is copied, and the file keeps its own name.
        if (::link(path.c_str(), name.c_str()) == 0) return name;
        if (errno == EEXIST) continue;
        if (errno == ENOENT) break;
        // A file system without hard links: the bytes are copied under a free name.
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0) continue;
        std::vector<uint8_t> bytes;
        std::string error;
        if (::stat(path.c_str(), &info) == 0 && Vyn::readSmallFile(path, static_cast<size_t>(info.st_size) + 1, bytes) &&
            Vyn::writeFileAtomic(name, bytes.data(), bytes.size(), error))
            return name;
        std::fprintf(stderr, "save: no copy of %s can be kept aside (%s)\n", path.c_str(),
                     error.empty() ? std::strerror(errno) : error.c_str());
        return std::string();
    }
    std::fprintf(stderr, "save: no copy of %s can be kept aside (%d kept already, or the folder refuses)\n",
                 path.c_str(), Vyn::kMaxSetAside);
    return std::string();
}

std::string newestSetAside(const std::string& path)
{
    std::string newest;
    struct timespec newestTime {};
    for (int n = 1; n <= Vyn::kMaxSetAside; ++n) {
        const std::string name = setAsideName(path, n);
        struct stat info {};
        if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const struct timespec& at = info.st_mtim;
        if (newest.empty() || at.tv_sec > newestTime.tv_sec ||
            (at.tv_sec == newestTime.tv_sec && at.tv_nsec >= newestTime.tv_nsec)) {
            newest = name;
            newestTime = at;
        }
    }
    return newest;
}

} // namespace SaveFile

SaveFileWriter::SaveFileWriter(const char* name, const char magic[4], uint32_t format, size_t capacity, bool keepCopy)
    : path_(SaveFile::pathOf(name)), format_(format), capacity_(capacity), image_(SaveFile::kHeaderSize + capacity, 0),
      keepCopy_(keepCopy)
{
    std::memcpy(magic_, magic, 4);
    // The one writer of this file is made before its first store of the run.
    Vyn::removeStaleTemp(path_);
    if (keepCopy_) Vyn::removeStaleTemp(SaveFile::copyPathOf(path_));
    if (!thread_.start("SaveFileWriter"))
        std::fprintf(stderr, "save: cannot start the writer of %s; it is stored by its owner\n", path_.c_str());
}

SaveFileWriter::~SaveFileWriter()
{
    thread_.stop();
    // Whatever was handed over after the thread ended is stored here.
    std::lock_guard<std::mutex> guard(thread_.mutex());
    if (dirty_.load()) store();
}

uint8_t* SaveFileWriter::tryBegin()
{
    if (!thread_.mutex().try_lock()) return nullptr;
    return image_.data() + SaveFile::kHeaderSize;
}

void SaveFileWriter::commit(size_t length)
{
    length_ = length <= capacity_ ? length : capacity_;
    dirty_.store(true, std::memory_order_release);
    if (!thread_.running()) store();
    thread_.mutex().unlock();
    thread_.wake();
}

void SaveFileWriter::cancel()
{
    thread_.mutex().unlock();
}

void SaveFileWriter::flush()
{
    std::unique_lock<std::mutex> lock(thread_.mutex());
    if (!thread_.running()) {
        if (dirty_.load()) store();
        return;
    }
    thread_.waitIdle(lock);
}

// Called with the lock held: the owner cannot touch the buffer meanwhile.
void SaveFileWriter::store()
{
    uint8_t* header = image_.data();
    Vyn::writeFileHeader(header, magic_, format_, header + SaveFile::kHeaderSize, static_cast<uint32_t>(length_));
    std::string error;
    if (Vyn::writeFileAtomic(path_, header, SaveFile::kHeaderSize + length_, error)) {
        failing_ = false;
        // The copy after the file: each write is atomic, so at every moment one of the two
        // holds a whole store. The store counts once the file itself is on disk.
        if (keepCopy_) {
            std::string copyError;
            const bool copied =
                Vyn::writeFileAtomic(SaveFile::copyPathOf(path_), header, SaveFile::kHeaderSize + length_, copyError);
            if (!copied && !copyFailing_) std::fprintf(stderr, "save: the copy is not stored: %s\n", copyError.c_str());
            copyFailing_ = !copied;
        }
        ByteReader written(header, SaveFile::kHeaderSize, ByteReader::Order::Little);
        Vyn::FileHeader stored;
        if (Vyn::readFileHeader(written, stored)) lastChecksum_.store(stored.checksum, std::memory_order_release);
        lastFailed_.store(false, std::memory_order_release);
        stored_.fetch_add(1, std::memory_order_release);
    } else {
        lastFailed_.store(true, std::memory_order_release);
        failed_.fetch_add(1, std::memory_order_release);
        // Reported once; the next commit tries again, and the previous file stays as it was.
        if (!failing_) std::fprintf(stderr, "save: %s\n", error.c_str());
        failing_ = true;
    }
    dirty_.store(false, std::memory_order_release);
}
