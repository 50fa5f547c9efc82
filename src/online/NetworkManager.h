#pragma once

#include <cstddef>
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

    // The in-match message carrier. A connection index names the peer machine by the slot it
    // plays; the defaults are those of a matching object with no link.
    using ReceiveCallback = void (*)(int connection, const uint8_t* message, size_t length, void* user);
    virtual bool isHost() const { return false; }
    // The slot of the machine that leads the match (sends the seed and the rule options).
    virtual int hostSlot() const { return 0; }
    virtual int ownSlot() const { return 0; }
    // Machines joined in the match, this one included: (1 << count) - 1 masks the live
    // connections.
    virtual int connectedPeerCount() const { return 0; }
    virtual int connectionOfSlot(int slot) const { return slot; }
    virtual int peerOfConnection(int connection) const { return connection; }
    // Reliable, in order, per peer; false when the channel cannot take it now.
    virtual bool sendToPeer(int, const uint8_t*, size_t) { return false; }
    virtual bool sendToAll(const uint8_t*, size_t) { return false; }
    // Unreliable game packet to one destination.
    virtual bool sendGamePacket(int, const uint8_t*, size_t) { return false; }
    virtual void setReceiveCallback(ReceiveCallback, void*) {}
    virtual void setGamePacketMode(int) {}
    virtual bool isGameLinkOpen() const { return false; }
    virtual void endGameLink() {}
    // The two mode values of the matched room that a replay records: a nonzero room value
    // marks the match as recorded in a room, mode value 1 a special match.
    virtual int roomValue() const { return 0; }
    virtual int modeValue() const { return 0; }
    // Whether an opponent is matched and a network match runs.
    virtual bool isNetworkMatchRunning() const { return false; }
    // The halt status byte of the local status record (0, 1, 2 or 255) and the one received
    // from a slot's machine (0 when none came).
    virtual void setOwnHaltStatus(uint8_t) {}
    virtual uint8_t peerHaltStatus(int) const { return 0; }

    // -- The exchange records and barriers of the match scene -----------------------------
    // Every machine keeps one exchange record of its own, which the matching object carries
    // to its peers whenever it changes: byte 0 kind, byte 1 flags (bit 0 done, bit 1 pause),
    // bytes 2-3 a turn number (16-bit), bytes 4-7 a 32-bit value, bytes 8-19 a rule-option
    // record. The game fields are the kind, the turn number and the rule-option record.
    static constexpr size_t kExchangeRecordSize = 20;
    // Whether the peers' records have come at least once (the records can be read).
    virtual bool isRecordExchangeReady() const { return false; }
    // Whether the game exchange is active (begun after the set-up; inactive after leave). The
    // answer is the matching state below, so a matching object that keeps no exchange of its
    // own never holds the match scene waiting for one.
    virtual bool isGameExchangeActive() const { return gameExchangeActive; }
    virtual void beginGameExchange() { gameExchangeActive = true; }
    // The meeting point `id`: true once every peer has reached it as often as this machine.
    virtual bool barrier(int) { return false; }
    // This machine's record (writable); null when the matching object keeps none.
    virtual uint8_t* ownExchangeRecord() { return nullptr; }
    // The latest record of a slot's machine (this machine's own for its slot); null while
    // none came.
    virtual const uint8_t* peerExchangeRecord(int) const { return nullptr; }
    // Clear the game fields of this machine's record.
    virtual void resetGameRecord() {}
    // Leave the match: the game exchange becomes inactive.
    virtual void leave() { gameExchangeActive = false; }
    // Set up the player slots (1, 0) for a rematch in the same scene; the game exchange is
    // active again.
    virtual void setupRematchSlots() { gameExchangeActive = true; }
    // Stop reporting a network match (the network manager cancels the matching).
    virtual void cancelMatch() {}
    // The match counts for nobody's rating.
    virtual bool isUnratedMatch() const { return false; }
    // Machines the link expects in the match, and those flagged present (this one included).
    virtual int expectedPeerCount() const { return connectedPeerCount(); }
    virtual int presentPeerCount() const { return connectedPeerCount(); }
    // The item a player chose in the result menu (other than play again); nothing to do here.
    virtual void onGameChoice(int) {}
    // Look for an opponent again, for a rule kind (1 classic, 2 Blaze).
    virtual void searchAgain(int) {}

protected:
    // The game-exchange state: active from the set-up until the match is left.
    bool gameExchangeActive = true;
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

    // -- What the match scene asks when it leaves or restarts a network match --------------
    // The network match is over (result flag: it ended with a decided set).
    virtual void endMatch(bool resultFlag);
    // Work of the manager still under way (the scene waits).
    virtual bool isBusy() const { return busy != 0; }
    // The matching searches or ends nothing now.
    virtual bool isMatchingIdle() const { return matchingBusy == 0; }
    // Stop the matching: the matching object no longer reports a network match.
    virtual void cancelMatching();
    // The game's receive handler of the matching object (null removes it).
    virtual void setReceiveHandler(BaseMatching::ReceiveCallback handler, void* user);

    int32_t phase = kPhaseIdle;
    uint8_t connectionOpen = 0;  // 1 connected
    int32_t connectionKind = kConnectionNone;
    uint32_t sessionWord = 0;
    int32_t linkState = 0;  // 1 while a link to a peer is open
    NetworkResult results;
    BaseMatching* matching = nullptr;
    int32_t subObjectCount = 0;

    uint8_t busy = 0;
    uint8_t matchingBusy = 0;
    // A return mark of the menus that started the match; cleared with the match's return scene.
    uint8_t pendingReturnMark[2] = {};
    // The matched opponent's record: present once the matching has found one.
    bool hasOpponentRecord = false;
    uint16_t opponentRating = 0;
    BaseMatching::ReceiveCallback receiveHandler = nullptr;
    void* receiveHandlerUser = nullptr;

    // Bookkeeping of the calls, read by tests.
    uint32_t cancelMatchingCalls = 0;
    uint32_t endMatchCalls = 0;
    bool lastEndMatchResult = false;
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

// The new rating of the player rated `own` after a rated match against `opponent`, from the
// expected score E = 1 / (1 + 10^((opponent - own) / 400)): floor((factor - E) x 32 + own +
// 0.5), where the winner's factor is 1.05 - handicap x 0.05 and the loser's handicap x 0.05 -
// 0.05 (handicap: the loser's level, 0-4). Written to *winnerOut when it is given (own as the
// winner), else to *loserOut; with neither nothing happens. Single precision throughout, so
// both cabinets compute the same number. Ratings are taken within 0-50000 and the handicap
// within 0-4, and the result lies within 0-50000.
void ratingAfterMatch(uint16_t own, uint16_t opponent, uint16_t handicap, uint16_t* winnerOut, uint16_t* loserOut);
