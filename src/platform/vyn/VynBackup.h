#pragma once

// Record files in the data folder and the thread that writes them.
//
// A record file is a 16-byte header and the record's bytes, little-endian:
//   0 "TBRC", 4 format 1, 8 byte count of the record, 12 checksum of the record (crcCompute).
// A file is replaced atomically: the new image goes to "<name>.tmp", is synced, renamed
// over the old file and the folder is synced, so a crash leaves either the old or the new
// record, never a mix. Every record file has a copy beside it, written after it.

#include "platform/ByteReader.h"
#include "platform/WriterThread.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Vyn {

enum RecordStatus : uint32_t {
    kRecordIntact = 0,
    kRecordMissing = 1,
    kRecordShort = 2,    // shorter or longer than its header says, or of another size than asked
    kRecordCorrupt = 3,  // wrong magic, format or checksum, or unreadable
};

constexpr size_t kRecordHeaderSize = 16;

// What a record file that did not read as `status` is, for the log: a folder or another kind
// of file under its name is named as one.
std::string recordFileText(const std::string& path, RecordStatus status);

// The 16-byte header that record files and the game's save files open with, little-endian:
// magic, format, the byte count of what follows and its checksum (crcCompute).
struct FileHeader {
    uint8_t magic[4] = {};
    uint32_t format = 0;
    uint32_t length = 0;
    uint32_t checksum = 0;
};
// Write the header of `length` bytes at `bytes` into out[0..15].
void writeFileHeader(uint8_t* out, const void* magic, uint32_t format, const void* bytes, uint32_t length);
// Read a header from `reader`; false, the reader failed, when fewer than 16 bytes remain.
bool readFileHeader(ByteReader& reader, FileHeader& header);

// Steps of an atomic file write, for tests that stop the process in the middle of one.
enum class WriteStage { TempOpened, TempHalfWritten, TempSynced, Renamed };
using WriteStageHook = void (*)(WriteStage stage, const char* path);
void setWriteStageHook(WriteStageHook hook);

// Header and bytes of a record file.
void encodeRecord(const void* bytes, uint32_t size, std::vector<uint8_t>& image);
// Check a record file image; on success the record's bytes are image + header, `size` long.
RecordStatus decodeRecord(const uint8_t* image, size_t imageSize, size_t expectedSize);
// Read a record file and copy its bytes into `dest` only when it is intact. A record that is
// not intact is read from its copy (recordCopyPath) when that is, with one line on stderr,
// and counts as intact.
RecordStatus readRecordFile(const std::string& path, void* dest, size_t size);
// Where the copy of a record file is kept: the writer stores it after the record itself.
std::string recordCopyPath(const std::string& path);
// The suffix a record file is set aside with when neither it nor its copy could be read.
constexpr const char* kRecordSetAsideSuffix = ".damaged";
// After readRecordFile found neither `path` nor its copy intact: move each of the two that is
// there out of the way of the next store (setAsideNumbered, never over one set aside before).
// The new names, for the log: "" when there was nothing to move, else "; kept as A[ and B]"
// (or a word that one could not be moved).
std::string setAsideRecordFiles(const std::string& path);

// Replace `path` by `bytes` atomically (temporary file, fsync, rename, fsync of the folder).
// On failure the old file is untouched and `error` says why.
bool writeFileAtomic(const std::string& path, const void* bytes, size_t size, std::string& error);
// Read a whole small file; false when it cannot be opened or is larger than `limit`.
bool readSmallFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes);

// Remove the temporary file an interrupted writeFileAtomic of `path` left behind. Only a
// regular file of that one name goes (a link, folder or device of the name stays); call it
// before the first write of `path` in this run, when no write of it can be under way.
void removeStaleTemp(const std::string& path);

// The most files setAsideNumbered keeps of one name.
constexpr int kMaxSetAside = 100;
// Move `path` to the first free name of "<path><suffix>", "<path><suffix>.2", ... so that a
// file set aside earlier is never replaced. True with the name in `aside`; false when the file
// cannot be moved or every name up to kMaxSetAside is taken (the file stays where it was).
bool setAsideNumbered(const std::string& path, const char* suffix, std::string& aside);

// Stores record files on a thread of its own. A store copies the bytes at the call; the
// newest copy of each slot is written, older ones that were not written yet are dropped.
class BackupWriter : private WriterThread::Work {
public:
    BackupWriter() = default;
    ~BackupWriter() override;
    BackupWriter(const BackupWriter&) = delete;
    BackupWriter& operator=(const BackupWriter&) = delete;

    // Start the thread ("VynBackup", 256 KiB of stack). False when it cannot be made.
    bool start();
    // Write what is pending, then end the thread.
    void stop();
    // A slot for one record file of `size` bytes; its buffers are made here, so a store
    // does not allocate.
    int addSlot(const std::string& path, size_t size);
    // Copy `size` bytes (the slot's size) to be written.
    void store(int slot, const void* bytes);
    // Wait until every store made so far is written (or failed).
    void flush();

private:
    struct Slot {
        std::string path;
        size_t size = 0;
        std::vector<uint8_t> pending;  // record bytes, copied by store
        bool dirty = false;
        bool failing = false;          // the last write failed (reported once)
    };

    bool hasWork() override;
    void writeOne(std::unique_lock<std::mutex>& lock) override;
    void writeSlot(Slot& slot, const std::vector<uint8_t>& bytes);

    std::vector<Slot> slots_;
    std::vector<uint8_t> writing_;  // the bytes being written, outside the lock
    std::vector<uint8_t> image_;
    WriterThread thread_{*this};
};

} // namespace Vyn
