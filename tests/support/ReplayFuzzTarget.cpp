/*
 * The bytes are tried as they stand and then as a copy converted from each byte order, and every
 * block that passes validateReplay() is walked the way a player would read it. The dump reader
 * gets the raw bytes even when validation refuses them. Converting there and back must restore the
 * input exactly; a mismatch comes back as false, which the fuzz entry turns into an abort. The
 * seeds are complete replays from the project's own writer.
 */
#include "ReplayFuzzTarget.h"

#include "formats/ReplayReader.h"
#include "formats/ReplayWriter.h"
#include "online/ReplayFormat.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace Nubi::Replay;

// What the replay player takes from a checked block: the entries of the slots, the rule
// options, and every game's inputs frame by frame and its events.
void playThrough(const uint8_t* data)
{
    // Call this only after validateReplay() answered Ok: the stream offsets and lengths below are
    // used without another check.
    const ReplayBlock& block = *reinterpret_cast<const ReplayBlock*>(data);
    const ReplayHeader& header = block.header;
    for (int slot = 0; slot < header.playerCount && slot < kMaxSlots; ++slot) {
        MatchEntry entry{};
        slotBlockToEntry(block.slots[slot], header.players[slot], slot == header.localSlot, slot == 0, entry);
    }
    BlazeRuleOptions blaze{};
    ClassicRuleOptions classic{};
    headerToRuleOptions(header, blaze);
    headerToRuleOptions(header, classic);

    // Static keeps these 64 KiB off the stack. Bytes left by an earlier stream are not read, as
    // the loop stops at the count just decoded.
    static uint8_t frames[1 << 16];
    // Volatile, so the compiler cannot drop the reads of the decoded data.
    volatile uint32_t sink = 0;
    for (int g = 0; g < header.gameCount; ++g) {
        const ReplayGameEntry& game = replayGameEntry(block, g);
        for (int slot = 0; slot < header.playerCount && slot < kMaxSlots; ++slot) {
            const uint8_t* stream = block.gameArea + game.streamOffset[slot];
            const size_t length = game.streamLength[slot];
            inputStreamFrames(stream, length);
            const int written = decodeInputStream(stream, length, frames, sizeof frames);
            for (int f = 0; f < written; ++f) sink = sink + frames[f];
        }
        const ReplayEventRegion region = replayEventRegion(block, g);
        // Takes whole 8-byte words only: a region of 20 bytes gives words at 0 and 8 and leaves
        // the last 4. The memcpy allows any alignment.
        for (size_t at = 0; at + 8 <= region.length; at += 8) {
            uint64_t word = 0;
            std::memcpy(&word, block.gameArea + region.offset + at, 8);
            sink = sink + unpackReplayEvent(word).value;
        }
    }
}

} // namespace

bool replayFuzzReadAll(const uint8_t* data, size_t size)
{
    if (validateReplay(data, size) == ReplayCheck::Ok) playThrough(data);
    Formats::ReplayDump dump;
    Formats::readReplay(data, size, dump);

    // Either byte order converted to the other and back is the block again; a stored block
    // turned native is checked and played as a loaded one is.
    for (ReplayByteOrder from : {ReplayByteOrder::Stored, ReplayByteOrder::Native}) {
        // Conversion works in place, so it gets a copy and data stays intact for the comparison.
        std::vector<uint8_t> copy(data, data + size);
        // A refused conversion is no failure; that direction is skipped.
        if (!convertReplayByteOrder(copy.data(), copy.size(), from)) continue;
        if (from == ReplayByteOrder::Stored && validateReplay(copy.data(), copy.size()) == ReplayCheck::Ok)
            playThrough(copy.data());
        const ReplayByteOrder back = from == ReplayByteOrder::Stored ? ReplayByteOrder::Native : ReplayByteOrder::Stored;
        // The result is not looked at, because the byte comparison decides whether the way back
        // worked.
        convertReplayByteOrder(copy.data(), copy.size(), back);
        if (std::memcmp(copy.data(), data, size) != 0) return false;
    }
    return true;
}

extern "C" int replayFuzzTestOneInput(const uint8_t* data, size_t size)
{
    if (!replayFuzzReadAll(data, size)) std::abort();
    return 0;
}

std::vector<std::vector<uint8_t>> replayFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int games : {1, 2, 5}) {
        Formats::ReplaySpec spec;
        // The five-game replay has four players, the others two.
        spec.header.playerCount = static_cast<uint8_t>(games == 5 ? 4 : 2);
        for (int p = 0; p < spec.header.playerCount; ++p) spec.header.players[p].rosterSlot = uint8_t(p | kRosterSlotValid);
        for (int g = 0; g < games; ++g) {
            Formats::ReplayGameSpec game;
            game.seed = uint32_t(g * 77);
            // Slot p holds each value for 3 + p frames, so run lengths differ: over 120 frames
            // slot 0 goes from 0 to 39, slot 3 from 0 to 19.
            for (int p = 0; p < spec.header.playerCount; ++p)
                for (int f = 0; f < 120; ++f) game.frames[p].push_back(uint8_t((f / (3 + p)) & 0x7F));
            // Game g gets 3 + g events, each a different multiple, so the event regions differ in
            // length.
            for (int e = 0; e < 3 + g; ++e) game.events.push_back(0x0123456789ull * uint64_t(e + 1));
            spec.games.push_back(game);
        }
        seeds.push_back(Formats::buildReplay(spec));
        // Each spec is built a second time with the flag set, which makes six seeds in all.
        seeds.push_back(Formats::buildReplay(spec, true));
    }
    return seeds;
}
