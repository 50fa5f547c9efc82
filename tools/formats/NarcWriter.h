#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteWriter.h"

// Writer of the game's archives (".narc") and of the packed "COMP" container: the exact
// inverse of the runtime's reader, in either byte order.
namespace Formats {

// Wrap bytes in a "COMP" container: tag, size word (unpacked size << 8 | lowByte) and the
// zlib stream of the bytes. The container is little-endian in every archive.
std::vector<uint8_t> packComp(const std::vector<uint8_t>& bytes, uint8_t lowByte = 0);

class NarcWriter {
public:
    // Append a member; with `packed` it is stored as a "COMP" container. Returns its index.
    size_t add(std::vector<uint8_t> bytes, bool packed = false);
    // Append a member stored exactly as given (for hand-made containers).
    size_t addStored(std::vector<uint8_t> stored);
    size_t count() const { return members_.size(); }

    // The archive file in the given byte order.
    std::vector<uint8_t> build(ByteWriter::Order order = ByteWriter::Order::Little) const;

private:
    std::vector<std::vector<uint8_t>> members_;
};

// Offsets of an archive built by NarcWriter.
constexpr size_t kNarcHeaderSize = 16;
constexpr size_t kNarcMemberTable = 28;

// Ways to break an archive on purpose, each one a fault the reader must survive.
enum class NarcDefect {
    BadMagic,          // first four bytes are not "NARC"
    BadVersion,        // version other than 0x0100
    BadChunkMagic,     // member chunk magic wrong
    ShortHeader,       // file cut inside the 16-byte header
    TruncatedTable,    // file cut inside the member table
    MemberPastEnd,     // the last member's end lies beyond the file
    EndBeforeStart,    // the first member's end lies before its start
    OffsetOverflow,    // the first member's start and end near 4 GiB
    HugeCount,         // member count larger than the table the file holds
    HugeNameChunk,     // name chunk size that puts the data base past the file
    TruncatedData,     // the file cut in the middle of the member data
};

// Apply one defect to an archive made by NarcWriter::build (either byte order).
void narcCorrupt(std::vector<uint8_t>& archive, NarcDefect defect);

// Every defect, for table-driven tests.
std::vector<NarcDefect> narcAllDefects();
const char* narcDefectName(NarcDefect defect);

// Write bytes to a file in a folder that exists; false when any byte did not reach it (the
// flush and the close are checked too), with "<path>: <reason>" in `error` when given.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
// The same after creating the file's missing parent folders, for a tree the caller lays out.
bool writeFileBytesMakingFolders(const std::string& path, const std::vector<uint8_t>& bytes,
                                 std::string* error = nullptr);
// Read a whole file; false on failure.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

} // namespace Formats
