#include "runtime/ResDat.h"

#include "platform/AssetReport.h"
#include "runtime/FileArchiveInternal.h"
#include "runtime/Memory.h"

#include <cstring>
#include <new>

namespace {

ResDatNode g_head;
ResDatNode g_tail;
int g_count = 0;

// Lookup index: the list keeps creation order, the index finds a key without walking it.
constexpr uint32_t kBucketCount = 4096;
ResDat* g_buckets[kBucketCount];

uint32_t bucketOf(uint32_t key)
{
    return (key * 2654435761u) >> 20;
}

void ensureList()
{
    if (!g_head.next) {
        g_head.next = &g_tail;
        g_tail.prev = &g_head;
    }
}

uint32_t roundUp4(uint32_t n)
{
    return (n + 3) & ~3u;
}

ResDat* find(uint32_t key, bool isMember, const char* name)
{
    for (ResDat* r = g_buckets[bucketOf(key)]; r; r = r->hashNext)
        if (r->key == key && r->isMember == isMember &&
            std::strncmp(r->name, name, kArchivePathMax) == 0) return r;
    return nullptr;
}

// The key mixed with a 32-bit hash (FNV-1a) of the full name; never 0.
uint32_t shareKeyOf(uint32_t key, const char* name)
{
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    for (int i = 0; i < 4; ++i) h = (h ^ ((key >> (8 * i)) & 0xFFu)) * 16777619u;
    return h ? h : 1u;
}

ResDat* create(uint32_t key, bool isMember, const char* name)
{
    ResDat* r = resDatCreate(key);
    if (!r) return nullptr;
    r->isMember = isMember;
    size_t n = std::strlen(name);
    std::memcpy(r->name, name, n < size_t(kArchivePathMax) ? n : size_t(kArchivePathMax));
    r->shareKey = shareKeyOf(key, r->name);
    return r;
}

uint32_t memberKey(uint32_t archiveHandle, uint16_t index)
{
    return ((archiveHandle >> 8) & 0xFFFFu) << 16 | index;
}

// The full name of an archive handle: its slot's path, or "" for a handle not valid.
const char* archiveName(uint32_t archiveHandle)
{
    ArchiveSlot* slot = fileGetArchiveSlot(archiveHandle);
    return slot ? slot->path : "";
}

// Queue the read of a member into the record on a request already taken from the pool
// (given back when the read cannot start).
void queueMemberOn(FileAsyncRequest* request, ResDat* r, uint32_t archiveHandle, uint16_t index, uint32_t stored,
                   uint32_t unpacked, bool packed)
{
    request->flags = kRequestKindMember;  // heap 0
    request->key = r->key;
    request->archiveHandle = archiveHandle;
    request->index = index;
    request->size = stored;
    request->destination = &r->data;
    uint32_t size = stored;
    if (packed) {
        request->flags |= kRequestFromTop;
        request->onComplete = fileUnpackRequestBuffer;
        request->unpackedSize = unpacked;
        // Not cleared here: the unpacking on the reader thread writes every byte of it (a
        // read that does not is refused and its buffer freed), and clearing megabytes of
        // fresh memory on the frame that starts the read cost that frame milliseconds. Only
        // the rounding after the last byte is cleared.
        r->data = unpacked ? memAlloc(roundUp4(unpacked), 0, 64, 0) : nullptr;
        if (r->data) std::memset(static_cast<uint8_t*>(r->data) + unpacked, 0, roundUp4(unpacked) - unpacked);
        size = unpacked;
    }
    if (!fileStartRequest(request, nullptr, 2)) {
        memFree(r->data);
        r->data = nullptr;
        return;
    }
    r->size = roundUp4(size) | ResDat::kAsyncBit;
}

// Queue the read of a stream-mode member into the record.
void queueMember(ResDat* r, uint32_t archiveHandle, uint16_t index)
{
    uint32_t stored = 0, unpacked = 0;
    bool packed = fileMemberLayout(archiveHandle, index, &stored, &unpacked);
    if (stored == 0) return;
    FileAsyncRequest* request = fileAllocRequest();
    if (!request) return;
    queueMemberOn(request, r, archiveHandle, index, stored, unpacked, packed);
}

// A prefetched record whose read did not start goes again, so that a later synchronous
// read of the same data reads it rather than finding an empty record.
ResDat* keptIfStarted(ResDat* r)
{
    if (!r || (r->size & ResDat::kAsyncBit)) return r;
    delete r;
    return nullptr;
}

// A found record whose read has not arrived holds no data yet (or a buffer still being
// unpacked into): a synchronous caller waits for it.
ResDat* delivered(ResDat* r)
{
    if (resDatPending(r)) fileWaitRequest(r->key);
    return r;
}

} // namespace

void* ResDat::operator new(size_t size)
{
    // The record holds pointers; the heap aligns exactly as asked.
    void* p = memAlloc(size, kHeapThreadDefault, alignof(ResDat) > 4 ? alignof(ResDat) : 4, 0);
    if (!p) throw std::bad_alloc();
    return p;
}

void ResDat::operator delete(void* pointer)
{
    memFree(pointer);
}

ResDat::~ResDat()
{
    // Wait for a pending read whether or not data is set yet: a plain read stores its
    // buffer into this record when it is delivered.
    if (size & kAsyncBit) {
        fileWaitRequest(key);
        size &= ~kAsyncBit;
    }
    if (owns) {
        memFree(data);
        data = nullptr;
    }
    // A record that wraps bytes it does not own (a texture pack's image) is listed too.
    if (prev) {
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
        --g_count;
    }
    for (ResDat** link = &g_buckets[bucketOf(key)]; *link; link = &(*link)->hashNext) {
        if (*link == this) {
            *link = hashNext;
            break;
        }
    }
}

void resDatSystemInit()
{
    g_head.prev = nullptr;
    g_head.next = &g_tail;
    g_tail.prev = &g_head;
    g_tail.next = nullptr;
    g_count = 0;
    std::memset(g_buckets, 0, sizeof g_buckets);
}

void resDatSystemTerm()
{
    ensureList();
    while (g_head.next != &g_tail) delete static_cast<ResDat*>(g_head.next);
    resDatSystemInit();
}

ResDat* resDatCreate(uint32_t key)
{
    ensureList();
    ResDat* r = new ResDat;
    r->key = key;

    r->prev = g_tail.prev;
    r->next = &g_tail;
    g_tail.prev->next = r;
    g_tail.prev = r;
    ++g_count;
    uint32_t bucket = bucketOf(key);
    r->hashNext = g_buckets[bucket];
    g_buckets[bucket] = r;
    return r;
}

ResDat* resDatGetFile(const char* path, int rootKind)
{
    const uint32_t key = ResDat::kFileKeyBit + fileNameHash(path);
    if (ResDat* r = find(key, false, path)) return delivered(r);
    ResDat* r = create(key, false, path);
    uint32_t size = 0;
    r->data = fileLoadFile(path, rootKind, &size);
    r->size = r->data ? size : 0;
    return r;
}

ResDat* resDatGetEntry(uint32_t archiveHandle, uint16_t index)
{
    const uint32_t key = memberKey(archiveHandle, index);
    const char* name = archiveName(archiveHandle);
    if (ResDat* r = find(key, true, name)) return delivered(r);
    ResDat* r = create(key, true, name);
    uint32_t size = 0;
    r->data = fileLoadArchiveEntry(archiveHandle, index, &size);
    r->size = r->data ? size : 0;
    return r;
}

ResDat* resDatGetFileAsync(const char* path)
{
    const uint32_t key = ResDat::kFileKeyBit + fileNameHash(path);
    if (ResDat* r = find(key, false, path)) return r;
    ResDat* r = create(key, false, path);
    uint32_t size = 0;
    if (fileLoadFileAsync(path, 0, &r->data, &size)) {
        r->size = roundUp4(size) | ResDat::kAsyncBit;
        r->length = size;
    }
    return r;
}

ResDat* resDatGetEntryAsync(uint32_t archiveHandle, uint16_t index)
{
    const uint32_t key = memberKey(archiveHandle, index);
    const char* name = archiveName(archiveHandle);
    if (ResDat* r = find(key, true, name)) return r;
    ResDat* r = create(key, true, name);
    ArchiveSlot* slot = fileGetArchiveSlot(archiveHandle);
    if (!slot) return r;
    if (slot->image) {
        uint32_t size = 0;
        r->data = fileLoadArchiveEntry(archiveHandle, index, &size);
        r->size = r->data ? (size | ResDat::kAsyncBit) : 0;
    } else if (slot->stream) {
        queueMember(r, archiveHandle, index);
    }
    return r;
}

ResDat* resDatPrefetchEntry(uint32_t archiveHandle, uint16_t index)
{
    const uint32_t key = memberKey(archiveHandle, index);
    const char* name = archiveName(archiveHandle);
    if (ResDat* r = find(key, true, name)) return r;
    uint32_t stored = 0, unpacked = 0;
    const bool packed = fileMemberLayout(archiveHandle, index, &stored, &unpacked);
    if (stored == 0) return nullptr;
    FileAsyncRequest* request = fileAllocRequest();
    if (!request) return nullptr;
    ResDat* r = create(key, true, name);
    queueMemberOn(request, r, archiveHandle, index, stored, unpacked, packed);
    r = keptIfStarted(r);
    // The member is looked up now, as a synchronous read would have looked it up.
    if (r) fileRecordMemberLookup(archiveHandle, index, true);
    return r;
}

ResDat* resDatPrefetchFile(const char* path)
{
    const uint32_t key = ResDat::kFileKeyBit + fileNameHash(path);
    if (ResDat* r = find(key, false, path)) return r;
    if (fileFreeRequestCount() == 0 || !fileExists(path, 0)) return nullptr;
    ResDat* r = keptIfStarted(resDatGetFileAsync(path));
    // The file is looked up now, as a synchronous read would have looked it up.
    if (r) assetLookup(AssetLookupKind::File, nullptr, path, -1, true);
    return r;
}

bool resDatPending(const ResDat* record)
{
    return record && (record->size & ResDat::kAsyncBit) && fileRequestPending(record->key);
}

int resDatCount()
{
    return g_count;
}
