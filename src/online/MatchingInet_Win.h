#pragma once

#include "online/FrameSync.h"
#include "online/MatchProfile.h"
#include "online/MatchSettings.h"
#include "online/MatchingMessage.h"
#include "online/NetworkManager.h"
#include "online/NetworkSyncManager.h"
#include "online/PacketMediator.h"
#include "online/PeerSyncLink.h"
#include "online/RankTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>

static_assert(BaseMatching::kExchangeRecordSize + 4 <= FrameSync::kRecordSize, "an exchange record fits a frame record");

class KestoMatchingLink;
class LinkSetupExchange;
class MatchingLink;
class ReliableChannel;

namespace ux::kesto {
class LinkMain;
struct LinkStartConfig;
}

// Internet matching: finds one opponent through the peer link, keeps the link for the match
// and carries everything the two cabinets exchange.
//
// The search sends a match request (version tag, rule word, condition key of the rule
// options, rating window and recently met opponents) and widens the rating window step by
// step from the server's game settings. Once a peer is linked, both cabinets send their
// 76-byte profile message over the reliable block channel; every other link packet and every
// block is a run of matching messages {u16 kind, u16 length, payload}: 0 match control's user
// data, 1-4 frame sync, 5 pause request, 6 peer readiness, 7 profile, 12 leave, 13 keep-alive,
// 14 room owner (just before the profile: a club room's owner hosts, see setRoomOwner), 20-22
// the setup screens' exchange (LinkSetupExchange, attached while a peer is linked).
// The version tag of the match request is fixed, so a cabinet of an older build still meets
// this one: it sends no room-owner word, takes nothing from this one's, and keeps the link's host.
//
// One link end can report the link up while the other is still checking the line, and drops
// what comes before. So until the peer is first heard, each end sends a small unreliable
// keep-alive every few frames and holds its block channel (whose resends would count against
// the silent peer); once the peer is heard the profiles go through the channel. After that a
// keep-alive goes out whenever nothing else was sent for a while, so a peer that is still
// there is heard, and a leaving cabinet can wait until the link is settled.
//
// A small state machine handles leaving (drain what the channel still owes, end the link,
// wait for it), restarting a search and uploading the card player's data around a match:
// 0 idle, 1 leaving, 4 restart search, 6 draining, 7 upload after the match began, 8 upload
// after it ended, 9 waiting for the upload. The waits of states 1, 6 and 9 are bounded in
// frames, so a link or server that never answers cannot hold the matching for ever.
//
// The local rated-match bookkeeping (ratings, league, career counts) is done here when a
// match ends. Main thread only: the link answers from its own threads through its status
// queries.
class MatchingInet_Win final : public BaseMatching, public PeerSyncLink, public MatchProfileSource {
public:
    enum State : int32_t {
        kIdle = 0,
        kLeaving = 1,
        kRestartSearch = 4,
        kDraining = 6,
        kUploadAfterBegin = 7,
        kUploadAfterEnd = 8,
        kWaitUpload = 9,
    };
    enum MatchKind : int32_t { kMatchRated = 0, kMatchClub = 1 };

    static constexpr int kPlayers = 2;
    static constexpr int kPauseEntries = 4;
    // The most user data one kind-0 message carries.
    static constexpr size_t kMaxUserData = 124;
    // The largest link packet (and so the largest unreliable send).
    static constexpr size_t kMaxLinkPacket = 1023;
    static constexpr size_t kProfileMessageSize = 76;
    static constexpr int32_t kDrainFrames = 180;
    static constexpr int32_t kLeaveFrames = 180;
    // The longest wait for the upload requests to free their slots.
    static constexpr int32_t kUploadWaitFrames = 1800;
    static constexpr uint16_t kMaxRating = 50000;
    static constexpr uint16_t kRatingChangeLimit = 200;
    static constexpr uint16_t kCountLimit = 9999;
    static constexpr uint32_t kBlockMagic = 0xDEADBEEF;
    static constexpr const char* kVersionTag = "BDFF20190225";
    // Frames between two keep-alives while the peer has not been heard yet.
    static constexpr int32_t kFirstContactInterval = 4;
    // Frames a linked peer has to be heard for the first time before the search restarts.
    static constexpr int32_t kFirstContactFrames = 1800;
    // Frames a searching link may report its session ended before the search starts again.
    static constexpr int32_t kEndedSearchFrames = 60;
    // A stand-still of this cabinet's own (no frame for this long, e.g. a stopped process) that
    // its opponent may have taken for a silent peer: the quickest of the opponent's watchdogs
    // ends a match after 600 of its frames (10 s) without this cabinet's turns, and the
    // opponent's count starts no earlier than this cabinet's last frame.
    static constexpr uint64_t kOwnStandStillMs = 9000;
    // The peer counts as heard lately for this many frames after its last packet: a quiet
    // peer sends a keep-alive every 15 of its frames, so one at an eighth of this cabinet's
    // pace is heard every 120 frames.
    static constexpr int32_t kHeardLatelyFrames = 180;

    struct ProfileSlot {
        MatchProfile profile;
        int32_t playerId;
        uint8_t present;
    };

    struct RuleInfo {
        char16_t name[MatchProfile::kNameUnits];
        RuleConditionRecord rule;
    };

    // The matching object takes the connection's level-1 results (their code becomes its
    // last result). Its link is the online-service manager's link client, or `link` when one
    // is given (it belongs to the caller and must outlive the object); without a link the
    // matching stays idle.
    explicit MatchingInet_Win(NetworkResult* queue, MatchingLink* link = nullptr);
    ~MatchingInet_Win() override;

    MatchingInet_Win(const MatchingInet_Win&) = delete;
    MatchingInet_Win& operator=(const MatchingInet_Win&) = delete;

    // -- The matching object's operations ------------------------------------------------
    bool isBusy() override { return state != kIdle; }
    bool isIdle() const override { return state == kIdle; }
    bool isSucceeded() override { return succeeded != 0; }
    // Operations whose answer is fixed on this platform (the lobby screens call them).
    int getPeerLatency(int) const { return 0; }
    int getPeerRelation(int) const { return 0; }
    int32_t getLeagueMode(int) const { return 0; }
    void setMemberCount(int) {}
    void clearMembers() {}
    int toPlayerSlot(int index) const { return index; }
    int fromPlayerSlot(int slot) const { return slot; }
    bool isStreakFree() const { return false; }
    void onProfileButton(int) {}
    void onProfileButtonAlt(int) {}
    // Create the packet gate (the network manager starts its sub-objects with this).
    void start() override;
    // Hold frame sync, delete the block channel and the packet gate.
    void stop() override;
    // Once a frame.
    void update() override;
    bool isInternetMatching() const override { return true; }

    int getLocalPlayerIndex() const override;
    int getHostPlayerIndex() const { return 0; }
    int getPlayerCount() const override;
    bool isPeerProfileReceived() const;
    // Both cabinets hold each other's profile: the peer's came here and the peer acknowledged
    // this cabinet's. Only then may either go on with the meeting (a standby room): until then
    // a link that goes sends both back to searching alike.
    bool isMeetingComplete() const { return isPeerProfileReceived() && ownProfileAcknowledged != 0; }
    uint32_t getPlayerId(int index) const override { return static_cast<uint32_t>(index) + 1; }

    // Search for an opponent of rule choice 1 classic, 2 Blaze or 3 either; the search starts
    // on the next updates once the link has ended its last session (a search still out is
    // ended for it).
    void setRuleChoice(int choice);
    // A rated (league) search owns no room.
    void setMatchKind(int kind)
    {
        matchKindValue = kind;
        if (kind != kMatchClub) roomOwner = 0;
    }
    // A club search for a member of a room this cabinet owns: the room it made, or the one it
    // stays in after the other member left. Of two linked cabinets the one that owns its room
    // hosts the match (it is the room's owner there), whichever end the link server made the
    // link's host; when both or neither own one, or the peer says nothing of its room (an
    // older build), the link's host hosts. Kept from search to search until set again (a club
    // match's next search keeps its owner).
    void setRoomOwner(bool owns) { roomOwner = owns ? 1 : 0; }
    bool isRoomOwner() const { return roomOwner != 0; }
    // Leave the peer (telling it when the link still stands) and stop searching.
    void cancelMatching();
    // Start frame sync for the match and open the rated match (the arguments are the two
    // player slots of the transit; only the player count is used). False, and nothing opened,
    // when the peer was refused.
    bool beginMatch(int first = 1, int second = 1);
    // Close the match and book its result (see the source).
    void endMatch(bool counted, bool keepRatedOpen, bool countPenalty) override;
    void setPauseRequest(bool on, bool flag) override;
    bool isPauseWaiting() const override { return pauseCount == 1; }
    int pauseRequestCount() const { return pauseCount; }
    uint32_t pauseRequestId(int index) const { return index >= 0 && index < pauseCount ? pauseIds[index] : 0; }
    uint8_t pauseRequestFlag(int index) const { return index >= 0 && index < pauseCount ? pauseFlags[index] : 0; }

    // Frame sync, as match control reads it.
    uint8_t* getLocalFrameRecord() { return frameSync.getLocalFrameRecord(); }
    const uint8_t* getPlayerFrameRecord(int player, int32_t frame) const { return frameSync.getPlayerFrameRecord(player, frame); }
    const uint8_t* getPlayerCurrentRecord(int player) const { return frameSync.getPlayerCurrentRecord(player); }
    bool isFrameReady() const { return frameSync.isFrameReady(); }
    bool checkMarker(uint8_t marker) { return frameSync.checkMarker(marker); }
    bool isFrameSyncRunning() const { return frameSync.isFrameSyncRunning(); }
    int32_t getLocalFrameCount() const;
    void endFrameSync() { frameSync.endFrameSync(); }
    void suspendFrameSync() { frameSync.suspendFrameSync(); }
    void resumeFrameSync() { frameSync.resumeFrameSync(); }
    void clearLocalFrameRecord() { frameSync.clearLocalFrameRecord(); }

    // Sends: false when the link or the channel cannot take the bytes, or they are too many.
    bool sendReliable(const uint8_t* data, size_t length) override;
    bool sendReliableTo(int, const uint8_t* data, size_t length) override { return sendReliable(data, length); }
    bool sendUserReliable(const uint8_t* data, size_t length);
    bool sendUserReliableTo(int, const uint8_t* data, size_t length) { return sendUserReliable(data, length); }
    bool send(const uint8_t* data, size_t length);
    bool sendTo(int, const uint8_t* data, size_t length) { return send(data, length); }
    bool sendUser(const uint8_t* data, size_t length);
    bool sendUserTo(int, const uint8_t* data, size_t length) { return sendUser(data, length); }

    // A run of messages from player `sender`; a message whose length runs past the packet
    // ends the run.
    void onReceivePacket(int sender, const uint8_t* data, size_t length);
    void onReceiveMessage(int sender, const MatchingMessage::View& message);

    // The name and rule-condition record of the match (the rule drawn between the chosen
    // families).
    void makeRuleInfo(RuleInfo& out);
    // A received (or the own) profile slot; false when the slot is not present.
    bool getPeerProfile(int player, MatchProfile& out) const;
    // getPeerProfile, or the local player's own profile when that fails.
    void getPlayerProfile(int player, MatchProfile& out) const;
    // The local player's own profile, made from the player's data as it is sent to a peer.
    void getOwnProfile(MatchProfile& out) const { buildOwnProfile(out); }
    bool isServerAvailable() const;
    bool isResultQueued() const override;

    // The entries of the matched players from their profiles (match control's network set-up).
    void fillPlayerSlots(MatchSettings& settings);
    void writeMatchedProfiles(MatchSettings& settings) override { fillPlayerSlots(settings); }

    // -- BaseMatching, as the match scene reaches the matching object --------------------
    bool isSyncFrameReady() override { return isFrameReady(); }
    bool isHost() const override { return getLocalPlayerIndex() == getHostPlayerIndex(); }
    int hostSlot() const override { return getHostPlayerIndex(); }
    int ownSlot() const override { return getLocalPlayerIndex(); }
    int connectedPeerCount() const override { return getPlayerCount(); }
    bool sendToPeer(int peer, const uint8_t* message, size_t length) override { return sendUserReliableTo(peer, message, length); }
    bool sendToAll(const uint8_t* message, size_t length) override { return sendUserReliable(message, length); }
    bool sendGamePacket(int peer, const uint8_t* message, size_t length) override { return sendUserTo(peer, message, length); }
    void setReceiveCallback(ReceiveCallback function, void* context) override;
    // The second handler: kept, never called.
    void setSecondCallback(ReceiveCallback function, void* context);
    ReceiveCallback secondCallbackFunction() const { return secondCallback; }
    // Nothing unacknowledged on the block channel and no block from the peer for a while.
    bool isLinkSettled() const override;
    bool isPeerHeardLately() const override { return linkConnected() && peerHeard && silentFrames < kHeardLatelyFrames; }
    bool isGameLinkOpen() const override { return getPlayerCount() != 0; }
    bool isNetworkMatchRunning() const override { return matchOpen != 0; }
    void cancelMatch() override { cancelMatching(); }
    // A play again on the same link is a match of its own: once the last one was booked it
    // opens again, so its games meet and exchange seeds as the first did.
    void setupRematchSlots() override
    {
        BaseMatching::setupRematchSlots();
        beginMatch(1, 0);
    }
    void searchAgain(int rule) override { setRuleChoice(rule); }
    // Marks the linked peer as kept for the lobby (see isLinkKept); nothing without one.
    void keepLinkForLobby() override;
    void endMatchLockstep() override { frameSync.endFrameSync(); }
    // The match scene left for the lobby with this peer's link kept, and nothing has ended,
    // searched or begun a match since: the club wait takes the link as its meeting. A success
    // the wait did not ask for and nobody kept is never taken.
    bool isLinkKept() const { return linkKept != 0; }
    // The scene's exchange records ride in the frame-sync records: this cabinet's record goes
    // into bytes 4-23 of its record of every frame, a peer's is read from its record of the
    // frame being played, and a barrier is a marker in byte 0 (checkMarker with id + 1). The
    // halt status travels in byte 1.
    static constexpr size_t kRecordOffset = 4;
    bool isRecordExchangeReady() const override { return isFrameSyncRunning(); }
    bool barrier(int id) override;
    uint8_t* ownExchangeRecord() override { return ownRecord; }
    const uint8_t* peerExchangeRecord(int slot) const override;
    void resetGameRecord() override;
    bool isUnratedMatch() const override { return matchKindValue != kMatchRated; }
    // A rated match counts for the league, the club's matches do not.
    bool isLeagueMatch(int* matchType) const override;
    int expectedPeerCount() const override { return kPlayers; }
    int presentPeerCount() const override { return isPeerProfileReceived() ? kPlayers : 1; }
    void setOwnHaltStatus(uint8_t status) override { ownHaltStatus = status; }
    uint8_t peerHaltStatus(int slot) const override;

    // -- State read by screens and tests --------------------------------------------------
    State matchingState() const { return state; }
    bool isSearching() const { return searching != 0; }
    bool isSearchEnded() const { return searchEnded != 0; }
    bool isMatchOpen() const { return matchOpen != 0; }
    int ruleChoiceBits() const { return ruleChoice; }
    int32_t wideningTimerFrames() const { return wideningTimer; }
    const ProfileSlot& profileSlot(int index) const { return slots[index & 1]; }
    bool hasBlockChannel() const { return channel != nullptr; }
    const ReliableChannel* blockChannel() const { return channel.get(); }
    LinkSetupExchange& setupExchange() { return *setupLink; }
    FrameSync& frameSyncObject() { return frameSync; }
    NetworkSyncManager& readiness() { return readinessManager; }
    // The match request of the last search start (tests read what was asked for).
    const ux::kesto::LinkStartConfig& lastMatchRequest() const { return *request; }
    uint32_t refusedMessages() const { return refused; }
    // The peer was heard since it was linked; frames since it was last heard.
    bool isPeerHeard() const { return peerHeard != 0; }
    int32_t peerSilentFrames() const { return silentFrames; }

    // The millisecond clock of the matching statistics (tests step their own).
    uint64_t (*clock)() = nullptr;
    // The code of the last level-1 network result.
    int32_t lastResult = 0;
    int32_t leagueMode = 0;

private:
    // Puts the block channel's packets on link channel 0.
    class PacketGate final : public PacketMediator {
    public:
        explicit PacketGate(MatchingInet_Win* owner) : owner(owner) {}
        bool send(int peer, int flags, const uint8_t* data, size_t size) override;

    private:
        MatchingInet_Win* owner;
    };

    static void onResult(int32_t code, int32_t level, bool handled, void* context);
    // The link of this frame: the given one, else the online-service manager's link client.
    MatchingLink* link() const;
    bool linkConnected() const;
    void onPeerLinked();
    void receiveWaiting();
    void deliverBlocks();
    void stepState();
    void wideningStep();
    void buildMatchRequest();
    void dropChannel();
    void endLinkSearch();
    void buildOwnProfile(MatchProfile& profile) const;
    void receiveProfile(int sender, const uint8_t* payload, size_t length);
    void receivePause(int sender, const uint8_t* payload, size_t length);
    void receiveLeave(size_t length);
    void receiveRoomOwner(const uint8_t* payload, size_t length);
    // Once the peer's profile is in: the room's owner hosts (see setRoomOwner).
    void settleHost();
    void sendKeepAlive();
    void dropLinkedPeer();
    void applyPause(uint32_t id, bool on, bool flag);
    void applyRatedResult();
    void applyClubResult();
    uint64_t now() const;

    MatchingLink* fixedLink;
    mutable std::unique_ptr<KestoMatchingLink> clientLink;
    mutable ux::kesto::LinkMain* clientLinkFor = nullptr;
    FrameSync frameSync;
    NetworkSyncManager readinessManager;
    std::unique_ptr<PacketGate> gate;
    std::unique_ptr<ReliableChannel> channel;
    std::unique_ptr<LinkSetupExchange> setupLink;
    std::unique_ptr<ux::kesto::LinkStartConfig> request;

    ReceiveCallback callback = nullptr;
    void* callbackContext = nullptr;
    ReceiveCallback secondCallback = nullptr;
    void* secondCallbackContext = nullptr;

    uint32_t pauseIds[kPauseEntries] = {};
    uint8_t pauseFlags[kPauseEntries] = {};
    int pauseCount = 0;

    int32_t matchKindValue = kMatchRated;
    uint8_t matchOpen = 0;
    // The clock at this object's last update (0 before the first).
    uint64_t lastUpdateMs = 0;
    // The player index this cabinet plays in the open match, taken as it opened. The link's
    // role is read afresh each time and falls to 0 once the link has ended: a peer that books
    // first and leaves ends this cabinet's link, which may be before this cabinet books.
    uint8_t matchLocalIndex = 0;

    State state = kIdle;
    uint8_t succeeded = 0;
    uint8_t linkKept = 0;
    uint8_t searchEnded = 0;
    uint8_t peerProfileReceived = 0;
    uint8_t slotCount = 0;
    uint8_t ruleChoice = 1;
    uint8_t searching = 0;
    uint8_t roomOwner = 0;
    // What the linked peer said of its room (and whether it said anything), and whether the
    // hosting went to the other end than the link's (the player indices are then the link's
    // the other way round).
    uint8_t peerRoomOwner = 0;
    uint8_t peerRoomOwnerSaid = 0;
    uint8_t hostSwapped = 0;
    ProfileSlot slots[kPlayers] = {};
    int32_t drainTimer = 0;
    int32_t leaveTimer = 0;
    int32_t uploadTimer = 0;
    int32_t wideningTimer = 0;
    uint64_t searchStart = 0;
    uint32_t refused = 0;
    uint8_t peerHeard = 0;
    // The block that carried this cabinet's profile, and whether the peer has acknowledged it.
    uint32_t ownProfileBlock = 0;
    uint8_t ownProfileAcknowledged = 0;
    int32_t silentFrames = 0;
    int32_t quietSendFrames = 0;
    int32_t blockQuietFrames = 0;
    int32_t endedFrames = 0;

    uint8_t ownRecord[kExchangeRecordSize] = {};
    uint8_t ownHaltStatus = 0;

    // One link packet, and one block of the channel, taken in (no allocation per frame).
    uint8_t packetBuffer[kMaxLinkPacket + 1] = {};
    uint8_t blockBuffer[512] = {};
};
