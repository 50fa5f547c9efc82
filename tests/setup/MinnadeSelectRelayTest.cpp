// The multi-player select's link relay: the event bytes, the ring's copies and merged pops,
// the guest following a scripted host through a user-data double, hostile events, the start
// gate and the fade watchdog.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "online/NetworkManager.h"
#include "online/MinnadeLinkUserData.h"
#include "setup/MinnadeSelectRelay.h"

namespace minnade_select_relay_test {
namespace {

using Relay = MinnadeSelectRelay;
// Number of cursor entries the tests pass to receive(). Byte 1 of an event holds the cursor plus
// one, with 0 for no cursor, so entry 6 travels as 7 and a byte of 8 is already out of range.
constexpr int32_t kCursors = 7;

// One cabinet's side of the link: its outgoing block, and the host's block it receives.
class FakeUserData : public MinnadeLinkUserData {
public:
    uint8_t* outgoing() override { return active ? out : nullptr; }
    // The player is logged before the checks, so refused reads are recorded too. Player 0 reads
    // the peer's live outgoing block and any other number reads guestOut. Nothing is consumed: the
    // same packet comes back on each call until the peer's block changes.
    bool received(int32_t player, uint8_t* dst, size_t length) const override
    {
        receivedFrom.push_back(player);
        if (!peer || length > sizeof peer->out) return false;
        std::memcpy(dst, player == 0 ? peer->out : guestOut, length);
        return true;
    }
    bool exchangePending() const override { return pending; }
    bool peersBeginWith(uint8_t first) const override { return peerStage == first; }
    void clearOutgoing() override
    {
        std::memset(out, 0, sizeof out);
        ++clears;
    }
    bool isLinkedGuest() const override { return guest; }

    uint8_t out[kOutgoingBytes] = {};
    uint8_t guestOut[kOutgoingBytes] = {};
    const FakeUserData* peer = nullptr;  // the host's side, read as player 0
    bool active = true, pending = false, guest = false;
    uint8_t peerStage = 3;
    int clears = 0;
    mutable std::vector<int32_t> receivedFrom;
};

// Two relays in one process, host and guest, joined through a pair of fakes. Both relays reach
// their link through the one global minnadeLinkUserData, so a test points it at the side whose
// turn it is before calling that relay.
class MinnadeSelectRelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start gate and the watchdog act only for a running manager with an open connection;
        // tests that want them idle undo one of these two lines.
        manager.phase = NetworkManager::kPhaseRunning;
        manager.connectionOpen = 1;
        networkManager = &manager;
        guestSide.guest = true;
        guestSide.peer = &hostSide;
    }
    void TearDown() override
    {
        // Both globals point at members of this fixture, so they must be cleared before the
        // fixture is destroyed.
        networkManager = nullptr;
        minnadeLinkUserData = nullptr;
    }
    // A packet in the host's outgoing block: one or two raw events.
    void hostPacket(const uint8_t first[8], const uint8_t* second = nullptr)
    {
        // Cleared first, so that without a second event bytes 8 to 15 are zero and not left over
        // from an earlier packet.
        std::memset(hostSide.out, 0, sizeof hostSide.out);
        std::memcpy(hostSide.out, first, 8);
        if (second) std::memcpy(hostSide.out + 8, second, 8);
    }
    bool guestReceive()
    {
        minnadeLinkUserData = &guestSide;
        return guest.receive(kCursors);
    }

    NetworkManager manager;
    FakeUserData hostSide, guestSide;
    Relay host, guest;
};

TEST_F(MinnadeSelectRelayTest, EventBytesCarryKindCursorAndButtons)
{
    // Cursor 1 is sent as 2. The buttons follow with the low byte first: decide is bit 0 of byte
    // 2, and key 3 (0x0400) shows as 0x04 in byte 3.
    const Relay::Event e = Relay::makeEvent(1, Relay::kButtonDecide | Relay::kButtonKey3);
    const uint8_t expected[8] = {0x02, 0x02, 0x01, 0x04, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(e.bytes, expected, 8), 0);
    const Relay::Event none = Relay::makeEvent(-1, Relay::kButtonKey2 | Relay::kButtonBack);
    const uint8_t expectedNone[8] = {0x02, 0x00, 0x02, 0x08, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(none.bytes, expectedNone, 8), 0);
}

TEST_F(MinnadeSelectRelayTest, CopyBitsQueueExtraCopiesWithTheBitsCleared)
{
    Relay::Event e = Relay::makeEvent(0, Relay::kButtonBack);
    // Bits 4 to 6 of byte 0 count the extra copies: 0x02 becomes 0x32, and one push stores 1 + 3 =
    // 4 events.
    e.bytes[0] |= 0x30;  // three extra copies
    ASSERT_TRUE(host.push(e));
    EXPECT_EQ(host.count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(host.ring[i].bytes[0], 0x02) << i;
}

TEST_F(MinnadeSelectRelayTest, OnePopDropsUpToSevenEqualEvents)
{
    const Relay::Event a = Relay::makeEvent(0, 0), b = Relay::makeEvent(1, 0);
    // Nine equal events and one other make ten. The first pop returns one and drops seven more,
    // which leaves 10 - 8 = 2. Eight is also the most that a single push can queue.
    for (int i = 0; i < 9; ++i) host.push(a);
    host.push(b);
    Relay::Event out;
    ASSERT_TRUE(host.pop(out));
    EXPECT_TRUE(out == a);
    EXPECT_EQ(host.count, 2);  // the ninth equal event stays, then b
    ASSERT_TRUE(host.pop(out));
    EXPECT_TRUE(out == a);
    ASSERT_TRUE(host.pop(out));
    EXPECT_TRUE(out == b);
    EXPECT_FALSE(host.pop(out));

    // A different event between equal ones stops the merge.
    host.push(a);
    host.push(b);
    host.push(a);
    ASSERT_TRUE(host.pop(out));
    EXPECT_EQ(host.count, 2);
}

TEST_F(MinnadeSelectRelayTest, FullRingRefusesPushesAndEndsThePendingFrame)
{
    const Relay::Event a = Relay::makeEvent(0, 0);
    Relay::Event many = a;
    many.bytes[0] |= 0x70;  // eight copies
    // Eight pushes of eight copies put 64 events in the ring.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(host.push(many));
    EXPECT_TRUE(host.full());
    EXPECT_FALSE(host.push(a));
    EXPECT_EQ(host.count, Relay::kRingSize);

    // While an exchange is pending, endFrame() can only queue. With the ring full this frame's
    // event would have no place, so receive() returns false until the exchange is over.
    hostSide.pending = true;
    minnadeLinkUserData = &hostSide;
    EXPECT_FALSE(host.receive(kCursors));
    hostSide.pending = false;
    EXPECT_TRUE(host.receive(kCursors));
}

TEST_F(MinnadeSelectRelayTest, GuestQueuesBothEventsOfAPacketFromTheHostOnly)
{
    // Bit 7 of byte 0 announces a second event in bytes 8 to 15. It belongs to the packet, not the
    // event, so 0x82 is queued as 0x02.
    uint8_t first[8] = {0x82, 0x02, 0x01, 0, 0, 0, 0, 0};
    uint8_t second[8] = {0x02, 0x01, 0x02, 0, 0, 0, 0, 0};
    hostPacket(first, second);
    ASSERT_TRUE(guestReceive());
    ASSERT_EQ(guest.count, 2);
    EXPECT_EQ(guest.ring[0].bytes[0], 0x02);
    EXPECT_EQ(guest.ring[0].cursor(), 1);
    EXPECT_EQ(guest.ring[1].buttons(), Relay::kButtonBack);
    for (int32_t player : guestSide.receivedFrom) EXPECT_EQ(player, 0);

    // Without bit 7 the second half is not read.
    guest.reset();
    first[0] = 0x02;
    hostPacket(first, second);
    ASSERT_TRUE(guestReceive());
    EXPECT_EQ(guest.count, 1);
}

struct HostileCase {
    const char* what;
    uint8_t bytes[8];
};

TEST_F(MinnadeSelectRelayTest, HostileEventsAreIgnored)
{
    // Byte 0 packs the kind in its low four bits, below the copy count and bit 7. Each case spoils
    // one field of an otherwise valid event.
    const HostileCase cases[] = {
        {"kind 5", {0x05, 0x01, 0x01, 0, 0, 0, 0, 0}},
        {"cursor 200", {0x02, 200, 0x01, 0, 0, 0, 0, 0}},
        {"cursor 8 (entry 7 of seven)", {0x02, 8, 0, 0, 0, 0, 0, 0}},
        {"unknown button bit 2", {0x02, 0x01, 0x04, 0, 0, 0, 0, 0}},
        {"unknown button bit 15", {0x02, 0x01, 0x00, 0x80, 0, 0, 0, 0}},
        {"spare bytes set", {0x02, 0x01, 0x01, 0, 0, 0, 0, 9}},
    };
    for (const HostileCase& c : cases) {
        guest.reset();
        hostPacket(c.bytes);
        // A refused event does not end the frame: receive() still returns true, and after a reset
        // the guest is given an event with no cursor and no buttons.
        ASSERT_TRUE(guestReceive()) << c.what;
        EXPECT_TRUE(guest.empty()) << c.what;
        const Relay::Event& applied = guest.nextGuestEvent();
        EXPECT_EQ(applied.buttons(), 0) << c.what;
        EXPECT_EQ(applied.cursor(), -1) << c.what;
    }
    // A hostile first event does not take a sound second one with it, and the reverse.
    const uint8_t bad[8] = {0x85, 0x01, 0x01, 0, 0, 0, 0, 0};
    const uint8_t good[8] = {0x02, 0x03, 0x00, 0, 0, 0, 0, 0};
    guest.reset();
    hostPacket(bad, good);
    ASSERT_TRUE(guestReceive());
    ASSERT_EQ(guest.count, 1);
    EXPECT_EQ(guest.ring[0].cursor(), 2);
}

TEST_F(MinnadeSelectRelayTest, GuestFollowsAScriptedHost)
{
    // Host frames: (cursor, buttons); the guest applies the same, one frame later.
    struct Step {
        int32_t cursor;
        uint16_t buttons;
    };
    const Step script[] = {{0, 0}, {1, 0}, {1, Relay::kButtonKey3}, {2, 0}, {2, Relay::kButtonKey3}, {1, 0},
                           {1, Relay::kButtonDecide}, {0, Relay::kButtonBack}};
    int32_t hostCursor = 0;
    for (const Step& step : script) {
        minnadeLinkUserData = &hostSide;
        ASSERT_TRUE(host.receive(kCursors));
        const int32_t atStart = hostCursor;
        hostCursor = step.cursor;
        host.localButtons = step.buttons;
        // The event carries the first argument, the cursor after the step. With nothing queued
        // before it, it is written to the outgoing block within this call, so the guest can read
        // it right below.
        host.endFrame(hostCursor, atStart);

        ASSERT_TRUE(guestReceive());
        const Relay::Event& applied = guest.nextGuestEvent();
        EXPECT_EQ(applied.cursor(), step.cursor);
        EXPECT_EQ(applied.buttons(), step.buttons);
        guest.localButtons = 0;
        guest.endFrame(applied.cursor(), applied.cursor());
    }
    // No new packet: the cursor stays and no button acts.
    hostSide.pending = false;
    // The fake would hand over the last packet again and repeat its back press. A zeroed block
    // holds no valid event, so the guest falls back on the last cursor, 0, without buttons.
    std::memset(hostSide.out, 0, sizeof hostSide.out);
    ASSERT_TRUE(guestReceive());
    const Relay::Event& idle = guest.nextGuestEvent();
    EXPECT_EQ(idle.cursor(), 0);
    EXPECT_EQ(idle.buttons(), 0);
}

TEST_F(MinnadeSelectRelayTest, GuestWithAnEmptyRingWaitsForAPendingExchange)
{
    guestSide.pending = true;
    EXPECT_FALSE(guestReceive());
    // One queued event is enough to go on: the guest has something to apply and need not wait for
    // the exchange.
    guest.push(Relay::makeEvent(0, 0));
    EXPECT_TRUE(guestReceive());
}

TEST_F(MinnadeSelectRelayTest, HostQueuesWhileTheExchangeIsPendingAndSendsTwoAfter)
{
    minnadeLinkUserData = &hostSide;
    // Takes the host through the start gate before the exchange is made pending.
    ASSERT_TRUE(host.receive(kCursors));
    hostSide.pending = true;
    host.localButtons = Relay::kButtonKey3;
    host.endFrame(0, 0);
    host.localButtons = 0;
    host.endFrame(1, 0);
    EXPECT_EQ(host.count, 2);
    hostSide.pending = false;
    host.localButtons = Relay::kButtonBack;
    // This third event joins the two queued ones, then the two oldest are sent: key 3 on cursor 0,
    // marked 0x82 because another follows, and the plain move to cursor 1. That leaves 3 - 2 = 1.
    host.endFrame(1, 1);
    const uint8_t expected[16] = {0x82, 0x01, 0x00, 0x04, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(hostSide.out, expected, 16), 0);
    EXPECT_EQ(host.count, 1);  // this frame's back press waits for the next send
}

TEST_F(MinnadeSelectRelayTest, StartGateWaitsUntilEveryPeerShowsThree)
{
    hostSide.peerStage = 0;
    minnadeLinkUserData = &hostSide;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(host.receive(kCursors));
    hostSide.peerStage = 3;
    EXPECT_TRUE(host.receive(kCursors));
    // The flag records that the gate was passed; from then on receive() no longer depends on the
    // peers' first byte.
    EXPECT_TRUE(host.flags & Relay::kFlagPeersInStep);
    hostSide.peerStage = 0;  // once in step it stays
    EXPECT_TRUE(host.receive(kCursors));

    // Running with no user data at all: the gate holds too.
    Relay lone;
    minnadeLinkUserData = nullptr;
    EXPECT_FALSE(lone.receive(kCursors));
    // A manager that does not run lets an unlinked screen through.
    manager.connectionOpen = 0;
    EXPECT_TRUE(lone.receive(kCursors));
}

TEST_F(MinnadeSelectRelayTest, WatchdogAbortsOnTheSixHundredAndFirstFadedFrame)
{
    // The 600th faded frame is still tolerated; the next one calls the manager's abort once and
    // returns true.
    for (int frame = 1; frame <= 600; ++frame) ASSERT_FALSE(host.watchdog(-16.0f)) << frame;
    EXPECT_EQ(manager.abortCalls, 0u);
    EXPECT_TRUE(host.watchdog(-16.0f));
    EXPECT_EQ(manager.abortCalls, 1u);

    // A frame back inside [-8, 8] starts the count again.
    Relay other;
    // Levels beyond either end count as faded, while 8.0 itself is inside. Without the restart,
    // the abort would come at frame 201 of the second run, since 400 + 201 = 601.
    for (int frame = 1; frame <= 400; ++frame) other.watchdog(12.0f);
    other.watchdog(8.0f);
    for (int frame = 1; frame <= 600; ++frame) ASSERT_FALSE(other.watchdog(-8.5f)) << frame;
    EXPECT_EQ(manager.abortCalls, 1u);

    // Without a running manager nothing counts.
    manager.phase = NetworkManager::kPhaseIdle;
    Relay idle;
    for (int frame = 1; frame <= 700; ++frame) ASSERT_FALSE(idle.watchdog(-16.0f));
}

TEST_F(MinnadeSelectRelayTest, ResetAndReleaseClearTheOutgoingDataOnlyWhileRunning)
{
    minnadeLinkUserData = &hostSide;
    // reset() and release() each clear the outgoing block once, hence two. After the manager goes
    // idle, release() leaves the block alone and the count stays.
    host.reset();
    host.release();
    EXPECT_EQ(hostSide.clears, 2);
    manager.phase = NetworkManager::kPhaseIdle;
    host.release();
    EXPECT_EQ(hostSide.clears, 2);
}

} // namespace
} // namespace minnade_select_relay_test
