/*
 * Turns a replay block into a ReplayDump: the bytes are copied, brought to native order if needed,
 * validated, and only then taken apart into header, slots and games. The unpacking uses the
 * offsets and lengths of the game entries directly, so it must stay behind validateReplay. Event
 * regions are stacked from the top of the game area downwards, which is why the games have to be
 * visited in order.
 */
#include "ReplayReader.h"

#include "platform/ByteReader.h"

#include <cstdio>
#include <cstring>

namespace Formats {

using namespace Nubi::Replay;

namespace {

bool failWith(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

} // namespace

bool readReplay(const uint8_t* data, size_t size, ReplayDump& out, std::string* error)
{
    out = ReplayDump{};
    if (!data || size != kReplayBytes) return failWith(error, replayCheckText(ReplayCheck::BadSize));
    // A copy is needed because the conversion below rewrites the block in place and the caller's
    // data is const.
    std::vector<uint8_t> block(data, data + size);
    // The magic tells the order: its bytes read 'P' 'R' 'E' 'P' in the native form.
    ByteReader magic(block.data(), block.size(), ByteReader::Order::Big);
    if (magic.u32() == kReplayMagic) {
        out.stored = true;
        convertReplayByteOrder(block.data(), block.size(), ReplayByteOrder::Stored);
    }
    const ReplayCheck check = validateReplay(block.data(), block.size());
    if (check != ReplayCheck::Ok) return failWith(error, replayCheckText(check));

    std::memcpy(&out.header, block.data(), sizeof out.header);
    std::memcpy(out.slots, block.data() + kSlotBlocksOffset, sizeof out.slots);
    const uint8_t* area = block.data() + kGameAreaOffset;
    size_t eventTop = kGameAreaBytes;
    for (int g = 0; g < out.header.gameCount; ++g) {
        ReplayGameDump game;
        std::memcpy(&game.entry, area + kGameEntryBytes * size_t(g), sizeof game.entry);
        for (int p = 0; p < kMaxSlots; ++p) {
            const uint8_t* stream = area + game.entry.streamOffset[p];
            const size_t length = game.entry.streamLength[p];
            if (length == 0) continue;
            // The stream is measured before it is decoded, since a two-byte repeat can stand for
            // as many as 256 frames.
            const int64_t frames = inputStreamFrames(stream, length);
            game.frames[p].resize(size_t(frames));
            decodeInputStream(stream, length, game.frames[p].data(), game.frames[p].size());
        }
        // Events lie below the region's marker, the first one highest.
        const size_t low = eventTop - game.entry.eventBytes;
        ByteReader region(area + low, game.entry.eventBytes, ByteReader::Order::Little);
        region.seek(game.entry.eventBytes - kEventMarkerBytes);
        const uint16_t count = region.u16();
        for (size_t e = 0; e < count; ++e) {
            // Event e lies e + 1 records below the marker, so stepping downwards yields the events
            // in logging order.
            region.seek(game.entry.eventBytes - kEventMarkerBytes - kEventBytes * (e + 1));
            game.events.push_back(region.u64());
        }
        // On this failure `out` keeps the header, the slots and the games before this one.
        if (!region.ok()) return failWith(error, replayCheckText(ReplayCheck::BadEvents));
        eventTop = low;
        out.games.push_back(std::move(game));
    }
    return true;
}

std::string replayNameText(const char16_t* name)
{
    std::string text;
    // A name that fills all kNameUnits needs no terminator.
    for (int i = 0; i < kNameUnits && name[i]; ++i) {
        const char16_t c = name[i];
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char buffer[8];
            // Six characters and the terminator fit the buffer. A surrogate pair comes out as two
            // escapes.
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
            text += buffer;
        }
    }
    return text;
}

} // namespace Formats
