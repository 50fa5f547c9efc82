#include "runtime/FileArchive.h"

#include "platform/AssetReport.h"

#include "platform/SysFile.h"
#include "platform/SysThread.h"
#include "runtime/AssetPath.h"
#include "platform/ByteReader.h"
#include "runtime/Clock.h"
#include "platform/Crc.h"
#include "runtime/FileInputStream.h"
#include "runtime/FileReader.h"
#include "runtime/FileArchiveInternal.h"
#include "runtime/Memory.h"

#include <cstring>
#include <new>

// [SECTION] State
// [SECTION] Helpers
// [SECTION] Slots and eviction
// [SECTION] Opening and closing archives
// [SECTION] Member and whole-file reads
// [SECTION] Asynchronous requests

ArchiveSlot fileArchiveSlots[kArchiveSlotCount];

// ---------------------------------------------------------------------------------------
// [SECTION] State
// ---------------------------------------------------------------------------------------

namespace {

FileAsyncRequest g_requests[kFileRequestCount];
FileAsyncRequest g_head;
FileAsyncRequest g_tail;

constexpr uint32_t kHandleBit = 0x80000000u;
constexpr uint32_t kFileKeyBit = 0x80000000u;
// Room a preloaded archive needs beyond its bytes: the allocator's header and alignment.
constexpr uint64_t kPreloadSlack = 60;
// Each open weighs as much as ten seconds of recency in the eviction score.
constexpr uint32_t kOpenWeightMs = 10000;
constexpr int kHeapDefault = 0;
constexpr int kHeapArchive = 1;

void listReset()
{
    std::memset(&g_head, 0, sizeof g_head);
    std::memset(&g_tail, 0, sizeof g_tail);
    g_head.next = &g_tail;
    g_tail.prev = &g_head;
}

bool listLinked(const FileAsyncRequest* r)
{
    return r->prev != nullptr;
}

void listUnlink(FileAsyncRequest* r)
{
    if (!listLinked(r)) return;
    r->prev->next = r->next;
    r->next->prev = r->prev;
    r->prev = r->next = nullptr;
}

int requestKind(const FileAsyncRequest* r)
{
    return r->flags & kRequestKindMask;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Helpers
// ---------------------------------------------------------------------------------------

uint64_t roundUp4(uint64_t n)
{
    return (n + 3) & ~uint64_t(3);
}

uint32_t makeHandle(uint16_t hash, int slot)
{
    return kHandleBit | uint32_t(hash) << 8 | uint32_t(slot);
}

// The name an archive operation uses: text names are resolved by their callers.
const char* resolveArchiveName(const char* path, int rootKind, char out[512])
{
    if (std::strstr(path, "/text/")) return path;
    return ResolveName_ArchiveFile(path, out, rootKind);
}

// A heap-0 result buffer of `size` bytes rounded up to 4.
void* allocResult(uint64_t size)
{
    if (size == 0 || size > 0xFFFFFFFFu) return nullptr;
    return memAlloc(static_cast<size_t>(roundUp4(size)), kHeapDefault, 64, 1);
}

// The bytes of a whole file or of one archive member, read at offsets inside it.
struct ByteSource {
    File::FileInputStream* stream;  // stream-backed sources
    const uint8_t* image;           // image-backed sources
    uint64_t offset;                // start of the bytes in the stream or image
    uint32_t length;

    bool read(uint32_t at, void* out, uint32_t count) const
    {
        if (uint64_t(at) + count > length) return false;
        if (count == 0) return true;
        if (image) {
            std::memcpy(out, image + offset + at, count);
            return true;
        }
        if (!stream || offset + at > 0x7FFFFFFFu) return false;
        if (stream->seek(static_cast<int32_t>(offset + at), 0) != 0) return false;
        return stream->read(out, count) == count;
    }
};

// The extent of member `index` of a slot; false when it lies outside the archive.
bool memberSource(ArchiveSlot* slot, uint16_t index, ByteSource& source)
{
    if (!slot || (!slot->image && !slot->stream) || index >= slot->memberCount || !slot->memberTable)
        return false;
    uint32_t start = slot->memberTable[2 * index];
    uint32_t end = slot->memberTable[2 * index + 1];
    if (end < start || uint64_t(slot->dataBase) + end > slot->size) return false;
    source.stream = slot->image ? nullptr : slot->stream;
    source.image = slot->image;
    source.offset = uint64_t(slot->dataBase) + start;
    source.length = end - start;
    slot->position = static_cast<uint32_t>(source.offset);
    return true;
}

uint32_t readLE32(const uint8_t* p)
{
    ByteReader r(p, 4, ByteReader::Order::Little);
    return r.u32();
}

void writeLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Read the first 8 bytes of a source and tell whether they open a "COMP" container.
bool peekComp(const ByteSource& source, uint32_t* sizeWord)
{
    uint8_t head[8];
    if (source.length < 8 || !source.read(0, head, 8) || std::memcmp(head, "COMP", 4) != 0) return false;
    *sizeWord = readLE32(head + 4);
    return true;
}

// Load a source whole, unpacking a "COMP" container; *outSize = bytes rounded up to 4.
void* loadPacked(const ByteSource& source, uint32_t* outSize)
{
    if (outSize) *outSize = 0;
    uint32_t sizeWord = 0;
    if (!peekComp(source, &sizeWord)) {
        void* buffer = allocResult(source.length);
        if (!buffer) return nullptr;
        if (!source.read(0, buffer, source.length)) {
            memFree(buffer);
            return nullptr;
        }
        if (outSize) *outSize = static_cast<uint32_t>(roundUp4(source.length));
        return buffer;
    }
    const uint32_t stored = source.length - 8;
    const uint32_t unpacked = sizeWord >> 8;
    if (stored == 0) return nullptr;
    void* result = allocResult(unpacked);
    if (!result) return nullptr;
    // The packed bytes behind their size word, the block the unpacker takes.
    uint8_t* block = static_cast<uint8_t*>(fileAllocFlipped(uint64_t(stored) + 4, kHeapDefault, 64, 1));
    bool ok = block != nullptr;
    if (ok) {
        writeLE32(block, sizeWord);
        ok = source.read(8, block + 4, stored) && fileUnpackComp(block, stored + 4, result, unpacked);
        memFree(block);
    }
    if (!ok) {
        memFree(result);
        return nullptr;
    }
    if (outSize) *outSize = static_cast<uint32_t>(roundUp4(unpacked));
    return result;
}

// Open a whole file as a source through `stream`; false when it does not open or does
// not fit in 32 bits.
bool fileSource(File::FileInputStream& stream, const char* path, ByteSource& source)
{
    if (!stream.openOk(path) || stream.getSize() > 0xFFFFFFFFll) return false;
    source = ByteSource{&stream, nullptr, 0, static_cast<uint32_t>(stream.getSize())};
    return true;
}

} // namespace

File::FileInputStream* fileNewStream(int rootKind, int heap)
{
    void* memory = memAlloc(sizeof(File::FileInputStream), heap, alignof(File::FileInputStream), 0);
    return memory ? new (memory) File::FileInputStream(rootKind) : nullptr;
}

void fileDeleteStream(File::FileInputStream* stream)
{
    if (!stream) return;
    stream->~FileInputStream();
    memFree(stream);
}

uint16_t fileNameHash(const char* path)
{
    return crcNameHash16(path, std::strlen(path));
}

void* fileAllocFlipped(uint64_t size, int heap, size_t alignment, unsigned flags)
{
    if (size == 0 || size > 0xFFFFFFFFu) return nullptr;
    MemLockGuard guard;
    int previous = memSetAllocFromTop(0);
    memSetAllocFromTop(previous ? 0 : 1);
    void* p = memAlloc(static_cast<size_t>(size), heap, alignment, flags);
    memSetAllocFromTop(previous);
    return p;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Slots and eviction
// ---------------------------------------------------------------------------------------

namespace {

ArchiveSlot* validSlot(uint32_t handle)
{
    if ((handle >> 28) != 0x8) return nullptr;
    uint32_t index = handle & 0xFF;
    if (index >= uint32_t(kArchiveSlotCount)) return nullptr;
    ArchiveSlot* slot = &fileArchiveSlots[index];
    return slot->handle != 0 && slot->handle == handle ? slot : nullptr;
}

int firstFreeSlot()
{
    for (int i = 0; i < kArchiveSlotCount; ++i)
        if (fileArchiveSlots[i].handle == 0) return i;
    return -1;
}

// A read of the archive: through its stream, for its handle, or of its whole file (the key
// a whole-file read of the slot's path is listed under).
bool requestUsesArchive(const FileAsyncRequest* r, const ArchiveSlot* slot, uint32_t fileKey)
{
    return (slot->stream && r->stream == slot->stream) || r->archiveHandle == slot->handle || r->key == fileKey;
}

bool archiveBusy(const ArchiveSlot* slot)
{
    // Before the first request the list has no ends yet: nothing is busy.
    if (!g_head.next) return false;
    const uint32_t fileKey = kFileKeyBit + fileNameHash(slot->path);
    for (FileAsyncRequest* r = g_head.next; r != &g_tail; r = r->next)
        if (requestUsesArchive(r, slot, fileKey)) return true;
    return false;
}

// Free a slot that is cleared while a read of its stream is still pending: the read is
// cancelled and its request given a null buffer, so the pump never touches the stream.
void detachRequests(ArchiveSlot* slot)
{
    if (!slot->stream) return;
    for (FileAsyncRequest* r = g_head.next; r != &g_tail; r = r->next) {
        if (r->stream != slot->stream) continue;
        r->stream->cancelAsync();
        r->stream = nullptr;
        memFree(r->buffer);
        r->buffer = nullptr;
    }
}

} // namespace

int fileFindArchiveSlot(const char* path, int rootKind, bool preload)
{
    int firstFree = -1;
    for (int i = 0; i < kArchiveSlotCount; ++i) {
        const ArchiveSlot& slot = fileArchiveSlots[i];
        if (slot.handle != 0) {
            if (std::strcmp(slot.path, path) == 0) return i;
        } else if (firstFree < 0) {
            firstFree = i;
        }
    }
    if (preload) {
        uint64_t size = 0;
        {
            File::FileInputStream probe(rootKind);
            if (!probe.openOk(path) || probe.getSize() > 0xFFFFFFFFll) return -1;
            size = static_cast<uint64_t>(probe.getSize());
        }
        const uint64_t need = roundUp4(size) + kPreloadSlack;
        while (fileLargestFree(kHeapArchive) < need) {
            ArchiveSlot* victim = fileEvictCandidate();
            if (!victim) return -1;  // nothing left to evict: the archive cannot fit
            fileClearArchiveSlot(victim);
        }
        int slot = firstFreeSlot();
        if (slot >= 0) return slot;
    } else if (firstFree >= 0) {
        return firstFree;
    }
    ArchiveSlot* victim = fileEvictCandidate();
    if (!victim) return -1;
    fileClearArchiveSlot(victim);
    return firstFreeSlot();
}

ArchiveSlot* fileEvictCandidate()
{
    ArchiveSlot* best = nullptr;
    uint64_t bestScore = 0;
    for (ArchiveSlot& slot : fileArchiveSlots) {
        if (slot.handle == 0 || slot.refCount != 0 || !slot.image || (slot.flags & kArchiveLocked)) continue;
        // The product wraps in 32 bits, as the weights always have.
        uint32_t weight = (slot.flags & kArchiveOpenCountMask) * kOpenWeightMs;
        uint64_t score = slot.lastOpenMs + weight;
        if (!best || score <= bestScore) {
            best = &slot;
            bestScore = score;
        }
    }
    return best;
}

void fileClearArchiveSlot(ArchiveSlot* slot)
{
    if (!slot) return;
    if (slot->stream) {
        detachRequests(slot);
        fileDeleteStream(slot->stream);
        memFree(slot->memberTable);
    } else if (slot->image) {
        memFree(slot->image);
    }
    std::memset(slot, 0, sizeof *slot);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Opening and closing archives
// ---------------------------------------------------------------------------------------

namespace {

void raiseOpen(ArchiveSlot& slot, bool reference)
{
    if (reference) {
        ++slot.refCount;
        slot.flags = (slot.flags & ~kArchiveOpenCountMask) | ((slot.flags + 1) & kArchiveOpenCountMask);
    }
    slot.lastOpenMs = msClock();
}

// Wait, pumping, until no read of the archive in `slot` is pending.
void waitArchive(const ArchiveSlot* slot, unsigned sleepMs)
{
    while (archiveBusy(slot)) {
        sysSleepMs(sleepMs);
        filePumpRequests();
    }
}

void fileOnArchiveLoaded(FileAsyncRequest* request)
{
    ArchiveSlot* slot = validSlot(request->archiveHandle);
    if (!slot || !(slot->flags & kArchiveLoadPending) || slot->image || slot->stream) {
        // The slot was cleared while the read ran: the bytes have no home.
        memFree(request->buffer);
        return;
    }
    slot->flags &= ~kArchiveLoadPending;
    // A plain file preloaded this way only warms the file system; an archive that fails here
    // is named now, at start-up, rather than when a scene first draws from it.
    const size_t length = std::strlen(slot->path);
    const bool archive = length > 5 && std::strcmp(slot->path + length - 5, ".narc") == 0;
    if (!request->buffer) {
        if (archive) assetReportBroken(slot->path, "cannot be read");
        fileClearArchiveSlot(slot);
        return;
    }
    slot->image = static_cast<uint8_t*>(request->buffer);
    slot->size = request->size;
    if (!fileParseArchiveHeader(slot)) {
        if (archive) assetReportBroken(slot->path, "is not an archive the game reads");
        fileClearArchiveSlot(slot);
    }
}

} // namespace

namespace {

// Open an archive by its resolved name (the public call records the lookup).
uint32_t openArchive(const char* name, int rootKind, bool preload)
{
    if (std::strlen(name) > size_t(kArchivePathMax)) return kArchiveHandleNone;

    int index = fileFindArchiveSlot(name, rootKind, preload);
    if (index < 0) return kArchiveHandleNone;
    if (fileArchiveSlots[index].flags & kArchiveLoadPending) {
        // An archive still loading is not a hit yet: wait for its delivery, then look again.
        waitArchive(&fileArchiveSlots[index], 1);
        index = fileFindArchiveSlot(name, rootKind, preload);
        if (index < 0) return kArchiveHandleNone;
    }
    ArchiveSlot& slot = fileArchiveSlots[index];
    raiseOpen(slot, true);

    if (slot.image || slot.stream) {
        if (slot.stream) {
            while (slot.stream->isBusy()) {
                sysSleepMs(1);
                filePumpRequests();
            }
        }
        return slot.handle;
    }

    std::strcpy(slot.path, name);
    slot.stream = fileNewStream(rootKind, kHeapArchive);
    // A missing file ends here, before anything reads from the unopened stream.
    if (!slot.stream || !slot.stream->openOk(name) || slot.stream->getSize() > 0xFFFFFFFFll) {
        fileClearArchiveSlot(&slot);
        return kArchiveHandleNone;
    }
    slot.flags = (slot.flags & ~(3u << kArchiveRootKindShift)) |
                 (uint32_t(slot.stream->getRootKind()) & 3u) << kArchiveRootKindShift;
    slot.size = static_cast<uint32_t>(slot.stream->getSize());
    slot.handle = makeHandle(fileNameHash(name), index);

    if (preload) {
        slot.image = static_cast<uint8_t*>(fileAllocFlipped(slot.size, kHeapArchive, 64, 1));
        // A short read is a failed read: the archive does not open.
        bool ok = slot.image && slot.stream->read(slot.image, slot.size) == slot.size;
        fileDeleteStream(slot.stream);
        slot.stream = nullptr;
        if (!ok) {
            fileClearArchiveSlot(&slot);
            return kArchiveHandleNone;
        }
    }
    if (!fileParseArchiveHeader(&slot)) {
        fileClearArchiveSlot(&slot);
        return kArchiveHandleNone;
    }
    return slot.handle;
}

} // namespace

uint32_t fileOpenArchive(const char* path, int rootKind, bool preload)
{
    char resolved[512];
    const char* name = resolveArchiveName(path, rootKind, resolved);
    const uint32_t handle = openArchive(name, rootKind, preload);
    assetLookup(AssetLookupKind::Archive, nullptr, name, -1, handle != kArchiveHandleNone);
    return handle;
}

uint32_t fileLoadArchiveAsync(const char* path, int, bool noReference, bool lock)
{
    char resolved[512];
    const char* name = resolveArchiveName(path, 0, resolved);
    if (std::strlen(name) > size_t(kArchivePathMax)) return kArchiveHandleNone;
    int index = fileFindArchiveSlot(name, 0, true);
    if (index < 0) {
        // A missing archive, or one there is no room for (which is not a missing asset).
        assetLookup(AssetLookupKind::Archive, nullptr, name, -1, fileExists(name, 0));
        return kArchiveHandleNone;
    }
    ArchiveSlot& slot = fileArchiveSlots[index];
    if (lock) slot.flags |= kArchiveLocked;
    raiseOpen(slot, !noReference);

    if (!(slot.flags & kArchiveLoadPending) && !slot.image && !slot.stream) {
        slot.flags |= kArchiveLoadPending;
        std::strcpy(slot.path, name);
        uint64_t size = 0;
        {
            File::FileInputStream probe(0);
            const bool found = probe.openOk(name);
            if (found) size = static_cast<uint64_t>(probe.getSize());
            assetLookup(AssetLookupKind::Archive, nullptr, name, -1, found);
        }
        slot.size = static_cast<uint32_t>(size);
        slot.handle = makeHandle(fileNameHash(name), index);

        // A load that cannot start gives back the slot it claimed.
        FileAsyncRequest* request = fileAllocRequest();
        if (!request || size == 0 || size > 0xFFFFFFFFu) {
            if (request) fileReleaseRequest(request);
            fileClearArchiveSlot(&slot);
            return kArchiveHandleNone;
        }
        request->flags = kRequestKindFile | uint16_t(kHeapArchive << kRequestHeapShift);
        request->key = kFileKeyBit + fileNameHash(name);
        request->archiveHandle = slot.handle;
        request->index = static_cast<uint16_t>(index);
        request->size = slot.size;
        request->destination = reinterpret_cast<void**>(&slot.image);
        request->onComplete = fileOnArchiveLoaded;
        if (!fileStartRequest(request, name, 0)) {
            fileClearArchiveSlot(&slot);
            return kArchiveHandleNone;
        }
    }
    return slot.handle;
}

void fileCloseArchive(uint32_t handle)
{
    ArchiveSlot* slot = validSlot(handle);
    if (!slot) return;
    if (archiveBusy(slot)) waitArchive(slot, 2);
    slot = validSlot(handle);
    if (slot && slot->refCount > 0) --slot->refCount;
}

bool fileIsArchiveBusy(uint32_t handle)
{
    ArchiveSlot* slot = validSlot(handle);
    return slot && archiveBusy(slot);
}

ArchiveSlot* fileGetArchiveSlot(uint32_t handle)
{
    return validSlot(handle);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Member and whole-file reads
// ---------------------------------------------------------------------------------------

namespace {

// A member lookup for the recorder and the report: named by the archive it was asked of.
void recordMember(uint32_t handle, uint16_t index, bool found)
{
    if (!assetLookupRecorder && found) return;
    const ArchiveSlot* slot = validSlot(handle);
    // A lookup in an archive that is not open was reported with the archive already.
    if (slot) assetLookup(AssetLookupKind::Member, slot->path, nullptr, index, found);
}

} // namespace

void fileRecordMemberLookup(uint32_t handle, uint16_t index, bool found) { recordMember(handle, index, found); }

void* fileReadArchiveEntry(uint32_t handle, uint16_t index)
{
    ByteSource source;
    const bool found = memberSource(validSlot(handle), index, source) && source.length != 0;
    recordMember(handle, index, found);
    if (!found) return nullptr;
    void* buffer = allocResult(source.length);
    if (buffer && !source.read(0, buffer, source.length)) {
        memFree(buffer);
        return nullptr;
    }
    return buffer;
}

void* fileLoadArchiveEntry(uint32_t handle, uint16_t index, uint32_t* outSize)
{
    if (outSize) *outSize = 0;
    ByteSource source;
    if (!memberSource(validSlot(handle), index, source)) {
        recordMember(handle, index, false);
        return nullptr;
    }
    void* bytes = loadPacked(source, outSize);
    recordMember(handle, index, bytes != nullptr);
    return bytes;
}

bool fileMemberLayout(uint32_t handle, uint16_t index, uint32_t* stored, uint32_t* unpacked)
{
    *stored = 0;
    *unpacked = 0;
    ArchiveSlot* slot = validSlot(handle);
    ByteSource source;
    if (!memberSource(slot, index, source)) return false;
    *stored = source.length;
    *unpacked = source.length;
    uint32_t sizeWord = 0;
    bool packed = false;
    if (source.image) {
        packed = peekComp(source, &sizeWord);
    } else {
        // Peek through a stream of its own so the archive's stream is not moved.
        File::FileInputStream peek(int(slot->flags >> kArchiveRootKindShift));
        if (!peek.openOk(slot->path)) return false;
        source.stream = &peek;
        packed = peekComp(source, &sizeWord);
    }
    if (packed) *unpacked = sizeWord >> 8;
    return packed;
}

uint32_t fileQueueArchiveEntry(uint32_t handle, uint16_t index, uint32_t* outStored)
{
    uint32_t stored = 0, unpacked = 0;
    fileMemberLayout(handle, index, &stored, &unpacked);
    if (outStored) *outStored = stored;
    return unpacked;
}

void* fileReadAll(const char* path, int rootKind)
{
    File::FileInputStream stream(rootKind);
    ByteSource source;
    const bool found = fileSource(stream, path, source) && source.length != 0;
    if (rootKind == 0) assetLookup(AssetLookupKind::File, nullptr, path, -1, found);
    if (!found) return nullptr;
    void* buffer = allocResult(source.length);
    if (buffer && !source.read(0, buffer, source.length)) {
        memFree(buffer);
        return nullptr;
    }
    return buffer;
}

void* fileLoadFile(const char* path, int rootKind, uint32_t* outSize)
{
    if (outSize) *outSize = 0;
    File::FileInputStream stream(rootKind);
    ByteSource source;
    if (!fileSource(stream, path, source)) {
        if (rootKind == 0) assetLookup(AssetLookupKind::File, nullptr, path, -1, false);
        return nullptr;
    }
    void* bytes = loadPacked(source, outSize);
    if (rootKind == 0) assetLookup(AssetLookupKind::File, nullptr, path, -1, bytes != nullptr);
    return bytes;
}

bool fileExists(const char* path, int rootKind)
{
    // What a stream would open, asked without opening it: names are resolved on every
    // archive open, so this sits on the cache-hit path.
    char fullPath[kArchivePathMax + 1];
    return fileBuildFullPath(path, rootKind, fullPath) == 0 && sysFileExists(fullPath);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Asynchronous requests
// ---------------------------------------------------------------------------------------

void fileSystemInit()
{
    std::memset(fileArchiveSlots, 0, sizeof fileArchiveSlots);
    std::memset(g_requests, 0, sizeof g_requests);
    listReset();
}

void fileSystemTerm()
{
    if (!g_head.next) listReset();
    for (FileAsyncRequest* r = g_head.next; r != &g_tail; r = r->next) {
        if (r->stream) r->stream->cancelAsync();
        if (requestKind(r) == kRequestKindFile || (r->flags & kRequestOwnStream)) fileDeleteStream(r->stream);
        r->stream = nullptr;
        memFree(r->buffer);
        r->buffer = nullptr;
    }
    for (ArchiveSlot& slot : fileArchiveSlots) fileClearArchiveSlot(&slot);
    // Reads of streams outside the layer that are still queued end with nothing read.
    File::FileReader::shared().shutdown();
    fileSystemInit();
}

FileAsyncRequest* fileAllocRequest()
{
    if (!g_head.next) listReset();
    for (FileAsyncRequest& r : g_requests) {
        if (requestKind(&r) != 0 || listLinked(&r)) continue;
        std::memset(&r, 0, sizeof r);
        r.prev = g_tail.prev;
        r.next = &g_tail;
        g_tail.prev->next = &r;
        g_tail.prev = &r;
        return &r;
    }
    return nullptr;
}

int fileFreeRequestCount()
{
    if (!g_head.next) listReset();
    int count = 0;
    for (FileAsyncRequest& r : g_requests)
        if (requestKind(&r) == 0 && !listLinked(&r)) ++count;
    return count;
}

void fileReleaseRequest(FileAsyncRequest* request)
{
    if (!request) return;
    // The read is ended before its buffer goes, also when it runs on the archive's own
    // stream: a queued read is taken back unread, a running one finishes first.
    if (request->stream) request->stream->cancelAsync();
    if (request->stream && (requestKind(request) == kRequestKindFile || (request->flags & kRequestOwnStream)))
        fileDeleteStream(request->stream);
    memFree(request->buffer);
    listUnlink(request);
    std::memset(request, 0, sizeof *request);
}

namespace {

// Unpack a "COMP" read's bytes into the buffer its receiver was given.
bool unpackInto(const FileAsyncRequest* request, const void* buffer)
{
    const uint8_t* packed = static_cast<const uint8_t*>(buffer);
    void** destination = request->destination;
    return packed && destination && *destination && request->size >= 8 && std::memcmp(packed, "COMP", 4) == 0 &&
           fileUnpackComp(packed + 4, request->size - 4, *destination, request->unpackedSize);
}

// The reader thread's half of a packed read. It touches only the request's own fields and
// the receiver's buffer, which stay put until the read is delivered or released (both wait
// for a running read first).
void unpackOnReader(void* context, const void* buffer, uint32_t countRead)
{
    FileAsyncRequest* request = static_cast<FileAsyncRequest*>(context);
    const bool ok = countRead == request->size && unpackInto(request, buffer);
    request->unpackState = ok ? kUnpackDone : kUnpackFailed;
}

// Whether a pending request reads through this stream.
bool streamClaimed(const File::FileInputStream* stream)
{
    for (FileAsyncRequest* r = g_head.next; r != &g_tail; r = r->next)
        if (r->stream == stream) return true;
    return false;
}

} // namespace

bool fileStartRequest(FileAsyncRequest* request, const char* path, int rootKind)
{
    File::FileInputStream* stream = nullptr;
    if (requestKind(request) == kRequestKindMember) {
        ArchiveSlot* slot = validSlot(request->archiveHandle);
        ByteSource source;
        if (!memberSource(slot, request->index, source) || request->size > source.length) {
            fileReleaseRequest(request);
            return false;
        }
        if (slot->stream && !streamClaimed(slot->stream)) {
            stream = slot->stream;
        } else {
            // The archive's stream carries another read not yet delivered (or the archive
            // is an image): this read gets a stream of its own, so each read keeps its own
            // offset and its own count of bytes read.
            stream = fileNewStream(int(slot->flags >> kArchiveRootKindShift), kHeapThreadDefault);
            request->flags |= kRequestOwnStream;
            request->stream = stream;
            if (!stream || !stream->openOk(slot->path)) {
                fileReleaseRequest(request);
                return false;
            }
        }
        stream->seek(static_cast<int32_t>(slot->position), 0);
    } else {
        stream = fileNewStream(rootKind, kHeapThreadDefault);
        request->stream = stream;
        if (!stream || !path || !stream->openOk(path)) {
            fileReleaseRequest(request);
            return false;
        }
    }

    const int heap = request->flags >> kRequestHeapShift;
    if (request->size > 0) {
        request->buffer = (request->flags & kRequestFromTop)
                              ? fileAllocFlipped(roundUp4(request->size), heap, 64, 1)
                              : memAlloc(static_cast<size_t>(roundUp4(request->size)), heap, 64, 1);
        if (!request->buffer) {
            fileReleaseRequest(request);
            return false;
        }
    }
    request->stream = stream;
    // A packed read unpacks on the reader thread into the buffer its receiver was given:
    // a scene's set-up reads megabytes of packed pictures, and unpacking them all in the
    // frame that receives them stalled it for a tenth of a second.
    if (request->onComplete == fileUnpackRequestBuffer)
        stream->readAsyncThen(request->buffer, request->size, unpackOnReader, request);
    else
        stream->readAsync(request->buffer, request->size);
    return true;
}

void filePumpRequests()
{
    if (!g_head.next) return;
    // Each delivery starts the walk again from the head: a callback may start new requests
    // or wait (and so pump) itself, which changes the list behind an iterator.
    bool delivered = true;
    while (delivered) {
        delivered = false;
        for (FileAsyncRequest* r = g_head.next; r != &g_tail; r = r->next) {
            if (r->stream && r->stream->isBusy()) continue;
            // A short read is a failed read: the receiver gets no buffer.
            if (r->stream && r->stream->asyncCountRead() != r->size) {
                memFree(r->buffer);
                r->buffer = nullptr;
            }
            if (requestKind(r) == kRequestKindFile || (r->flags & kRequestOwnStream)) fileDeleteStream(r->stream);
            r->stream = nullptr;
            listUnlink(r);
            if (r->onComplete) r->onComplete(r);
            else if (r->destination) *r->destination = r->buffer;
            std::memset(r, 0, sizeof *r);
            delivered = true;
            break;
        }
    }
}

bool fileRequestPending(uint32_t key)
{
    for (FileAsyncRequest* r = g_head.next; r && r != &g_tail; r = r->next)
        if (r->key == key) return true;
    return false;
}

bool fileAnyRequestPending() { return g_head.next && g_head.next != &g_tail; }

uint32_t fileRequestKey(const char* path)
{
    char resolved[512];
    return kFileKeyBit + fileNameHash(resolveArchiveName(path, 0, resolved));
}

void fileWaitRequest(uint32_t key)
{
    while (fileRequestPending(key)) {
        sysSleepMs(2);
        filePumpRequests();
    }
}

// Deliver a "COMP" read: the request's packed bytes unpacked into the buffer the caller
// was given at the start (on the reader thread, or here when the read never ran there);
// on any failure the caller's buffer is freed and left null.
void fileUnpackRequestBuffer(FileAsyncRequest* request)
{
    void** destination = request->destination;
    const bool ok = request->buffer && (request->unpackState == kUnpackNotRun
                                            ? unpackInto(request, request->buffer)
                                            : request->unpackState == kUnpackDone);
    if (!ok && destination) {
        memFree(*destination);
        *destination = nullptr;
    }
    memFree(request->buffer);
    request->buffer = nullptr;
}

namespace {

// Start a whole-file read; with `unpack` a "COMP" file is unpacked on delivery, otherwise
// the bytes arrive as stored.
bool startWholeFileRead(const char* path, void** outBuffer, uint32_t* outSize, bool unpack)
{
    if (outSize) *outSize = 0;
    char resolved[512];
    const char* name = resolveArchiveName(path, 0, resolved);
    FileAsyncRequest* request = fileAllocRequest();
    if (!request) return false;
    request->flags = kRequestKindFile | uint16_t(kHeapDefault << kRequestHeapShift);
    request->key = kFileKeyBit + fileNameHash(name);

    uint32_t sizeWord = 0;
    bool packed = false;
    {
        // A file that does not open counts as empty.
        File::FileInputStream probe(0);
        ByteSource source;
        if (fileSource(probe, name, source)) {
            request->size = source.length;
            packed = unpack && peekComp(source, &sizeWord);
        } else if (probe.isOpen()) {
            fileReleaseRequest(request);  // 4 GiB or more
            return false;
        }
    }
    request->destination = outBuffer;
    if (packed) {
        request->flags |= kRequestFromTop;
        request->onComplete = fileUnpackRequestBuffer;
        request->unpackedSize = sizeWord >> 8;
        *outBuffer = allocResult(request->unpackedSize);
        if (outSize) *outSize = static_cast<uint32_t>(roundUp4(request->unpackedSize));
    } else {
        *outBuffer = nullptr;
        if (outSize) *outSize = request->size;
    }
    if (!fileStartRequest(request, name, 0)) {
        memFree(*outBuffer);
        *outBuffer = nullptr;
        if (outSize) *outSize = 0;
        return false;
    }
    return true;
}

} // namespace

bool fileLoadFileAsync(const char* path, int, void** outBuffer, uint32_t* outSize)
{
    return startWholeFileRead(path, outBuffer, outSize, true);
}

bool fileReadFileAsync(const char* path, void** outBuffer, uint32_t* outSize)
{
    return startWholeFileRead(path, outBuffer, outSize, false);
}
