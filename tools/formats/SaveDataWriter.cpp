/*
 * Builds save data by nesting: sections with their own checksums go into a player payload, and
 * buildSaveFile puts a 16-byte header with the payload's checksum in front. Because the outer
 * checksum is taken over the finished payload, a section marked badChecksum can sit in a frame
 * whose own checksum matches.
 */
#include "SaveDataWriter.h"

namespace Formats {

uint32_t saveChecksum(const uint8_t* bytes, size_t size)
{
    // Non-reflected table (polynomial 0x04C11DB7, most significant bit first) applied with the
    // right-shifting update, all ones in and complemented out.
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            // Entry 1 is shifted up to bit 31 in seven steps, and the eighth turns it into
            // 0x04C11DB7.
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            table[i] = c;
        }
        made = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    // Empty input gives 0, the starting value complemented.
    return ~crc;
}

std::vector<uint8_t> buildSaveFile(const SaveFileFrame& frame, const std::vector<uint8_t>& payload)
{
    ByteWriter w(ByteWriter::Order::Little);
    w.raw(frame.magic, 4);
    w.u32(frame.format);
    w.u32(static_cast<uint32_t>(payload.size()));
    const uint32_t checksum = saveChecksum(payload.data(), payload.size());
    w.u32(frame.badChecksum ? checksum ^ 0x1u : checksum);
    w.raw(payload);
    return w.take();
}

std::vector<uint8_t> buildPlayerPayload(const std::u16string& name, const std::vector<PlayerSection>& sections)
{
    ByteWriter w(ByteWriter::Order::Little);
    // The last of the 18 units is zero whatever the name, so a terminator follows even a name cut
    // to 17 units.
    for (size_t i = 0; i < 18; ++i) w.u16(i < 17 && i < name.size() ? name[i] : 0);
    w.u32(static_cast<uint32_t>(sections.size()));
    for (const PlayerSection& s : sections) {
        w.raw(s.tag, 4);
        w.u32(s.version);
        w.u32(static_cast<uint32_t>(s.bytes.size()));
        const uint32_t checksum = saveChecksum(s.bytes.data(), s.bytes.size());
        w.u32(s.badChecksum ? ~checksum : checksum);
        w.raw(s.bytes);
    }
    return w.take();
}

std::vector<uint8_t> buildLibraryPayload(std::vector<uint8_t> image)
{
    // A short image is extended with zeros so that the 4096 checksummed bytes exist. Bytes 4 to 7
    // lie outside the checksum and are kept.
    if (image.size() < 8 + 4096) image.resize(8 + 4096);
    const uint32_t checksum = saveChecksum(image.data() + 8, 4096);
    for (int i = 0; i < 4; ++i) image[size_t(i)] = static_cast<uint8_t>(checksum >> (8 * i));
    return image;
}

} // namespace Formats
