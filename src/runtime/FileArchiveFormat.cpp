// The archive container (".narc") and the packed container ("COMP").
//
// Archive: a 16-byte header (magic "NARC", byte-order mark, version 0x0100, file size,
// header size, chunk count), the member chunk at offset 16 (magic "BTAF", size, member
// count, reserved, then {start, end} per member relative to the data base), the name
// chunk header right after the table (its size only enters the data-base sum), an
// 8-byte data chunk header, then the members. Every field is in the file's byte order.
//
// "COMP": tag, a little-endian size word (bits 8-31 unpacked size, bits 0-7 passed on),
// then the packed bytes: a zlib stream.

#include "runtime/FileArchive.h"

#include "platform/SysInflate.h"
#include "platform/ByteReader.h"
#include "runtime/FileArchiveInternal.h"
#include "runtime/FileInputStream.h"
#include "runtime/Memory.h"

#include <cstring>

namespace {

constexpr uint32_t kArchiveMagic = 0x4352414E;
constexpr uint16_t kByteOrderMark = 0xFFFE;
constexpr uint16_t kArchiveVersion = 0x0100;
constexpr uint32_t kMemberChunkMagic = 0x46415442;
constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kMemberChunkHeaderBytes = 12;
constexpr uint32_t kNameChunkHeaderBytes = 8;
constexpr uint32_t kDataChunkHeaderBytes = 8;

// Rewrite `count` 32/16-bit fields at `p` from the file's order into native order.
void toNative32(uint8_t* p, size_t count, ByteReader::Order order)
{
    ByteReader r(p, count * 4, order);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = r.u32();
        std::memcpy(p + 4 * i, &v, 4);
    }
}

void toNative16(uint8_t* p, ByteReader::Order order)
{
    ByteReader r(p, 2, order);
    uint16_t v = r.u16();
    std::memcpy(p, &v, 2);
}

// Read `count` bytes at `offset` of the slot's archive (image or stream); false when
// they lie past the end of the file.
bool readAt(ArchiveSlot* slot, uint64_t offset, void* out, uint32_t count)
{
    if (offset + count > slot->size) return false;
    if (slot->image) {
        std::memcpy(out, slot->image + offset, count);
        return true;
    }
    return slot->stream->seek(static_cast<int32_t>(offset), 0) == 0 && slot->stream->read(out, count) == count;
}

bool parse(ArchiveSlot* slot)
{
    if (!slot->image && !slot->stream) return false;
    if (!slot->image && slot->size > 0x7FFFFFFFu) return false;  // stream seeks are 32-bit

    uint8_t header[kHeaderBytes];
    if (!readAt(slot, 0, header, kHeaderBytes)) return false;
    ByteReader bom(header + 4, 2, ByteReader::Order::Little);
    const ByteReader::Order order = bom.u16() == kByteOrderMark ? ByteReader::Order::Little : ByteReader::Order::Big;
    ByteReader h(header, kHeaderBytes, order);
    const uint32_t magic = h.u32();
    h.u16();  // byte-order mark
    const uint16_t version = h.u16();
    h.u32();  // file size: not used
    const uint16_t headerSize = h.u16();
    if (magic != kArchiveMagic || version != kArchiveVersion) return false;

    uint8_t chunk[kMemberChunkHeaderBytes];
    if (!readAt(slot, kHeaderBytes, chunk, kMemberChunkHeaderBytes)) return false;
    ByteReader c(chunk, kMemberChunkHeaderBytes, order);
    const uint32_t chunkMagic = c.u32();
    const uint32_t memberChunkSize = c.u32();
    const uint16_t count = c.u16();
    if (chunkMagic != kMemberChunkMagic) return false;

    const uint64_t tableOffset = kHeaderBytes + kMemberChunkHeaderBytes;
    const uint32_t tableBytes = uint32_t(count) * 8;
    if (tableOffset + tableBytes + kNameChunkHeaderBytes > slot->size) return false;

    uint8_t nameChunk[kNameChunkHeaderBytes];
    if (!readAt(slot, tableOffset + tableBytes, nameChunk, kNameChunkHeaderBytes)) return false;
    ByteReader n(nameChunk, kNameChunkHeaderBytes, order);
    n.u32();  // name chunk magic: not checked
    const uint32_t nameChunkSize = n.u32();

    const uint64_t dataBase = uint64_t(headerSize) + memberChunkSize + nameChunkSize + kDataChunkHeaderBytes;
    if (dataBase > slot->size) return false;

    uint32_t* table = nullptr;
    if (slot->image) {
        table = reinterpret_cast<uint32_t*>(slot->image + tableOffset);
        if (order == ByteReader::Order::Big) {
            // The image is turned little-endian in place, so a second parse of the same
            // bytes would read it as such; the header-parsed bit keeps that from happening.
            toNative32(slot->image, 1, order);
            toNative16(slot->image + 4, order);
            toNative16(slot->image + 6, order);
            toNative32(slot->image + 8, 1, order);
            toNative16(slot->image + 12, order);
            toNative16(slot->image + 14, order);
            toNative32(slot->image + kHeaderBytes, 2, order);
            toNative16(slot->image + 24, order);
            toNative16(slot->image + 26, order);
        }
        toNative32(slot->image + tableOffset, size_t(count) * 2, order);
    } else if (count > 0) {
        table = static_cast<uint32_t*>(fileAllocFlipped(tableBytes, 1, 64, 1));
        if (!table) return false;
        if (!readAt(slot, tableOffset, table, tableBytes)) {
            memFree(table);
            return false;
        }
        toNative32(reinterpret_cast<uint8_t*>(table), size_t(count) * 2, order);
    }
    slot->memberTable = table;
    slot->memberCount = count;
    slot->dataBase = static_cast<uint32_t>(dataBase);
    return true;
}

} // namespace

bool fileParseArchiveHeader(ArchiveSlot* slot)
{
    if (!slot) return false;
    if (slot->flags & kArchiveHeaderParsed) return true;
    if (parse(slot)) {
        slot->flags |= kArchiveHeaderParsed;
        return true;
    }
    // The caller clears the slot; what the slot read is released here.
    if (slot->stream) {
        fileDeleteStream(slot->stream);
        slot->stream = nullptr;
    } else {
        memFree(slot->image);
        slot->image = nullptr;
    }
    return false;
}

bool fileUnpackComp(const void* block, uint32_t blockSize, void* out, uint32_t capacity)
{
    ByteReader r(block, blockSize, ByteReader::Order::Little);
    const uint32_t unpacked = r.u32() >> 8;
    const uint8_t* packed = r.view(r.remaining());
    if (!r.ok() || !packed || unpacked > capacity || (unpacked > 0 && !out)) return false;
    return sysInflate(packed, blockSize - 4, out, unpacked);
}
