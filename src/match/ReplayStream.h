#pragma once

#include <cstddef>
#include <cstdint>

#include "online/ReplayFormat.h"

namespace Nubi::Replay {

// The recorder's working store: one preallocated data area that the match fills while it
// runs, without allocating. Input bytes go into 22-byte chunks taken from the bottom of the
// area (a game entry takes three of them); event markers and events take 4 and 8 bytes from
// the top. When the two meet, or a table runs out, the overflow flag is set and nothing more
// is stored. `serialise` lays the recorded games out in the replay block's game area.
class ReplayStream {
public:
    static constexpr size_t kDataBytes = kGameAreaBytes;
    static constexpr size_t kChunkBytes = 22;
    static constexpr int kEntryChunks = 3;
    static constexpr int kMaxChunks = 4096;
    static constexpr uint16_t kNoChunk = 0xFFFF;

    // Start afresh for a match of `playerCount` players (clamped to 0-4).
    void reset(int playerCount);

    // Close the open game (if any) and open the next one: its game entry, a first chunk for
    // each player's input stream and the event marker {0, 7}. False (and the overflow flag)
    // when the room or the game table has run out.
    bool beginGame();
    // Close the open game: its event region ends here.
    void endGame();

    // Append one frame's 7-bit input value to a slot's stream, run-length coded. False when
    // nothing may be stored (overflow now or before, no open game, a slot outside the match).
    bool appendInput(int slot, uint8_t value);
    // Store a packed event under the event mark of the open game and count it in the
    // marker. False when it does not fit (the event is dropped; the flag stays clear) or no
    // game is open.
    bool appendEvent(uint64_t word);

    // The open game's entry (first 28 bytes: seed, zero, halt frame, declared frames).
    bool hasOpenGame() const { return currentGame >= 0; }
    void setGameSeed(uint32_t seed);
    void setHaltFrame(uint32_t frame);
    void setDeclaredFrame(int slot, uint32_t frame);

    bool overflowed() const { return overflow != 0; }
    int gameCount() const { return games; }
    int playerCount() const { return players; }
    // Bytes of a slot's input stream in a game so far.
    uint32_t inputLength(int game, int slot) const;
    // Events stored in a game so far.
    int eventCount(int game) const;

    // Write the first `gameCount` recorded games into a zeroed game area of kGameAreaBytes:
    // the table, the input streams behind it and the event regions at the end.
    void serialise(uint8_t* gameArea, int gameCount) const;

private:
    struct Chunk {
        uint16_t next;
        uint16_t length;
        uint32_t offset;      // into data
    };
    struct Writer {
        uint16_t firstChunk;
        uint16_t currentChunk;
        uint16_t chunkCount;
        int32_t lastValue;    // offset of the last value byte, -1 none
        int32_t openCount;    // offset of the open repeat count, -1 none
    };
    struct GameRecord {
        uint32_t entryOffset;
        uint16_t firstChunk[kMaxSlots];
        uint32_t eventTop;    // event mark at the start of the game (above its marker)
        uint32_t eventLow;    // event mark at the end of the game
    };

    // Take the next chunk from the bottom; kNoChunk (and the overflow flag) when none fits.
    uint16_t takeChunk();
    // Room for one more byte of a slot's stream; the byte's offset in data, or -1.
    int32_t reserveByte(Writer& writer);
    uint32_t readEntryWord(uint32_t at) const;
    void writeEntryWord(uint32_t at, uint32_t value);

    int players = 0;
    uint8_t data[kDataBytes] = {};
    Chunk chunks[kMaxChunks] = {};
    int chunkCount = 0;
    uint32_t chunkTop = 0;    // end of the chunks taken so far
    Writer writers[kMaxSlots] = {};
    uint32_t eventMark = kDataBytes;
    int32_t markerOffset = -1;
    GameRecord gameRecords[kMaxGames] = {};
    int games = 0;
    int currentGame = -1;
    uint8_t overflow = 0;
};

} // namespace Nubi::Replay
