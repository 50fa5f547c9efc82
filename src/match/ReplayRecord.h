#pragma once

#include <cstdint>

#include "match/ReplayBase.h"
#include "match/ReplayStream.h"
#include "rules/FieldEventLog.h"

namespace Nubi::Replay {

// What the recorder needs to know about the players at a game's end and at the match's end.
// `gatherPlayerFacts` reads it from the live match manager; tests fill it themselves.
struct ReplayPlayerFacts {
    struct Slot {
        uint8_t present;      // a player plays the slot
        uint8_t finished;     // the player reached its finished state (it won the game)
        uint8_t computer;
        uint8_t endMark;      // 0 none, 1 won the game, 2 won the game that decided the set
        int32_t endValue;     // the player's end phase (4 and above once the game is over)
        int32_t team;
        uint32_t frame;       // the player's frame counter
        uint8_t maxChain;     // game record A
        uint8_t maxPerStep;
        uint32_t declaredFrame;  // the frame the player was declared the winner on, 0 none
    };
    Slot slots[kMaxSlots] = {};
    // The matching object's mode value that marks a special room (1), 0 otherwise.
    int32_t matchingMode = 0;
};
ReplayPlayerFacts gatherPlayerFacts();

// The replay recorder: it records the match the scene plays into a replay block. The scene
// calls beginMatch, beginGame/setGameSeed and endGame around every game and finish at the
// end; operators feed recordInput every frame and fields feed logEvent (the recorder is their
// field event log while it lives). Recording never allocates: the stream and the block are
// part of the recorder.
class Record : public ReplayBase, public FieldEventLog {
public:
    // A recorder under the match scene (or none, headless): recording on, no last events.
    explicit Record(TaskBase* owner);
    ~Record() override;

    // The recorder runs the save flow.
    void update() override { stepSaveFlow(); }
    // Whether the stream ran out of room.
    bool hasFailed() const override { return stream.overflowed(); }

    // Match start: the header from the match settings and the manager, the entry snapshots,
    // then the first game.
    void beginMatch();
    // The current rule's options into the header once they are final, with the lead of a
    // network match (the host hands both over together).
    void storeRuleOptions();
    // MatchEntry 0 to player count - 1 with each slot's current set wins.
    void snapshotEntries();
    // Game start: close the previous game and open the next one.
    void beginGame();
    // The manager's seed at game start.
    void setGameSeed(uint32_t seed);
    // The frame at which the computer players were halted.
    void setHaltFrame(uint32_t frame);
    // One frame's 7-bit input value of a slot.
    void recordInput(int slot, uint8_t value);
    // One field event.
    void logEvent(const FieldEventRecord& event) final;
    // Game end: count the game and note the end marks (and, in a network match, the frames
    // the winners were declared on).
    void endGame();
    void endGame(const ReplayPlayerFacts& facts);
    // Match end: build the replay block. Nothing is built when no game was recorded.
    void finish();
    void finish(const ReplayPlayerFacts& facts);

    // The match's pause menu opened or closed: paused time does not count in the duration.
    void pauseBegin();
    void pauseEnd();

    bool isRecording() const final { return recording != 0 && !stream.overflowed(); }
    // Whether a game is open (between beginGame and endGame).
    bool hasOpenGame() const { return stream.hasOpenGame(); }
    // The header under construction (the scene writes the music and background into it).
    ReplayHeader& getHeader() { return header; }
    const ReplayHeader& getHeader() const { return header; }
    const ReplayStream& getStream() const { return stream; }
    const MatchEntry& getEntry(int slot) const { return entries[slot]; }
    const FieldEventRecord& getLastEvent(int slot) const { return lastEvent[slot]; }
    uint8_t getGameEndMark(int slot) const { return gameEndMarks[slot]; }
    bool isEvenMatch() const { return evenMatch != 0; }

    // Choose the highlight tags of the match (at most eleven, in trying order); the count.
    int chooseHighlightTags(const ReplayPlayerFacts& facts, uint8_t* tags);

    // The live recorder, null when none exists.
    static Record* instance();

private:
    ReplayHeader header{};
    MatchEntry entries[kMaxSlots]{};
    ReplayStream stream;
    uint8_t tagUsedMask = 0;
    uint8_t tagCount = 0;
    uint8_t tagList[11] = {};
    uint8_t gameEndMarks[kMaxSlots] = {};
    uint8_t evenMatch = 0;
    int64_t startTime = 0;
    int64_t pauseStart = 0;
    uint8_t paused = 0;
    int64_t pausedSeconds = 0;
    FieldEventRecord lastEvent[kMaxSlots]{};
    int64_t lastEventFrame[kMaxSlots] = {};
    uint8_t recording = 0;
    alignas(8) uint8_t block[kReplayBytes] = {};
};

} // namespace Nubi::Replay
