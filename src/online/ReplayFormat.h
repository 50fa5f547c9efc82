#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "online/MatchSettings.h"
#include "rules/FieldEventLog.h"
#include "rules/RuleOptions.h"

// The replay block: one fixed-size block of 92,784 bytes that holds everything needed to play
// a recorded match again. Layout:
//
//   0x0000  368 bytes      ReplayHeader (match settings, rule options, four header player blocks)
//   0x0170  4 x 64 bytes   player slot blocks (the slot settings of each player)
//   0x0270  92,160 bytes   game area: game table, input streams, zero filler, event log
//
// The native form is little-endian; the stored form (saved or sent) is big-endian in the
// header, the slot blocks and the game table. Input streams and events are the same bytes in
// both forms. The structs below are the native form laid over the bytes; the game only runs
// on little-endian hosts, which the static_assert keeps honest.
//
// Every replay that comes from outside (a library slot, a download, a file) goes through
// `validateReplay` once before anything reads it; after that the offsets, lengths and counts
// can be trusted by the replay player and the tools.

static_assert(std::endian::native == std::endian::little, "the replay's native form is the host's");

namespace Nubi::Replay {

// ---------------------------------------------------------------------------------------
// Layout constants
// ---------------------------------------------------------------------------------------

constexpr size_t kReplayBytes = 92784;
constexpr size_t kHeaderBytes = 368;
constexpr size_t kSlotBlocksOffset = 0x170;
constexpr size_t kSlotBlockBytes = 64;
constexpr size_t kGameAreaOffset = 0x270;
constexpr size_t kGameAreaBytes = 92160;
constexpr size_t kGameEntryBytes = 64;
constexpr int kMaxSlots = 4;
constexpr int kNameUnits = 18;
// The game table can at most fill the game area.
constexpr int kMaxGames = 1440;

constexpr uint32_t kReplayMagic = 0x50455250;
constexpr uint8_t kReplayVersion = 22;
// The second half of every event region's marker.
constexpr uint16_t kEventMarkerTag = 7;
constexpr size_t kEventMarkerBytes = 4;
constexpr size_t kEventBytes = 8;

static_assert(kGameAreaOffset + kGameAreaBytes == kReplayBytes);
static_assert(kMaxGames * kGameEntryBytes == kGameAreaBytes);

// ---------------------------------------------------------------------------------------
// Blocks
// ---------------------------------------------------------------------------------------

// One player's block in the header (64 bytes), copied from the slot's MatchEntry at saving.
struct ReplayPlayerBlock {
    char16_t name[kNameUnits];
    uint16_t character;        // low 16 bits of the entry's character (0xFFFF: none)
    uint16_t rating;
    uint16_t ratedMatches;
    uint8_t zero2a;
    uint8_t homeRegion;        // the entry's homeRegion when it is 1-47, else 0
    uint8_t league;
    uint8_t computer;          // computer number, 0 for a computer substitute
    uint8_t zero2e[2];
    uint32_t rankingA;         // shown as the nationwide ranking
    uint32_t rankingB;         // shown as the regional ranking
    uint8_t team;
    uint8_t winnerTeam;        // 1: on the team of the first finished player
    uint8_t substitute;        // 1: the computer-substitute bit was set
    uint8_t homeRegionWide;    // the entry's homeRegion when it is not 1-47, else 0
    uint8_t decoration[3];
    uint8_t rosterSlot;        // bits 0-2 roster entry (or the slot), bit 3 always set
};
static_assert(sizeof(ReplayPlayerBlock) == 64);
static_assert(offsetof(ReplayPlayerBlock, character) == 0x24);
static_assert(offsetof(ReplayPlayerBlock, rankingA) == 0x30);
static_assert(offsetof(ReplayPlayerBlock, team) == 0x38);
static_assert(offsetof(ReplayPlayerBlock, rosterSlot) == 0x3f);

constexpr uint8_t kRosterSlotMask = 0x07;
constexpr uint8_t kRosterSlotValid = 0x08;

// The header (368 bytes).
struct ReplayHeader {
    uint32_t magic;
    uint8_t version;
    uint8_t sceneKind;
    uint8_t rule;              // 0 Blaze, 1 classic
    uint8_t playerCount;       // 1-4
    uint8_t networkKind;       // 0 local, 1 internet, 2 internet with a room value
    uint8_t localSlot;
    uint16_t gamesPerSet;
    uint32_t protection;       // bit 1: protected by the replay library
    uint8_t savedKind;         // nonzero: a saved replay of the second kind
    uint8_t zero11;
    uint8_t tags[2];           // highlight tags 1-11, 0 none
    uint16_t gameCount;
    uint16_t duration;         // seconds, paused time not counted
    uint32_t clockMs;          // millisecond clock at saving
    uint16_t randomValue;      // high 16 bits of the global generator after one draw
    // A network match: the lead the cabinets agreed (frames; it decides on which frame every
    // attack lands), and playback follows the network match's rules with it. 0: a match of
    // one cabinet, played back as such (every replay recorded before the byte was used).
    uint8_t lead;
    uint8_t optionBits;        // bit 0 handicap adjust, bit 1 the rule's second option flag
    uint16_t year;             // year mod 100
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t zero26[2];
    ReplayPlayerBlock players[kMaxSlots];
    uint16_t ruleA;
    uint16_t ruleB;
    uint8_t ruleC;
    uint8_t ruleD;
    uint8_t ruleE;
    uint8_t ruleF;
    uint8_t zero130[4];
    uint32_t ownerValue1;
    uint32_t ownerValue2;
    char16_t ownerName[kNameUnits];
    uint16_t ownerYear;        // year - 2000
    uint8_t ownerMonth;
    uint8_t ownerDay;
    uint8_t ownerHour;
    uint8_t ownerMinute;
    uint8_t zero166[2];
    uint32_t musicIndex;
    uint8_t backgroundIndex;
    uint8_t backgroundKind;
    uint8_t zero16e[2];

    // Convert the fields stored big-endian (and those of the four header player blocks) in
    // place; applying it twice restores the header.
    static void swapByteOrder(ReplayHeader& header);
    // Whether two headers (in the same byte order) describe the same recorded replay.
    static bool isSameReplay(const ReplayHeader& a, const ReplayHeader& b);
    // `isSameReplay` of two headers as stored bytes (kHeaderBytes each, any alignment).
    static bool isSameStoredReplay(const uint8_t* a, const uint8_t* b);
};
static_assert(sizeof(ReplayHeader) == kHeaderBytes);
static_assert(offsetof(ReplayHeader, gamesPerSet) == 0x0a);
static_assert(offsetof(ReplayHeader, tags) == 0x12);
static_assert(offsetof(ReplayHeader, gameCount) == 0x14);
static_assert(offsetof(ReplayHeader, clockMs) == 0x18);
static_assert(offsetof(ReplayHeader, randomValue) == 0x1c);
static_assert(offsetof(ReplayHeader, lead) == 0x1e);
static_assert(offsetof(ReplayHeader, optionBits) == 0x1f);
static_assert(offsetof(ReplayHeader, year) == 0x20);
static_assert(offsetof(ReplayHeader, players) == 0x28);
static_assert(offsetof(ReplayHeader, ruleA) == 0x128);
static_assert(offsetof(ReplayHeader, ownerValue1) == 0x134);
static_assert(offsetof(ReplayHeader, ownerName) == 0x13c);
static_assert(offsetof(ReplayHeader, ownerYear) == 0x160);
static_assert(offsetof(ReplayHeader, musicIndex) == 0x168);
static_assert(offsetof(ReplayHeader, backgroundIndex) == 0x16c);

constexpr uint32_t kHeaderProtected = 0x2;

// One player slot block (64 bytes), the slot settings a replay plays the match with.
struct ReplaySlotBlock {
    char16_t name[kNameUnits];   // the entry's secondName
    uint8_t slotKind;
    uint8_t computer;            // computer number, 0 for a computer substitute
    uint8_t draw;
    uint8_t empty;
    uint8_t team;
    uint8_t setWinner;
    uint16_t setWins;
    uint16_t rating;
    uint16_t reserved;           // the entry's 16-bit value after rating
    uint8_t comBit0;
    uint8_t comBit1;
    uint16_t comRest;            // comFlags >> 2
    uint8_t zero34[2];
    uint16_t character;
    uint8_t zero38[2];
    uint16_t option0;            // options bit 0
    uint8_t substitute;
    uint8_t zero3d[3];
};
static_assert(sizeof(ReplaySlotBlock) == kSlotBlockBytes);
static_assert(offsetof(ReplaySlotBlock, slotKind) == 0x24);
static_assert(offsetof(ReplaySlotBlock, setWins) == 0x2a);
static_assert(offsetof(ReplaySlotBlock, comBit0) == 0x30);
static_assert(offsetof(ReplaySlotBlock, comRest) == 0x32);
static_assert(offsetof(ReplaySlotBlock, character) == 0x36);
static_assert(offsetof(ReplaySlotBlock, option0) == 0x3a);
static_assert(offsetof(ReplaySlotBlock, substitute) == 0x3c);

// One game of the game table (64 bytes).
struct ReplayGameEntry {
    uint32_t seed;               // the match manager's seed at the start of the game
    uint32_t zero04;
    uint32_t haltFrame;          // frame at which the computer players were halted, 0 none
    // A network match: the frame each slot's player was declared the winner on (0: none).
    // Where a cabinet declares its own player depends on how far it ran ahead of the loser,
    // so playback declares it there instead of deciding anew.
    uint32_t declaredFrame[kMaxSlots];
    uint32_t streamOffset[kMaxSlots];  // relative to the game area
    uint32_t streamLength[kMaxSlots];
    uint32_t eventBytes;         // length of the game's event region; little-endian in both forms
};
static_assert(sizeof(ReplayGameEntry) == kGameEntryBytes);
static_assert(offsetof(ReplayGameEntry, declaredFrame) == 0x0c);
static_assert(offsetof(ReplayGameEntry, streamOffset) == 0x1c);
static_assert(offsetof(ReplayGameEntry, streamLength) == 0x2c);
static_assert(offsetof(ReplayGameEntry, eventBytes) == 0x3c);

// The top of every event region: the event count, then the tag 7.
struct ReplayEventMarker {
    uint16_t count;
    uint16_t tag;
};
static_assert(sizeof(ReplayEventMarker) == kEventMarkerBytes);

// The whole block.
struct ReplayBlock {
    ReplayHeader header;
    ReplaySlotBlock slots[kMaxSlots];
    uint8_t gameArea[kGameAreaBytes];
};
static_assert(sizeof(ReplayBlock) == kReplayBytes);
static_assert(offsetof(ReplayBlock, slots) == kSlotBlocksOffset);
static_assert(offsetof(ReplayBlock, gameArea) == kGameAreaOffset);

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------

// What a field reports for the event log: FieldEventRecord (rules/FieldEventLog.h).
// The kind a slot's last event has when it has none.
constexpr int32_t kEventKindNone = 8;

// The fields of a packed event, read back.
struct ReplayEventFields {
    uint32_t delta;            // frames since the player's previous event (0-8191)
    uint32_t value;            // 0-16383
    uint32_t kind;             // 0-7
    uint32_t slot;             // 0-3
    uint32_t chainCount;       // 0-127
    uint32_t colourMask;       // 5 bits
    uint32_t pieceTime;        // frames since the piece started / 8 (0-63)
};

// Pack an event against the frame of the same player's previous event. Every field is the
// signed difference or value clamped into its width, never wrapped: a far-apart event keeps
// the largest delta, a negative one (an event that looks older than the last) counts 0.
uint64_t packReplayEvent(const FieldEventRecord& event, int64_t previousFrame);
ReplayEventFields unpackReplayEvent(uint64_t word);

// ---------------------------------------------------------------------------------------
// Input streams
// ---------------------------------------------------------------------------------------

constexpr uint8_t kInputRepeat = 0x80;
constexpr uint8_t kInputValueMask = 0x7F;

// Decode a run-length coded input stream into per-frame values; frames past the stream are
// 0. Answers the frames written (at most `capacity`), or -1 when a repeat byte at the end
// lacks its count.
int decodeInputStream(const uint8_t* stream, size_t length, uint8_t* frames, size_t capacity);
// The number of frames a stream covers, -1 when a repeat byte at the end lacks its count.
int64_t inputStreamFrames(const uint8_t* stream, size_t length);

// ---------------------------------------------------------------------------------------
// MatchEntry conversions
// ---------------------------------------------------------------------------------------

// The header player block and the player slot block of a slot from its entry (both
// overwritten). `rosterSlot` is the bits 0-2 value of byte 0x3f; `winnerTeam` the team flag.
void entryToPlayerBlock(const MatchEntry& entry, uint8_t rosterSlot, bool winnerTeam, ReplayPlayerBlock& out);
void entryToSlotBlock(const MatchEntry& entry, ReplaySlotBlock& out);
// The entry a replay plays a slot with (every field not carried by the blocks is 0). The
// slot block's name is used unless it is empty; then the header player block's name is used,
// except for the header's local slot, which takes it only when `useLocalName` is set.
void slotBlockToEntry(const ReplaySlotBlock& slot, const ReplayPlayerBlock& player, bool isLocalSlot,
                      bool useLocalName, MatchEntry& out);

// The rule options of the match into the header (values A-F and option bits 0x1f) and back.
// Playing back also sets the games to win from the header's games per set.
void ruleOptionsToHeader(const BlazeRuleOptions& options, ReplayHeader& header);
void ruleOptionsToHeader(const ClassicRuleOptions& options, ReplayHeader& header);
void headerToRuleOptions(const ReplayHeader& header, BlazeRuleOptions& options);
void headerToRuleOptions(const ReplayHeader& header, ClassicRuleOptions& options);

// ---------------------------------------------------------------------------------------
// Whole blocks
// ---------------------------------------------------------------------------------------

enum class ReplayByteOrder : uint8_t { Native = 0, Stored = 1 };

// Convert a whole block from one byte order to the other: the header, the slot blocks and,
// for as many game entries as the header's game count read in native order (never more than
// the game area holds), the entries' fields 0x00-0x3b. Converting twice restores the block.
// Answers false and leaves the block as it is when it is too small.
bool convertReplayByteOrder(uint8_t* block, size_t size, ReplayByteOrder from);

// A block beside the byte order it is in now.
struct ReplayHolder {
    uint8_t* block = nullptr;
    ReplayByteOrder order = ReplayByteOrder::Native;
};
// Convert the holder's block to `wanted` when it is in the other order; records the order.
void setReplayByteOrder(ReplayHolder& holder, ReplayByteOrder wanted);

// The results of validating a block.
enum class ReplayCheck : uint8_t {
    Ok = 0,
    BadSize,          // not 92,784 bytes
    BadMagic,
    BadVersion,
    BadPlayerCount,   // not 1-4, or the local slot outside it
    BadGameCount,     // 0 games, or more than the game area holds
    BadStream,        // an input stream outside the game area, over the table or the events
    TruncatedRepeat,  // a stream ends in a repeat byte without its count
    BadEvents,        // an event region too short, without its marker or past the streams
    BadRoster,        // a roster-slot byte with unknown bits
    BadCharacter,     // a character id outside 0-23 (0xFFFF: none)
    BadName,          // a name not terminated within its 18 units
    BadLead,          // a lead no network match agrees on
};
const char* replayCheckText(ReplayCheck check);

// Check a native-order block once before any use. Nothing outside [block, block + size) is
// read.
ReplayCheck validateReplay(const uint8_t* block, size_t size);
// The same check as a reason: null when the block passes, else replayCheckText's words.
const char* replayFault(const uint8_t* block, size_t size);

// Where game `game`'s event region lies in the game area (offset and length), for a block that
// passed validateReplay.
struct ReplayEventRegion {
    size_t offset;
    size_t length;
};
ReplayEventRegion replayEventRegion(const ReplayBlock& block, int game);
const ReplayGameEntry& replayGameEntry(const ReplayBlock& block, int game);

} // namespace Nubi::Replay
