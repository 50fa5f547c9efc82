/*
 * Turns image bytes into device textures, keeps a copy of the bytes in a texture-memory heap, and
 * reads images out of packs and hit masks out of BMP data. For a texture, setData makes the device
 * texture first; uploadIfNeeded then gets a block through allocateMemory, which calls copyToMemory
 * unless a shared block is already filled. bind repeats the upload check before it sets slot 0.
 * The data reference, the block and kFlagDataChanged together decide whether an upload runs, so
 * the order in which they change matters. Packs and masks use none of that state.
 */
#include "graphic/ResTex.h"

#include "graphic/DdsLoader.h"
#include "graphic/Graphic.h"
#include "graphic/GraphicDevice.h"
#include "graphic/VramAllocator.h"
#include "platform/AssetReport.h"
#include "platform/MainWindow.h"
#include "platform/ByteReader.h"
#include "platform/Crc.h"

#include <cfloat>
#include <cstring>
#include <vector>

bool resTexKeepData = false;

// [SECTION] Texture base

ResTexBase::~ResTexBase() { releaseMemory(); }

void ResTexBase::releaseMemory()
{
    if (!block) return;
    // The remainder keeps the index inside the heap table whatever id the block reports.
    vramHeaps[block->heapId() % kVramHeapCount].release(block);
    block = nullptr;
}

void ResTexBase::setEntryAsync(uint32_t archive, int index, int preference)
{
    // The old block must go first: uploadIfNeeded skips a texture that has a block and no changed
    // flag, so the new record would not be copied.
    releaseMemory();
    data.reset();
    // Assigned directly instead of through setData, which would try to make a texture from the
    // bytes at once.
    if (index >= 0) data.assign(resDatGetEntryAsync(archive, static_cast<uint16_t>(index)));
    heapPreference = preference;
}

void ResTexBase::setFileAsync(const char* name, int preference)
{
    releaseMemory();
    data.reset();
    if (name) data.assign(resDatGetFileAsync(name));
    heapPreference = preference;
}

void ResTexBase::uploadIfNeeded()
{
    if (!data || (block && !(flags & kFlagDataChanged))) return;
    // Changed data gets a block of its own: the old one may be shared with textures that
    // still show the data as it was.
    releaseMemory();
    allocateMemory();
    // Cleared only after allocateMemory, which reads the flag to choose between a shared key and
    // none. It is cleared even when no heap had room.
    flags &= ~kFlagDataChanged;
}

void ResTexBase::setInfo(uint32_t newFormat, uint32_t newWidth, uint32_t newHeight)
{
    format = newFormat;
    // Sizes are kept in 16 bits, so they must not exceed 65535.
    width = static_cast<uint16_t>(newWidth);
    height = static_cast<uint16_t>(newHeight);
}

// [SECTION] Texture

ResTex::ResTex(TaskBase* owner, int preference) : ResTexBase(owner, preference) {}

ResTex::ResTex(TaskBase* owner, const char* fileName) : ResTexBase(owner, 3)
{
    if (fileName) setData(resDatGetFile(fileName, 0));
}

ResTex::~ResTex()
{
    // The base destructor calls releaseMemory again; by then the block is null and the call does
    // nothing.
    data.reset();
    releaseMemory();
    if (sampler) GraphicDevice::releaseSampler(sampler);
    sampler = 0;
    releaseTexture();
}

ResTex* ResTex::ResTexFromArchive(TaskBase* owner, uint32_t archive, int index, int preference)
{
    ResTex* texture = new ResTex(owner, preference);
    if (texture && index >= 0) texture->setData(resDatGetEntry(archive, static_cast<uint16_t>(index)));
    return texture;
}

ResTex* ResTex::uploadedFromArchive(TaskBase* owner, uint32_t archive, int index, int preference, bool keepImage)
{
    ResTex* texture = ResTexFromArchive(owner, archive, index, preference);
    if (!texture) return nullptr;
    if (!texture->data) {
        delete texture;
        return nullptr;
    }
    texture->uploadIfNeeded();
    if (!keepImage) texture->data.reset();
    return texture;
}

ResTex* ResTex::ResTexFromData(TaskBase* owner, ResDraw* holder)
{
    ResTex* texture = new ResTex(owner, 3);
    if (texture && holder) {
        // The local reference keeps the record alive after the holder has let go and until setData
        // has finished with it.
        RefPtr<ResDat> taken = std::move(holder->data);
        texture->setData(taken.get());
    }
    return texture;
}

ResTex* ResTex::ResTexFromRecord(TaskBase* owner, ResDat* record, int preference)
{
    ResTex* texture = new ResTex(owner, preference);
    if (texture && record) texture->setData(record);
    return texture;
}

ResTex* ResTex::ResTexEmpty(TaskBase* owner, int preference)
{
    return new ResTex(owner, preference);
}

void ResTex::setData(ResDat* record)
{
    data.assign(record);
    if (!data) return;
    // A failure without a device, without bytes or for lack of memory is not reported, because it
    // does not show that the image is damaged.
    const int32_t made = createFromImage(data->data, data->byteSize());
    if (made == Dds::kOk) {
        setInfo(texture.format, texture.width, texture.height);
    } else if (d3dDevice && data->data && data->byteSize() > 0 && made != Dds::kErrorOutOfMemory) {
        // Bytes that are there but make no texture: a damaged file or member, drawn as nothing.
        assetReportBroken(data->name, data->isMember ? "holds a texture the game cannot read; it is not drawn"
                                                     : "is not a texture the game reads; it is not drawn");
    }
    // With the flag set the data stays, and the first bind makes the memory copy. Otherwise the
    // upload has to come before the reset, since it reads from the held data.
    if (resTexKeepData) return;
    uploadIfNeeded();
    data.reset();
}

void ResTex::releaseTexture()
{
    GraphicDevice::releaseTexture(&texture);
}

// Reads the whole level back and scans the rectangle column by column, so it is costly for large
// textures. The early returns leave count at -1, and runs may then be partly filled.
ResTex::ColumnRuns ResTex::inkedColumns(int u, int v, int w, int h) const
{
    ColumnRuns out;
    const int width = static_cast<int>(texture.width), height = static_cast<int>(texture.height);
    if (!texture.name || u < 0 || v < 0 || w <= 0 || h <= 0 || u + w > width || v + h > height) return out;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!GraphicDevice::readTextureLevel(texture, 0, rgba.data())) return out;
    int (*runs)[2] = out.runs;
    int n = 0;
    bool inRun = false;
    // The loop goes one column past the rectangle, where nothing counts as inked, to close a run
    // that touches the right edge. With u = 10, w = 4 and ink in columns 11 to 13, x = 14 ends the
    // run as [11, 14).
    for (int x = u; x <= u + w; ++x) {
        bool inked = false;
        for (int y = v; x < u + w && y < v + h && !inked; ++y)
            inked = rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3] != 0;
        // Fully inked columns need no full scan: the inner loop stops at the first texel whose
        // fourth byte, the alpha, is not zero.
        if (inked && !inRun) {
            if (n == ColumnRuns::kMax) return out;
            runs[n][0] = x;
            inRun = true;
        } else if (!inked && inRun) {
            runs[n++][1] = x;
            inRun = false;
        }
    }
    out.count = n;
    return out;
}

int32_t ResTex::createFromImage(const void* image, size_t size)
{
    // The old texture goes before the new image is looked at, so a failed call leaves none behind.
    releaseTexture();
    device = d3dDevice;
    if (!device || !image) {
        device = nullptr;
        return Dds::kErrorInvalidArg;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    int32_t result = Dds::kErrorInvalidArg;
    if (size >= 4 + Dds::kHeaderSize) {
        ByteReader reader(bytes, size);
        const uint32_t magic = reader.u32();
        const uint32_t headerSize = reader.u32();
        // Eight bytes have been read; skipping 68 more reaches offset 76, the pixel format, which
        // lies 72 bytes into the header after the four-byte magic.
        reader.skip(4 + 72 - 8);
        const uint32_t pixelFormatSize = reader.u32();
        const uint32_t pixelFlags = reader.u32();
        const uint32_t fourCc = reader.u32();
        if (reader.ok() && magic == Dds::kMagic && headerSize == Dds::kHeaderSize && pixelFormatSize == 32) {
            const bool dx10 = (pixelFlags & Dds::kPixelFourCc) && fourCc == Dds::kFourCcDx10;
            // The extra DX10 header, when there is one, sits between the main header and the
            // pixels, so it moves the start of the pixel data.
            const size_t dataAt = 4 + Dds::kHeaderSize + (dx10 ? Dds::kHeaderDx10Size : 0);
            if (size >= dataAt)
                result = ddsCreateTexture(device, bytes + 4, dataAt - 4, bytes + dataAt, size - dataAt, &texture);
        }
    }
    // Tried for images that are not DDS and also for DDS images the first loader refused. It gets
    // the whole image, magic included, while the first loader starts after the magic.
    if (result != Dds::kOk) result = ddsCreateConvertedTexture(bytes, size, &texture);
    if (result != Dds::kOk) {
        releaseTexture();
        device = nullptr;
        return result;
    }
    imageSize = static_cast<uint32_t>(size);
    return Dds::kOk;
}

void ResTex::allocateMemory()
{
    if (!data || block || !texture.name) return;
    setInfo(texture.format, texture.width, texture.height);
    // The heaps to try, by preference.
    static constexpr int kOrders[4][3] = {{0, 2, -1}, {1, 2, 0}, {2, 1, 0}, {1, 2, 0}};
    const int preference = heapPreference >= 0 && heapPreference <= 3 ? heapPreference : 3;
    for (int heap : kOrders[preference]) {
        if (heap < 0) break;
        // Changed data is no longer what the record's key stands for: it shares nothing.
        const uint32_t key = (flags & kFlagDataChanged) ? 0 : data->shareKey;
        block = vramHeaps[heap].allocate(imageSize, key);
        if (!block) continue;
        // Rows 0 to 2 each start with their own number, so a later upload tries the heap used last
        // time first.
        heapPreference = heap;
        // A keyed block with two or more references was already filled by another holder of the
        // same key, so the copy is skipped. A block with one reference is new and needs its bytes.
        if (!block->keyed() || block->refCount() < 2) copyToMemory();
        return;
    }
    // No heap has room: the texture goes without a copy.
}

void ResTex::copyToMemory()
{
    if (!block || !data || !data->data) return;
    // The count is the smallest of image size, record size and block size, so neither the read nor
    // the write runs past its end.
    size_t bytes = imageSize < data->byteSize() ? imageSize : data->byteSize();
    if (bytes > block->size) bytes = block->size;
    // Heap 0 is written directly by the processor; the other heaps go through the graphic object
    // when there is one.
    if (block->heapId() != 0 && graphic)
        graphic->copyMemory(data->data, block->start, bytes);
    else
        std::memcpy(block->start, data->data, bytes);
}

void ResTex::bind()
{
    uploadIfNeeded();
    // The sampler is made anew on each bind from the current filter and address modes, so the
    // previous one is released here.
    if (sampler) GraphicDevice::releaseSampler(sampler);
    SamplerDesc desc{};
    desc.filter = filter;
    desc.addressU = addressU;
    desc.addressV = addressV;
    desc.addressW = AddressMode::Wrap;
    desc.mipLodBias = 0.0f;
    desc.maxAnisotropy = 1;
    desc.comparison = Comparison::Always;
    desc.minLod = 0.0f;
    desc.maxLod = FLT_MAX;
    sampler = GraphicDevice::createSampler(desc);
    // A texture that could not be made binds no view: the slot is emptied.
    if (texture.name)
        GraphicDevice::bindTexture(0, texture);
    else
        GraphicDevice::unbindTexture(0);
    GraphicDevice::bindSampler(0, sampler);
    changed = false;
}

void ResTex::setAddressMode(int u, int v)
{
    auto mode = [](int index) {
        // Indices other than 1 and 2 fall back to clamp.
        return index == 1 ? AddressMode::Wrap : index == 2 ? AddressMode::Mirror : AddressMode::Clamp;
    };
    const AddressMode newU = mode(u), newV = mode(v);
    // Only a real difference raises the flag, and it is never lowered here, so a change still
    // waiting for bind is not lost.
    if (newU != addressU || newV != addressV) changed = true;
    addressU = newU;
    addressV = newV;
}

void ResTex::setFilter(int kind)
{
    Filter wanted;
    if (kind == 0 || kind == 2)
        wanted = Filter::MinMagMipPoint;
    else if (kind == 1)
        wanted = Filter::MinMagMipLinear;
    else
        return;
    if (wanted != filter) changed = true;
    filter = wanted;
}

const void* ResTex::dataAddress() const { return data ? data->data : nullptr; }

uint32_t ResTex::dataSize() const { return data ? data->byteSize() : 0; }

// [SECTION] Texture packs

uint32_t texturePackHash(const char* name)
{
    return crcCompute(name, std::strlen(name));
}

bool texturePackFind(const void* pack, size_t packSize, const char* name, const uint8_t** image, uint32_t* imageSize)
{
    *image = nullptr;
    *imageSize = 0;
    // Twelve bytes are the pack's header: eight skipped ones and the entry count.
    if (!pack || !name || packSize < 12) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(pack);
    ByteReader reader(bytes, packSize);
    reader.skip(8);
    const uint64_t count = reader.u32();
    // Only the entries the pack really holds are looked at.
    const uint64_t held = (packSize - 12) / 12;
    const uint32_t hash = texturePackHash(name);
    for (uint64_t i = 0; i < count && i < held; ++i) {
        // Offsets are relative to the entry itself, not to the pack: entry 1 starts at 24, so an
        // offset of 100 means byte 124. The 64-bit sums cannot wrap with 32-bit fields.
        const uint64_t entryAt = 12 + 12 * i;
        if (reader.u32() != hash) {
            // Steps over the offset and size of an entry with another hash, to stand on the next
            // one.
            reader.skip(8);
            continue;
        }
        const uint64_t offset = reader.u32();
        const uint64_t size = reader.u32();
        // The first entry of the name wins; one that points outside the pack answers nothing.
        if (entryAt + offset > packSize || size > packSize - (entryAt + offset) || size == 0) return false;
        *image = bytes + entryAt + offset;
        *imageSize = static_cast<uint32_t>(size);
        return true;
    }
    return false;
}

// [SECTION] Hit masks

void HitMap::clear()
{
    // Position and the centred setting are not touched, so they survive a new load.
    data.reset();
    pixels = nullptr;
    maskWidth = maskHeight = bitCount = 0;
    rowStride = 0;
    topDown = false;
    targetWidth = targetHeight = 0;
}

bool HitMap::load(ResDat* record, int newTargetWidth, int newTargetHeight)
{
    // Clearing first means that each refusal below leaves an empty mask rather than the previous
    // one.
    clear();
    if (!record || !record->data) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(record->data);
    const size_t size = record->byteSize();
    ByteReader reader(bytes, size);
    if (size < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    reader.skip(10);
    const uint32_t pixelOffset = reader.u32();
    const uint32_t headerSize = reader.u32();
    // 64 bits, so that negating the lowest 32-bit height does not overflow.
    int64_t w = 0, h = 0;
    uint32_t bits = 0, compression = 0;
    // The 12-byte header has 16-bit sizes and no compression field, so compression stays 0; longer
    // headers have 32-bit sizes.
    if (headerSize == 12) {
        w = reader.u16();
        h = static_cast<int16_t>(reader.u16());
        reader.skip(2);
        bits = reader.u16();
    } else if (headerSize > 12) {
        w = static_cast<int32_t>(reader.u32());
        h = static_cast<int32_t>(reader.u32());
        reader.skip(2);
        bits = reader.u16();
        compression = reader.u32();
    } else {
        return false;
    }
    if (!reader.ok()) return false;
    // A negative height marks rows stored from the top down; otherwise the bottom row comes first.
    const bool down = h < 0;
    if (down) h = -h;
    if (w <= 0 || h <= 0 || w > newTargetWidth / 2 || h > newTargetHeight / 2) return false;
    if ((bits != 1 && bits != 4 && bits != 8) || compression != 0) return false;
    // Rows are padded to four bytes; every row must lie inside the data.
    const uint64_t stride = ((uint64_t(w) * bits + 31) / 32) * 4;
    if (pixelOffset > size || stride * uint64_t(h) > size - pixelOffset) return false;

    // The reference keeps the bytes alive, since pixels points into the record and nothing is
    // copied.
    data.assign(record);
    pixels = bytes + pixelOffset;
    maskWidth = static_cast<int>(w);
    maskHeight = static_cast<int>(h);
    bitCount = static_cast<int>(bits);
    rowStride = static_cast<uint32_t>(stride);
    topDown = down;
    targetWidth = newTargetWidth;
    targetHeight = newTargetHeight;
    return true;
}

int HitMap::getValue(float px, float py) const
{
    if (!data || !pixels) return 0;
    float rx = px - x;
    float ry = py - y;
    if (centred) {
        rx += targetWidth / 2;
        ry += targetHeight / 2;
    }
    // Tested before the conversion to int, which cuts toward zero and would turn -0.5 into column
    // 0.
    if (rx < 0.0f || ry < 0.0f) return 0;
    // Scales the point from target to mask: a mask 100 wide over a target 200 wide maps rx = 50 to
    // column 25.
    const float fx = static_cast<float>(maskWidth) / static_cast<float>(targetWidth) * rx;
    const float fy = static_cast<float>(maskHeight) / static_cast<float>(targetHeight) * ry;
    if (fx >= static_cast<float>(maskWidth) || fy >= static_cast<float>(maskHeight)) return 0;
    const int mx = static_cast<int>(fx);
    const int my = static_cast<int>(fy);
    // For a bottom-up mask of 10 rows, the top row my = 0 is stored as row 9.
    const int row = topDown ? my : maskHeight - my - 1;
    const uint64_t bit = uint64_t(mx) * bitCount;
    const uint8_t byte = pixels[uint64_t(row) * rowStride + bit / 8];
    // The leftmost pixel sits in the highest bits. At 4 bits, column 3 starts at bit 12: byte 1,
    // shift 8 - 4 - 4 = 0, the low half; column 2 has shift 4, the high half.
    const int shift = 8 - bitCount - static_cast<int>(bit % 8);
    return (byte >> shift) & ((1 << bitCount) - 1);
}
