#pragma once

#include "online/NetworkObject.h"
#include "online/NetworkResult.h"

#include <cstddef>
#include <cstdint>

// The network manager: the one owner of everything the game keeps for one network
// connection: a small table of network objects (authentication, matching, ranking, data
// store), the result queue through which failures reach the network error scene, and the
// ranking list manager. Created once at start-up and driven once a frame; connect and
// disconnect move it through its phases (0 idle, 1 starting, 2 running, 3 stopping).

class AuthenticationInet_Win;
class DataStore_Win;
class NetworkRankingManager;
class Ranking_Win;

// The matching object of a network match.
class BaseMatching : public NetworkObject {
public:
    ~BaseMatching() override = default;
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
    // The link's quality in bars (0 to 9) for the in-match indicator. No matching object of
    // this platform measures one, so every one answers 0 (no bars lit).
    virtual int getLinkLevel() const { return 0; }
    // Machines joined in the match, this one included: (1 << count) - 1 masks the live
    // connections.
    virtual int connectedPeerCount() const { return 0; }
    // The play-again request of a menu (on, and the request's flag), told to the peers; a
    // matching without a request table keeps none.
    virtual void setPauseRequest(bool, bool) {}
    // The wait flag: one play-again request stands, the other side has not made its own.
    virtual bool isPauseWaiting() const { return false; }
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
    // Nothing on the link is unsettled: every reliable message sent was acknowledged, and the
    // peer has stopped sending its own again (so the acknowledgements it waited for came). A
    // machine that leaves keeps updating the link until it is settled, so the peer's last
    // wait can end.
    virtual bool isLinkSettled() const { return true; }
    // Something of the peer came over the link lately: a peer that keeps its link alive but
    // is slow to reach where this machine waits for it (a loaded machine) is still there.
    // A matching object that keeps no such count answers false.
    virtual bool isPeerHeardLately() const { return false; }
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
    // The scene leaves for the lobby with the opponent's link kept (a club match played
    // again): the lobby's wait takes that link as its meeting, as it takes the one a search
    // of its own found.
    virtual void keepLinkForLobby() {}
    // The match's lock-step ends on this machine: its scene leaves for the lobby on the kept
    // link, or the leader's scene did (none of the leader's records will come, while the
    // follower still shows its own screens of the match, its replay save or its result,
    // before it follows).
    virtual void endMatchLockstep() {}

    // -- What the network manager forwards -------------------------------------------------
    // Whether this is the internet matching object (the local one answers false).
    virtual bool isInternetMatching() const { return false; }
    // Nothing is searched for, started or ended now.
    virtual bool isIdle() const { return true; }
    // End the open match (counted for the records; keep the rated-match-open flag; count a
    // disconnect penalty).
    virtual void endMatch(bool, bool, bool) {}
    // Match kind 0 rated, 1 club.
    virtual int32_t matchKind() const { return isUnratedMatch() ? 1 : 0; }
    // Whether the open match has begun to be played: the peers met at its first game's
    // start. The match scene marks it there; a matching object clears it when it opens a
    // match.
    bool hasPlayBegun() const { return playBegun; }
    void notePlayBegun() { playBegun = true; }
    // Whether this cabinet itself stood still, while the open match waited on it, for as long
    // as its opponent may wait for a silent peer before it ends the match as its own win.
    bool hasOutlastedOpponentsPatience() const { return outlastedPatience; }
    // Whether the match counts for the league, with its league match type (0 ordinary, 1
    // promotion, 2 demotion; 0 when it does not count).
    virtual bool isLeagueMatch(int* matchType) const
    {
        if (matchType) *matchType = 0;
        return false;
    }

protected:
    // The game-exchange state: active from the set-up until the match is left.
    bool gameExchangeActive = true;
    bool playBegun = false;
    bool outlastedPatience = false;
};

class NetworkManager {
public:
    enum Phase : int32_t { kPhaseIdle = 0, kPhaseStarting = 1, kPhaseRunning = 2, kPhaseStopping = 3 };
    enum ConnectionKind : int32_t { kConnectionLocal = 0, kConnectionInternet = 1, kConnectionNone = 2 };
    static constexpr int kObjectSlots = 8;

    NetworkManager() = default;
    // Deletes the objects that remain, from the last slot to the first.
    virtual ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // Hook of connect when the active kind is the internet.
    virtual void onConnectInet() {}
    // Hook run after the last object was deleted.
    virtual void onDisconnected() {}
    // Hook run at the end of every update.
    virtual void onUpdate() {}
    // Store the kind as the connection kind and as the active kind.
    virtual void setConnectionKind(int32_t kind);
    // The objects of a local connection: the local matching object.
    virtual void createLocalObjects();
    // The objects of an internet connection: authentication, matching, ranking and data
    // store, in that order, and the ranking list manager.
    virtual void createInternetObjects();

    // Start a connection of kind 0 (local) or 1 (internet). Refused (false) unless the
    // manager is idle: a second connect would register its objects after the first one's and
    // the table has eight slots.
    bool connect(int32_t kind);
    // Stop the connection: the objects are stopped and deleted from the last to the first.
    virtual void disconnect();
    // Once a frame (and at shut-down until idle).
    virtual void update();
    // Phase 1, or any registered object busy.
    virtual bool isBusy() const;
    // End a match whose peer stopped answering; posts a result (-22 with the win credited in
    // a rated internet match, else -11). A rated match whose set was already decided here
    // (a set winner marked in the match entries) is booked as played instead, with -11; one
    // that was never begun (the matching object's hasPlayBegun) books nothing, with -11.
    virtual void abortMatch();
    // The network match is over (counted: it ended with a decided set).
    virtual void endMatch(bool counted);
    // The internet matching searches, starts or ends nothing now.
    virtual bool isMatchingIdle() const;
    // Stop the matching: the matching object no longer reports a network match.
    virtual void cancelMatching();
    // The game's receive handler of the matching object (null removes it).
    virtual void setReceiveHandler(BaseMatching::ReceiveCallback handler, void* user);

    // Whether the manager is at rest: phase idle and no object left.
    bool isIdle() const { return phase == kPhaseIdle && subObjectCount == 0; }
    // What the program calls an internet connection.
    bool isInternetConnection() const
    {
        return phase != kPhaseIdle && connectionOpen == 1 && connectionKind == kConnectionInternet;
    }

    NetworkObject* objects[kObjectSlots] = {};
    int32_t subObjectCount = 0;
    AuthenticationInet_Win* authentication = nullptr;
    BaseMatching* matching = nullptr;
    Ranking_Win* ranking = nullptr;
    DataStore_Win* dataStore = nullptr;
    NetworkResult* results = nullptr;  // created by connect, gone with the last object
    NetworkRankingManager* rankingList = nullptr;  // internet only
    int32_t connectionKind = kConnectionNone;  // the active kind the program tests; 2 at rest
    int32_t phase = kPhaseIdle;
    uint8_t startIndex = 0;
    int32_t requestedKind = kConnectionNone;  // the kind connect was last asked for
    int32_t connectionOpen = 0;  // 1 from connect until disconnect

    uint32_t sessionWord = 0;
    // A return mark of the menus that started the match; cleared with the match's return scene.
    uint8_t pendingReturnMark[2] = {};
    // The matched opponent's record: present once the matching has found one.
    bool hasOpponentRecord = false;
    uint16_t opponentRating = 0;
    BaseMatching::ReceiveCallback receiveHandler = nullptr;
    void* receiveHandlerUser = nullptr;

    // How often the match scenes asked to abort (the two-cabinet harness reads it).
    uint32_t abortCalls = 0;

protected:
    // Put an object in the first free slot and give it the result queue; false (the object
    // deleted) when the table is full.
    bool registerObject(NetworkObject* object);

private:
    void deleteLastObject();
    void finishDisconnect();
};

// The manager the game creates at start-up.
class NetworkManager_Win : public NetworkManager {
public:
    // A made-up profile (64 bytes, the matching profile layout): the placeholder name and
    // random values. False for a null profile.
    virtual bool makePlaceholderProfile(uint8_t* profile);
};

// The network manager singleton; null when none exists.
extern NetworkManager* networkManager;

// The new rating of the player rated `own` after a rated match against `opponent`, from the
// expected score E = 1 / (1 + 10^((opponent - own) / 400)): floor((factor - E) x 32 + own +
// 0.5), where the winner's factor is 1.05 - handicap x 0.05 and the loser's handicap x 0.05 -
// 0.05 (handicap: the loser's level). Written to *winnerOut when it is given (own as the
// winner), else to *loserOut; with neither nothing happens. Single precision throughout, so
// both cabinets compute the same number. Ratings are taken within 0-50000 and the result lies
// within 0-50000; a winner's new rating is never below own, a loser's never above it.
void ratingAfterMatch(uint16_t own, uint16_t opponent, uint16_t handicap, uint16_t* winnerOut, uint16_t* loserOut);
