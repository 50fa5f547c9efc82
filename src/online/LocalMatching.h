#pragma once

#include "online/NetworkManager.h"

#include <cstddef>
#include <cstdint>

// A matching object for cabinets joined without the link (the internet matching object is
// MatchingInet_Win): two cabinets joined by one connected datagram socket (a local
// socket pair, or a connected UDP socket). Every message travels as a block
// {byte path, 16-bit sequence, 16-bit length, message} (little-endian):
//   path 0  a reliable message, numbered in sending order;
//   path 1  a game packet (sequence 0), delivered when it comes and never sent again;
//   path 2  an acknowledgement (length 0): the sequence is the next reliable message the
//           sender of the acknowledgement waits for.
// Reliable messages are kept until acknowledged and sent again every few updates, so they
// reach the peer's callback exactly once and in order on a link that loses, repeats or
// reorders datagrams. update() takes in every waiting datagram and hands the well-formed ones
// to the receive callback with the peer's slot as connection.

class LocalMatching : public BaseMatching {
public:
    static constexpr size_t kHeaderSize = 5;
    static constexpr size_t kMaxMessage = 120;
    // Reliable messages in flight; a send beyond them is refused until acknowledgements come.
    static constexpr int kWindow = 64;
    // Updates between two sendings of an unacknowledged message.
    static constexpr uint32_t kResendUpdates = 4;
    // Unconfirmed messages (the oldest) sent again in one update.
    static constexpr int kResendBurst = 4;
    // Datagrams taken in by one update at most.
    static constexpr int kReadsPerUpdate = 256;
    // Updates without any send after which an acknowledgement goes out anyway: a peer that
    // is still there is heard at least this often, even where nothing else travels (menus,
    // barriers), so its silence can be told from a quiet match.
    static constexpr uint32_t kKeepAliveUpdates = 15;
    // Updates without a reliable block from the peer after which the link counts as settled.
    static constexpr uint32_t kSettleUpdates = 30;

    enum Path : uint8_t { kPathReliable = 0, kPathGame = 1, kPathAck = 2 };

    // The socket belongs to the caller and must outlive the object.
    LocalMatching(int socket, int ownSlot, int peerSlot, int hostSlot);

    // Receive everything that waits, acknowledge, and send again what is still unconfirmed
    // (once a frame, before the players step).
    void update();

    // False when the last update took in nothing from the peer (on an open link): the frame
    // loop's watchdog counts such updates in a row and ends the match on a silent peer.
    bool isSyncFrameReady() override { return !linkOpen || heardAt == updates; }
    bool isHost() const override { return own == host; }
    int hostSlot() const override { return host; }
    int ownSlot() const override { return own; }
    int connectedPeerCount() const override { return linkOpen ? 2 : 0; }
    // Settled once nothing is unacknowledged and no reliable block has come for
    // kSettleUpdates updates: a peer whose message lacks its acknowledgement sends it again
    // every kResendUpdates updates, and is answered while it does.
    bool isLinkSettled() const override { return pendingCount == 0 && reliableQuiet == 0; }
    bool sendToPeer(int destination, const uint8_t* message, size_t length) override;
    bool sendToAll(const uint8_t* message, size_t length) override;
    bool sendGamePacket(int destination, const uint8_t* message, size_t length) override;
    void setReceiveCallback(ReceiveCallback fn, void* user) override;
    bool isGameLinkOpen() const override { return linkOpen; }
    void endGameLink() override { linkOpen = false; }

    int unacknowledged() const { return pendingCount; }

    // -- Exchange records and barriers -----------------------------------------------------
    // They travel as reliable messages whose first byte has the low nibble 15 (a type the
    // in-match messages never use), taken by update() instead of the receive callback:
    //   {0x0F, sender slot, 0, 0, record (20 bytes)}   the sender's exchange record;
    //   {0x1F, id, 0, 0, 32-bit count}                  the sender reached barrier `id` for
    //                                                    the count-th time.
    // This machine's record goes out at the next update (or barrier) after it changed.
    // Both cabinets switch them on before the match (off, every reliable message goes to the
    // receive callback as it is).
    void useExchangeRecords(bool on) { recordsOn = on; }
    static constexpr int kBarrierIds = 32;
    static constexpr uint8_t kControlRecord = 0x0F;
    static constexpr uint8_t kControlBarrier = 0x1F;

    bool isNetworkMatchRunning() const override { return matchRunning; }
    // The matched opponent plays: the link's match counts as a network match.
    void setNetworkMatchRunning(bool running) { matchRunning = running; }
    bool isRecordExchangeReady() const override { return recordsOn && linkOpen && peerRecordSeen; }
    bool barrier(int id) override;
    uint8_t* ownExchangeRecord() override { return ownRecord; }
    const uint8_t* peerExchangeRecord(int slot) const override;
    void resetGameRecord() override;
    // A rematch on the same link: the game link opens again and a new game exchange may begin.
    void setupRematchSlots() override;
    void cancelMatch() override { matchRunning = false; }
    bool isUnratedMatch() const override { return unrated; }
    void setUnratedMatch(bool on) { unrated = on; }
    int expectedPeerCount() const override { return 2; }
    // Both machines while the match runs on an open link; this one alone otherwise.
    int presentPeerCount() const override { return linkOpen && matchRunning ? 2 : 1; }

    uint32_t controlDropped = 0;  // record or barrier messages that did not check out
    uint32_t rematchSetups = 0;

    uint32_t received = 0;
    uint32_t dropped = 0;     // datagrams whose block did not check out
    uint32_t duplicates = 0;  // reliable messages already delivered (or not yet due)
    uint32_t resent = 0;

private:
    struct Pending {
        uint16_t sequence;
        uint16_t length;
        uint32_t sentAt;
        uint8_t message[kMaxMessage];
    };

    bool sendReliable(const uint8_t* message, size_t length);
    bool sendBlock(uint8_t path, uint16_t sequence, const uint8_t* message, size_t length);
    void takeAcknowledgement(uint16_t next);

    int socket;
    int own;
    int peer;
    int host;
    bool linkOpen = true;
    ReceiveCallback callback = nullptr;
    void* callbackUser = nullptr;

    uint32_t updates = 0;
    uint32_t heardAt = 0;        // the update that last took in a well-formed block
    uint32_t reliableQuiet = 0;  // updates left until a reliable block counts as long past
    uint32_t lastSentAt = 0;     // the update that last sent a block
    uint16_t nextSequence = 0;   // of the next reliable message sent
    uint16_t expected = 0;       // of the next reliable message to deliver
    bool ackDue = false;
    Pending pending[kWindow] = {};
    int pendingHead = 0;
    int pendingCount = 0;

    // Send this machine's record when it changed since it last went out; false when the
    // link cannot take it now.
    bool flushRecord();
    void takeControl(const uint8_t* message, size_t length);

    bool recordsOn = false;
    bool matchRunning = false;
    bool unrated = false;
    bool peerRecordSeen = false;
    bool ownRecordSent = false;
    uint8_t ownRecord[kExchangeRecordSize] = {};
    uint8_t sentRecord[kExchangeRecordSize] = {};
    uint8_t peerRecord[kExchangeRecordSize] = {};
    uint32_t barrierOwn[kBarrierIds] = {};
    uint32_t barrierPeer[kBarrierIds] = {};
    bool barrierEntered[kBarrierIds] = {};
};
