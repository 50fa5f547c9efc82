/*
 * Lays out a replay block from a ReplaySpec. The game entries open the game area, the input
 * streams follow them upwards, and the event regions grow down from its end; an empty vector is
 * returned when the two would overlap. The block is built in native order and converted once, as
 * the last step.
 */
#include "ReplayWriter.h"

#include <cstring>

namespace Formats {

using namespace Nubi::Replay;

// A single frame becomes one byte. A run of 2 to 256 frames becomes the value with kInputRepeat
// set, then the run length minus one: 5, 5, 5, 9 gives 5 | kInputRepeat, 2, 9.
std::vector<uint8_t> encodeInputFrames(const std::vector<uint8_t>& frames)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < frames.size()) {
        const uint8_t value = frames[i] & kInputValueMask;
        size_t run = 1;
        while (i + run < frames.size() && run < 256 && (frames[i + run] & kInputValueMask) == value) ++run;
        if (run == 1) {
            out.push_back(value);
        } else {
            out.push_back(value | kInputRepeat);
            out.push_back(static_cast<uint8_t>(run - 1));
        }
        i += run;
    }
    return out;
}

std::vector<uint8_t> buildReplay(const ReplaySpec& spec, bool stored)
{
    std::vector<uint8_t> block(kReplayBytes, 0);
    ReplayHeader header = spec.header;
    header.magic = kReplayMagic;
    header.version = kReplayVersion;
    header.gameCount = static_cast<uint16_t>(spec.games.size());
    if (spec.games.size() > size_t(kMaxGames)) return {};

    uint8_t* area = block.data() + kGameAreaOffset;
    size_t streamAt = kGameEntryBytes * spec.games.size();
    size_t eventTop = kGameAreaBytes;
    for (size_t g = 0; g < spec.games.size(); ++g) {
        const ReplayGameSpec& game = spec.games[g];
        ReplayGameEntry entry{};
        entry.seed = game.seed;
        entry.haltFrame = game.haltFrame;
        for (int p = 0; p < kMaxSlots; ++p) {
            const std::vector<uint8_t> bytes = encodeInputFrames(game.frames[p]);
            // This guards only the end of the area. A stream that runs into an earlier game's
            // events is caught by the region check below.
            if (streamAt + bytes.size() > kGameAreaBytes) return {};
            entry.streamOffset[p] = static_cast<uint32_t>(streamAt);
            entry.streamLength[p] = static_cast<uint32_t>(bytes.size());
            if (!bytes.empty()) std::memcpy(area + streamAt, bytes.data(), bytes.size());
            streamAt += bytes.size();
        }
        const size_t regionBytes = kEventMarkerBytes + kEventBytes * game.events.size();
        // regionBytes > eventTop must be ruled out before the unsigned subtraction, which would
        // wrap around. The region may touch the streams but not overlap them.
        if (game.events.size() > 0xFFFF || regionBytes > eventTop || eventTop - regionBytes < streamAt) return {};
        const ReplayEventMarker marker{static_cast<uint16_t>(game.events.size()), kEventMarkerTag};
        std::memcpy(area + eventTop - kEventMarkerBytes, &marker, sizeof marker);
        for (size_t e = 0; e < game.events.size(); ++e) {
            // Event 0 goes directly below the marker and later ones further down, lowest byte
            // first.
            uint8_t* at = area + eventTop - kEventMarkerBytes - kEventBytes * (e + 1);
            for (size_t b = 0; b < kEventBytes; ++b) at[b] = static_cast<uint8_t>(game.events[e] >> (8 * b));
        }
        eventTop -= regionBytes;
        entry.eventBytes = static_cast<uint32_t>(regionBytes);
        std::memcpy(area + kGameEntryBytes * g, &entry, sizeof entry);
    }
    if (streamAt > eventTop) return {};
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + kSlotBlocksOffset, spec.slots, sizeof spec.slots);
    // The last argument names the order the block is in now, not the one wanted.
    if (stored) convertReplayByteOrder(block.data(), block.size(), ReplayByteOrder::Native);
    return block;
}

} // namespace Formats
