#pragma once

#include "online/LockstepExchange.h"
#include "online/MinnadeLinkUserData.h"

#include <cstddef>
#include <cstdint>

class PeerSyncLink;

// The setup screens' messages over the internet link: character select's and the pre-game
// settings' per-frame messages and synchronisation points (LockstepExchange), and the
// multi-player select's user data (MinnadeLinkUserData), carried as matching messages in
// blocks of the reliable block channel. The matching object attaches it when a peer is
// linked (it then installs itself as `lockstepExchange` and `minnadeLinkUserData`), steps it
// once a frame before the channel builds its packet, hands it the messages of its kinds,
// detaches it when the link goes and uninstalls it when the matching stops. A link that goes
// while a setup screen uses the exchange aborts the network match, and the exchange stays
// installed holding the screen (canProceed false) until the error screen takes over: a setup
// screen whose peer is gone must not go on alone. Otherwise it is taken out at once; a held
// exchange is taken out when the next screen starts (clears its message).
//
// Why the block channel: the screens publish states (cursor, flags, ready marks, the host's
// rule values) that change seldom but whose every change matters, and a synchronisation point
// must never be missed; the channel delivers in order and exactly once, so a message sent
// only when something changed is enough, and a late message can never overwrite a newer one.
//
// Messages (payloads little-endian):
//   20 hello, sent once on attach: u16 version, u16 0. A peer of another version is refused:
//      the exchange stops and the network match is aborted once.
//   21 state, sent when it changed and, while a screen uses the exchange, every
//      kHeartbeatFrames frames (a match in play sends nothing): u32 sender's frame,
//      u16 synchronisation points reached, byte id of the last one, byte flags (bit 0 a screen
//      message follows), u16 synchronisation points passed when the message was written,
//      u16 0, 24 bytes of the screen message.
//   22 user data, one per round: u32 round, 24 bytes.
//
// Synchronisation points are counted: a cabinet at its n-th point passes once the peer has
// reached its n-th point too (with the same id), so passing never hangs on a message the peer
// overwrote. A screen message is shown only while both cabinets stand between the same two
// points, so a message of the last screen is never read by the next. The peer is silent when
// nothing of it came for kQuietFrames frames: canProceed then holds the screens, whose own
// stall limit aborts the match.
//
// Everything a peer sends is checked before use: sizes exact, counters that only grow and
// never past what the protocol allows, a round only as the next one; anything else is dropped
// and counted.
class LinkSetupExchange final : public LockstepExchange, public MinnadeLinkUserData {
public:
    static constexpr uint16_t kVersion = 1;
    static constexpr uint16_t kKindHello = 20;
    static constexpr uint16_t kKindState = 21;
    static constexpr uint16_t kKindUserData = 22;
    static constexpr size_t kHelloPayload = 4;
    static constexpr size_t kStatePayload = 12 + kMessageBytes;
    static constexpr size_t kUserDataPayload = 4 + kOutgoingBytes;
    // A state message at least this often, so a quiet screen still shows the peer alive.
    static constexpr int32_t kHeartbeatFrames = 10;
    // Frames without anything from the peer before the exchange holds the screens: long
    // enough for a few resend waits of the block channel on a lossy, slow link.
    static constexpr int32_t kQuietFrames = 180;
    // A screen that asked nothing for longer is gone.
    static constexpr int32_t kScreenGoneSteps = 2;

    // The carrier's link: its peers, its local index and its block channel.
    explicit LinkSetupExchange(PeerSyncLink& link);
    ~LinkSetupExchange() override;

    LinkSetupExchange(const LinkSetupExchange&) = delete;
    LinkSetupExchange& operator=(const LinkSetupExchange&) = delete;

    // A peer was linked on a fresh block channel: start over, greet it and install.
    void attach();
    // The link is gone: stop; with a screen up, abort the match and hold the screen.
    void detach();
    // Take the exchange out of the globals (the matching stops).
    void uninstall();
    // Once a frame while the peer is linked: send what changed.
    void step();
    // A message of kinds 20-22 from the peer.
    void receive(int sender, uint16_t kind, const uint8_t* payload, size_t length);
    static bool isOwnKind(uint16_t kind) { return kind >= kKindHello && kind <= kKindUserData; }

    // -- LockstepExchange ------------------------------------------------------------------
    uint8_t* exchangeBuffer() override;
    const uint8_t* peerBuffer(int player) override;
    bool canProceed() override;
    bool syncPoint(uint8_t id) override;
    void clearExchangeBuffer() override;
    bool isRunning() override { return running(); }
    bool setScreenWaiting(bool) override { return true; }
    bool isHost() override;
    // 1 while the internet matching object plays a club match: such a match is played under
    // the joined room's rules. A match found by a rated search has no room, so no room rule.
    uint32_t roomRuleFlag() override;

    // -- MinnadeLinkUserData ---------------------------------------------------------------
    uint8_t* outgoing() override;
    bool received(int32_t player, uint8_t* out, size_t length) const override;
    bool exchangePending() const override;
    bool peersBeginWith(uint8_t first) const override;
    void clearOutgoing() override;
    bool isLinkedGuest() const override;

    // -- State read by tests and benchmarks -----------------------------------------------
    bool isAttached() const { return attached; }
    bool peerGreeted() const { return s.greeted; }
    bool isRefused() const { return s.refusedVersion; }
    uint32_t refusedMessages() const { return s.refused; }
    int32_t quietFrames() const { return s.quiet; }
    uint16_t syncPointsPassed() const { return s.passed; }
    uint32_t userDataRounds() const { return s.roundsDone; }

private:
    bool running() const { return attached && !s.refusedVersion; }
    int peerIndex() const;
    uint16_t reachedCount() const { return static_cast<uint16_t>(s.passed + (s.waiting ? 1 : 0)); }
    void receiveHello(const uint8_t* payload, size_t length);
    void receiveState(const uint8_t* payload, size_t length);
    void receiveUserData(const uint8_t* payload, size_t length);
    void finishRound();
    void refuseVersion(uint16_t version);

    PeerSyncLink& link;
    bool attached = false;
    // Detached while a screen used it: the peer is gone, and the match is still to be ended.
    bool lost = false;
    bool abortDue = false;

    // Everything of one linked peer; a new link starts from a fresh one.
    struct Session {
        bool greeted = false;
        bool refusedVersion = false;
        uint32_t refused = 0;

        // The own side.
        uint32_t frame = 0;
        int32_t heartbeat = 0;
        uint8_t own[kMessageBytes] = {};
        uint8_t sentMessage[kMessageBytes] = {};
        bool messageSent = false;
        uint16_t sentEpoch = 0;
        uint16_t sentReached = 0;
        uint8_t sentReachedId = 0;
        bool stateDirty = false;
        // A screen asked something of the exchange since the last step, and the steps since
        // one last did.
        bool screenUsing = false;
        int32_t unusedSteps = 0;
        bool waiting = false;
        uint8_t reachedId = 0;
        uint16_t passed = 0;

        // The peer's side.
        int32_t quiet = 0;
        uint32_t peerFrame = 0;
        uint16_t peerReached = 0;
        uint8_t peerReachedId = 0;
        bool peerHasMessage = false;
        uint16_t peerEpoch = 0;
        uint8_t peerMessage[kMessageBytes] = {};

        // User data rounds.
        uint8_t outgoingData[kOutgoingBytes] = {};
        bool userDataWanted = false;
        bool roundPending = false;
        uint32_t ownRound = 0;
        uint32_t peerRound = 0;
        uint8_t peerRoundData[2][kOutgoingBytes] = {};
        uint32_t roundsDone = 0;
        uint8_t receivedData[kOutgoingBytes] = {};
    };
    // Screens read user data through const queries that still mark it as in use.
    mutable Session s;
};
