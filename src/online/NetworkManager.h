#pragma once

#include <cstdint>

// The network manager: the one object that owns the network link, its matching and the
// results it reports to the scenes. Until the online subsystem exists the manager stays
// idle: it is never connected, has no sub-objects and no matching object, and its
// operations only keep their bookkeeping.

// The results the network manager reports to the scenes, oldest first.
class NetworkResult {
public:
    static constexpr int kCapacity = 16;

    // Queue a result (code, level); dropped when the queue is full.
    void push(int32_t code, int32_t level);
    // Take the oldest result; false when none waits.
    bool pop(int32_t* code, int32_t* level);
    bool empty() const { return count_ == 0; }
    int count() const { return count_; }
    void clear() { head_ = count_ = 0; }

private:
    struct Entry {
        int32_t code;
        int32_t level;
    };
    Entry entries_[kCapacity] = {};
    int head_ = 0;
    int count_ = 0;
};

// The matching object of a network match.
class BaseMatching {
public:
    virtual ~BaseMatching() = default;
    // False only while the lock-step link is in sync and still lacks a peer's data for the
    // next frame.
    virtual bool isSyncFrameReady() = 0;
};

class NetworkManager {
public:
    enum Phase : int32_t { kPhaseIdle = 0 };
    enum ConnectionKind : int32_t { kConnectionLocal = 0, kConnectionInternet = 1, kConnectionNone = 2 };

    virtual ~NetworkManager() = default;

    // The per-frame step; called only while the phase is not idle (and at shut-down).
    virtual void update();
    // Start the teardown of the sub-objects.
    virtual void disconnect();
    // End the current network match at once (link silent or timed out).
    virtual void abortMatch();

    // Whether the manager is at rest: phase idle and no sub-object left.
    bool isIdle() const { return phase == kPhaseIdle && subObjectCount == 0; }

    int32_t phase = kPhaseIdle;
    uint8_t connectionOpen = 0;  // 1 connected
    int32_t connectionKind = kConnectionNone;
    uint32_t sessionWord = 0;
    int32_t linkState = 0;  // 1 while a link to a peer is open
    NetworkResult results;
    BaseMatching* matching = nullptr;
    int32_t subObjectCount = 0;

    // Bookkeeping of the calls, read by tests.
    uint32_t updateCalls = 0;
    uint32_t disconnectCalls = 0;
    uint32_t abortCalls = 0;
};

// The manager the game creates at start-up: idle, connection kind 2, nothing open.
class NetworkManager_Win : public NetworkManager {
public:
    NetworkManager_Win();
};

// The network manager singleton; null when none exists.
extern NetworkManager* networkManager;
