#pragma once

#include "platform/WriterThread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Save files in the data folder: a 16-byte header and a payload, little-endian:
//   0 magic (4 bytes), 4 format, 8 payload length, 12 checksum of the payload (crcCompute).
// A file is replaced atomically (temporary file, fsync, rename), so a crash during a save
// leaves the previous file whole.
namespace SaveFile {

constexpr size_t kHeaderSize = 16;

enum class Status {
    Intact,
    Missing,
    Truncated,     // shorter than its header or its header says
    BadMagic,
    WrongVersion,
    BadChecksum,
    TooLarge,      // longer than the payload can be
    Unreadable,
    Directory,     // a folder stands where the file should be
    NotRegular,    // neither a file nor a folder (a device, a pipe, a socket)
};

// A short text for reports.
const char* statusText(Status status);

// Check a file image; when intact *payload and *payloadSize name the payload inside it. They
// are set for BadChecksum too (the header is sound, only the payload's checksum fails), and for
// Truncated behind a whole header (what is left of the payload), for a caller whose payload
// carries checks of its own that can tell its good parts from the bad.
Status decode(const uint8_t* image, size_t size, const char magic[4], uint32_t format, size_t maxPayload,
              const uint8_t** payload, size_t* payloadSize);

// Read and check a file of the data folder; the payload is copied out only when intact, or
// also on BadChecksum and a cut behind a whole header when `evenIfChecksumFails` is set (see
// decode). *headerChecksum, when given, receives the payload checksum the header names
// whenever the header is sound. Only a regular file is read: a folder or a device under the
// name is reported as what it is.
Status read(const std::string& path, const char magic[4], uint32_t format, size_t maxPayload,
            std::vector<uint8_t>& payload, bool evenIfChecksumFails = false, uint32_t* headerChecksum = nullptr);

// The data folder's path of a file name.
std::string pathOf(const char* name);

// Where a save file's last good copy is kept when its writer keeps one.
std::string copyPathOf(const std::string& path);

// The suffix a damaged save file is set aside with (then ".2", ".3", ...).
constexpr const char* kSetAsideSuffix = ".damaged";
// Move a damaged save file out of the way of the next store, never over one set aside
// before; the new name, or empty (with one line on stderr) when it could not be moved.
std::string setAside(const std::string& path);
// Keep a damaged save file under the first free set-aside name while the file itself stays
// where it is, for a caller that then replaces it atomically with its repaired successor: at
// every moment one of the two names holds what the file held, whatever stops the store. The
// new name, or empty (with one line on stderr) when no copy could be kept.
std::string keepAside(const std::string& path);
// The newest file set aside from `path` (by modification time), or empty when there is none.
std::string newestSetAside(const std::string& path);

} // namespace SaveFile

// One save file and the thread that stores it. The owner fills the payload buffer between
// tryBegin and commit on its own thread; the writer thread then stores the newest payload.
// While the writer is storing, tryBegin answers null at once (the owner tries again later),
// so the owner never waits on the disk.
class SaveFileWriter : private WriterThread::Work {
public:
    // `name` in the data folder, resolved now. With `keepCopy` every store writes the file,
    // then its copy (SaveFile::copyPathOf), so that one damaged file leaves the other whole.
    SaveFileWriter(const char* name, const char magic[4], uint32_t format, size_t capacity, bool keepCopy = false);
    // Stores what is pending, then ends the thread.
    ~SaveFileWriter() override;

    SaveFileWriter(const SaveFileWriter&) = delete;
    SaveFileWriter& operator=(const SaveFileWriter&) = delete;

    // The payload buffer (capacity bytes, holding the last payload), or null while the
    // writer is storing.
    uint8_t* tryBegin();
    // Hand the first `length` bytes of the payload over to be stored (after tryBegin).
    void commit(size_t length);
    // Give the buffer back without storing (after tryBegin).
    void cancel();
    // Wait until every payload handed over is stored (or failed).
    void flush();
    // A store is pending or in progress.
    bool pending() const { return dirty_.load(std::memory_order_acquire); }
    // Stores that reached the disk.
    uint32_t storedCount() const { return stored_.load(std::memory_order_acquire); }
    // Stores that did not (the previous file stays as it was).
    uint32_t failedCount() const { return failed_.load(std::memory_order_acquire); }
    // Whether the newest store attempt failed: the disk does not hold the last payload.
    bool lastStoreFailed() const { return lastFailed_.load(std::memory_order_acquire); }
    // The payload checksum in the header of the last file that reached the disk.
    uint32_t lastStoredChecksum() const { return lastChecksum_.load(std::memory_order_acquire); }
    size_t capacity() const { return capacity_; }
    const std::string& path() const { return path_; }

private:
    bool hasWork() override { return dirty_.load(); }
    void writeOne(std::unique_lock<std::mutex>&) override { store(); }
    void store();

    std::string path_;
    char magic_[4];
    uint32_t format_;
    size_t capacity_;
    std::vector<uint8_t> image_;  // header and payload
    size_t length_ = 0;
    std::atomic<bool> dirty_{false};
    std::atomic<uint32_t> stored_{0};
    std::atomic<uint32_t> failed_{0};
    std::atomic<bool> lastFailed_{false};
    std::atomic<uint32_t> lastChecksum_{0};
    bool failing_ = false;
    bool keepCopy_ = false;
    bool copyFailing_ = false;
    // Its lock also guards the payload buffer between tryBegin and commit.
    WriterThread thread_{*this};
};
