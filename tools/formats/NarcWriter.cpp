/*
 * Builds NARC archives in memory, damages finished ones in chosen ways, and moves whole files
 * between memory and disk. Members are collected in order, either as given or zlib-packed behind a
 * COMP header, and building lays out the header, member table, name chunk and padded data from
 * that list without changing it. The corruption code relies on this exact layout and patches
 * fields at fixed offsets in the archive's own byte order, so a layout change in the builder must
 * be carried over there. File helpers report failure by return value, the writers with a reason as
 * well.
 */
#include "NarcWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Formats {

namespace {

constexpr uint32_t kMagic = 0x4352414E;       // "NARC" read little-endian
constexpr uint16_t kByteOrderMark = 0xFFFE;
constexpr uint16_t kVersion = 0x0100;
constexpr uint32_t kMemberChunk = 0x46415442; // "BTAF"
constexpr uint32_t kNameChunk = 0x464E5442;   // "BTNF"
constexpr uint32_t kDataChunk = 0x46494D47;   // "GMIF"

size_t pad4(size_t n) { return (n + 3) & ~size_t(3); }

// Field writes into an existing archive in its own byte order.
struct Patcher {
    // A reference, so patches land in the caller's archive; at() throws std::out_of_range for a
    // field beyond its end.
    std::vector<uint8_t>& bytes;
    bool little;
    void put(size_t offset, uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes.at(offset + i) = static_cast<uint8_t>(v >> (little ? 8 * i : 8 * (width - 1 - i)));
    }
    uint32_t get(size_t offset, int width) const
    {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= uint32_t(bytes.at(offset + i)) << (little ? 8 * i : 8 * (width - 1 - i));
        return v;
    }
};

} // namespace

// The size field holds the unpacked length in its upper 24 bits and lowByte below: 0x1234 bytes
// with a low byte of 0 give 0x00123400. That is why larger input is refused.
std::vector<uint8_t> packComp(const std::vector<uint8_t>& bytes, uint8_t lowByte)
{
    if (bytes.size() > 0xFFFFFF) throw std::length_error("COMP holds at most 16 MiB - 1");
    uLongf packedSize = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> packed(packedSize);
    // Level 8, not 9: level 9 took the asset generator almost twice as long for an asset
    // root 0.4% smaller, and the game inflates either the same way. Lower levels would push the
    // root past its 50 MB.
    if (compress2(packed.data(), &packedSize, bytes.data(), static_cast<uLong>(bytes.size()), 8) != Z_OK)
        throw std::runtime_error("zlib compress2 failed");
    // compress2 has replaced the worst-case bound in packedSize with the real length, so the
    // unused tail is dropped here.
    packed.resize(packedSize);

    ByteWriter w(ByteWriter::Order::Little);
    w.raw("COMP", 4);
    w.u32(static_cast<uint32_t>(bytes.size()) << 8 | lowByte);
    w.raw(packed);
    return w.take();
}

size_t NarcWriter::add(std::vector<uint8_t> bytes, bool packed)
{
    members_.push_back(packed ? packComp(bytes) : std::move(bytes));
    return members_.size() - 1;
}

// Stores the bytes unchanged, for data already in its final form such as packComp output.
size_t NarcWriter::addStored(std::vector<uint8_t> stored)
{
    members_.push_back(std::move(stored));
    return members_.size() - 1;
}

std::vector<uint8_t> NarcWriter::build(ByteWriter::Order order) const
{
    if (members_.size() > 0xFFFF) throw std::length_error("an archive holds at most 65535 members");
    const uint16_t n = static_cast<uint16_t>(members_.size());
    const uint32_t memberChunkSize = 12 + 8u * n;
    const uint32_t nameChunkSize = 16; // header plus one empty root entry; never read

    ByteWriter w(order);
    w.u32(kMagic);
    w.u16(kByteOrderMark);
    w.u16(kVersion);
    w.u32(0); // file size, patched below
    w.u16(static_cast<uint16_t>(kNarcHeaderSize));
    w.u16(3);

    w.u32(kMemberChunk);
    w.u32(memberChunkSize);
    w.u16(n);
    w.u16(0);
    // Offsets count from the first data byte. Ends are the true sizes and only the starts are
    // aligned: members of 5 and 8 bytes get {0, 5} and {8, 16}, leaving offset at 16 as the padded
    // total.
    uint32_t offset = 0;
    for (const auto& m : members_) {
        w.u32(offset);
        w.u32(offset + static_cast<uint32_t>(m.size()));
        offset += static_cast<uint32_t>(pad4(m.size()));
    }

    w.u32(kNameChunk);
    w.u32(nameChunkSize);
    w.u32(4);
    w.u16(0);
    w.u16(1);

    w.u32(kDataChunk);
    w.u32(8 + offset);
    for (const auto& m : members_) {
        w.raw(m);
        w.zeros(pad4(m.size()) - m.size());
    }
    // The total is known only after the last member's padding has been written.
    w.patch32(8, static_cast<uint32_t>(w.size()));
    return w.take();
}

// A new defect has to be added here, in narcDefectName and in narcCorrupt.
std::vector<NarcDefect> narcAllDefects()
{
    return {NarcDefect::BadMagic,       NarcDefect::BadVersion,    NarcDefect::BadChunkMagic,
            NarcDefect::ShortHeader,    NarcDefect::TruncatedTable, NarcDefect::MemberPastEnd,
            NarcDefect::EndBeforeStart, NarcDefect::OffsetOverflow, NarcDefect::HugeCount,
            NarcDefect::HugeNameChunk,  NarcDefect::TruncatedData};
}

const char* narcDefectName(NarcDefect defect)
{
    switch (defect) {
    case NarcDefect::BadMagic: return "BadMagic";
    case NarcDefect::BadVersion: return "BadVersion";
    case NarcDefect::BadChunkMagic: return "BadChunkMagic";
    case NarcDefect::ShortHeader: return "ShortHeader";
    case NarcDefect::TruncatedTable: return "TruncatedTable";
    case NarcDefect::MemberPastEnd: return "MemberPastEnd";
    case NarcDefect::EndBeforeStart: return "EndBeforeStart";
    case NarcDefect::OffsetOverflow: return "OffsetOverflow";
    case NarcDefect::HugeCount: return "HugeCount";
    case NarcDefect::HugeNameChunk: return "HugeNameChunk";
    case NarcDefect::TruncatedData: return "TruncatedData";
    }
    return "?";
}

void narcCorrupt(std::vector<uint8_t>& archive, NarcDefect defect)
{
    // 36 bytes reach through the name chunk's size field when there are no members, the furthest
    // field patched in an empty archive.
    if (archive.size() < 36) throw std::invalid_argument("not an archive made by NarcWriter");
    // The mark 0xFFFE is stored as FE FF in a little-endian archive.
    Patcher p{archive, archive[4] == 0xFE && archive[5] == 0xFF};
    const uint32_t n = p.get(24, 2);
    const size_t table = kNarcMemberTable;
    const size_t nameChunk = table + 8 * n;
    auto needMember = [&] {
        if (n == 0) throw std::invalid_argument("defect needs a member");
    };
    switch (defect) {
    case NarcDefect::BadMagic: archive[0] ^= 0x20; break;
    case NarcDefect::BadVersion: p.put(6, 0x0200, 2); break;
    case NarcDefect::BadChunkMagic: p.put(16, 0x46415443, 4); break;
    case NarcDefect::ShortHeader: archive.resize(10); break;
    case NarcDefect::TruncatedTable:
        needMember();
        // Cuts the last entry's end offset and one byte of its start.
        archive.resize(table + 8 * n - 5);
        break;
    case NarcDefect::MemberPastEnd:
        needMember();
        // The end is relative to the data, which starts well after byte 0, so the whole file's
        // size always points past the end.
        p.put(table + 8 * (n - 1) + 4, archive.size(), 4);
        break;
    case NarcDefect::EndBeforeStart:
        needMember();
        p.put(table, 8, 4);
        p.put(table + 4, 4, 4);
        break;
    case NarcDefect::OffsetOverflow:
        needMember();
        // Start stays below end, so the pair looks ordered, but adding the data position wraps in
        // 32 bits: with one member the data begins at 60, and 0xFFFFFFF0 + 60 becomes 44.
        p.put(table, 0xFFFFFFF0u, 4);
        p.put(table + 4, 0xFFFFFFFCu, 4);
        break;
    case NarcDefect::HugeCount: p.put(24, 0xFFFF, 2); break;
    case NarcDefect::HugeNameChunk: p.put(nameChunk + 4, 0xFFFFFF00u, 4); break;
    case NarcDefect::TruncatedData:
        needMember();
        // The data starts 24 bytes after the name chunk does: 16 for that chunk and 8 for the data
        // header. Half of the data plus one byte goes, so 16 bytes keep 7.
        archive.resize(archive.size() - (archive.size() - nameChunk - 24) / 2 - 1);
        break;
    }
}

namespace {

bool failWith(std::string* error, const std::string& path, const std::string& reason)
{
    if (error) *error = path + ": " + reason;
    return false;
}

} // namespace

// Opening with "wb" empties an existing file first, so a failed write loses the old contents too.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    // A stdio stream, not an ofstream: its fflush and fclose answers say whether the bytes
    // reached the file (a full disk shows only there, after every write was taken).
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return failWith(error, path, std::strerror(errno));
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The first failure's errno is saved at once because later calls may overwrite it; EIO stands
    // in when errno is 0. The stream is closed even after a failed write or flush.
    int reason = written ? 0 : errno;
    if (std::fflush(out) != 0 && !reason) reason = errno ? errno : EIO;
    if (std::fclose(out) != 0 && !reason) reason = errno ? errno : EIO;
    if (!written && !reason) reason = EIO;
    if (!reason) return true;
    // What did reach a regular file is a truncated copy that a later build would take for
    // finished: it goes (a device such as /dev/full stays as it is).
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    return failWith(error, path, std::strerror(reason));
}

bool writeFileBytesMakingFolders(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    const std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        // Folders that already exist leave ec clear, so only a real failure stops here, and the
        // message names the folder instead of the file.
        if (ec) return failWith(error, target.parent_path().string(), ec.message());
    }
    return writeFileBytes(path, bytes, error);
}

// Replaces the contents of bytes, but leaves them untouched when the file cannot be opened.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace Formats
