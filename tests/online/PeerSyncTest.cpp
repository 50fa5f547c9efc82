// Peer sync: two cabinets in lock-step through the frame-sync object over reliable channels
// on a lossy pipe; the group message forms, the late group, the marker barrier and hostile
// groups; and two members agreeing on readiness.

#include "online/FrameSync.h"
#include "online/MatchingMessage.h"
#include "online/NetworkSyncManager.h"
#include "online/PeerSyncLink.h"
#include "online/ReliableChannel.h"

#include "formats/PeerPacketWriter.h"
#include "platform/ByteReader.h"
#include "support/LossyPipe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace peer_sync_test {

namespace {

struct SentMessage {
    int to;
    uint16_t kind;
    std::vector<uint8_t> payload;
};

// A link that keeps what is sent; the test hands messages over itself.
class CaptureLink : public PeerSyncLink {
public:
    CaptureLink(int players, int local) : players(players), local(local) {}
    int getPlayerCount() const override { return players; }
    int getLocalPlayerIndex() const override { return local; }
    bool sendReliable(const uint8_t* data, size_t length) override { return sendReliableTo(-1, data, length); }
    bool sendReliableTo(int to, const uint8_t* data, size_t length) override
    {
        if (!accept) return false;
        ByteReader r(data, length);
        MatchingMessage::View m;
        while (MatchingMessage::next(r, m)) sent.push_back({to, m.kind, {m.payload, m.payload + m.length}});
        return true;
    }
    bool isResultQueued() const override { return resultQueued; }

    int players;
    int local;
    bool accept = true;
    bool resultQueued = false;
    std::vector<SentMessage> sent;
};

// A cabinet's matching object in miniature: its messages go out as blocks of a reliable
// channel, and the blocks that come in are split into messages and routed by kind.
class Cabinet : public PeerSyncLink, public PacketMediator {
public:
    Cabinet(support::LossyPipe& p, int index) : pipe(p), local(index), channel(ReliableChannel::Config{}, this) {}
    int getPlayerCount() const override { return 2; }
    int getLocalPlayerIndex() const override { return local; }
    bool sendReliable(const uint8_t* data, size_t length) override
    {
        if (length >= 2 && (data[0] | data[1] << 8) == MatchingMessage::kPeerReadiness) ++readinessSent;
        return channel.pushBlock(data, length);
    }
    bool isResultQueued() const override { return false; }
    bool send(int, int, const uint8_t* data, size_t length) override
    {
        pipe.send(local, data, length);
        return true;
    }

    // One frame of the matching update: packets in, blocks delivered, sync, packet out.
    void frame()
    {
        for (const auto& packet : pipe.receive(local)) channel.receivePacket(packet.data(), packet.size());
        uint8_t block[ReliableChannel::kMaxPayload];
        for (int n; (n = channel.takeNextBlock(block)) >= 0;) {
            ByteReader r(block, static_cast<size_t>(n));
            MatchingMessage::View m;
            while (MatchingMessage::next(r, m)) {
                if (m.kind >= MatchingMessage::kFrameSyncHello && m.kind <= MatchingMessage::kFrameSyncRepeat)
                    sync.receive(1 - local, m.kind, m.payload, m.length);
                else if (m.kind == MatchingMessage::kPeerReadiness)
                    readiness.receive(1 - local, m.payload, m.length);
            }
        }
        if (beforeUpdate) beforeUpdate();
        sync.update();
        readiness.update();
        channel.buildPacket();
    }

    support::LossyPipe& pipe;
    int local;
    ReliableChannel channel;
    FrameSync sync{this};
    NetworkSyncManager readiness{this};
    std::function<void()> beforeUpdate;  // what the room does between the messages and the updates
    int readinessSent = 0;
};

// The record a cabinet's player writes on a frame: runs of equal records (so all three
// message forms occur) and changes.
void writeRecord(uint8_t* record, int player, int32_t frame)
{
    const int32_t phase = frame / 7;
    std::memset(record, 0, FrameSync::kRecordSize);
    record[1] = static_cast<uint8_t>(player + 1);
    record[2] = static_cast<uint8_t>(phase % 3 == 0 ? 0 : phase * 11 + player);
    record[5 + (phase % 4)] = static_cast<uint8_t>(frame % 5 == 0 ? frame : 0);
}

std::vector<uint8_t> recordBytes(const uint8_t* record) { return {record, record + FrameSync::kRecordSize}; }

// A frame-sync object set up for two players with player 1's hello taken, running.
void startRunning(FrameSync& sync)
{
    sync.beginMatch();
    sync.update();  // set up
    const uint8_t hello[2] = {0b10, 0};
    sync.receive(1, MatchingMessage::kFrameSyncHello, hello, sizeof hello);
    sync.update();  // all hellos: running
    ASSERT_TRUE(sync.isFrameSyncRunning());
}

} // namespace

TEST(PeerSyncLockStep, TwoCabinetsPlayTheSameFramesOverALossyLink)
{
    for (uint32_t seed : {21u, 22u}) {
        SCOPED_TRACE(seed);
        support::LossyPipe pipe({seed, 30, 10, 1, 6});
        Cabinet a(pipe, 0), b(pipe, 1);
        Cabinet* cabinets[2] = {&a, &b};
        a.sync.beginMatch();
        b.sync.beginMatch();
        // Per cabinet, per played frame: both players' records.
        std::vector<std::vector<uint8_t>> seen[2];
        for (int turn = 0; turn < 3000; ++turn) {
            for (Cabinet* c : cabinets) {
                const int32_t frame = c->sync.getLocalFrameCount();
                if (uint8_t* own = c->sync.getLocalFrameRecord()) writeRecord(own, c->local, frame);
                c->frame();
                const int32_t now = c->sync.getLocalFrameCount();
                if (now > frame && now > 0) {
                    std::vector<uint8_t> both;
                    for (int p = 0; p < 2; ++p) {
                        const uint8_t* r = c->sync.getPlayerFrameRecord(p, now);
                        ASSERT_NE(r, nullptr) << "frame " << now << " player " << p;
                        both.insert(both.end(), r, r + FrameSync::kRecordSize);
                    }
                    seen[c->local].push_back(both);
                }
            }
            pipe.advance();
        }
        // At 30 % loss and a 30-frame resend wait the match moves at about a ninth of the
        // frame rate (280 to 400 frames of the 3000 over many seeds).
        ASSERT_GT(seen[0].size(), 250u) << "the match advances despite the losses";
        const size_t common = std::min(seen[0].size(), seen[1].size());
        for (size_t f = 0; f < common; ++f) ASSERT_EQ(seen[0][f], seen[1][f]) << "frame " << f + 1;
        // What each cabinet plays is what its owner wrote five frames earlier (frame 0's record
        // is never written: the first message stands for it); frames 0-5 are the empty start
        // and the first message's three empty frames.
        for (size_t f = 0; f < common; ++f) {
            const int32_t played = static_cast<int32_t>(f) + 1;
            for (int p = 0; p < 2; ++p) {
                uint8_t want[FrameSync::kRecordSize] = {};
                if (played >= 6) writeRecord(want, p, played - 5);
                ASSERT_EQ(std::vector<uint8_t>(seen[0][f].begin() + p * 24, seen[0][f].begin() + p * 24 + 24),
                          recordBytes(want))
                    << "frame " << played << " player " << p;
            }
        }
        EXPECT_FALSE(a.channel.isFailed());
        EXPECT_FALSE(b.channel.isFailed());
    }
}

TEST(PeerSyncFrames, TheFirstThreeFramesArePlayableBeforeAnyGroupArrives)
{
    CaptureLink link(2, 0);
    FrameSync sync(&link);
    startRunning(sync);
    EXPECT_EQ(sync.delay(), 3);
    for (int i = 0; i < 5; ++i) sync.update();
    EXPECT_EQ(sync.readPosition(), 2) << "positions 0, 1 and 2 hold the empty start";
    EXPECT_EQ(sync.getLocalFrameCount(), 2);
    EXPECT_FALSE(sync.isFrameReady()) << "frame 3 waits for the peer's first group";
    ASSERT_FALSE(link.sent.empty());
    EXPECT_EQ(link.sent[0].kind, MatchingMessage::kFrameSyncUniform);
    EXPECT_TRUE(link.sent[0].payload.empty()) << "the first message: three empty frames";

    // The peer's group arrives late: the frame goes on.
    sync.receive(1, MatchingMessage::kFrameSyncUniform, nullptr, 0);
    sync.update();
    EXPECT_EQ(sync.readPosition(), 3);
    EXPECT_TRUE(sync.isFrameReady());

    CaptureLink four(4, 2);
    FrameSync five(&four);
    five.beginMatch();
    five.update();
    EXPECT_EQ(five.delay(), 5) << "more than two players";
}

TEST(PeerSyncFrames, IdenticalGroupsShrinkToOneRecordOrToNothing)
{
    CaptureLink link(2, 0);
    FrameSync sync(&link);
    startRunning(sync);
    const uint8_t peerFirst[1] = {0};
    sync.receive(1, MatchingMessage::kFrameSyncUniform, peerFirst, 0);
    // Nine frames: three of {7, 0, 9}, three more of it, then three that differ.
    const uint8_t same[4] = {7, 0, 9, 0};
    for (int f = 0; f < 10; ++f) {
        if (uint8_t* r = sync.getLocalFrameRecord()) {
            std::memset(r, 0, FrameSync::kRecordSize);
            if (f >= 1 && f <= 6) std::memcpy(r, same, sizeof same);
            if (f >= 7) r[0] = static_cast<uint8_t>(f);
        }
        sync.update();
        // The peer keeps up with empty groups.
        if (f % 3 == 2) sync.receive(1, MatchingMessage::kFrameSyncUniform, nullptr, 0);
    }
    std::vector<SentMessage> groups;
    for (const SentMessage& m : link.sent)
        if (m.kind != MatchingMessage::kFrameSyncHello) groups.push_back(m);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[1].kind, MatchingMessage::kFrameSyncUniform);
    EXPECT_EQ(groups[1].payload, (std::vector<uint8_t>{7, 0, 9})) << "one record, up to its last non-zero byte";
    EXPECT_EQ(groups[2].kind, MatchingMessage::kFrameSyncRepeat) << "the same as the last record sent";
    EXPECT_TRUE(groups[2].payload.empty());
    EXPECT_EQ(groups[3].kind, MatchingMessage::kFrameSyncGroup);
    EXPECT_EQ(groups[3].payload, (std::vector<uint8_t>{7, 8, 9})) << "three records of one byte";
}

TEST(PeerSyncFrames, ALateGroupLeavesTheMatchWaiting)
{
    CaptureLink link(2, 0);
    FrameSync sync(&link);
    startRunning(sync);
    sync.receive(1, MatchingMessage::kFrameSyncUniform, nullptr, 0);
    for (int i = 0; i < 6; ++i) sync.update();
    EXPECT_EQ(sync.readPosition(), 5);
    EXPECT_FALSE(sync.isFrameReady());
    for (int i = 0; i < 10; ++i) sync.update();
    EXPECT_EQ(sync.readPosition(), 5) << "no record of the peer for frame 6";
    EXPECT_TRUE(sync.flagBits() & FrameSync::kFlagWaiting);
    // A queued network result holds the match too.
    link.resultQueued = true;
    sync.receive(1, MatchingMessage::kFrameSyncUniform, nullptr, 0);
    sync.update();
    EXPECT_EQ(sync.readPosition(), 5);
    link.resultQueued = false;
    sync.update();
    EXPECT_EQ(sync.readPosition(), 6);
    // A group the channel does not take holds the match and goes again.
    link.accept = false;
    for (int i = 0; i < 5; ++i) sync.update();
    const int held = sync.readPosition();
    sync.update();
    EXPECT_EQ(sync.readPosition(), held);
    link.accept = true;
    sync.update();
    EXPECT_EQ(sync.readPosition(), held + 1);
}

TEST(PeerSyncMarker, AGuestPassesOnlyOnceTheHostsRecordCarriesTheMarker)
{
    CaptureLink link(2, 1);  // the guest
    FrameSync sync(&link);
    sync.beginMatch();
    sync.update();
    const uint8_t hello[2] = {0b01, 0};
    sync.receive(0, MatchingMessage::kFrameSyncHello, hello, sizeof hello);
    sync.update();
    sync.receive(0, MatchingMessage::kFrameSyncUniform, nullptr, 0);
    sync.update();
    EXPECT_FALSE(sync.checkMarker(0x5A)) << "the host's record does not carry it yet";
    EXPECT_EQ(sync.getLocalFrameRecord()[0], 0x5A) << "the guest shows the marker";
    // The host's next group carries the marker in its first byte: it is played from frame 6.
    const uint8_t marked[1] = {0x5A};
    sync.receive(0, MatchingMessage::kFrameSyncUniform, marked, sizeof marked);
    bool passed = false;
    for (int i = 0; i < 10 && !passed; ++i) {
        passed = sync.checkMarker(0x5A);
        if (!passed) sync.update();
    }
    EXPECT_TRUE(passed);
    EXPECT_EQ(sync.readPosition(), 6);
    EXPECT_EQ(sync.getPlayerCurrentRecord(0)[0], 0x5A);
    EXPECT_EQ(sync.getLocalFrameRecord()[0], 0) << "cleared on success";
}

TEST(PeerSyncFrames, HostileGroupsAreRefused)
{
    struct Case {
        const char* what;
        int sender;
        uint16_t kind;
        size_t length;
    };
    const Case cases[] = {
        {"a group longer than 24 x D", 1, MatchingMessage::kFrameSyncGroup, 25 * 3},
        {"a group not D records", 1, MatchingMessage::kFrameSyncGroup, 10},
        {"a record longer than 24 bytes", 1, MatchingMessage::kFrameSyncUniform, 25},
        {"a repeat with a payload", 1, MatchingMessage::kFrameSyncRepeat, 2},
        {"a hello of one byte", 1, MatchingMessage::kFrameSyncHello, 1},
        {"from this cabinet's index", 0, MatchingMessage::kFrameSyncUniform, 0},
        {"from outside the match", 2, MatchingMessage::kFrameSyncUniform, 0},
        {"from a negative index", -1, MatchingMessage::kFrameSyncUniform, 0},
        {"another kind", 1, MatchingMessage::kPauseRequest, 0},
    };
    const std::vector<uint8_t> bytes(200, 0xEE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureLink link(2, 0);
        FrameSync sync(&link);
        startRunning(sync);
        sync.receive(c.sender, c.kind, bytes.data(), c.length);
        EXPECT_EQ(sync.refusedMessages(), 1u);
        EXPECT_EQ(sync.frameCount(1), -1);
    }
    // Without a valid local index nothing is taken.
    CaptureLink nowhere(2, -1);
    FrameSync lost(&nowhere);
    lost.beginMatch();
    lost.update();
    lost.receive(1, MatchingMessage::kFrameSyncUniform, nullptr, 0);
    EXPECT_EQ(lost.refusedMessages(), 1u);
    EXPECT_EQ(lost.getLocalFrameCount(), 0);

    // A peer cannot run the ring over frames not played here.
    CaptureLink link(2, 0);
    FrameSync sync(&link);
    startRunning(sync);
    int taken = 0;
    for (int i = 0; i < 40; ++i) {
        const uint32_t before = sync.refusedMessages();
        sync.receive(1, MatchingMessage::kFrameSyncUniform, bytes.data(), 24);
        if (sync.refusedMessages() == before) ++taken;
    }
    EXPECT_EQ(taken, 19) << "groups up to frame 59 of the ring";
    EXPECT_EQ(sync.readPosition(), 0);
    EXPECT_EQ(sync.getPlayerCurrentRecord(1)[0], 0) << "frame 0 untouched";
}

TEST(PeerSyncReadiness, TwoMembersAgreeAndALeaverStartsAgain)
{
    support::LossyPipe pipe({31, 30, 0, 1, 4});
    Cabinet a(pipe, 0), b(pipe, 1);
    for (Cabinet* c : {&a, &b}) {
        c->readiness.addPlayer(1);
        c->readiness.addPlayer(2);
        c->readiness.addPlayer(2);  // once
        EXPECT_EQ(c->readiness.count, 2);
        c->readiness.state = NetworkSyncManager::kCollecting;
    }
    a.readiness.send(1, 1, 0, 0);
    for (int f = 0; f < 40; ++f) {
        a.frame();
        b.frame();
        pipe.advance();
    }
    EXPECT_EQ(a.readiness.state, NetworkSyncManager::kCollecting) << "b is not ready";
    b.readiness.send(1, 1, 0, 0);
    for (int f = 0; f < 400 && !(a.readiness.state == NetworkSyncManager::kAgreed &&
                                 b.readiness.state == NetworkSyncManager::kAgreed);
         ++f) {
        a.frame();
        b.frame();
        pipe.advance();
    }
    EXPECT_EQ(a.readiness.state, NetworkSyncManager::kAgreed);
    EXPECT_EQ(b.readiness.state, NetworkSyncManager::kAgreed);
    EXPECT_EQ(a.readiness.findEntry(2)->agreed, 2);
    // A member leaves: the count no longer matches the announcement.
    a.readiness.count = 1;
    a.readiness.update();
    EXPECT_EQ(a.readiness.state, NetworkSyncManager::kCollecting);
    EXPECT_EQ(a.readiness.findEntry(1)->agreed, 0);
    // A stranger's message and a short one change nothing.
    const uint8_t ready[4] = {1, 1, 0, 0};
    CaptureLink link(2, 0);
    NetworkSyncManager lone(&link);
    lone.addPlayer(1);
    lone.receive(3, ready, 4);
    lone.receive(0, ready, 3);
    EXPECT_EQ(lone.findEntry(1)->ready, 0);
    lone.receive(0, ready, 4);
    EXPECT_EQ(lone.findEntry(1)->ready, 1);
}

// An announced member (state 2) goes on only while everything it announced still holds: the
// count it announced, the ready marks adding up (or the owner's start), and no member naming
// another count. Otherwise it starts collecting again with its announcements forgotten, so a
// start the room no longer agrees on is never finished.
TEST(PeerSyncReadiness, AnAnnouncedMemberStartsAgainWhenItsAnnouncementNoLongerHolds)
{
    constexpr int kCollecting = NetworkSyncManager::kCollecting, kAnnounced = NetworkSyncManager::kAnnounced,
                  kAgreed = NetworkSyncManager::kAgreed;
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> fromOther;  // readiness messages of player 2 this frame
        bool forced;                                  // the owner's start before the announcement
        bool ownWithdrawn;                            // this cabinet's ready mark taken back
        int addedMembers;                             // members linked after the announcement
        int state;
    };
    const Case cases[] = {
        {"the other has not announced yet", {}, false, false, 0, kAnnounced},
        {"the other agrees", {{2, 0, 2, 0}}, false, false, 0, kAgreed},
        {"the other names another count", {{2, 0, 3, 0}}, false, false, 0, kCollecting},
        {"the count changed", {}, false, false, 1, kCollecting},
        {"the other agrees as the count changes", {{2, 0, 2, 0}}, false, false, 1, kCollecting},
        {"the other withdrew its ready mark", {{1, 0, 0, 0}}, false, false, 0, kCollecting},
        {"the other withdrew and agrees in one frame", {{1, 0, 0, 0}, {2, 0, 2, 0}}, false, false, 0, kCollecting},
        {"this cabinet withdrew", {}, false, true, 0, kCollecting},
        {"the other withdrew and readied again in one frame", {{1, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 2, 0}}, false,
         false, 0, kAgreed},
        {"started by the owner, the other not ready and agreeing", {{1, 0, 0, 0}, {2, 0, 2, 0}}, true, false, 0,
         kAgreed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureLink link(2, 0);
        NetworkSyncManager sync(&link);
        sync.addPlayer(1);
        sync.addPlayer(2);
        sync.findEntry(1)->ready = 1;
        sync.findEntry(2)->ready = 1;
        sync.findEntry(1)->value = sync.findEntry(2)->value = 5;
        sync.state = NetworkSyncManager::kCollecting;
        if (c.forced) {
            const uint8_t start[4] = {3, 0, 0, 0};
            sync.receive(1, start, sizeof start);
        }
        sync.update();
        ASSERT_EQ(sync.state, kAnnounced);
        ASSERT_EQ(sync.findEntry(1)->agreed, 2);
        for (const std::vector<uint8_t>& message : c.fromOther) sync.receive(1, message.data(), message.size());
        if (c.ownWithdrawn) sync.findEntry(1)->ready = 0;
        for (int i = 0; i < c.addedMembers; ++i) sync.addPlayer(uint32_t(3 + i));
        sync.update();
        EXPECT_EQ(sync.state, c.state);
        if (c.state == kCollecting) {
            EXPECT_EQ(sync.force, 0);
            for (int i = 0; i < sync.count; ++i) {
                EXPECT_EQ(sync.entries[i].agreed, 0) << "entry " << i;
                EXPECT_EQ(sync.entries[i].value, 0) << "entry " << i;
            }
            EXPECT_EQ(sync.findEntry(2)->ready, c.fromOther.empty() ? 1 : sync.findEntry(2)->ready) << "ready stays";
        }
    }
}

// Two cabinets over a link with a delay: a member who takes back his ready mark while the
// other has announced leaves both collecting again, and a member who readies again is agreed
// on by both, however his withdrawal met the other's announcement.
TEST(PeerSyncReadiness, AWithdrawnReadyMarkNeverLeavesTheRoomWaitingOrStartingAlone)
{
    constexpr int kDelay = 3;
    const auto ready = [](Cabinet& c, uint8_t on) { c.readiness.send(1, on, 0, 0); };
    const auto run = [](Cabinet& a, Cabinet& b, support::LossyPipe& pipe, int frames) {
        for (int f = 0; f < frames; ++f) {
            a.frame();
            b.frame();
            pipe.advance();
        }
    };
    struct Case {
        const char* name;
        bool readiesAgain;
        // b takes his mark back before his own announcement (a has announced), or in the
        // frame a's announcement reaches him (both have announced).
        bool afterBothAnnounced;
    };
    const Case cases[] = {
        {"before his announcement, and stays so", false, false},
        {"before his announcement, then readies again", true, false},
        {"as the other's announcement reaches him, then readies again", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::LossyPipe pipe({7, 0, 0, kDelay, kDelay});
        Cabinet a(pipe, 0), b(pipe, 1);
        for (Cabinet* cabinet : {&a, &b}) {
            cabinet->readiness.addPlayer(1);
            cabinet->readiness.addPlayer(2);
        }
        const auto collect = [&] {
            for (Cabinet* cabinet : {&a, &b}) cabinet->readiness.state = NetworkSyncManager::kCollecting;
        };
        if (!c.afterBothAnnounced) {
            collect();
            ready(b, 1);
            run(a, b, pipe, 2 * kDelay);
            ready(a, 1);
            run(a, b, pipe, 1);
            ASSERT_EQ(a.readiness.state, NetworkSyncManager::kAnnounced);
            ASSERT_EQ(b.readiness.state, NetworkSyncManager::kCollecting) << "a's mark is still on its way";
            ready(b, 0);
        } else {
            // Both marks known before the room collects: both announce in one frame, and b
            // withdraws in the frame a's announcement reaches him, before his update; a takes
            // b's announcement in that same frame.
            ready(a, 1);
            ready(b, 1);
            run(a, b, pipe, 2 * kDelay);
            collect();
            bool withdrawn = false;
            b.beforeUpdate = [&] {
                if (withdrawn || b.readiness.findEntry(1)->agreed == 0) return;
                ASSERT_EQ(b.readiness.state, NetworkSyncManager::kAnnounced);
                ready(b, 0);
                withdrawn = true;
            };
            for (int f = 0; f < 4 * kDelay && !withdrawn; ++f) run(a, b, pipe, 1);
            // The hook reads this block's flag: it goes before the flag does.
            b.beforeUpdate = nullptr;
            ASSERT_TRUE(withdrawn);
        }
        run(a, b, pipe, 6 * kDelay);
        if (!c.readiesAgain) {
            EXPECT_EQ(a.readiness.state, NetworkSyncManager::kCollecting) << "a does not wait on a withdrawn mark";
            EXPECT_EQ(b.readiness.state, NetworkSyncManager::kCollecting);
            continue;
        }
        ready(b, 1);
        run(a, b, pipe, 10 * kDelay);
        EXPECT_EQ(a.readiness.state, NetworkSyncManager::kAgreed);
        EXPECT_EQ(b.readiness.state, NetworkSyncManager::kAgreed);
        // Agreed, the two say nothing more to each other.
        const int sent = a.readinessSent + b.readinessSent;
        run(a, b, pipe, 20 * kDelay);
        EXPECT_EQ(a.readinessSent + b.readinessSent, sent);
    }
}

} // namespace peer_sync_test
