// The replay block: input coding, event packing, byte-order conversion, header comparison,
// entry conversions and the validation every outside block goes through.

#include "formats/ReplayReader.h"
#include "formats/ReplayWriter.h"
#include "online/ReplayFormat.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace replay_format_test {

namespace {

using namespace Nubi::Replay;
using Bytes = std::vector<uint8_t>;

// Clears the whole field before copying, so no stale units stay behind the text when blocks are
// later compared byte by byte. `out` must hold kNameUnits units. A text of kNameUnits units or
// more is cut there and gets no terminator; the names passed in this document are short enough to
// keep one.
void setName(char16_t* out, const std::u16string& text)
{
    std::memset(out, 0, sizeof(char16_t) * kNameUnits);
    std::memcpy(out, text.data(), sizeof(char16_t) * std::min<size_t>(text.size(), kNameUnits));
}

// A match of `games` games for `players` players with varied inputs and some events.
Formats::ReplaySpec sampleSpec(int games, int players = 2)
{
    // The result depends only on `games` and `players`, so a test can call this again later and
    // compare a decoded replay with a fresh copy of the same spec.
    Formats::ReplaySpec spec;
    ReplayHeader& h = spec.header;
    h.sceneKind = SceneKind::Versus;
    h.rule = 1;
    h.playerCount = static_cast<uint8_t>(players);
    h.gamesPerSet = 3;
    // Four different bytes, so a swapped, unswapped or half-swapped clock gives three different
    // values. The two halves of musicIndex below differ for the same reason.
    h.clockMs = 0x01020304;
    h.randomValue = 0xBEEF;
    h.year = 26;
    h.month = 12;
    h.day = 12;
    h.hour = 18;
    h.minute = 30;
    h.ruleA = 0x1234;
    h.musicIndex = 0x00050006;
    setName(h.ownerName, u"owner");
    for (int p = 0; p < players; ++p) {
        setName(h.players[p].name, p == 0 ? u"ALICE" : u"BOB");
        h.players[p].character = static_cast<uint16_t>(p + 3);
        h.players[p].rating = static_cast<uint16_t>(1500 + p);
        h.players[p].rankingA = 1000u * uint32_t(p + 1);
        h.players[p].rosterSlot = static_cast<uint8_t>(p | kRosterSlotValid);
        setName(spec.slots[p].name, u"second");
        spec.slots[p].character = static_cast<uint16_t>(p + 3);
        spec.slots[p].setWins = static_cast<uint16_t>(p);
        spec.slots[p].comRest = 0x0102;
    }
    for (int g = 0; g < games; ++g) {
        Formats::ReplayGameSpec game;
        // The unsigned product wraps modulo 2^32, which is well defined: game 0 gets 0x9E3779B9
        // and game 1 gets 0x3C6EF372.
        game.seed = 0x9E3779B9u * uint32_t(g + 1);
        // Only the second game carries a halt frame, so specs with two or more games hold both a
        // zero and a non-zero value.
        game.haltFrame = g == 1 ? 777 : 0;
        // Mixes changing values with idle runs. For player 0, frames 0 to 4 hold 0 to 4, frames 5
        // to 14 are zero, and frames 15 to 19 hold 15 to 19. Player 1 uses groups of six frames
        // instead of five. The mask keeps values below 0x80, because that bit marks a repeat in
        // the coded stream. Game g has 400 + 37 * g frames, so stream lengths differ between
        // games.
        for (int p = 0; p < players; ++p)
            for (int f = 0; f < 400 + 37 * g; ++f) game.frames[p].push_back(static_cast<uint8_t>((f / (5 + p)) % 3 == 0 ? f & 0x7F : 0));
        // Game g gets g + 2 raw 64-bit words that do not pass through packReplayEvent. Adding both
        // e and g makes the lists differ between games, so events read from the wrong game would
        // show up.
        for (int e = 0; e < g + 2; ++e) game.events.push_back(0x0000123456789ABCull + uint64_t(e) * 0x1111 + uint64_t(g));
        spec.games.push_back(game);
    }
    return spec;
}

// ---------------------------------------------------------------------------------------
// Input streams
// ---------------------------------------------------------------------------------------

TEST(ReplayInputStream, ThreeHundredIdleFramesAreTwoRuns)
{
    // A repeat is a byte with 0x80 set and the value in its low seven bits, followed by a count of
    // further frames. A pair therefore covers count + 1 frames: 255 gives 256, 43 gives 44, and
    // together they make the 300.
    const Bytes stream = Formats::encodeInputFrames(Bytes(300, 0));
    EXPECT_EQ(stream, (Bytes{0x80, 255, 0x80, 43}));
    EXPECT_EQ(inputStreamFrames(stream.data(), stream.size()), 300);
    uint8_t frames[320];
    EXPECT_EQ(decodeInputStream(stream.data(), stream.size(), frames, sizeof frames), 300);
}

TEST(ReplayInputStream, DecodesValuesRunsAndTheQuietTail)
{
    // One plain value, one repeat and two plain values: 5, then 0x83 with count 2 for three frames
    // of 3, then 1 and 0x7F. That is six frames from five bytes, and 0x7F is the largest value
    // that is still a plain one.
    const Bytes stream{0x05, 0x83, 2, 0x01, 0x7F};
    uint8_t frames[10];
    ASSERT_EQ(decodeInputStream(stream.data(), stream.size(), frames, sizeof frames), 6);
    // The return value counts only the six coded frames, but the comparison covers all ten. The
    // array starts uninitialised, so the four trailing zeros must be written by the decoder.
    EXPECT_EQ(Bytes(frames, frames + 10), (Bytes{5, 3, 3, 3, 1, 0x7F, 0, 0, 0, 0}));
}

TEST(ReplayInputStream, RepeatWithoutItsCountIsRefused)
{
    // The stream ends on a repeat byte with no count after it. Both functions must return -1 for
    // the whole stream rather than report the one good frame before it.
    const Bytes stream{0x05, 0x83};
    uint8_t frames[4];
    EXPECT_EQ(inputStreamFrames(stream.data(), stream.size()), -1);
    EXPECT_EQ(decodeInputStream(stream.data(), stream.size(), frames, sizeof frames), -1);
}

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------

TEST(ReplayEvent, PacksEveryFieldIntoItsBits)
{
    // delta 100, value 1234, kind 4, slot 2, chain 7, colours 0b10101, piece time 50/8 = 6.
    const FieldEventRecord e{1100, 1050, 2, 1234, 7, 0x15, 4};
    const uint64_t word = packReplayEvent(e, 1000);
    // From bit 0 upwards the widths are 13 for delta, 14 for value, 3 for kind, 2 for slot, 7 for
    // chain, 5 for colours and 6 for piece time, 50 bits in all. Delta is 1100 - 1000 = 100, and
    // the piece time is (1100 - 1050) / 8, rounded down to 6.
    const uint64_t expected = 100ull | 1234ull << 13 | 4ull << 27 | 2ull << 30 | 7ull << 32 | 0x15ull << 39 | 6ull << 44;
    EXPECT_EQ(word, expected);
    uint8_t bytes[8];
    // Takes the bytes out by shifting, low byte first, so the expected list does not depend on the
    // byte order of the machine running the test.
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(word >> (8 * i));
    EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{0x64, 0x40, 0x9A, 0xA0, 0x87, 0x6A, 0x00, 0x00}));
    const ReplayEventFields f = unpackReplayEvent(word);
    EXPECT_EQ(f.delta, 100u);
    EXPECT_EQ(f.value, 1234u);
    EXPECT_EQ(f.kind, 4u);
    EXPECT_EQ(f.slot, 2u);
    EXPECT_EQ(f.chainCount, 7u);
    EXPECT_EQ(f.colourMask, 0x15u);
    EXPECT_EQ(f.pieceTime, 6u);
}

TEST(ReplayEvent, FieldsAreClampedNeverWrapped)
{
    struct Case {
        const char* what;
        FieldEventRecord event;
        int64_t previous;
        ReplayEventFields expected;
    };
    // The two initialiser lists use different orders: the event puts slot third and kind last,
    // while the expected fields run delta, value, kind, slot, chain, colours, piece time. Event
    // {0, 0, 9, 0, 300, 0, 12} thus becomes kind 7, slot 3 and chain 127. A piece time of 1000
    // frames is cut to 511 and then divided by 8, giving 63. In the last row the frame differences
    // reach 2^32 - 1, so subtracting in 32 bits would overflow before the clamp.
    const Case cases[] = {
        {"delta of 9000 frames", {9000, 9000, 0, 0, 0, 0, 0}, 0, {8191, 0, 0, 0, 0, 0, 0}},
        {"event older than the last", {10, 10, 0, 0, 0, 0, 0}, 50, {0, 0, 0, 0, 0, 0, 0}},
        {"huge value", {0, 0, 0, 100000, 0, 0, 0}, 0, {0, 16383, 0, 0, 0, 0, 0}},
        {"negative value", {0, 0, 0, -5, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"kind, slot and chain above their widths", {0, 0, 9, 0, 300, 0, 12}, 0, {0, 0, 7, 3, 127, 0, 0}},
        {"colour mask keeps five bits", {0, 0, 0, 0, 0, 0xFF, 0}, 0, {0, 0, 0, 0, 0, 0x1F, 0}},
        {"piece time limited to 511 frames first", {1000, 0, 0, 0, 0, 0, 0}, 1000, {0, 0, 0, 0, 0, 0, 63}},
        {"piece time rounds toward zero", {15, 0, 0, 0, 0, 0, 0}, 15, {0, 0, 0, 0, 0, 0, 1}},
        {"piece started after the event", {0, 40, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"frames far apart in either direction", {INT32_MAX, INT32_MIN, 0, 0, 0, 0, 0}, INT32_MIN, {8191, 0, 0, 0, 0, 0, 63}},
    };
    for (const Case& c : cases) {
        const ReplayEventFields f = unpackReplayEvent(packReplayEvent(c.event, c.previous));
        EXPECT_EQ(f.delta, c.expected.delta) << c.what;
        EXPECT_EQ(f.value, c.expected.value) << c.what;
        EXPECT_EQ(f.slot, c.expected.slot) << c.what;
        EXPECT_EQ(f.kind, c.expected.kind) << c.what;
        EXPECT_EQ(f.chainCount, c.expected.chainCount) << c.what;
        EXPECT_EQ(f.colourMask, c.expected.colourMask) << c.what;
        EXPECT_EQ(f.pieceTime, c.expected.pieceTime) << c.what;
        // The field widths add up to 50 bits, so anything above that would mean a field spilled
        // past its place, even for these extreme inputs.
        EXPECT_EQ(packReplayEvent(c.event, c.previous) >> 50, 0u) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Byte order
// ---------------------------------------------------------------------------------------

class ReplayByteOrderTest : public ::testing::TestWithParam<int> {};

// Takes one block through native, stored and native again, checking the stored bytes along the
// way, then reads both forms back and compares them with the spec they were built from.
TEST_P(ReplayByteOrderTest, StoredFormRoundTripsAndKeepsStreamsAndEvents)
{
    const int games = GetParam();
    const Bytes native = Formats::buildReplay(sampleSpec(games));
    // Asserted rather than expected, because the code below indexes into the block at fixed
    // offsets and relies on the full size.
    ASSERT_EQ(native.size(), kReplayBytes);
    ASSERT_EQ(validateReplay(native.data(), native.size()), ReplayCheck::Ok);

    Bytes stored = native;
    // The conversion works in place, hence the copy above. Its last argument names the order the
    // bytes are in now, not the one wanted, so Native here produces the stored form.
    ASSERT_TRUE(convertReplayByteOrder(stored.data(), stored.size(), ReplayByteOrder::Native));
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4), (Bytes{0x50, 0x45, 0x52, 0x50}));
    EXPECT_EQ(Bytes(native.begin(), native.begin() + 4), (Bytes{0x50, 0x52, 0x45, 0x50}));
    EXPECT_EQ(stored, Formats::buildReplay(sampleSpec(games), true));
    // The game count in the stored form is big-endian.
    EXPECT_EQ(stored[0x14], 0);
    // The counts used here are at most 3, so the number fits in the low byte, which comes second
    // in the stored form.
    EXPECT_EQ(stored[0x15], games);

    // Input streams, filler and event regions are the same bytes; so are the event lengths.
    const size_t table = kGameAreaOffset + kGameEntryBytes * size_t(games);
    // `table` is the first byte after the entries in use, so the comparison runs from there to the
    // end of the block and moves with the game count.
    EXPECT_TRUE(std::equal(native.begin() + long(table), native.end(), stored.begin() + long(table)));
    for (int g = 0; g < games; ++g) {
        const size_t at = kGameAreaOffset + kGameEntryBytes * size_t(g) + offsetof(ReplayGameEntry, eventBytes);
        EXPECT_TRUE(std::equal(native.begin() + long(at), native.begin() + long(at) + 4, stored.begin() + long(at)));
        // The seed is converted.
        const size_t seed = kGameAreaOffset + kGameEntryBytes * size_t(g);
        // The seed is the first field of an entry, so its offset is that of the entry itself. For
        // game 0 the seed 0x9E3779B9 ends in 0x9E in the native form and must start with 0x9E in
        // the stored one.
        EXPECT_EQ(stored[seed], native[seed + 3]);
    }

    Bytes back = stored;
    // Passing Stored describes the current state of `back`. The game count has to be read in that
    // order, or the conversion would walk the wrong number of entries.
    ASSERT_TRUE(convertReplayByteOrder(back.data(), back.size(), ReplayByteOrder::Stored));
    EXPECT_EQ(back, native);

    // The reader takes either form and sees the same replay.
    Formats::ReplayDump a, b;
    ASSERT_TRUE(Formats::readReplay(native.data(), native.size(), a));
    ASSERT_TRUE(Formats::readReplay(stored.data(), stored.size(), b));
    EXPECT_FALSE(a.stored);
    EXPECT_TRUE(b.stored);
    // The `stored` flag only reports the form of the input; the header itself must come out in
    // native order in both dumps, byte for byte.
    EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof a.header), 0);
    ASSERT_EQ(a.games.size(), size_t(games));
    // Rebuilds the spec to check the values themselves. Comparing the two dumps alone would miss
    // an error that affects both forms alike.
    const Formats::ReplaySpec spec = sampleSpec(games);
    for (int g = 0; g < games; ++g) {
        EXPECT_EQ(a.games[g].events, spec.games[g].events);
        EXPECT_EQ(b.games[g].events, spec.games[g].events);
        EXPECT_EQ(a.games[g].entry.seed, spec.games[g].seed);
        for (int p = 0; p < 2; ++p) EXPECT_EQ(b.games[g].frames[p], spec.games[g].frames[p]);
    }
}

// The size of the game table depends on the count, so each value puts the start of the streams at
// a different offset. Two and three games also bring in the non-zero halt frame.
INSTANTIATE_TEST_SUITE_P(Games, ReplayByteOrderTest, ::testing::Values(1, 2, 3));

TEST(ReplayByteOrder, HeaderSwapIsItsOwnInverseAndTheHolderTracksTheOrder)
{
    Bytes block = Formats::buildReplay(sampleSpec(2));
    ReplayHeader h;
    // Copies the header out of the byte vector into a proper object instead of casting the
    // pointer, which keeps alignment and aliasing rules intact.
    std::memcpy(&h, block.data(), sizeof h);
    ReplayHeader twice = h;
    ReplayHeader::swapByteOrder(twice);
    EXPECT_NE(std::memcmp(&twice, &h, sizeof h), 0);
    // A rating of 1500 is 0x05DC and must read 0xDC05 after one swap. This pins a 16-bit field,
    // while the comparison above only shows that something changed.
    EXPECT_EQ(twice.players[0].rating, __builtin_bswap16(h.players[0].rating));
    ReplayHeader::swapByteOrder(twice);
    EXPECT_EQ(std::memcmp(&twice, &h, sizeof h), 0);

    const Bytes native = block;
    // The holder refers to the bytes of `block` and does not own a copy, so changes made through
    // it are visible in `block` itself. `native` keeps the starting bytes for comparison.
    ReplayHolder holder{block.data(), ReplayByteOrder::Native};
    // Asking for the order the holder already has must leave the bytes alone. An unconditional
    // swap here would flip the block while `order` still said Native.
    setReplayByteOrder(holder, ReplayByteOrder::Native);
    EXPECT_EQ(block, native);
    setReplayByteOrder(holder, ReplayByteOrder::Stored);
    EXPECT_EQ(holder.order, ReplayByteOrder::Stored);
    EXPECT_NE(block, native);
    setReplayByteOrder(holder, ReplayByteOrder::Native);
    EXPECT_EQ(block, native);
}

TEST(ReplayByteOrder, AbsurdGameCountConvertsOnlyTheGameArea)
{
    Bytes block = Formats::buildReplay(sampleSpec(1));
    // Both bytes are 0xFF, so the count reads 65535 in either byte order and both conversions see
    // the same number. The walk has to be bounded by the game area rather than by this count, and
    // the round trip must restore each byte.
    block[0x14] = 0xFF;
    block[0x15] = 0xFF;
    const Bytes before = block;
    ASSERT_TRUE(convertReplayByteOrder(block.data(), block.size(), ReplayByteOrder::Native));
    ASSERT_TRUE(convertReplayByteOrder(block.data(), block.size(), ReplayByteOrder::Stored));
    EXPECT_EQ(block, before);
    // A buffer too short to be a replay is refused with false.
    EXPECT_FALSE(convertReplayByteOrder(block.data(), 100, ReplayByteOrder::Native));
}

// ---------------------------------------------------------------------------------------
// Header comparison
// ---------------------------------------------------------------------------------------

TEST(ReplayHeader, IsSameReplayComparesTheIdentifyingFields)
{
    ReplayHeader base;
    const Bytes block = Formats::buildReplay(sampleSpec(1));
    std::memcpy(&base, block.data(), sizeof base);

    // Each row changes one thing in a copy of the same header. The lambdas capture nothing, which
    // lets them convert to a plain function pointer. The terminator of "BOB" is at index 3, so a
    // change at index 10 is past the end of the name and must not count: names are compared as
    // strings, not as raw memory. The last row shows that name slots beyond the two players still
    // take part.
    struct Case {
        const char* what;
        void (*change)(ReplayHeader&);
        bool same;
    };
    const Case cases[] = {
        {"identical", [](ReplayHeader&) {}, true},
        {"duration differs", [](ReplayHeader& h) { h.duration = 99; }, true},
        {"tags differ", [](ReplayHeader& h) { h.tags[0] = 4; }, true},
        {"protection differs", [](ReplayHeader& h) { h.protection = kHeaderProtected; }, true},
        {"garbage after a name's terminator", [](ReplayHeader& h) { h.players[1].name[10] = u'x'; }, true},
        {"version", [](ReplayHeader& h) { h.version = 21; }, false},
        {"scene kind", [](ReplayHeader& h) { h.sceneKind = SceneKind::Roster; }, false},
        {"rule", [](ReplayHeader& h) { h.rule = 0; }, false},
        {"player count", [](ReplayHeader& h) { h.playerCount = 3; }, false},
        {"games per set", [](ReplayHeader& h) { h.gamesPerSet = 5; }, false},
        {"clock", [](ReplayHeader& h) { h.clockMs += 1; }, false},
        {"random value", [](ReplayHeader& h) { h.randomValue ^= 1; }, false},
        {"year", [](ReplayHeader& h) { h.year = 27; }, false},
        {"minute", [](ReplayHeader& h) { h.minute = 31; }, false},
        {"a player's name", [](ReplayHeader& h) { h.players[1].name[0] = u'C'; }, false},
        {"an unused slot's name", [](ReplayHeader& h) { h.players[3].name[0] = u'Z'; }, false},
    };
    for (const Case& c : cases) {
        ReplayHeader other = base;
        c.change(other);
        EXPECT_EQ(ReplayHeader::isSameReplay(base, other), c.same) << c.what;
        // Repeats the check with the arguments exchanged, since the answer must not depend on
        // which header comes first.
        EXPECT_EQ(ReplayHeader::isSameReplay(other, base), c.same) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// MatchEntry conversions
// ---------------------------------------------------------------------------------------

MatchEntry sampleEntry()
{
    MatchEntry e{};
    setName(e.name, u"FIRST");
    setName(e.secondName, u"SECOND");
    // Packs several values into one word: 5 as the slot kind, 3 as the computer number, 2 as the
    // team and the set winner flag. The conversion tests look for each of these in a separate
    // block field and then expect the full word back.
    e.slotFlags = 0x0005 | (3 << kSlotComputerShift) | 0x0100 | (2 << kSlotTeamShift) | kSlotSetWinner;
    e.gameWins = 2;
    e.setWins = 4;
    e.rating = 1720;
    e.reserved88[0] = 0x34;
    e.reserved88[1] = 0x12;
    // 0x27 is binary 100111. Bits 0 and 1 travel as comBit0 and comBit1, and the remaining bits as
    // 0x27 >> 2 = 9 in comRest; the way back has to join the three again.
    e.comFlags = 0x0027;
    e.options = 0x000F;
    e.character = 17;
    e.rankingValueA = 12;
    e.rankingValueB = 345;
    e.decorationBytes[0] = 1;
    e.decorationBytes[1] = 2;
    e.decorationBytes[2] = 3;
    e.homeRegion = 60;
    e.ratedMatches = 88;
    e.league = 5;
    return e;
}

TEST(ReplayEntries, SlotBlocksBecomeTheEntriesTheReplayPlays)
{
    const MatchEntry e = sampleEntry();
    ReplayPlayerBlock p;
    ReplaySlotBlock s;
    // The entry is split over two blocks, and slotBlockToEntry needs both of them to rebuild it.
    entryToPlayerBlock(e, 6, true, p);
    entryToSlotBlock(e, s);

    EXPECT_EQ(p.character, 17);
    EXPECT_EQ(p.homeRegion, 0);
    // Region 60 is expected in the wide field, with the narrow one at 0. The next test sends
    // region 13 and expects the reverse, so a reader of these blocks has to look at both fields.
    EXPECT_EQ(p.homeRegionWide, 60);
    EXPECT_EQ(p.computer, 3);
    EXPECT_EQ(p.team, 2);
    EXPECT_EQ(p.winnerTeam, 1);
    EXPECT_EQ(p.rosterSlot, 6 | kRosterSlotValid);
    EXPECT_EQ(s.slotKind, 5);
    EXPECT_EQ(s.draw, 2);
    EXPECT_EQ(s.setWinner, 1);
    // The two reserved bytes 0x34 and 0x12 join into one 16-bit value, the first byte being the
    // low one.
    EXPECT_EQ(s.reserved, 0x1234);
    EXPECT_EQ(s.comBit0, 1);
    EXPECT_EQ(s.comBit1, 1);
    EXPECT_EQ(s.comRest, 0x0027 >> 2);
    EXPECT_EQ(s.option0, 1);

    MatchEntry back;
    slotBlockToEntry(s, p, false, false, back);
    // The entry's second name is the one that comes back as its main name, which is why secondName
    // is expected to be empty further down.
    EXPECT_EQ(std::u16string(back.name), u"SECOND");
    EXPECT_EQ(back.slotFlags, e.slotFlags);
    // The entry went in with 2 game wins, but these start again from 0, while the 4 set wins are
    // kept.
    EXPECT_EQ(back.gameWins, 0);
    EXPECT_EQ(back.setWins, 4);
    EXPECT_EQ(back.rating, 1720);
    EXPECT_EQ(back.reserved88[0], 0x34);
    EXPECT_EQ(back.reserved88[1], 0x12);
    EXPECT_EQ(back.comFlags, e.comFlags);
    // Only bit 0 of the options travels, as option0, so 0x000F comes back as 1.
    EXPECT_EQ(back.options, 1);
    EXPECT_EQ(back.character, 17);
    EXPECT_EQ(back.decorationBytes[2], 3);
    // What the blocks do not carry stays 0.
    EXPECT_EQ(back.rankingValueA, 0u);
    EXPECT_EQ(back.league, 0);
    EXPECT_EQ(back.secondName[0], 0);
}

TEST(ReplayEntries, SubstituteAndNoCharacterComeBackSound)
{
    MatchEntry e = sampleEntry();
    // The sample entry also has computer number 3 in its slot flags. With the substitute bit set,
    // both blocks must store computer 0 and substitute 1 instead. The extra 3 in the key layout is
    // not carried, so only kKeySubstitute returns.
    e.keyLayout = kKeySubstitute | 3;
    e.character = -1;
    e.homeRegion = 13;
    ReplayPlayerBlock p;
    ReplaySlotBlock s;
    entryToPlayerBlock(e, 0, false, p);
    entryToSlotBlock(e, s);
    EXPECT_EQ(p.computer, 0);
    EXPECT_EQ(p.substitute, 1);
    EXPECT_EQ(p.homeRegion, 13);
    EXPECT_EQ(p.homeRegionWide, 0);
    EXPECT_EQ(s.computer, 0);
    EXPECT_EQ(s.substitute, 1);
    // No character is -1 in the entry and 0xFFFF in the 16-bit block field. The way back must turn
    // it into -1 again and not into 65535.
    EXPECT_EQ(s.character, 0xFFFF);

    MatchEntry back;
    slotBlockToEntry(s, p, false, false, back);
    // The block holds computer 0, yet the rebuilt entry reports computer number 1 because the
    // substitute flag is set. The original number 3 is not restored.
    EXPECT_EQ(entryComputerNumber(back), 1);
    EXPECT_EQ(back.keyLayout, kKeySubstitute);
    EXPECT_EQ(back.character, -1);
}

TEST(ReplayEntries, FirstNameComesFromTheHeaderOnlyWhenAllowed)
{
    MatchEntry e = sampleEntry();
    // Clearing the first unit is enough to make the name empty; the units of "SECOND" after it
    // stay in place. With no second name, the conversion has to decide whether the first name from
    // the player block may be used.
    e.secondName[0] = 0;
    ReplayPlayerBlock p;
    ReplaySlotBlock s;
    entryToPlayerBlock(e, 0, false, p);
    entryToSlotBlock(e, s);
    struct Case {
        bool local;
        bool check;
        const char16_t* name;
    };
    // Only local without check leaves the name blank; the other three combinations fall back to
    // the first name.
    const Case cases[] = {{false, false, u"FIRST"}, {false, true, u"FIRST"}, {true, false, u""}, {true, true, u"FIRST"}};
    for (const Case& c : cases) {
        MatchEntry back;
        slotBlockToEntry(s, p, c.local, c.check, back);
        EXPECT_EQ(std::u16string(back.name), std::u16string(c.name)) << c.local << c.check;
    }
}

// A crafted replay's names lose their control characters and text control codes before they
// enter the match entries.
TEST(ReplayEntries, NamesFromAReplayLoseTheirControlCodes)
{
    MatchEntry e = sampleEntry();
    ReplayPlayerBlock p;
    ReplaySlotBlock s;
    entryToPlayerBlock(e, 0, false, p);
    entryToSlotBlock(e, s);
    // Holds an escape, a private-use code 0xF801, the control character 0x85 and a delete 0x7F
    // between ordinary letters. Each is dropped on its own: the '[' after the escape is kept,
    // which gives "A[BC".
    const char16_t crafted[] = {u'A', 0x1B, u'[', 0xF801, u'B', 0x85, 0x7F, u'C', 0};
    std::memset(s.name, 0, sizeof s.name);
    std::memcpy(s.name, crafted, sizeof crafted);
    MatchEntry back;
    slotBlockToEntry(s, p, false, false, back);
    EXPECT_EQ(std::u16string(back.name), u"A[BC");
}

TEST(ReplayRuleOptions, BothFamiliesRoundTripThroughTheHeader)
{
    ClassicRuleOptions classic{};
    classic.eraseCount = 4;
    classic.minAttackChain = 2;
    classic.targetPoints = 70;
    classic.marginTime = 192;
    classic.garbageKind = kGarbageKindHard;
    classic.flag100Option = 1;
    classic.option15 = 1;
    ReplayHeader h{};
    // The games to win are not taken from the rule options. The header's own gamesPerSet must
    // survive ruleOptionsToHeader and comes back as gamesToWin.
    h.gamesPerSet = 3;
    ruleOptionsToHeader(classic, h);
    EXPECT_EQ(h.ruleA, 192);
    EXPECT_EQ(h.ruleB, 70);
    EXPECT_EQ(h.ruleC, 2);
    EXPECT_EQ(h.ruleD, 4);
    EXPECT_EQ(h.ruleE, kGarbageKindHard);
    EXPECT_EQ(h.ruleF, 1);
    // Both flags set above are packed into this one field, giving 1 | 2 = 3.
    EXPECT_EQ(h.optionBits, 3);
    ClassicRuleOptions classicBack{};
    // Fills the upper bytes beforehand. If the conversion wrote only the low byte, these bits
    // would remain and the comparison below would fail.
    classicBack.garbageKind = 0x7FFFFF00;
    headerToRuleOptions(h, classicBack);
    EXPECT_EQ(classicBack.garbageKind, kGarbageKindHard);
    EXPECT_EQ(classicBack.eraseCount, 4);
    EXPECT_EQ(classicBack.gamesToWin, 3);
    EXPECT_EQ(classicBack.option15, 1);

    BlazeRuleOptions blaze{};
    blaze.minAttackChain = 3;
    blaze.targetPoints = 120;
    // The largest 16-bit value shows that the margin time is treated as unsigned both ways and
    // returns as 65535, not -1.
    blaze.marginTime = 0xFFFF;
    blaze.blazeGaugeGain = 5;
    blaze.blazePowerPercent = 150;
    blaze.option11 = 1;
    ReplayHeader hb{};
    hb.gamesPerSet = 2;
    ruleOptionsToHeader(blaze, hb);
    EXPECT_EQ(hb.optionBits, 1);
    // This field carries the erase count for the classic rules; the other family leaves it at 0.
    EXPECT_EQ(hb.ruleD, 0);
    BlazeRuleOptions blazeBack{};
    headerToRuleOptions(hb, blazeBack);
    EXPECT_EQ(blazeBack.marginTime, 0xFFFF);
    EXPECT_EQ(blazeBack.blazeGaugeGain, 5);
    EXPECT_EQ(blazeBack.blazePowerPercent, 150);
    EXPECT_EQ(blazeBack.option11, 1);
    EXPECT_EQ(blazeBack.flag100Option, 0);
    EXPECT_EQ(blazeBack.gamesToWin, 2);
}

// ---------------------------------------------------------------------------------------
// Validation
// ---------------------------------------------------------------------------------------

void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
// Copies the value because `at` need not be aligned, and writes it in the machine's own order,
// which is how a native block is read. The caller must keep the four bytes inside the block.
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Turns a game index and a field offset into a position in the whole block. The cases below use
// 0x1c for the stream offsets and 0x2c for the stream lengths, four bytes per slot, and 0x3c for
// the event length.
size_t entryAt(int game, size_t field) { return kGameAreaOffset + kGameEntryBytes * size_t(game) + field; }

TEST(ReplayValidation, EveryInconsistencyIsRefusedWithItsReason)
{
    struct Case {
        const char* what;
        void (*change)(Bytes&);
        ReplayCheck expected;
    };
    // Each row damages a valid two-game block and names the reason expected. A length of
    // 0xFFFFFFFF added to an offset in 32 bits would wrap to offset - 1 and look small, so the
    // bounds check must not rely on that sum. The last four bytes of the block hold the event
    // count and then the marker's 7. Eighteen units of 'A' fill a player name right up to the
    // character field at 0x24, leaving no terminator. The lead is accepted from 10 to 160, both
    // included.
    const Case cases[] = {
        {"untouched", [](Bytes&) {}, ReplayCheck::Ok},
        {"magic", [](Bytes& b) { b[0] = 'X'; }, ReplayCheck::BadMagic},
        {"stored form given as native", [](Bytes& b) { convertReplayByteOrder(b.data(), b.size(), ReplayByteOrder::Native); }, ReplayCheck::BadMagic},
        {"version 21", [](Bytes& b) { b[4] = 21; }, ReplayCheck::BadVersion},
        {"no players", [](Bytes& b) { b[7] = 0; }, ReplayCheck::BadPlayerCount},
        {"five players", [](Bytes& b) { b[7] = 5; }, ReplayCheck::BadPlayerCount},
        {"local slot outside", [](Bytes& b) { b[9] = 2; }, ReplayCheck::BadPlayerCount},
        {"no games", [](Bytes& b) { put16(b, 0x14, 0); }, ReplayCheck::BadGameCount},
        {"more games than the area holds", [](Bytes& b) { put16(b, 0x14, 1441); }, ReplayCheck::BadGameCount},
        {"more games than recorded", [](Bytes& b) { put16(b, 0x14, 3); }, ReplayCheck::BadEvents},
        {"stream past the area", [](Bytes& b) { put32(b, entryAt(0, 0x1c), 0xFFFFFFF0u); }, ReplayCheck::BadStream},
        {"stream over the game table", [](Bytes& b) { put32(b, entryAt(0, 0x1c), 8); }, ReplayCheck::BadStream},
        {"empty stream past the area",
         [](Bytes& b) {
             // With a length of 0 nothing would be read from the stream, but its offset is still
             // checked and refused.
             put32(b, entryAt(0, 0x2c), 0);
             put32(b, entryAt(0, 0x1c), 0xFFFFFFF0u);
         },
         ReplayCheck::BadStream},
        {"stream length into the events", [](Bytes& b) { put32(b, entryAt(1, 0x30), 92000); }, ReplayCheck::BadStream},
        {"length wrapping the offset", [](Bytes& b) { put32(b, entryAt(0, 0x2c), 0xFFFFFFFFu); }, ReplayCheck::BadStream},
        {"stream for a slot outside the match", [](Bytes& b) { put32(b, entryAt(0, 0x2c + 8), 1); }, ReplayCheck::BadStream},
        {"trailing repeat byte", [](Bytes& b) {
             // Stream offsets count from the start of the game area. Cutting the stream to one
             // byte and making that byte a repeat leaves the repeat without its count.
             uint32_t off;
             std::memcpy(&off, b.data() + entryAt(0, 0x1c), 4);
             put32(b, entryAt(0, 0x2c), 1);
             b[kGameAreaOffset + off] = 0x81;
         }, ReplayCheck::TruncatedRepeat},
        {"event region shorter than its marker", [](Bytes& b) { put32(b, entryAt(0, 0x3c), 2); }, ReplayCheck::BadEvents},
        {"event region past the table", [](Bytes& b) { put32(b, entryAt(1, 0x3c), 0x7FFFFFFF); }, ReplayCheck::BadEvents},
        {"marker without its 7", [](Bytes& b) { b[kReplayBytes - 2] = 6; }, ReplayCheck::BadEvents},
        {"event count beyond the region", [](Bytes& b) { put16(b, kReplayBytes - 4, 500); }, ReplayCheck::BadEvents},
        {"roster byte with unknown bits", [](Bytes& b) { b[0x28 + 64 + 0x3f] = 0x38; }, ReplayCheck::BadRoster},
        {"character 24", [](Bytes& b) { put16(b, 0x28 + 0x24, 24); }, ReplayCheck::BadCharacter},
        {"slot block character 300", [](Bytes& b) { put16(b, kSlotBlocksOffset + 64 + 0x36, 300); }, ReplayCheck::BadCharacter},
        {"player name of 18 units", [](Bytes& b) { for (int i = 0; i < 18; ++i) put16(b, 0x28 + 2 * size_t(i), 'A'); }, ReplayCheck::BadName},
        {"slot name of 18 units", [](Bytes& b) { for (int i = 0; i < 18; ++i) put16(b, kSlotBlocksOffset + 192 + 2 * size_t(i), 'A'); }, ReplayCheck::BadName},
        {"owner name of 18 units", [](Bytes& b) { for (int i = 0; i < 18; ++i) put16(b, 0x13c + 2 * size_t(i), 'A'); }, ReplayCheck::BadName},
        {"shortest lead", [](Bytes& b) { b[0x1e] = 10; }, ReplayCheck::Ok},
        {"longest lead", [](Bytes& b) { b[0x1e] = 160; }, ReplayCheck::Ok},
        {"lead below the shortest", [](Bytes& b) { b[0x1e] = 9; }, ReplayCheck::BadLead},
        {"lead above the longest", [](Bytes& b) { b[0x1e] = 161; }, ReplayCheck::BadLead},
    };
    const Bytes good = Formats::buildReplay(sampleSpec(2));
    for (const Case& c : cases) {
        // Starts each case from a fresh copy, so the damage from one row cannot affect the reason
        // reported for the next.
        Bytes b = good;
        c.change(b);
        EXPECT_EQ(validateReplay(b.data(), b.size()), c.expected) << c.what;
        Formats::ReplayDump dump;
        std::string error;
        // The magic cases are left out because the reader also accepts the stored form, so a block
        // validateReplay rejects as BadMagic may still be readable. For the other failures the
        // reader must refuse the block and give the text of the same reason.
        if (c.expected != ReplayCheck::Ok && c.expected != ReplayCheck::BadMagic) {
            EXPECT_FALSE(Formats::readReplay(b.data(), b.size(), dump, &error)) << c.what;
            EXPECT_EQ(error, replayCheckText(c.expected)) << c.what;
        }
    }
    EXPECT_EQ(validateReplay(good.data(), good.size() - 1), ReplayCheck::BadSize);
    // A null pointer with the correct size must be caught before any byte is read, and it shares
    // its reason with a wrong size.
    EXPECT_EQ(validateReplay(nullptr, kReplayBytes), ReplayCheck::BadSize);
}

TEST(ReplayValidation, AcceptsABlockAtAnOddAddress)
{
    const Bytes good = Formats::buildReplay(sampleSpec(3));
    // One extra byte in front moves the block to an odd address, so the validator cannot read its
    // 16-bit and 32-bit fields through aligned pointers and must still reach the same result.
    Bytes shifted(good.size() + 1);
    std::memcpy(shifted.data() + 1, good.data(), good.size());
    EXPECT_EQ(validateReplay(shifted.data() + 1, good.size()), ReplayCheck::Ok);
}

} // namespace

} // namespace replay_format_test
