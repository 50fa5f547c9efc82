#pragma once

#include <cstdint>

#include "runtime/FileArchive.h"
#include "runtime/RefPtr.h"

// Resource records: the bytes of a file or of an archive member, shared by everyone who
// asks for the same key. The first request reads the data (at once or asynchronously);
// later requests get the same record; the last owning RefPtr to let go frees it.
// Main thread only.

struct ResDatNode {
    ResDatNode* prev = nullptr;
    ResDatNode* next = nullptr;
};

class ResDat : public RefCounted, public ResDatNode {
public:
    static constexpr uint32_t kAsyncBit = 0x80000000u;
    static constexpr uint32_t kFileKeyBit = 0x80000000u;

    // Waits for a pending read of the record, frees the data and unlinks the record.
    ~ResDat() override;

    // Records live in the calling thread's default heap.
    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    // Byte count rounded up to 4.
    uint32_t byteSize() const { return size & ~kAsyncBit; }

    uint32_t key = 0;       // 0x80000000 + hash16(file), or (hash16(archive) << 16) | member
    // What copies made from this record share by (texture memory): the key and the record's
    // full name, 0 for a record without a key. The key alone is not enough: archives (and
    // files) whose names share a 16-bit hash give their records the same keys.
    uint32_t shareKey = 0;
    void* data = nullptr;   // allocator memory, owned
    uint32_t size = 0;      // bits 0-30 rounded byte count; bit 31 an asynchronous read was started
    // For a whole file read asynchronously, the count its read announced: the file's own
    // length, not rounded, for a file stored as it is (a packed file's unpacked count comes
    // rounded, as in size); 0 for any other record. A reader that must not take the rounding
    // for data needs no second look at the file.
    uint32_t length = 0;
    uint32_t owns = 1;
    // Names that share a 16-bit hash share a key, so the full name tells records apart: the
    // file's path, or the archive's path for a member.
    bool isMember = false;
    char name[kArchivePathMax + 1] = {};
    ResDat* hashNext = nullptr;  // chain of the lookup index
};

// Link the empty record list.
void resDatSystemInit();
// Delete every record still in the list.
void resDatSystemTerm();

// A new record with count 0, no data, linked at the end of the list.
ResDat* resDatCreate(uint32_t key);
// The record of a file, reading it (unpacking "COMP") when it is new; a record whose
// asynchronous read is still running is waited for.
ResDat* resDatGetFile(const char* path, int rootKind);
// The record of an archive member, reading it when it is new; a record whose asynchronous
// read is still running is waited for.
ResDat* resDatGetEntry(uint32_t archiveHandle, uint16_t index);
// As resDatGetFile, but a new record's data arrives through the request pump.
ResDat* resDatGetFileAsync(const char* path);
// As resDatGetEntry; an image-mode member is read at once, a stream-mode member is queued.
ResDat* resDatGetEntryAsync(uint32_t archiveHandle, uint16_t index);

// Read (and unpack) a member on the reader threads whatever the archive's mode, so that no
// frame unpacks it: the record (an existing one as it is), or null with nothing made when
// the member is missing or empty or no request is free.
ResDat* resDatPrefetchEntry(uint32_t archiveHandle, uint16_t index);
// The same for a whole file (root kind 0).
ResDat* resDatPrefetchFile(const char* path);
// Whether an asynchronous read into the record has not been delivered yet.
bool resDatPending(const ResDat* record);

// Records in the list, for diagnostics and tests.
int resDatCount();
