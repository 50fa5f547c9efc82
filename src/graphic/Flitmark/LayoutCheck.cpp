/*
 * Decides whether a loaded file can be used through plain pointers, and turns its stored offsets
 * into such pointers. checkContainer tests the header, chunks and relocation table and tells a raw
 * buffer from a relocated one, relocateBuffer patches the listed fields of a raw one, and
 * checkRecords then walks the records behind them. That order matters, because relocation reads
 * the table without bounds tests and the walk takes pointers to be addresses inside the buffer.
 * Reads go through a reader whose failure sticks, so several can be made before the result is
 * tested.
 */
#include "graphic/Flitmark/LayoutCheck.h"

#include <cstring>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Track.h"
#include "platform/ByteReader.h"

namespace Flitmark {

namespace {

using namespace rec;

// Field reads at file offsets through the game's bounded byte reader. The layout is
// little-endian throughout; once any read or extent check fails, the walk has failed.
class BoundedReader {
public:
    BoundedReader(const uint8_t* data, size_t size) : reader_(data, size, ByteReader::Order::Little) {}

    // Joins the byte reader's own state with failures declared by the checks; failed_ is not
    // reset, so one bad field fails everything after it.
    bool ok() const { return reader_.ok() && !failed_; }
    bool fail()
    {
        failed_ = true;
        return false;
    }
    bool seek(size_t offset) { return ok() && reader_.seek(offset); }
    // True when `count` bytes from `offset` lie inside the data; fails the reader otherwise.
    bool require(size_t offset, size_t count)
    {
        // With a count of 0 nothing is viewed and the seek alone decides.
        if (!seek(offset) || (count != 0 && !reader_.view(count)))
            return fail();
        return true;
    }
    uint32_t u32() { return reader_.u32(); }
    // A failed seek yields 0, which can look like a real value, so callers test ok() before they
    // accept a result built on it.
    uint16_t u16At(size_t offset) { return seek(offset) ? reader_.u16() : 0; }
    int16_t s16At(size_t offset) { return seek(offset) ? reader_.s16() : 0; }
    uint32_t u32At(size_t offset) { return seek(offset) ? reader_.u32() : 0; }
    uint64_t u64At(size_t offset) { return seek(offset) ? reader_.u64() : 0; }

private:
    ByteReader reader_;
    bool failed_ = false;
};

// Scratch memory of one check, from the library allocator, zero-filled.
class Scratch {
public:
    explicit Scratch(size_t bytes) : bytes_(bytes)
    {
        // At least one byte is requested, so a null pointer from data() means that memory ran out
        // and not that the size was 0.
        data_ = static_cast<uint8_t*>(allocateMemory(bytes ? bytes : 1));
        if (data_)
            std::memset(data_, 0, bytes ? bytes : 1);
    }
    ~Scratch() { freeMemory(data_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    uint8_t* data() const { return data_; }
    size_t bytes() const { return bytes_; }

private:
    uint8_t* data_;
    size_t bytes_;
};

// Steps through the chunks exactly as the reader does (from the header, as many chunks as
// the header counts), checking each chunk's extent; calls visit(tag, offset, size).
template <typename Visit>
bool forEachChunk(BoundedReader& r, Visit&& visit)
{
    // The stored size leaves out the first 8 bytes of the header, hence the 8 in the test and in
    // the start position: a rest of 24 puts the first chunk at offset 32.
    uint32_t rest = r.u32At(kHeaderRestSize);
    uint32_t count = r.u32At(kHeaderChunkCount);
    if (!r.ok() || rest < kHeaderSize - 8)
        return false;
    size_t pos = 8 + static_cast<size_t>(rest);
    for (uint32_t i = 0; i < count; ++i) {
        // The 8 bytes of tag and size must be there before they are read; the extent they announce
        // is tested next.
        if (!r.require(pos, 8))
            return false;
        uint32_t tag = r.u32At(pos);
        uint32_t chunkSize = r.u32At(pos + 4);
        if (!r.require(pos + 8, chunkSize))
            return false;
        if (!visit(tag, pos, chunkSize))
            return false;
        // The position grows by at least 8 each time and has to stay inside the data, so a huge
        // chunk count ends in a failure and not in a long loop.
        pos += 8 + static_cast<size_t>(chunkSize);
    }
    return r.ok();
}

bool knownChunk(uint32_t tag) { return tag == kTagTextureLists || tag == kTagProject; }

// The chunk's own fields must hold its 16-byte header; its records must lie inside it.
bool checkChunkFields(BoundedReader& r, uint32_t tag, size_t pos, uint32_t chunkSize)
{
    // Chunks of other kinds are stepped over by their size alone; nothing inside them is looked
    // at.
    if (!knownChunk(tag))
        return true;
    if (chunkSize < kChunkHeaderSize - 8)
        return false;
    size_t end = pos + 8 + chunkSize;
    // Held in 64 bits, as is the record count, so the sums and the product below cannot wrap to a
    // small value that would pass.
    uint64_t first = r.u32At(pos + kChunkFirstRecord);
    if (tag == kTagTextureLists) {
        uint64_t count = r.u32At(pos + kChunkRecordCount);
        return r.ok() && pos + first + count * texlist::kSize <= end;
    }
    // The project record lives in the chunk body, which a copying read copies on its own.
    return r.ok() && first >= kChunkHeaderSize && pos + first + project::kSize <= end;
}

// One byte of marks stands for each 8-byte slot of the file: kProtected for slots that relocation
// must not change, kListed for slots a relocation entry has already named.
enum SlotBits : uint8_t { kProtected = 1, kListed = 2 };

void protect(uint8_t* slots, size_t from, size_t to)
{
    if (to <= from)
        return;
    // `to` is exclusive, and a slot covered only in part is marked too: 16 to 28 marks slots 2 and
    // 3. The range must lie inside the buffer.
    for (size_t s = from / 8; s <= (to - 1) / 8; ++s)
        slots[s] |= kProtected;
}

} // namespace

// Leaves the buffer unchanged. Structure that relocation relies on is marked in the slot map
// first, and the relocation entries are then tested against that map.
LayoutState checkContainer(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < kHeaderSize)
        return LayoutState::Invalid;
    BoundedReader r(buffer, size);
    if (r.u32At(0) != kMagic)
        return LayoutState::Invalid;

    // Rounded up so that an incomplete last slot has its byte too: 20 bytes of file need 3 slots.
    Scratch slotMemory((size + 7) / 8);
    uint8_t* slots = slotMemory.data();
    if (!slots)
        return LayoutState::Invalid;
    // A relocation entry aimed at the header could change the chunk count or table offset after
    // they were checked.
    protect(slots, 0, kHeaderSize);

    bool chunksOk = forEachChunk(r, [&](uint32_t tag, size_t pos, uint32_t chunkSize) {
        if (!checkChunkFields(r, tag, pos, chunkSize))
            return false;
        // For known chunks this covers the first-record offset and record count as well, so the
        // values just checked are still the same after relocation.
        protect(slots, pos, pos + (knownChunk(tag) ? kChunkHeaderSize : 8));
        return true;
    });
    if (!chunksOk)
        return LayoutState::Invalid;

    size_t table = r.u32At(kHeaderRelocTable);
    // The fixed part of the table must be present before its count and flag can be read.
    if (!r.require(table, kRelocEntries))
        return LayoutState::Invalid;
    uint64_t entries = r.u32At(table + kRelocCount);
    // Any other flag value counts as not yet relocated.
    bool relocated = r.u32At(table + kRelocFlag) == kRelocated;
    // The count is 64 bits wide, so multiplying it by 4 cannot wrap.
    if (!r.require(table + kRelocEntries, entries * 4))
        return LayoutState::Invalid;
    // relocateBuffer reads the table while it patches, so an entry that pointed into the table
    // could alter entries still to come.
    protect(slots, table, table + kRelocEntries + entries * 4);

    uintptr_t base = reinterpret_cast<uintptr_t>(buffer);
    // Places the reader at the first entry; the u32() calls in the loop then move through the
    // table in order.
    r.seek(table + kRelocEntries);
    for (uint64_t i = 0; i < entries; ++i) {
        size_t field = r.u32();
        // The order of the tests matters: size - field is reached only when field is not above
        // size, so it cannot wrap.
        if (field % 8 != 0 || field > size || size - field < 8)
            return LayoutState::Invalid;
        uint8_t& slot = slots[field / 8];
        // A field named twice would have the base added twice.
        if (slot & (kProtected | kListed))
            return LayoutState::Invalid;
        slot |= kListed;
        uint64_t value = u64(buffer, field);
        // Raw: an offset inside the file. Relocated: an address inside this very buffer.
        uint64_t target = relocated ? value - base : value;
        // The comparison with base comes first because the subtraction above wraps for smaller
        // addresses. A null pointer has to stay off the list: raw, its 0 would turn into the
        // address of the buffer.
        if ((relocated && value < base) || target >= size)
            return LayoutState::Invalid;
    }
    if (!r.ok())
        return LayoutState::Invalid;
    return relocated ? LayoutState::Relocated : LayoutState::Raw;
}

// For a buffer that checkContainer has just found Raw, and once only. With the buffer at 0x10000 a
// stored 0x240 becomes 0x10240. The buffer must stay where it is afterwards, since its pointers
// are now tied to that address.
void relocateBuffer(uint8_t* buffer, size_t size)
{
    (void)size;
    size_t table = u32(buffer, kHeaderRelocTable);
    uint32_t entries = u32(buffer, table + kRelocCount);
    uint64_t base = reinterpret_cast<uintptr_t>(buffer);
    for (uint32_t i = 0; i < entries; ++i) {
        size_t field = u32(buffer, table + kRelocEntries + 4 * static_cast<size_t>(i));
        putU64(buffer, field, u64(buffer, field) + base);
    }
    // From now on checkContainer takes the fields for addresses and reports Relocated.
    putU32(buffer, table + kRelocFlag, kRelocated);
}

namespace {

// The record walk over a relocated buffer. Every pointer is turned back into an offset and
// checked with the extent of what it points to before anything behind it is read.
class RecordWalk {
public:
    // The buffer must already be relocated at its present address. The budget grows with the file:
    // 4096 bytes allow 1088 units.
    RecordWalk(const uint8_t* buffer, size_t size)
        : r_(buffer, size), buffer_(buffer), base_(reinterpret_cast<uintptr_t>(buffer)), size_(size),
          budget_(size / 4 + 64)
    {
        // A string starting at offset o is terminated inside the buffer exactly when some
        // NUL lies at or after o; remembering the last NUL makes that test O(1).
        for (size_t i = size; i > 0; --i)
            if (buffer[i - 1] == 0) {
                lastNul_ = static_cast<int64_t>(i - 1);
                break;
            }
    }

    bool run();

private:
    // A pointer field at `field` to `count` records of `elementSize` bytes. A null pointer
    // is accepted only when `count` is 0 or `nullable` is set (then `present` is false).
    bool array(size_t field, uint64_t count, size_t elementSize, size_t& target, bool& present,
               bool nullable = false)
    {
        uint64_t value = r_.u64At(field);
        present = value != 0;
        target = 0;
        if (!r_.ok())
            return false;
        // A null pointer leaves target at 0, which callers must not read from; they rely on a
        // count of 0 or test `present`.
        if (!present)
            return count == 0 || nullable;
        // Testing against base_ first keeps the subtraction from wrapping.
        if (value < base_ || value - base_ >= size_)
            return r_.fail();
        target = static_cast<size_t>(value - base_);
        // count <= 2^32 and elementSize <= 88: the product cannot wrap.
        if (!r_.require(target, count * elementSize))
            return false;
        // Compared with the room left in the body, so no end offset has to be computed that could
        // overflow.
        if (inBody(target) && count * elementSize > bodyHi_ - target)
            return r_.fail();
        // Charged on each visit, so an array shared by many records is paid for by each of them.
        return spend(count);
    }
    // For pointers that may be null only when nothing is counted; the caller's loop over the count
    // then does not run.
    bool array(size_t field, uint64_t count, size_t elementSize, size_t& target)
    {
        bool present = false;
        return array(field, count, elementSize, target, present);
    }

    // A name or text pointer: null, or a NUL-terminated string inside the buffer.
    bool string(size_t field)
    {
        uint64_t value = r_.u64At(field);
        if (!r_.ok())
            return false;
        if (value == 0)
            return true;
        if (value < base_ || value - base_ >= size_)
            return r_.fail();
        const size_t target = static_cast<size_t>(value - base_);
        // With no NUL at all the remembered position is -1 and every string fails. A string that
        // starts in the body needs a NUL there too, since bytes beyond the body would not follow
        // the copy.
        if (static_cast<int64_t>(target) > lastNul_ || (inBody(target) && static_cast<int64_t>(target) > bodyLastNul_))
            return r_.fail();
        return true;
    }

    // A copying read copies the project chunk's body on its own, and pointers into the
    // body follow the copy: whatever starts inside the body must end inside it.
    bool inBody(size_t target) const { return target >= bodyLo_ && target < bodyHi_; }
    // Must run before the project is walked, because array and string consult these limits.
    // Setting both limits to 0 afterwards makes inBody false for every offset.
    void enterBody(size_t chunk, uint32_t chunkSize)
    {
        bodyLo_ = chunk + kChunkHeaderSize;
        bodyHi_ = chunk + 8 + chunkSize;
        bodyLastNul_ = -1;
        for (size_t i = bodyHi_; i > bodyLo_; --i)
            if (buffer_[i - 1] == 0) {
                bodyLastNul_ = static_cast<int64_t>(i - 1);
                break;
            }
    }

    // Every walk visit costs one unit; files whose pointers make records be visited again
    // and again run out long before the walk could take noticeable time.
    bool spend(uint64_t units)
    {
        // Tested before subtracting, as the unsigned budget would otherwise wrap to a huge value.
        if (units > budget_)
            return r_.fail();
        budget_ -= units;
        return true;
    }

    bool textureLists(size_t chunk);
    bool project(size_t record);
    bool camera(size_t record) { return string(record + camera::kName); }
    bool scene(size_t record);
    bool layer(size_t record);
    bool castRecord(size_t record);
    bool castTree(size_t casts, uint32_t count);
    bool referencesAcyclic(size_t layers, uint32_t layerCount);
    int64_t referencedLayer(size_t castRecord, size_t layers, uint32_t layerCount);
    bool animation(size_t record);
    bool cellRef(size_t entry);
    bool cellRefs(size_t field, uint64_t count);
    bool effect(size_t wordField, size_t dataField);
    // The largest grid, 65535 by 65535, still fits in 32 bits. The slice header must have been
    // checked before this is called.
    uint32_t sliceCells(size_t sliceData) { return r_.u16At(sliceData + slice::kColumns) * uint32_t(r_.u16At(sliceData + slice::kRows)); }

    BoundedReader r_;
    const uint8_t* buffer_;
    uintptr_t base_;
    size_t size_;
    uint64_t budget_;
    int64_t lastNul_ = -1;
    size_t bodyLo_ = 0, bodyHi_ = 0;
    int64_t bodyLastNul_ = -1;
    // The texture lists in force once reading ends (those of the last "SWTL" chunk).
    bool haveLists_ = false;
    size_t lists_ = 0;
    uint32_t listCount_ = 0;
};

bool RecordWalk::run()
{
    // First the texture list chunks (the last one wins), so crop tables can be checked
    // against the lists the project will really have.
    bool ok = forEachChunk(r_, [&](uint32_t tag, size_t pos, uint32_t) {
        if (tag != kTagTextureLists)
            return true;
        // Each list chunk is checked in full, even one that a later chunk replaces.
        if (!textureLists(pos))
            return false;
        haveLists_ = true;
        lists_ = pos + r_.u32At(pos + kChunkFirstRecord);
        listCount_ = r_.u32At(pos + kChunkRecordCount);
        return r_.ok();
    });
    if (!ok)
        return false;
    ok = forEachChunk(r_, [&](uint32_t tag, size_t pos, uint32_t chunkSize) {
        if (tag != kTagProject)
            return true;
        enterBody(pos, chunkSize);
        bool projectOk = project(pos + r_.u32At(pos + kChunkFirstRecord));
        bodyLo_ = bodyHi_ = 0;
        return projectOk;
    });
    return ok && r_.ok();
}

bool RecordWalk::textureLists(size_t chunk)
{
    size_t first = chunk + r_.u32At(chunk + kChunkFirstRecord);
    uint32_t count = r_.u32At(chunk + kChunkRecordCount);
    // These records are reached through a chunk field and not through array(), so their cost is
    // charged here.
    if (!spend(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        size_t list = first + i * texlist::kSize;
        size_t textures = 0;
        uint32_t textureCount = r_.u32At(list + texlist::kTextureCount);
        if (!string(list + texlist::kName) || !array(list + texlist::kTextures, textureCount, texture::kSize, textures))
            return false;
        for (uint32_t t = 0; t < textureCount; ++t) {
            size_t tex = textures + t * texture::kSize;
            size_t cells = 0;
            // For the cells only the extent is checked; their contents are not read.
            if (!string(tex + texture::kName) ||
                !array(tex + texture::kCells, r_.u32At(tex + texture::kCellCount), texture::kCellSize, cells))
                return false;
        }
    }
    return r_.ok();
}

// Checks one triple of list, texture and cell index against the lists in force. If list 0 has 3
// textures, then 0, 2, -1 passes and 0, 3, 0 fails, while a list or texture of -1 ends the check
// without looking at what follows.
bool RecordWalk::cellRef(size_t entry)
{
    int32_t list = r_.s16At(entry), tex = r_.s16At(entry + 2), cell = r_.s16At(entry + 4);
    if (!r_.ok() || list < -1 || tex < -1 || cell < -1)
        return r_.fail();
    if (list == -1 || tex == -1)
        return true;
    if (!haveLists_ || static_cast<uint32_t>(list) >= listCount_)
        return r_.fail();
    size_t listRecord = lists_ + static_cast<size_t>(list) * texlist::kSize;
    if (static_cast<uint32_t>(tex) >= r_.u32At(listRecord + texlist::kTextureCount))
        return r_.fail();
    if (cell == -1)
        return true;
    // Taking off the base needs no test here: the texture pass has already checked this pointer,
    // and a texture index below the count means it is not null.
    size_t textures = static_cast<size_t>(r_.u64At(listRecord + texlist::kTextures) - base_);
    size_t texRecord = textures + static_cast<size_t>(tex) * texture::kSize;
    if (static_cast<uint32_t>(cell) >= r_.u32At(texRecord + texture::kCellCount))
        return r_.fail();
    return r_.ok();
}

bool RecordWalk::cellRefs(size_t field, uint64_t count)
{
    size_t table = 0;
    if (!array(field, count, kCellRefSize, table))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (!cellRef(table + i * kCellRefSize))
            return false;
    return true;
}

// Just the two kinds below need a data block; for other kinds the data pointer is not looked at.
bool RecordWalk::effect(size_t wordField, size_t dataField)
{
    uint32_t kind = r_.u32At(wordField) & effect::kKindMask;
    size_t data = 0;
    if (kind == effect::kBlur)
        return array(dataField, 1, effect::kBlurSize, data);
    if (kind == effect::kReflect)
        return array(dataField, 1, effect::kReflectSize, data);
    return r_.ok();
}

bool RecordWalk::project(size_t record)
{
    // The record was reached by an offset from the chunk, so its extent and cost are handled here
    // and not by array().
    if (!r_.require(record, project::kSize) || !spend(1))
        return false;
    uint32_t sceneCount = r_.u16At(record + project::kSceneCount);
    uint32_t start = r_.u16At(record + project::kStartScene);
    uint32_t listCount = r_.u16At(record + project::kTextureListCount);
    // The texture list table is sized by the chunk; the record's count must agree, since
    // the game indexes that table by it.
    if (listCount != (haveLists_ ? listCount_ : 0))
        return r_.fail();
    // With 3 scenes the start may be 0 to 2; without scenes the value is not examined.
    if (sceneCount != 0 && start >= sceneCount)
        return r_.fail();
    // This camera lies inside the project record itself, so no pointer has to be followed.
    if (!camera(record + project::kCamera))
        return false;
    size_t scenes = 0;
    if (!array(record + project::kScenes, sceneCount, scene::kSize, scenes))
        return false;
    for (uint32_t i = 0; i < sceneCount; ++i)
        if (!scene(scenes + i * scene::kSize))
            return false;
    return r_.ok();
}

bool RecordWalk::scene(size_t record)
{
    if (!string(record + scene::kName))
        return false;
    uint32_t cameraCount = r_.u32At(record + scene::kCameraCount);
    uint32_t cameraIndex = r_.u16At(record + scene::kCameraIndex);
    size_t cameras = 0;
    bool hasCameras = false;
    // The camera table may be null even with a count above 0; the camera index is then not tested.
    if (!array(record + scene::kCameras, cameraCount, camera::kSize, cameras, hasCameras, true))
        return false;
    if (hasCameras) {
        if (cameraIndex >= cameraCount)
            return r_.fail();
        for (uint32_t i = 0; i < cameraCount; ++i)
            if (!camera(cameras + i * camera::kSize))
                return false;
    }
    uint32_t layerCount = r_.u32At(record + scene::kLayerCount);
    size_t layers = 0;
    if (!array(record + scene::kLayers, layerCount, layer::kSize, layers))
        return false;
    for (uint32_t i = 0; i < layerCount; ++i)
        if (!layer(layers + i * layer::kSize))
            return false;
    // Comes after the layer loop because the search follows cast pointers without testing them
    // again.
    return referencesAcyclic(layers, layerCount);
}

// The index of the scene layer that a reference cast shows, or -1 when the cast is no
// reference cast or its record is not one of the scene's layer records.
int64_t RecordWalk::referencedLayer(size_t castRecord, size_t layers, uint32_t layerCount)
{
    if ((r_.u32At(castRecord + cast::kFlags) & cast::kKindMask) != cast::kReference)
        return -1;
    // Both pointers were checked by castRecord, which also refuses null for them, so the base can
    // simply be taken off.
    size_t data = static_cast<size_t>(r_.u64At(castRecord + cast::kKindData) - base_);
    size_t target = static_cast<size_t>(r_.u64At(data + reference::kLayer) - base_);
    // Only the exact start of a record counts: two record sizes past `layers` is layer 2, an
    // address in the middle of a record gives -1.
    if (target < layers || (target - layers) % layer::kSize != 0)
        return -1;
    uint64_t index = (target - layers) / layer::kSize;
    return index < layerCount ? static_cast<int64_t>(index) : -1;
}

// A layer that shows itself, directly or through other layers, would recurse forever
// when it updates or draws: the scene's reference graph must be acyclic. Depth-first
// search with an explicit stack; each layer's casts are scanned once.
bool RecordWalk::referencesAcyclic(size_t layers, uint32_t layerCount)
{
    if (layerCount == 0)
        return true;
    struct Frame {
        uint32_t layer;
        uint32_t nextCast;
    };
    // Relies on the scratch memory being zero-filled: every layer starts as unseen.
    Scratch colourMemory(layerCount);
    // A layer is coloured when it is pushed and pushed only while unseen, so one frame per layer
    // is enough.
    Scratch stackMemory(static_cast<size_t>(layerCount) * sizeof(Frame));
    uint8_t* colour = colourMemory.data(); // 0 unseen, 1 on the stack, 2 done
    auto* stack = reinterpret_cast<Frame*>(stackMemory.data());
    if (!colour || !stack)
        return r_.fail();
    for (uint32_t root = 0; root < layerCount; ++root) {
        if (colour[root])
            continue;
        size_t depth = 0;
        stack[depth++] = {root, 0};
        colour[root] = 1;
        while (depth > 0) {
            Frame& top = stack[depth - 1];
            size_t record = layers + static_cast<size_t>(top.layer) * layer::kSize;
            uint32_t castCount = r_.u32At(record + layer::kCastCount);
            size_t casts = castCount ? static_cast<size_t>(r_.u64At(record + layer::kCasts) - base_) : 0;
            int64_t next = -1;
            // nextCast is advanced inside the frame, so when the search comes back to this layer
            // it goes on after the cast it left from.
            while (top.nextCast < castCount && next < 0)
                next = referencedLayer(casts + static_cast<size_t>(top.nextCast++) * cast::kSize, layers, layerCount);
            if (!r_.ok())
                return false;
            if (next < 0) {
                colour[top.layer] = 2;
                --depth;
            } else if (colour[next] == 1) {
                // The layer found is still on the stack, so the path has closed on itself: layer 0
                // shows 1 and 1 shows 0. Two layers that both show layer 2 are fine, as 2 is done
                // by the second visit.
                return r_.fail();
            } else if (colour[next] == 0) {
                colour[next] = 1;
                stack[depth++] = {static_cast<uint32_t>(next), 0};
            }
        }
    }
    return spend(layerCount);
}

bool RecordWalk::layer(size_t record)
{
    if (!string(record + layer::kName))
        return false;
    uint32_t flags = r_.u32At(record + layer::kFlags);
    uint32_t castCount = r_.u32At(record + layer::kCastCount);
    size_t casts = 0, data = 0;
    // The same choice as in Layer::build, so the block it copies is exactly the extent checked
    // here.
    size_t dataSize = (flags & layer::k3D) ? layer::kCastData3DSize : layer::kCastData2DSize;
    if (!array(record + layer::kCasts, castCount, cast::kSize, casts) ||
        !array(record + layer::kCastData, castCount, dataSize, data))
        return false;
    for (uint32_t i = 0; i < castCount; ++i)
        if (!castRecord(casts + i * cast::kSize))
            return false;
    // Run after the single records, because it reads the slice data of parent casts through their
    // pointers.
    if (!castTree(casts, castCount))
        return false;

    uint32_t animationCount = r_.u32At(record + layer::kAnimationCount);
    uint32_t initial = r_.u32At(record + layer::kInitialAnimation);
    // Without animations the initial index is not tested; Layer::build compares it with the count
    // before selecting.
    if (animationCount != 0 && initial >= animationCount)
        return r_.fail();
    size_t animations = 0;
    if (!array(record + layer::kAnimations, animationCount, animation::kSize, animations))
        return false;
    for (uint32_t i = 0; i < animationCount; ++i)
        if (!animation(animations + i * animation::kSize))
            return false;
    return r_.ok();
}

bool RecordWalk::castRecord(size_t record)
{
    if (!string(record + cast::kName))
        return false;
    uint32_t kind = r_.u32At(record + cast::kFlags) & cast::kKindMask;
    size_t data = 0;
    if (kind == cast::kImage) {
        if (!array(record + cast::kKindData, 1, image::kSize, data))
            return false;
        uint32_t crops0 = r_.u16At(data + image::kCropCount0), crops1 = r_.u16At(data + image::kCropCount1);
        // With 4 crops the values -1 to 3 pass, and an empty table allows only -1.
        int32_t initial0 = r_.s16At(data + image::kInitialCrop0), initial1 = r_.s16At(data + image::kInitialCrop1);
        // Initial crops: -1 (none) or an entry of their table.
        if (initial0 < -1 || initial0 >= static_cast<int32_t>(crops0) || initial1 < -1 ||
            initial1 >= static_cast<int32_t>(crops1))
            return r_.fail();
        if (!cellRefs(data + image::kCrops0, crops0) || !cellRefs(data + image::kCrops1, crops1))
            return false;
        size_t text = 0;
        bool hasText = false;
        // Text is optional, and so is the glyph map inside it; each is looked into only when
        // present.
        if (!array(data + image::kText, 1, text::kSize, text, hasText, true))
            return false;
        if (hasText) {
            size_t map = 0, glyphs = 0;
            bool hasMap = false;
            if (!string(text + text::kString) || !array(text + text::kGlyphMap, 1, text::kGlyphMapSize, map, hasMap, true))
                return false;
            if (hasMap) {
                uint32_t glyphCount = r_.u16At(map + text::kGlyphCount);
                if (!array(map + text::kGlyphs, glyphCount, text::kGlyphSize, glyphs))
                    return false;
                for (uint32_t g = 0; g < glyphCount; ++g)
                    if (!cellRef(glyphs + g * text::kGlyphSize + text::kGlyphCell))
                        return false;
            }
        }
        if (!effect(data + image::kEffect, data + image::kEffectData))
            return false;
    } else if (kind == cast::kSlice) {
        // First the header alone, since the grid size that tells how much follows is stored in it.
        if (!array(record + cast::kKindData, 1, slice::kHeaderSize, data))
            return false;
        uint32_t columns = r_.u16At(data + slice::kColumns), rows = r_.u16At(data + slice::kRows);
        uint32_t cropCount = r_.u16At(data + slice::kCropCount);
        if (r_.u16At(data + slice::kFixedColumns) > columns || r_.u16At(data + slice::kFixedRows) > rows)
            return r_.fail();
        uint64_t cells = static_cast<uint64_t>(columns) * rows;
        // The cells follow the header directly with no pointer of their own, so extent and budget
        // are handled here and not by array().
        if (!r_.require(data + slice::kHeaderSize, cells * slice::kCellSize) || !spend(cells))
            return false;
        for (uint64_t c = 0; c < cells; ++c) {
            uint16_t crop = r_.u16At(data + slice::kHeaderSize + c * slice::kCellSize + slice::kCellCrop);
            // A cell either names no crop or an entry of the cast's own crop table.
            if (crop != slice::kNoCrop && crop >= cropCount)
                return r_.fail();
        }
        if (!cellRefs(data + slice::kCrops, cropCount) || !effect(data + slice::kEffect, data + slice::kEffectData))
            return false;
    } else if (kind == cast::kReference) {
        size_t target = 0;
        // A reference cast needs both its data block and a layer; neither pointer may be null.
        if (!array(record + cast::kKindData, 1, reference::kSize, data) ||
            !array(data + reference::kLayer, 1, layer::kSize, target))
            return false;
    }

    int32_t child = r_.s16At(record + cast::kFirstChild), sibling = r_.s16At(record + cast::kNextSibling);
    // Only the lower bound is tested here. The upper one needs the number of casts and is left to
    // castTree.
    if (child < -1 || sibling < -1)
        return r_.fail();

    size_t user = 0;
    bool hasUser = false;
    if (!array(record + cast::kUserData, 1, cast::kUserDataSize, user, hasUser, true))
        return false;
    if (hasUser) {
        // The block holds the entry count at its start and the pointer to the entries at offset 8.
        uint32_t entryCount = r_.u32At(user);
        size_t entries = 0;
        if (!array(user + 8, entryCount, cast::kUserEntrySize, entries))
            return false;
        for (uint32_t e = 0; e < entryCount; ++e) {
            size_t entry = entries + e * cast::kUserEntrySize, value = 0;
            if (!string(entry + cast::kUserEntryName) || !array(entry + cast::kUserEntryValue, 1, 4, value))
                return false;
        }
    }
    return r_.ok();
}

// The tree the layer builds from cast 0: every index in range, no cast reached twice
// (a cycle would make the build loop forever), bounded depth, and anchor cells of a slice
// cast's children inside its grid.
bool RecordWalk::castTree(size_t casts, uint32_t count)
{
    if (count == 0)
        return true;
    // A chain of siblings still to be visited, with the cast that owns it (-1 for the roots) and
    // its depth in the tree.
    struct Run {
        int32_t first;
        int32_t parent;
        int32_t depth;
    };
    Scratch seenMemory(count);
    // A cast can be visited once and pushes at most one run, and the first run is popped before
    // anything is pushed, so `count` entries are enough.
    Scratch stackMemory(static_cast<size_t>(count) * sizeof(Run));
    uint8_t* seen = seenMemory.data();
    auto* stack = reinterpret_cast<Run*>(stackMemory.data());
    if (!seen || !stack)
        return r_.fail();
    size_t depth = 0;
    stack[depth++] = {0, -1, 1};
    while (depth > 0) {
        Run run = stack[--depth];
        for (int32_t i = run.first; i != -1;) {
            // The sign is tested before the cast to unsigned, and both bounds before `seen` is
            // indexed.
            if (i < 0 || static_cast<uint32_t>(i) >= count || seen[i])
                return r_.fail();
            seen[i] = 1;
            size_t record = casts + static_cast<size_t>(i) * cast::kSize;
            if (run.parent >= 0) {
                size_t parent = casts + static_cast<size_t>(run.parent) * cast::kSize;
                uint32_t anchor = (r_.u32At(record + cast::kFlags) >> cast::kAnchorShift) & cast::kAnchorMask;
                // Anchors count from 1, with 0 for none: under a slice cast of 3 by 2 cells, 1 to
                // 6 are accepted and 7 is refused.
                if (anchor != 0 && (r_.u32At(parent + cast::kFlags) & cast::kKindMask) == cast::kSlice) {
                    size_t data = static_cast<size_t>(r_.u64At(parent + cast::kKindData) - base_);
                    if (anchor - 1 >= sliceCells(data))
                        return r_.fail();
                }
            }
            int32_t child = r_.s16At(record + cast::kFirstChild);
            if (child != -1) {
                // The same limit as in Layer::buildRun, but here a deeper tree fails the file
                // where the build would leave the children out.
                if (run.depth >= kMaxCastDepth)
                    return r_.fail();
                stack[depth++] = {child, i, run.depth + 1};
            }
            i = r_.s16At(record + cast::kNextSibling);
        }
    }
    // Casts that the tree does not reach are accepted; they simply stay unseen.
    return r_.ok();
}

bool RecordWalk::animation(size_t record)
{
    if (!string(record + animation::kName))
        return false;
    uint32_t bindingCount = r_.u32At(record + animation::kBindingCount);
    size_t bindings = 0;
    if (!array(record + animation::kBindings, bindingCount, animation::kBindingSize, bindings))
        return false;
    // The cast ids of the bindings are not compared with any layer's casts; a binding that matches
    // none is ignored when the layer binds its casts.
    for (uint32_t b = 0; b < bindingCount; ++b) {
        size_t binding = bindings + b * animation::kBindingSize;
        uint32_t trackCount = r_.u16At(binding + animation::kBindingTrackCount);
        size_t tracks = 0;
        if (!array(binding + animation::kBindingTracks, trackCount, rec::track::kSize, tracks))
            return false;
        for (uint32_t t = 0; t < trackCount; ++t) {
            size_t trackRecord = tracks + t * rec::track::kSize, keys = 0;
            uint32_t keyCount = r_.u16At(trackRecord + rec::track::kKeyCount);
            // The size of a key depends on the track's flags, so the extent of the key array is
            // known only after reading them.
            size_t size = trackKeySize(r_.u32At(trackRecord + rec::track::kFlags));
            if (!array(trackRecord + rec::track::kKeys, keyCount, size, keys))
                return false;
        }
    }
    return r_.ok();
}

} // namespace

// Expects a buffer that checkContainer accepts and that has been relocated; the pointers of a raw
// one would be taken for addresses and fail. The buffer is only read, and a false result does not
// say which record failed.
bool checkRecords(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < kHeaderSize)
        return false;
    RecordWalk walk(buffer, size);
    return walk.run();
}

} // namespace Flitmark
