/*
 * Converts replay blocks between their native and stored byte order, checks them, and translates
 * between replay records and the match's own entries, options and events. A block is a header, the
 * slot blocks and a game area; the game table opens that area, event regions stack down from its
 * end, and input streams lie between. validateReplay reads the fields in native order, so a stored
 * block has to be converted first. The accessors at the end do no range checks and rely on a block
 * that has passed validation.
 */
#include "online/ReplayFormat.h"

#include "graphic/TextCodes.h"
#include "platform/ByteReader.h"

#include "rules/MatchServices.h"
#include "rules/RuleTables.h"

#include <algorithm>
#include <cstring>

namespace Nubi::Replay {

namespace {

// A swap is its own inverse, so the same helpers serve both directions of the conversion.
void swap16(uint16_t& v) { v = __builtin_bswap16(v); }
void swap32(uint32_t& v) { v = __builtin_bswap32(v); }
void swapName(char16_t* name)
{
    for (int i = 0; i < kNameUnits; ++i) name[i] = static_cast<char16_t>(__builtin_bswap16(static_cast<uint16_t>(name[i])));
}

void swapPlayerBlock(ReplayPlayerBlock& p)
{
    swapName(p.name);
    swap16(p.character);
    swap16(p.rating);
    swap16(p.ratedMatches);
    swap32(p.rankingA);
    swap32(p.rankingB);
}

// The fields not listed here need no swap. A 16- or 32-bit field added to the block has to be
// added here too, or it comes out reversed after a conversion.
void swapSlotBlock(ReplaySlotBlock& s)
{
    swapName(s.name);
    swap16(s.setWins);
    swap16(s.rating);
    swap16(s.reserved);
    swap16(s.comRest);
    swap16(s.character);
    swap16(s.option0);
}

// Every 32-bit field of a game entry but the event-region length, which is little-endian in
// both forms.
void swapGameEntry(uint8_t* entry)
{
    // Walks the entry as plain 32-bit words and stops at eventBytes, so the fields before it must
    // all be 32 bits wide. The memcpy keeps the access valid at any alignment.
    for (size_t at = 0; at < offsetof(ReplayGameEntry, eventBytes); at += 4) {
        uint32_t v;
        std::memcpy(&v, entry + at, 4);
        swap32(v);
        std::memcpy(entry + at, &v, 4);
    }
}

// Zero-terminated comparison over at most kNameUnits units.
bool sameName(const char16_t* a, const char16_t* b)
{
    // Units after the terminator are ignored, so leftovers behind a short name make no difference.
    // Names that fill all the units without a zero are equal when every unit matches.
    for (int i = 0; i < kNameUnits; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

bool nameTerminated(const char16_t* name)
{
    for (int i = 0; i < kNameUnits; ++i)
        if (name[i] == 0) return true;
    return false;
}

bool homeRegionIsPrefecture(uint8_t region) { return region >= 1 && region <= 47; }

// Limits to 0..maximum inclusive. The signed 64-bit parameter lets callers pass a difference that
// may be negative, which becomes 0 instead of wrapping to a huge value.
uint32_t clampField(int64_t v, uint32_t maximum)
{
    if (v < 0) return 0;
    return v > int64_t(maximum) ? maximum : static_cast<uint32_t>(v);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------------------

void ReplayHeader::swapByteOrder(ReplayHeader& h)
{
    // Because each swap undoes itself, calling this twice restores the header. A new multi-byte
    // header field must be listed here as well as in the structure.
    swap32(h.magic);
    swap16(h.gamesPerSet);
    swap32(h.protection);
    swap16(h.gameCount);
    swap16(h.duration);
    swap32(h.clockMs);
    swap16(h.randomValue);
    swap16(h.year);
    for (ReplayPlayerBlock& p : h.players) swapPlayerBlock(p);
    swap16(h.ruleA);
    swap16(h.ruleB);
    swap32(h.ownerValue1);
    swap32(h.ownerValue2);
    swapName(h.ownerName);
    swap16(h.ownerYear);
    swap32(h.musicIndex);
}

// Identity rests on the setup, the clock, the random value, the date and the player names. Game
// count, duration, protection and owner fields are not compared, so two copies that differ there
// still count as the same replay.
bool ReplayHeader::isSameReplay(const ReplayHeader& a, const ReplayHeader& b)
{
    if (a.version != b.version || a.sceneKind != b.sceneKind || a.rule != b.rule || a.playerCount != b.playerCount)
        return false;
    if (a.gamesPerSet != b.gamesPerSet || a.clockMs != b.clockMs || a.randomValue != b.randomValue || a.year != b.year)
        return false;
    if (a.month != b.month || a.day != b.day || a.hour != b.hour || a.minute != b.minute) return false;
    for (int i = 0; i < kMaxSlots; ++i)
        if (!sameName(a.players[i].name, b.players[i].name)) return false;
    return true;
}

// No byte swap is needed: only equality is tested, and two headers in the same order compare alike
// in either one. Both must therefore be in the same order. The copies allow any alignment, and
// each pointer must reach a whole header.
bool ReplayHeader::isSameStoredReplay(const uint8_t* a, const uint8_t* b)
{
    ReplayHeader first;
    ReplayHeader second;
    std::memcpy(&first, a, sizeof first);
    std::memcpy(&second, b, sizeof second);
    return isSameReplay(first, second);
}

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------

uint64_t packReplayEvent(const FieldEventRecord& e, int64_t previousFrame)
{
    // The delta counts from the previous event, so the caller passes that event's frame. A gap
    // above 8191 frames is stored as 8191, and a negative one as 0.
    const uint64_t delta = clampField(int64_t(e.frame) - previousFrame, 8191);
    const uint64_t value = clampField(e.value, 16383);
    const uint64_t kind = clampField(e.kind, 7);
    const uint64_t slot = clampField(e.slot, 3);
    const uint64_t chain = clampField(e.chainCount, 127);
    // Masked, not limited like its neighbours, because each bit stands alone: limiting a larger
    // mask to 31 would set bits that were clear.
    const uint64_t colours = static_cast<uint32_t>(e.colourMask) & 0x1Fu;
    // The piece time is limited before the division, so 511 frames and more give 63.
    const uint64_t pieceTime = clampField(int64_t(e.frame) - e.pieceStartFrame, 511) / 8;
    // From the low end the widths are 13, 14, 3, 2, 7, 5 and 6 bits, which leaves the top 14 bits
    // 0. A delta of 50 with value 3 gives 50 + 3 * 8192 = 24,626 in the low bits. The limits above
    // must match these widths, or one field would spill into the next.
    return delta | value << 13 | kind << 27 | slot << 30 | chain << 32 | colours << 39 | pieceTime << 44;
}

// The shifts and masks mirror packReplayEvent and must change together with it. The delta stays
// relative to the previous event, and pieceTime stays in steps of 8 frames: a piece time of 100
// frames was packed as 12 and comes back as 12, not 96 or 100.
ReplayEventFields unpackReplayEvent(uint64_t w)
{
    ReplayEventFields f;
    f.delta = static_cast<uint32_t>(w & 0x1FFF);
    f.value = static_cast<uint32_t>(w >> 13 & 0x3FFF);
    f.kind = static_cast<uint32_t>(w >> 27 & 0x7);
    f.slot = static_cast<uint32_t>(w >> 30 & 0x3);
    f.chainCount = static_cast<uint32_t>(w >> 32 & 0x7F);
    f.colourMask = static_cast<uint32_t>(w >> 39 & 0x1F);
    f.pieceTime = static_cast<uint32_t>(w >> 44 & 0x3F);
    return f;
}

// ---------------------------------------------------------------------------------------
// Input streams
// ---------------------------------------------------------------------------------------

int64_t inputStreamFrames(const uint8_t* stream, size_t length)
{
    // Each input byte stands for one frame. With the repeat flag set, the byte after it adds that
    // many further frames, so a count of 3 makes 4 frames in total and one pair covers at most
    // 256. An empty stream has 0 frames; a flag with no count behind it gives -1.
    int64_t frames = 0;
    size_t i = 0;
    while (i < length) {
        const uint8_t b = stream[i++];
        frames += 1;
        if (b & kInputRepeat) {
            if (i >= length) return -1;
            frames += stream[i++];
        }
    }
    return frames;
}

int decodeInputStream(const uint8_t* stream, size_t length, uint8_t* frames, size_t capacity)
{
    // Frames past the end of the stream read as 0, no input. A null `frames` is acceptable only
    // with capacity 0, since the loop below writes whenever there is room.
    if (capacity && frames) std::memset(frames, 0, capacity);
    size_t at = 0;
    size_t i = 0;
    while (i < length) {
        const uint8_t b = stream[i++];
        size_t run = 1;
        if (b & kInputRepeat) {
            if (i >= length) return -1;
            run += stream[i++];
        }
        // Once the buffer is full the loop writes nothing more but the stream is still read to its
        // end, so a missing repeat count is reported even there. The result is the number of
        // frames written, not the stream's full length.
        for (size_t k = 0; k < run && at < capacity; ++k) frames[at++] = b & kInputValueMask;
    }
    return static_cast<int>(std::min<size_t>(at, size_t(INT32_MAX)));
}

// ---------------------------------------------------------------------------------------
// MatchEntry conversions
// ---------------------------------------------------------------------------------------

void entryToPlayerBlock(const MatchEntry& e, uint8_t rosterSlot, bool winnerTeam, ReplayPlayerBlock& out)
{
    // Clearing first gives the bytes that no line below sets a fixed value.
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.name, e.name, sizeof out.name);
    const bool substitute = (e.keyLayout & kKeySubstitute) != 0;
    out.character = static_cast<uint16_t>(e.character);
    out.rating = e.rating;
    out.ratedMatches = e.ratedMatches;
    // The region goes into one of two fields: 13 is stored as homeRegion 13 and homeRegionWide 0,
    // while 60 is stored as 0 and 60. Region 0 leaves both at 0.
    out.homeRegion = homeRegionIsPrefecture(e.homeRegion) ? e.homeRegion : 0;
    out.league = e.league;
    // A substitute is recorded by its own flag below, and its computer number is stored as 0.
    out.computer = substitute ? 0 : static_cast<uint8_t>(entryComputerNumber(e));
    out.rankingA = e.rankingValueA;
    out.rankingB = e.rankingValueB;
    out.team = static_cast<uint8_t>(entryTeam(e));
    out.winnerTeam = winnerTeam ? 1 : 0;
    out.substitute = substitute ? 1 : 0;
    out.homeRegionWide = homeRegionIsPrefecture(e.homeRegion) ? 0 : e.homeRegion;
    std::memcpy(out.decoration, e.decorationBytes, 3);
    out.rosterSlot = static_cast<uint8_t>((rosterSlot & kRosterSlotMask) | kRosterSlotValid);
}

void entryToSlotBlock(const MatchEntry& e, ReplaySlotBlock& out)
{
    std::memset(&out, 0, sizeof out);
    // The slot block takes the entry's second name, while the player block takes the first.
    // slotBlockToEntry chooses between them.
    std::memcpy(out.name, e.secondName, sizeof out.name);
    const bool substitute = (e.keyLayout & kKeySubstitute) != 0;
    out.slotKind = static_cast<uint8_t>(e.slotFlags & kSlotKindMask);
    out.computer = substitute ? 0 : static_cast<uint8_t>(entryComputerNumber(e));
    out.draw = static_cast<uint8_t>((e.slotFlags & kSlotDrawMask) >> 7);
    out.empty = (e.slotFlags & kSlotEmpty) ? 1 : 0;
    out.team = static_cast<uint8_t>(entryTeam(e));
    out.setWinner = (e.slotFlags & kSlotSetWinner) ? 1 : 0;
    out.setWins = e.setWins;
    out.rating = e.rating;
    // Only the first two reserved bytes are kept, read low byte first to match the way
    // slotBlockToEntry writes them back.
    out.reserved = ByteReader(e.reserved88, sizeof e.reserved88, ByteReader::Order::Little).u16();
    // The flag word is split into bit 0, bit 1 and the remaining 14 bits: 13 becomes 1, 0 and 3,
    // and slotBlockToEntry joins them to 13 again.
    out.comBit0 = e.comFlags & 1;
    out.comBit1 = (e.comFlags >> 1) & 1;
    out.comRest = static_cast<uint16_t>(e.comFlags >> 2);
    out.character = static_cast<uint16_t>(e.character);
    out.option0 = e.options & 1;
    out.substitute = substitute ? 1 : 0;
}

void slotBlockToEntry(const ReplaySlotBlock& s, const ReplayPlayerBlock& p, bool isLocalSlot, bool useLocalName,
                      MatchEntry& out)
{
    // Fields not set below stay 0. That includes the second name, home region, league, rated
    // matches and ranking values, even though the player block holds most of them.
    std::memset(&out, 0, sizeof out);
    const bool slotNameEmpty = s.name[0] == 0;
    const char16_t* name = s.name;
    // An empty slot name falls back to the player block's name, except for the local slot when
    // useLocalName is false: there the entry's name stays empty.
    if (slotNameEmpty && (!isLocalSlot || useLocalName)) name = p.name;
    std::memcpy(out.name, name, sizeof out.name);
    // The terminator goes in before the control codes are stripped, so the name ends within its
    // array whatever the block held.
    out.name[kNameUnits - 1] = 0;
    // A replay file may come from anywhere: its names enter the match without control codes.
    textStripControlCodes(out.name, kNameUnits);
    const bool substitute = s.substitute != 0;
    // The block stores 0 for a substitute's computer number, so the number is set to 1 here and
    // the key-layout flag below marks the substitute.
    const unsigned computer = substitute ? 1u : (s.computer & 0xFu);
    // Each value is masked to its width before it is shifted, so an oversized byte in the block
    // cannot change a neighbouring field.
    out.slotFlags = static_cast<uint16_t>((s.slotKind & kSlotKindMask) | computer << kSlotComputerShift |
                                          (s.draw & 3u) << 7 | (s.empty & 1u) << 9 |
                                          (s.team & 0xFu) << kSlotTeamShift | (s.setWinner & 1u) << 14);
    out.keyLayout = substitute ? kKeySubstitute : 0;
    out.setWins = s.setWins;
    out.rating = s.rating;
    out.reserved88[0] = static_cast<uint8_t>(s.reserved);
    out.reserved88[1] = static_cast<uint8_t>(s.reserved >> 8);
    out.comFlags = static_cast<uint16_t>((s.comBit0 & 1u) | (s.comBit1 & 1u) << 1 | unsigned(s.comRest) << 2);
    // The block keeps the low 16 bits; "no character" (-1) comes back as -1, not 65,535.
    out.character = static_cast<int16_t>(s.character);
    // Only bit 0 of the options is recorded, so the other option bits come back as 0.
    out.options = s.option0 & 1;
    std::memcpy(out.decorationBytes, p.decoration, 3);
}

// ---------------------------------------------------------------------------------------
// Rule options
// ---------------------------------------------------------------------------------------

void ruleOptionsToHeader(const BlazeRuleOptions& o, ReplayHeader& h)
{
    h.ruleA = o.marginTime;
    h.ruleB = o.targetPoints;
    h.ruleC = o.minAttackChain;
    h.ruleD = 0;
    h.ruleE = o.blazeGaugeGain;
    h.ruleF = o.blazePowerPercent;
    h.optionBits = static_cast<uint8_t>((o.option11 ? 1 : 0) | (o.flag100Option ? 2 : 0));
}

void ruleOptionsToHeader(const ClassicRuleOptions& o, ReplayHeader& h)
{
    h.ruleA = o.marginTime;
    h.ruleB = o.targetPoints;
    h.ruleC = o.minAttackChain;
    h.ruleD = o.eraseCount;
    h.ruleE = static_cast<uint8_t>(o.garbageKind);
    // This flag is stored twice, here and as bit 1 of optionBits. Reading the classic form back
    // uses ruleF, while the Blaze form uses the bit, because its ruleF carries the power percent.
    h.ruleF = o.flag100Option ? 1 : 0;
    h.optionBits = static_cast<uint8_t>((o.option15 ? 1 : 0) | (o.flag100Option ? 2 : 0));
}

void headerToRuleOptions(const ReplayHeader& h, BlazeRuleOptions& o)
{
    o.marginTime = h.ruleA;
    o.targetPoints = h.ruleB;
    o.minAttackChain = h.ruleC;
    o.blazeGaugeGain = h.ruleE;
    o.blazePowerPercent = h.ruleF;
    o.option11 = h.optionBits & 1;
    o.flag100Option = (h.optionBits >> 1) & 1;
    // Only the low byte of the 16-bit count is kept. Options without a header field, such as the
    // sets to win, keep the value `o` had before the call.
    o.gamesToWin = static_cast<uint8_t>(h.gamesPerSet);
}

void headerToRuleOptions(const ReplayHeader& h, ClassicRuleOptions& o)
{
    o.marginTime = h.ruleA;
    o.targetPoints = h.ruleB;
    o.minAttackChain = h.ruleC;
    o.eraseCount = h.ruleD;
    // Only the low byte is kept; the three bytes above it become 0.
    o.garbageKind = h.ruleE;
    o.flag100Option = h.ruleF;
    o.option15 = h.optionBits & 1;
    o.gamesToWin = static_cast<uint8_t>(h.gamesPerSet);
}

// ---------------------------------------------------------------------------------------
// Whole blocks
// ---------------------------------------------------------------------------------------

bool convertReplayByteOrder(uint8_t* block, size_t size, ReplayByteOrder from)
{
    // A larger buffer is accepted and only its first kReplayBytes are treated as the replay.
    // Nothing is changed when the call returns false.
    if (!block || size < kReplayBytes) return false;
    ReplayHeader header;
    std::memcpy(&header, block, sizeof header);
    // The game count is read while the header is in native order: before converting it to
    // the stored form, after converting it from there.
    uint16_t games = header.gameCount;
    ReplayHeader::swapByteOrder(header);
    if (from == ReplayByteOrder::Stored) games = header.gameCount;
    std::memcpy(block, &header, sizeof header);

    for (int i = 0; i < kMaxSlots; ++i) {
        uint8_t* at = block + kSlotBlocksOffset + kSlotBlockBytes * size_t(i);
        ReplaySlotBlock slot;
        std::memcpy(&slot, at, sizeof slot);
        swapSlotBlock(slot);
        std::memcpy(at, &slot, sizeof slot);
    }
    // The count comes straight from the block and may not have been validated, so it is capped to
    // keep the loop inside the game table. Entries past the count stay unconverted. The input
    // streams and event regions are not touched either.
    const int count = std::min<int>(games, kMaxGames);
    for (int g = 0; g < count; ++g) swapGameEntry(block + kGameAreaOffset + kGameEntryBytes * size_t(g));
    return true;
}

void setReplayByteOrder(ReplayHolder& holder, ReplayByteOrder wanted)
{
    // Does nothing when the order already fits, because a second conversion would undo the first.
    // The order is updated only after a successful conversion, so it keeps describing the bytes.
    // The holder's block must be kReplayBytes long.
    if (!holder.block || holder.order == wanted) return;
    if (convertReplayByteOrder(holder.block, kReplayBytes, holder.order)) holder.order = wanted;
}

const char* replayCheckText(ReplayCheck check)
{
    // The texts are string literals, so the returned pointer stays valid for the whole run.
    switch (check) {
    case ReplayCheck::Ok: return "ok";
    case ReplayCheck::BadSize: return "the block is not 92784 bytes";
    case ReplayCheck::BadMagic: return "the magic is wrong";
    case ReplayCheck::BadVersion: return "the version is not 22";
    case ReplayCheck::BadPlayerCount: return "the player count or local slot is out of range";
    case ReplayCheck::BadGameCount: return "the game count is out of range";
    case ReplayCheck::BadStream: return "an input stream lies outside its area";
    case ReplayCheck::TruncatedRepeat: return "an input stream ends in a repeat without its count";
    case ReplayCheck::BadEvents: return "an event region is inconsistent";
    case ReplayCheck::BadRoster: return "a roster-slot byte is invalid";
    case ReplayCheck::BadCharacter: return "a character id is out of range";
    case ReplayCheck::BadName: return "a name is not terminated";
    case ReplayCheck::BadLead: return "the network lead is out of range";
    }
    return "unknown";
}

ReplayCheck validateReplay(const uint8_t* block, size_t size)
{
    // The size must match exactly here, while convertReplayByteOrder also takes a larger buffer.
    if (!block || size != kReplayBytes) return ReplayCheck::BadSize;
    // The block may sit at any address (a file, a packet): the parts are copied out.
    ReplayHeader h;
    std::memcpy(&h, block, sizeof h);
    ReplaySlotBlock slots[kMaxSlots];
    std::memcpy(slots, block + kSlotBlocksOffset, sizeof slots);
    const uint8_t* area = block + kGameAreaOffset;
    auto entryAt = [area](int g) {
        ReplayGameEntry e;
        std::memcpy(&e, area + kGameEntryBytes * size_t(g), sizeof e);
        return e;
    };
    if (h.magic != kReplayMagic) return ReplayCheck::BadMagic;
    if (h.version != kReplayVersion) return ReplayCheck::BadVersion;
    // The counts are checked before anything else uses them: the loops and the end of the game
    // table below depend on them being in range.
    if (h.playerCount < 1 || h.playerCount > kMaxSlots || h.localSlot >= h.playerCount)
        return ReplayCheck::BadPlayerCount;
    if (h.gameCount < 1 || h.gameCount > kMaxGames) return ReplayCheck::BadGameCount;
    if (h.lead != 0 && !NetPlay::isValidLead(h.lead)) return ReplayCheck::BadLead;

    if (!nameTerminated(h.ownerName)) return ReplayCheck::BadName;
    for (int i = 0; i < kMaxSlots; ++i) {
        if (!nameTerminated(h.players[i].name) || !nameTerminated(slots[i].name)) return ReplayCheck::BadName;
        // Names are checked in every slot, used or not, but the roster byte and character only in
        // slots that take part.
        if (i >= h.playerCount) continue;
        if (h.players[i].rosterSlot & ~(kRosterSlotMask | kRosterSlotValid)) return ReplayCheck::BadRoster;
        // 0xFFFF is the 16-bit form of -1, no character, and is accepted beside the real ids.
        for (uint16_t c : {h.players[i].character, slots[i].character})
            if (c >= GameMode::kCharacterCount && c != 0xFFFF) return ReplayCheck::BadCharacter;
    }

    // Event regions stack down from the end of the game area.
    const size_t tableEnd = kGameEntryBytes * size_t(h.gameCount);
    size_t eventLow = kGameAreaBytes;
    for (int g = 0; g < h.gameCount; ++g) {
        const ReplayGameEntry e = entryAt(g);
        const size_t length = e.eventBytes;
        // Each region must fit above the game table, so eventLow never falls below tableEnd and
        // the subtraction cannot wrap. The minimum length ensures that the marker read next lies
        // inside the region.
        if (length < kEventMarkerBytes || length > eventLow - tableEnd) return ReplayCheck::BadEvents;
        eventLow -= length;
        ReplayEventMarker marker;
        // The marker fills the last bytes of its region. Its event count has to fit in the space
        // before it, though the region may be longer than the events need.
        std::memcpy(&marker, area + eventLow + length - kEventMarkerBytes, sizeof marker);
        if (marker.tag != kEventMarkerTag) return ReplayCheck::BadEvents;
        if (kEventMarkerBytes + kEventBytes * size_t(marker.count) > length) return ReplayCheck::BadEvents;
    }

    // Input streams lie between the game table and the lowest event region.
    for (int g = 0; g < h.gameCount; ++g) {
        const ReplayGameEntry e = entryAt(g);
        for (int p = 0; p < kMaxSlots; ++p) {
            const size_t offset = e.streamOffset[p];
            const size_t length = e.streamLength[p];
            // A slot without a player must have no stream; its offset is ignored.
            if (p >= h.playerCount) {
                if (length != 0) return ReplayCheck::BadStream;
                continue;
            }
            // An empty stream's offset is checked too: playback points its reader there.
            if (offset < tableEnd || offset > eventLow || length > eventLow - offset) return ReplayCheck::BadStream;
            if (length == 0) continue;
            // Only the sign matters here: a negative result means the stream ends before its last
            // repeat count.
            if (inputStreamFrames(area + offset, length) < 0) return ReplayCheck::TruncatedRepeat;
        }
    }
    return ReplayCheck::Ok;
}

const char* replayFault(const uint8_t* block, size_t size)
{
    // Null means the replay passed, so the result works directly as a condition for failure.
    const ReplayCheck check = validateReplay(block, size);
    return check == ReplayCheck::Ok ? nullptr : replayCheckText(check);
}

const ReplayGameEntry& replayGameEntry(const ReplayBlock& block, int game)
{
    // Refers into the block without copying, so the reference lasts only as long as the block
    // does. The index is not checked and must be below the game count.
    return *reinterpret_cast<const ReplayGameEntry*>(block.gameArea + kGameEntryBytes * size_t(game));
}

ReplayEventRegion replayEventRegion(const ReplayBlock& block, int game)
{
    // Regions have no stored offsets, so the lengths of all earlier games are subtracted from the
    // end of the area. With lengths 100 and 60, game 0 begins 100 bytes before the end and game 1
    // begins 160 before it. The returned offset counts from the start of the game area. The event
    // length is the same in both byte orders, so this works on either form.
    size_t top = kGameAreaBytes;
    for (int g = 0; g < game; ++g) top -= replayGameEntry(block, g).eventBytes;
    const size_t length = replayGameEntry(block, game).eventBytes;
    return {top - length, length};
}

} // namespace Nubi::Replay
