#pragma once

#include <cstdint>

// The archive table and the asynchronous reads of the file layer: whole files into
// allocator memory, archives (".narc") into one of 80 cached slots addressed by a handle,
// single members of an archive, and reads that run on the shared reader threads and are
// delivered on the main thread once a frame. Everything here runs on the main thread.
//
// Archive handle: 0x80000000 | (16-bit name hash << 8) | slot; -1 is the failure value.

namespace File { class FileInputStream; }

constexpr int kArchiveSlotCount = 80;
constexpr int kFileRequestCount = 16;
constexpr uint32_t kArchiveHandleNone = 0xFFFFFFFFu;
constexpr int kArchivePathMax = 260;

enum ArchiveSlotFlags : uint32_t {
    kArchiveOpenCountMask = 0x07FFFFFFu,  // opens so far, wrapping within 27 bits
    kArchiveLocked = 1u << 27,            // never evicted
    kArchiveHeaderParsed = 1u << 28,
    kArchiveLoadPending = 1u << 29,       // asynchronous load not yet delivered
    kArchiveRootKindShift = 30,           // root kind of the stream that opened the slot
};

// One slot of the archive table. A used slot is in image mode (the whole file in
// memory, stream null) or stream mode (stream open, member table allocated).
struct ArchiveSlot {
    File::FileInputStream* stream;
    uint32_t handle;        // 0 = slot free
    uint32_t dataBase;      // file offset of member data
    uint32_t position;      // read position set before each member read
    uint16_t refCount;
    uint16_t memberCount;
    uint8_t* image;
    uint32_t size;          // file size (image mode: the bytes read)
    uint64_t lastOpenMs;
    uint32_t flags;
    char path[kArchivePathMax + 1];
    uint32_t* memberTable;  // memberCount pairs {start, end} relative to dataBase, native order
};

extern ArchiveSlot fileArchiveSlots[kArchiveSlotCount];

struct FileAsyncRequest;
using FileRequestCallback = void (*)(FileAsyncRequest* request);

enum FileRequestFlags : uint16_t {
    kRequestKindMask = 0x7,
    kRequestKindFile = 1,     // whole file, read by a stream of its own
    kRequestKindMember = 3,   // archive member, read through the archive's stream
    kRequestOwnStream = 1u << 3,  // a member read that had to open a stream of its own
    kRequestFromTop = 1u << 7,    // the buffer is taken with allocate-from-top flipped
    kRequestHeapShift = 8,
};

// One record of the request pool.
struct FileAsyncRequest {
    FileAsyncRequest* prev;
    FileAsyncRequest* next;
    File::FileInputStream* stream;
    uint32_t archiveHandle;
    uint16_t index;           // member index, or the slot of an archive load
    uint16_t flags;
    uint32_t size;            // bytes to read
    void* buffer;             // allocated when the request starts; null after a failed read
    void** destination;       // receives the buffer when there is no callback
    uint32_t key;             // 0x80000000 + hash16(file) or (hash16(archive) << 16) | member
    FileRequestCallback onComplete;
    uint32_t unpackedSize;    // size a "COMP" read unpacks to (0 for plain reads)
    uint8_t unpackState;      // a "COMP" read unpacked on the reader thread: kUnpack*
};

// How a "COMP" read's unpacking on the reader thread ended.
enum FileUnpackState : uint8_t { kUnpackNotRun = 0, kUnpackDone = 1, kUnpackFailed = 2 };

// Clear the table, the request pool and the pending list.
void fileSystemInit();
// Wait for every pending read, delete the requests' streams and buffers, clear every slot.
void fileSystemTerm();

// Open an archive (name resolved by language) into a slot; with preload its whole file
// is read into heap 1 (image mode), else it stays open as a stream. Handle or -1.
uint32_t fileOpenArchive(const char* path, int rootKind, bool preload);
// Start loading an archive's image on a read thread; the handle comes back at once and
// the caller polls fileIsArchiveBusy. `lock` keeps the slot from ever being evicted.
uint32_t fileLoadArchiveAsync(const char* path, int unused, bool noReference, bool lock);
// Drop one reference (waiting for a pending load first); the slot stays cached.
void fileCloseArchive(uint32_t handle);
// Whether an asynchronous read of the archive is pending.
bool fileIsArchiveBusy(uint32_t handle);
// The slot of a valid handle, else null.
ArchiveSlot* fileGetArchiveSlot(uint32_t handle);
// A new heap-0 buffer with a member's stored bytes; null for an empty or unreadable member.
void* fileReadArchiveEntry(uint32_t handle, uint16_t index);
// A member's bytes, unpacked when it is a "COMP" container; *outSize = bytes rounded up to 4.
void* fileLoadArchiveEntry(uint32_t handle, uint16_t index, uint32_t* outSize);
// The size a member loads to (unpacked for "COMP"); *outStored = its stored size.
uint32_t fileQueueArchiveEntry(uint32_t handle, uint16_t index, uint32_t* outStored);
// A whole file as stored; null when it is missing or empty.
void* fileReadAll(const char* path, int rootKind);
// A whole file, unpacked when it is a "COMP" container; *outSize = bytes rounded up to 4.
void* fileLoadFile(const char* path, int rootKind, uint32_t* outSize);
// Start reading a whole file; *outBuffer is filled when the read is delivered (a "COMP"
// file gets its buffer at once and its bytes on delivery; a failed read leaves null).
bool fileLoadFileAsync(const char* path, int unused, void** outBuffer, uint32_t* outSize);
// Start reading a whole file as stored (a "COMP" file is not unpacked): no unpacking on the
// frame that delivers it. *outBuffer is filled on delivery (null after a failed read).
bool fileReadFileAsync(const char* path, void** outBuffer, uint32_t* outSize);
// Whether a stream opens the path.
bool fileExists(const char* path, int rootKind);

// A free request linked at the end of the pending list, or null when all are in use.
FileAsyncRequest* fileAllocRequest();
// How many requests of the pool are free.
int fileFreeRequestCount();
// Start a request's read. On false the request has been given back to the pool.
bool fileStartRequest(FileAsyncRequest* request, const char* path, int rootKind);
// Give a request back to the pool before or instead of starting it.
void fileReleaseRequest(FileAsyncRequest* request);
// Completion of a "COMP" read: unpack the packed bytes into the buffer at *destination
// (allocated at the start, `unpackedSize` bytes); on failure that buffer is freed and
// *destination set to null. The packed bytes are freed either way.
void fileUnpackRequestBuffer(FileAsyncRequest* request);
// Deliver the finished requests in the order they were made (once a frame).
void filePumpRequests();
// Return when no pending request has this key.
void fileWaitRequest(uint32_t key);
// Whether a pending request has this key.
bool fileRequestPending(uint32_t key);
// Whether any request is pending.
bool fileAnyRequestPending();
// The key fileLoadFileAsync lists a whole-file read of `path` under (the path resolved for
// the current language).
uint32_t fileRequestKey(const char* path);

// Slot for a name: the slot already holding it, else a free one (evicting when needed).
int fileFindArchiveSlot(const char* path, int rootKind, bool preload);
// The cached archive to evict (least recently and least often used), or null.
ArchiveSlot* fileEvictCandidate();
// Release what a slot holds and make it free.
void fileClearArchiveSlot(ArchiveSlot* slot);

// Parse the header of the archive in a slot; fills memberCount, memberTable, dataBase.
// On failure the slot's stream or image has been released.
bool fileParseArchiveHeader(ArchiveSlot* slot);
// Unpack a block of {size word, packed bytes} into `out` (room for `capacity` bytes):
// true only when it yields exactly the size the word states.
bool fileUnpackComp(const void* block, uint32_t blockSize, void* out, uint32_t capacity);

// The 16-bit name hash of a path.
uint16_t fileNameHash(const char* path);
