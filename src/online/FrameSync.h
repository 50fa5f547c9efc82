#pragma once

#include <cstddef>
#include <cstdint>

class PeerSyncLink;

// Runs a network match in lock-step. Every frame each player contributes one 24-byte record
// (match control writes it into the local record buffer); records travel in groups of D frames
// (3 for two players, 5 otherwise) as matching messages on the reliable block channel, and
// the match may advance to a frame only once every player's record for it has arrived. The
// first D frames of every player are empty records, so the match starts before any group
// has come.
//
// Messages (payload of matching kinds 1-4):
//   1 hello: byte hello mask of the sender, byte 1 reply wanted / 0 reply;
//   2 group: D records of L bytes each (L at most 24);
//   3 uniform: one record of L bytes (L may be 0): D frames with that record;
//   4 repeat: no payload: D frames equal to the sender's last record.
// Records shorter than 24 bytes are zero-filled. A group from a player outside the match,
// from this cabinet's own index, longer than 24 bytes a record, or so far ahead that it would
// overwrite frames not yet played, is refused.
class FrameSync {
public:
    enum State : int32_t { kIdle = 0, kSetupPending = 1, kHello = 2, kRunning = 4, kStopping = 5 };
    enum Flag : uint32_t { kFlagRunning = 1, kFlagHold = 2, kFlagWaiting = 4, kFlagSubmitted = 8 };

    static constexpr int kRecordSize = 24;
    static constexpr int kRingFrames = 60;
    static constexpr int kMaxPlayers = 4;
    static constexpr int kMaxDelay = 5;
    static constexpr int kHelloInterval = 60;
    static constexpr size_t kSendBufferSize = 124;

    explicit FrameSync(PeerSyncLink* owner);

    // Set up for the owner's players with its local index (only from idle).
    void beginMatch();
    // Once a frame.
    void update();
    // A message of kinds 1-4 from player `sender`.
    void receive(int sender, uint16_t kind, const uint8_t* payload, size_t length);

    // The local record of the frame being built; null unless running.
    uint8_t* getLocalFrameRecord();
    void clearLocalFrameRecord();
    // The record of a player at the read position: the local player or an active remote one.
    const uint8_t* getPlayerCurrentRecord(int player) const;
    // The same, only for the frame being played and only when that player's record is there.
    const uint8_t* getPlayerFrameRecord(int player, int32_t frame) const;
    // A barrier over the first byte of the records (see the source).
    bool checkMarker(uint8_t marker);
    // Ready unless frame sync runs and still waits for a peer's record.
    bool isFrameReady() const;
    bool isFrameSyncRunning() const { return (flags & kFlagRunning) != 0; }
    int32_t getLocalFrameCount() const;
    void endFrameSync();
    void suspendFrameSync() { flags |= kFlagHold; }
    void resumeFrameSync() { flags &= ~kFlagHold; }

    // -- state read by tests and screens -------------------------------------------------
    State state() const { return state_; }
    uint32_t flagBits() const { return flags; }
    int delay() const { return delay_; }
    int readPosition() const { return readPos; }
    int32_t frameCount(int player) const { return player >= 0 && player < kMaxPlayers ? frameCounts[player] : -1; }
    uint8_t helloMask() const { return helloMask_; }
    uint32_t refusedMessages() const { return refused; }

private:
    struct GroupBuffer {
        uint8_t records[kMaxDelay][kRecordSize];
        uint16_t count;
        uint16_t usedLength;
        uint16_t flags;  // bit 0 all records identical, bit 1 same as the last sent record
    };

    void setup();
    void stepHello();
    void stepRunning();
    void submitLocalRecord();
    bool sendMessage(uint16_t kind, const uint8_t* payload, size_t length, int to);
    void storeGroup(int player, const uint8_t* records, int recordLength, int recordCount);
    uint8_t* ringRecord(int position, int player) { return ring[position][player]; }
    const uint8_t* ringRecord(int position, int player) const { return ring[position][player]; }
    bool isActiveRemote(int player) const;

    PeerSyncLink* owner;
    State state_ = kIdle;
    uint32_t flags = 0;
    int32_t helloTimer = 0;
    uint8_t playerCount = 0;
    uint8_t helloMask_ = 0;
    uint8_t playerMask = 0;
    uint8_t ownBit = 0;
    int localIndex = 0;
    int32_t delay_ = 3;
    uint8_t ring[kRingFrames][kMaxPlayers][kRecordSize] = {};
    uint8_t present[kRingFrames] = {};
    int readPos = 0;
    int32_t frameCounts[kMaxPlayers] = {};
    int lastWritten[kMaxPlayers] = {};
    int nextPos[kMaxPlayers] = {};
    int completePos = 0;
    GroupBuffer groups[2] = {};
    int currentGroup = 0;
    uint8_t sendBuffer[kSendBufferSize] = {};
    uint32_t refused = 0;
};
