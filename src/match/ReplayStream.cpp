/*
 * Keeps the games of a match in one fixed buffer that fills from both ends: chunks for game
 * entries and coded inputs grow up from offset 0, events grow down from the end, and room is gone
 * when the two meet. beginGame reserves an entry, a first chunk per player and an event marker;
 * the append and set methods then write to that open game until endGame. serialise joins each
 * slot's chained chunks into one run and writes the finished area.
 */
#include "match/ReplayStream.h"

#include <algorithm>
#include <cstring>

namespace Nubi::Replay {

namespace {

// The part of a game entry the recorder fills while the game runs (seed to the zeros before
// the stream table); the rest is written when the block is built.
constexpr size_t kEntryRecordedBytes = offsetof(ReplayGameEntry, streamOffset);

} // namespace

void ReplayStream::reset(int playerCount)
{
    players = std::clamp(playerCount, 0, kMaxSlots);
    std::memset(data, 0, sizeof data);
    chunkCount = 0;
    chunkTop = 0;
    // Offset 0 in data is a real position, so -1 stands for a byte not written yet.
    for (Writer& w : writers) w = {kNoChunk, kNoChunk, 0, -1, -1};
    eventMark = kDataBytes;
    markerOffset = -1;
    games = 0;
    currentGame = -1;
    overflow = 0;
}

uint16_t ReplayStream::takeChunk()
{
    // The two ends may touch but not overlap. The overflow mark stays until reset, so no later
    // game can open.
    if (chunkCount >= kMaxChunks || chunkTop + kChunkBytes > eventMark) {
        overflow = 1;
        return kNoChunk;
    }
    const uint16_t index = static_cast<uint16_t>(chunkCount++);
    chunks[index] = {kNoChunk, 0, chunkTop};
    chunkTop += kChunkBytes;
    return index;
}

bool ReplayStream::beginGame()
{
    // A game left open is closed first, which fixes the lower end of its events before the next
    // region starts.
    endGame();
    if (overflow) return false;
    // Everything a game needs at its start is checked first, so a game is either opened
    // whole or not at all.
    const size_t chunksNeeded = size_t(kEntryChunks + players);
    if (games >= kMaxGames || size_t(chunkCount) + chunksNeeded > size_t(kMaxChunks) ||
        chunkTop + kChunkBytes * chunksNeeded + kEventMarkerBytes > eventMark) {
        overflow = 1;
        return false;
    }
    GameRecord& record = gameRecords[games];
    record.entryOffset = chunkTop;
    // These chunks are taken in a row, so the entry is one flat piece starting at entryOffset. The
    // check above ensures that takeChunk succeeds; kNoChunk would index past the table.
    for (int i = 0; i < kEntryChunks; ++i) chunks[takeChunk()].length = kChunkBytes;
    std::memset(data + record.entryOffset, 0, kChunkBytes * kEntryChunks);
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        Writer& w = writers[slot];
        w = {kNoChunk, kNoChunk, 0, -1, -1};
        if (slot < players) {
            w.firstChunk = w.currentChunk = takeChunk();
            w.chunkCount = 1;
        }
        record.firstChunk[slot] = w.firstChunk;
    }
    // This equals the previous game's eventLow, so the event regions of the games join without a
    // gap.
    record.eventTop = eventMark;
    eventMark -= kEventMarkerBytes;
    markerOffset = static_cast<int32_t>(eventMark);
    const ReplayEventMarker marker{0, kEventMarkerTag};
    std::memcpy(data + eventMark, &marker, sizeof marker);
    record.eventLow = eventMark;
    currentGame = games++;
    return true;
}

void ReplayStream::endGame()
{
    // Does nothing without an open game, so beginGame and the recorder call it without asking
    // first.
    if (currentGame < 0) return;
    gameRecords[currentGame].eventLow = eventMark;
    currentGame = -1;
    markerOffset = -1;
}

// Returns the offset in data of the stream's next byte, chaining a new chunk when the current one
// is full, or -1 when none is left. The slot must be below the player count, since only those
// slots got a first chunk.
int32_t ReplayStream::reserveByte(Writer& w)
{
    Chunk* chunk = &chunks[w.currentChunk];
    if (chunk->length >= kChunkBytes) {
        const uint16_t next = takeChunk();
        if (next == kNoChunk) return -1;
        chunk = &chunks[w.currentChunk];
        chunk->next = next;
        w.currentChunk = next;
        ++w.chunkCount;
        chunk = &chunks[next];
    }
    return static_cast<int32_t>(chunk->offset + chunk->length++);
}

// Codes runs of equal values. The inputs 5, 5, 5, 3 become three bytes: 5 with the repeat bit, the
// count 2, then 3. The count is the number of repeats after the first value.
bool ReplayStream::appendInput(int slot, uint8_t value)
{
    if (overflow || currentGame < 0 || slot < 0 || slot >= players) return false;
    Writer& w = writers[slot];
    // Keeps the repeat bit out of the value, since a reader would take the next byte for a count.
    value &= kInputValueMask;
    if (w.lastValue >= 0 && (data[w.lastValue] & kInputValueMask) == value) {
        if (w.openCount >= 0) {
            // One pair covers 256 frames at most. A run of 300 is stored as a value with count
            // 255, then the same value again with count 43.
            if (data[w.openCount] < 255) {
                ++data[w.openCount];
                return true;
            }
            // The count is full: the run goes on with a new value byte.
        } else {
            // The count's byte is taken before the repeat bit is set, so a stream that runs
            // out of room never ends in a repeat byte without its count.
            const int32_t at = reserveByte(w);
            if (at < 0) return false;
            data[w.lastValue] |= kInputRepeat;
            data[at] = 1;
            w.openCount = at;
            return true;
        }
    }
    const int32_t at = reserveByte(w);
    if (at < 0) return false;
    data[at] = value;
    w.lastValue = at;
    w.openCount = -1;
    return true;
}

bool ReplayStream::appendEvent(uint64_t word)
{
    if (overflow || currentGame < 0 || markerOffset < 0) return false;
    if (eventMark < chunkTop + kEventBytes) return false;
    eventMark -= kEventBytes;
    uint8_t bytes[kEventBytes];
    // Low byte first whatever the machine's order: 0x0102 starts with the bytes 02 and 01.
    for (size_t i = 0; i < kEventBytes; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
    std::memcpy(data + eventMark, bytes, sizeof bytes);
    // Copied out and back because the marker's place in the byte buffer need not be aligned for
    // the struct.
    ReplayEventMarker marker;
    std::memcpy(&marker, data + markerOffset, sizeof marker);
    ++marker.count;
    std::memcpy(data + markerOffset, &marker, sizeof marker);
    gameRecords[currentGame].eventLow = eventMark;
    return true;
}

uint32_t ReplayStream::readEntryWord(uint32_t at) const
{
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
}

void ReplayStream::writeEntryWord(uint32_t at, uint32_t value) { std::memcpy(data + at, &value, 4); }

void ReplayStream::setGameSeed(uint32_t seed)
{
    if (currentGame >= 0) writeEntryWord(gameRecords[currentGame].entryOffset + offsetof(ReplayGameEntry, seed), seed);
}

void ReplayStream::setHaltFrame(uint32_t frame)
{
    if (currentGame >= 0)
        writeEntryWord(gameRecords[currentGame].entryOffset + offsetof(ReplayGameEntry, haltFrame), frame);
}

void ReplayStream::setDeclaredFrame(int slot, uint32_t frame)
{
    if (currentGame < 0 || slot < 0 || slot >= kMaxSlots) return;
    // The slots' words follow one another, so slot 2 lies 8 bytes past the start of declaredFrame.
    writeEntryWord(gameRecords[currentGame].entryOffset + offsetof(ReplayGameEntry, declaredFrame) + 4 * size_t(slot),
                   frame);
}

uint32_t ReplayStream::inputLength(int game, int slot) const
{
    // The result counts coded bytes, not frames: 5, 5, 5, 3 gives 3. A slot without a player has
    // no chunk and gives 0.
    if (game < 0 || game >= games || slot < 0 || slot >= kMaxSlots) return 0;
    uint32_t length = 0;
    for (uint16_t c = gameRecords[game].firstChunk[slot]; c != kNoChunk; c = chunks[c].next) length += chunks[c].length;
    return length;
}

int ReplayStream::eventCount(int game) const
{
    if (game < 0 || game >= games) return 0;
    ReplayEventMarker marker;
    // The marker sits directly under eventTop, which still finds it after endGame has dropped
    // markerOffset.
    std::memcpy(&marker, data + gameRecords[game].eventTop - kEventMarkerBytes, sizeof marker);
    return marker.count;
}

void ReplayStream::serialise(uint8_t* area, int gameCount) const
{
    const int count = std::clamp(gameCount, 0, games);
    // gameRecords[count - 1] below needs at least one game.
    if (count == 0) return;
    // The streams start right after the table of counted entries and are packed game by game, slot
    // by slot.
    uint32_t streamAt = uint32_t(kGameEntryBytes) * uint32_t(count);
    for (int g = 0; g < count; ++g) {
        const GameRecord& record = gameRecords[g];
        ReplayGameEntry entry{};
        std::memcpy(&entry, data + record.entryOffset, kEntryRecordedBytes);
        for (int slot = 0; slot < kMaxSlots; ++slot) {
            // A slot without chunks still gets the running offset, with length 0.
            entry.streamOffset[slot] = streamAt;
            for (uint16_t c = record.firstChunk[slot]; c != kNoChunk; c = chunks[c].next) {
                std::memcpy(area + streamAt, data + chunks[c].offset, chunks[c].length);
                streamAt += chunks[c].length;
            }
            entry.streamLength[slot] = streamAt - entry.streamOffset[slot];
        }
        // Includes the marker: three events give kEventMarkerBytes plus three times kEventBytes.
        entry.eventBytes = record.eventTop - record.eventLow;
        std::memcpy(area + kGameEntryBytes * size_t(g), &entry, sizeof entry);
    }
    // The event regions of the counted games, game 0's at the very end.
    const uint32_t low = gameRecords[count - 1].eventLow;
    // Events keep the offsets they had in data, so the area must hold kDataBytes. Games that are
    // not counted lie below low and are left out.
    std::memcpy(area + low, data + low, kDataBytes - low);
}

} // namespace Nubi::Replay
