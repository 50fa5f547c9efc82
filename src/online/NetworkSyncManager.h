#pragma once

#include <cstddef>
#include <cstdint>

class PeerSyncLink;

// Lets the members of a standby room agree that everyone is ready. Each member has an entry
// {player id, value, ready, agreed count}; members change their own entry and tell the others
// with a readiness message (matching kind 6, 4 bytes: type, b1, b2, b3; type 0 value := b3,
// 1 ready := b1, 2 agreed count := b2, 3 force). Once the ready bytes add up to the target
// (or force is set) a member announces how many members it counts; all agree when every
// announcement names the same count. A member that starts again forgets the announcements it
// had, so an announcement that reaches a member who has announced is answered with its own
// (b1 = 1 marks the answer, which is not answered; older cabinets ignore b1 of type 2).
class NetworkSyncManager {
public:
    enum State : int32_t { kIdle = 0, kCollecting = 1, kAnnounced = 2, kAgreed = 3 };
    static constexpr int kMaxEntries = 4;
    static constexpr uint8_t kTypeAgreed = 2;  // the message type of an announcement
    static constexpr uint8_t kAnswer = 1;      // its b1 when it answers another's

    struct Entry {
        uint32_t playerId = 0;
        uint8_t value = 0;
        uint8_t ready = 0;
        uint8_t agreed = 0;
    };

    explicit NetworkSyncManager(PeerSyncLink* owner);

    // Once a frame.
    void update();
    // A readiness message from player `sender`; ignored unless 4 bytes from a member.
    void receive(int sender, const uint8_t* payload, size_t length);
    // Tell the others of a change of this cabinet's entry, and apply it here.
    bool send(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
    // Add a member when absent and there is room.
    void addPlayer(uint32_t playerId);
    // Empty the table and go idle.
    void clear();
    Entry* findEntry(uint32_t playerId);

    State state = kIdle;
    Entry entries[kMaxEntries] = {};
    int32_t count = 0;
    int32_t target = 2;
    int32_t announced = 0;
    uint8_t force = 0;

private:
    bool answerDue = false;  // an announcement came while ours stood
    void apply(Entry& entry, const uint8_t message[4]);
    void restartCollecting();
    void step();  // the state's work of one update
    int readySum() const;

    PeerSyncLink* owner;
};
