// The reliable block channel: exactly-once, in-order delivery over a lossy pipe, keep-alives,
// failure of a silent peer, every acknowledged block released, blocks waiting
// for room, and packets from a hostile peer.

#include "online/ReliableChannel.h"

#include "formats/PeerPacketWriter.h"
#include "platform/ByteReader.h"
#include "support/LossyPipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace reliable_channel_test {

namespace {

using Formats::ReliableBlockFields;

// Keeps every packet a channel sends.
class CaptureSender : public PacketMediator {
public:
    bool send(int, int, const uint8_t* data, size_t length) override
    {
        packets.emplace_back(data, data + length);
        return true;
    }
    std::vector<std::vector<uint8_t>> packets;
};

// A sent packet read back field by field.
struct ParsedPacket {
    uint32_t magic = 0;
    std::vector<uint32_t> acks;
    struct Block {
        uint32_t sequence;
        uint16_t resendCount;
        std::vector<uint8_t> payload;
    };
    std::vector<Block> blocks;
};

ParsedPacket parse(const std::vector<uint8_t>& bytes)
{
    ParsedPacket p;
    ByteReader r(bytes.data(), bytes.size());
    p.magic = r.u32();
    const uint16_t a = r.u16();
    const uint16_t b = r.u16();
    for (uint16_t i = 0; i < a; ++i) p.acks.push_back(r.u32());
    for (uint16_t i = 0; i < b; ++i) {
        ParsedPacket::Block block;
        block.sequence = r.u32();
        block.resendCount = r.u16();
        block.payload.resize(r.u16());
        r.bytes(block.payload.data(), block.payload.size());
        p.blocks.push_back(block);
    }
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u) << "no bytes after the last block";
    return p;
}

std::vector<uint8_t> blockBytes(int side, int index)
{
    // Sizes 1..200, contents that name the side and the block.
    std::vector<uint8_t> bytes(static_cast<size_t>(1 + (index * 37) % 200));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(side * 101 + index * 7 + i);
    return bytes;
}

std::vector<uint8_t> keepAliveMessage() { return {13, 0, 0, 0}; }

struct LossCase {
    int loss;
    int duplicates;
    int minDelay;
    int maxDelay;
    uint32_t seed;
};

} // namespace

TEST(ReliableChannelPipe, EveryBlockArrivesOnceAndInOrder)
{
    const LossCase cases[] = {
        {0, 0, 1, 1, 1},   {0, 0, 1, 8, 2},    {10, 0, 1, 1, 3},  {10, 10, 1, 6, 4},
        {30, 0, 1, 1, 5},  {30, 20, 1, 10, 6}, {30, 30, 2, 12, 7}, {0, 50, 1, 4, 8},
        {30, 10, 1, 6, 9}, {30, 10, 1, 6, 10},
    };
    constexpr int kBlocks = 120;
    for (const LossCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "loss " << c.loss << "% dup " << c.duplicates << "% delay " << c.minDelay
                                        << "-" << c.maxDelay << " seed " << c.seed);
        support::LossyPipe pipe({c.seed, c.loss, c.duplicates, c.minDelay, c.maxDelay});
        support::LossyPipe::Sender senders[2] = {{pipe, 0}, {pipe, 1}};
        ReliableChannel a(ReliableChannel::Config{}, &senders[0]);
        ReliableChannel b(ReliableChannel::Config{}, &senders[1]);
        ReliableChannel* ends[2] = {&a, &b};
        std::vector<std::vector<uint8_t>> got[2];
        int pushed[2] = {};
        uint8_t out[ReliableChannel::kMaxPayload];
        for (int frame = 0; frame < 4000; ++frame) {
            for (int s = 0; s < 2; ++s) {
                for (const auto& packet : pipe.receive(s)) ends[s]->receivePacket(packet.data(), packet.size());
                for (int n; (n = ends[s]->takeNextBlock(out)) >= 0;) got[s].emplace_back(out, out + n);
                // Bursts of a few blocks now and then, as a lobby sends them.
                if (pushed[s] < kBlocks && (frame * (s + 3)) % 7 < 2) {
                    const std::vector<uint8_t> bytes = blockBytes(s, pushed[s]++);
                    ASSERT_TRUE(ends[s]->pushBlock(bytes.data(), bytes.size()));
                }
                ends[s]->buildPacket();
            }
            pipe.advance();
        }
        for (int s = 0; s < 2; ++s) {
            EXPECT_LE(senders[s].largest, 512u);
            // Keep-alives arrive as blocks too; the user blocks are the rest, in order.
            std::vector<std::vector<uint8_t>> user;
            for (const auto& block : got[s])
                if (block != keepAliveMessage()) user.push_back(block);
            ASSERT_EQ(user.size(), static_cast<size_t>(kBlocks)) << "side " << s;
            for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(user[static_cast<size_t>(i)], blockBytes(1 - s, i)) << "block " << i;
            EXPECT_FALSE(ends[s]->isFailed());
            EXPECT_EQ(ends[s]->receivedHeld(), 0);
        }
    }
}

// Both ends idle on a clean link: after the opening keep-alives are acknowledged, 60 frames
// without a packet bring the next keep-alive, whose acknowledgement releases it.
TEST(ReliableChannelKeepAlive, SixtyIdleFramesSendAKeepAliveThatIsAcknowledged)
{
    support::LossyPipe pipe({1, 0, 0, 1, 1});
    support::LossyPipe::Sender toPipe{pipe, 1};
    CaptureSender captured;
    ReliableChannel a(ReliableChannel::Config{}, &captured);
    ReliableChannel b(ReliableChannel::Config{}, &toPipe);
    std::vector<int> packetFrames;
    for (int frame = 0; frame < 200; ++frame) {
        // a's packets go to b directly on the next frame; b's through the pipe.
        for (const auto& packet : pipe.receive(0)) a.receivePacket(packet.data(), packet.size());
        const size_t before = captured.packets.size();
        a.buildPacket();
        if (captured.packets.size() != before) {
            packetFrames.push_back(frame);
            b.receivePacket(captured.packets.back().data(), captured.packets.back().size());
        }
        b.buildPacket();
        pipe.advance();
    }
    ASSERT_GE(packetFrames.size(), 3u);
    // Frame 0: the first keep-alive; frame 2: the acknowledgement of b's (delay 1 each way).
    EXPECT_EQ(parse(captured.packets[0]).blocks.size(), 1u);
    EXPECT_EQ(parse(captured.packets[0]).blocks[0].payload, keepAliveMessage());
    const int ackFrame = packetFrames[1];
    EXPECT_TRUE(parse(captured.packets[1]).blocks.empty());
    EXPECT_EQ(packetFrames[2], ackFrame + 60) << "nothing for 59 frames, then the keep-alive";
    const ParsedPacket keepAlive = parse(captured.packets[2]);
    ASSERT_EQ(keepAlive.blocks.size(), 1u);
    EXPECT_EQ(keepAlive.blocks[0].payload, keepAliveMessage());
    EXPECT_EQ(keepAlive.blocks[0].resendCount, 0) << "acknowledged the first time: never resent";
    EXPECT_EQ(a.sentCount(), 0) << "b's acknowledgement released it";
    EXPECT_FALSE(a.isFailed());
}

// Nobody answers: the keep-alive is resent every 31 frames, and the wait after its eleventh
// resend (11 x 30 > 300) fails the channel.
TEST(ReliableChannelKeepAlive, ASilentPeerFailsTheChannelAfterElevenWaits)
{
    CaptureSender captured;
    ReliableChannel a(ReliableChannel::Config{}, &captured);
    for (int frame = 0; frame <= 341; ++frame) a.buildPacket();
    EXPECT_FALSE(a.isFailed());
    ASSERT_EQ(captured.packets.size(), 12u) << "frame 0 and eleven resends, 31 frames apart";
    EXPECT_EQ(parse(captured.packets[11]).blocks.at(0).resendCount, 11);
    a.buildPacket();  // frame 342
    EXPECT_TRUE(a.isFailed());

    ReliableChannel orphan(ReliableChannel::Config{}, nullptr);
    EXPECT_TRUE(orphan.isFailed()) << "a channel with no sender is failed from the start";
}

// Blocks whose wait runs out in the same frame go back to the front of the queue one by one
// in sending order, so they are resent newest first; a peer still delivers them in order.
TEST(ReliableChannelResend, BlocksRunningOutTogetherAreResentNewestFirst)
{
    struct Wire : PacketMediator {
        std::vector<std::vector<uint8_t>> packets;
        bool send(int, int, const uint8_t* data, size_t length) override
        {
            packets.emplace_back(data, data + length);
            return true;
        }
    } wire;
    ReliableChannel a(ReliableChannel::Config{}, &wire);
    for (uint8_t n = 1; n <= 3; ++n) {
        const uint8_t payload[] = {n, n};
        ASSERT_TRUE(a.pushBlock(payload, sizeof payload));
    }
    a.buildPacket();
    ASSERT_EQ(wire.packets.size(), 1u);
    for (int frame = 1; frame <= 31 && wire.packets.size() < 2; ++frame) a.buildPacket();
    ASSERT_EQ(wire.packets.size(), 2u);
    const ParsedPacket resent = parse(wire.packets[1]);
    ASSERT_EQ(resent.blocks.size(), 3u);
    const uint32_t order[] = {3, 2, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(resent.blocks[i].sequence, order[i]) << i;
        EXPECT_EQ(resent.blocks[i].resendCount, 1) << i;
    }

    CaptureSender back;
    ReliableChannel b(ReliableChannel::Config{}, &back);
    b.receivePacket(wire.packets[1].data(), wire.packets[1].size());
    uint8_t out[ReliableChannel::kMaxPayload];
    for (uint8_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(b.takeNextBlock(out), 2) << int(n);
        EXPECT_EQ(out[0], n);
    }
}

TEST(ReliableChannelAcks, TwoAcknowledgementsInOnePacketReleaseBoth)
{
    CaptureSender captured;
    ReliableChannel a(ReliableChannel::Config{}, &captured);
    const uint8_t one[] = {1, 2, 3}, two[] = {4, 5};
    ASSERT_TRUE(a.pushBlock(one, sizeof one));
    ASSERT_TRUE(a.pushBlock(two, sizeof two));
    a.buildPacket();
    ASSERT_EQ(parse(captured.packets.at(0)).blocks.size(), 2u);
    const auto ack = Formats::reliablePacket({2, 1}, {});
    a.receivePacket(ack.data(), ack.size());
    EXPECT_EQ(a.sentCount(), 0) << "both blocks released, in any order of the acknowledgements";
    for (int frame = 1; frame <= 40; ++frame) a.buildPacket();
    EXPECT_EQ(captured.packets.size(), 1u) << "nothing is sent again";
    EXPECT_FALSE(a.isBusy());
}

// A block counts as acknowledged only once a packet of the peer said so: not while it waits
// to go, not while it waits for its answer, and not for a number never given out; one block's
// acknowledgement says nothing of the block beside it.
TEST(ReliableChannelAcks, ABlockIsAcknowledgedOnlyOnceThePeerSaidSo)
{
    CaptureSender captured;
    ReliableChannel a(ReliableChannel::Config{}, &captured);
    const uint8_t one[] = {1, 2, 3}, two[] = {4, 5};
    ASSERT_TRUE(a.pushBlock(one, sizeof one));
    ASSERT_TRUE(a.pushBlock(two, sizeof two));
    EXPECT_FALSE(a.isAcknowledged(1)) << "waiting to be sent";
    a.buildPacket();
    EXPECT_FALSE(a.isAcknowledged(1)) << "sent, no answer yet";
    const auto ack = Formats::reliablePacket({1}, {});
    a.receivePacket(ack.data(), ack.size());
    EXPECT_TRUE(a.isAcknowledged(1));
    EXPECT_FALSE(a.isAcknowledged(2));
    for (int frame = 1; frame <= 31; ++frame) a.buildPacket();
    EXPECT_FALSE(a.isAcknowledged(2)) << "sent again, still unanswered";
    const auto late = Formats::reliablePacket({2}, {});
    a.receivePacket(late.data(), late.size());
    EXPECT_TRUE(a.isAcknowledged(2));
    EXPECT_TRUE(a.isAcknowledged(1));
    EXPECT_FALSE(a.isAcknowledged(0));
    EXPECT_FALSE(a.isAcknowledged(3)) << "never given out";
}

// Two channels joined without loss, one side sending two blocks every frame: every block is
// acknowledged, so none is ever sent again and the channel never fails. (Releasing one block
// a packet let the rest pile up resends until the channel failed after some 330 frames.)
TEST(ReliableChannelAcks, ASteadyFlowOfTwoBlocksAFrameNeverFailsTheChannel)
{
    struct Wire : PacketMediator {
        ReliableChannel* to = nullptr;
        bool send(int, int, const uint8_t* data, size_t length) override
        {
            to->receivePacket(data, length);
            return true;
        }
    } toB, toA;
    ReliableChannel a(ReliableChannel::Config{}, &toB), b(ReliableChannel::Config{}, &toA);
    toB.to = &b;
    toA.to = &a;
    uint8_t out[ReliableChannel::kMaxPayload];
    int delivered = 0;
    int most = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        const uint8_t first[] = {1, static_cast<uint8_t>(frame)}, second[] = {2, static_cast<uint8_t>(frame)};
        ASSERT_TRUE(a.pushBlock(first, sizeof first));
        ASSERT_TRUE(a.pushBlock(second, sizeof second));
        a.buildPacket();
        b.buildPacket();
        while (b.takeNextBlock(out) > 0) ++delivered;
        most = std::max(most, a.sentCount());
        ASSERT_FALSE(a.isFailed()) << "frame " << frame;
    }
    EXPECT_EQ(delivered, 4000);
    EXPECT_LE(most, 4) << "acknowledged blocks do not wait for a resend";
}

TEST(ReliableChannelSizes, ABlockWaitsUntilItFitsBesideTheAcknowledgements)
{
    CaptureSender captured;
    ReliableChannel a(ReliableChannel::Config{}, &captured);
    // 60 empty blocks from the peer: 60 acknowledgements (240 bytes) for the next packet.
    std::vector<ReliableBlockFields> blocks;
    for (uint32_t s = 1; s <= 60; ++s) blocks.push_back({s, 0, {}});
    const auto incoming = Formats::reliablePacket({}, blocks);
    ASSERT_LE(incoming.size(), 512u);
    a.receivePacket(incoming.data(), incoming.size());
    ASSERT_EQ(a.acknowledgementsQueued(), 60);
    const std::vector<uint8_t> big(300, 0xAB);
    ASSERT_TRUE(a.pushBlock(big.data(), big.size()));
    a.buildPacket();
    const ParsedPacket first = parse(captured.packets.at(0));
    EXPECT_EQ(first.acks.size(), 60u);
    EXPECT_TRUE(first.blocks.empty()) << "8 + 240 + 8 + 300 > 512";
    a.buildPacket();
    const ParsedPacket second = parse(captured.packets.at(1));
    EXPECT_TRUE(second.acks.empty());
    ASSERT_EQ(second.blocks.size(), 1u);
    EXPECT_EQ(second.blocks[0].payload, big);

    // The largest block fills a packet alone; one byte more is refused at once.
    const std::vector<uint8_t> largest(496, 1), tooLarge(497, 1);
    EXPECT_TRUE(a.pushBlock(largest.data(), largest.size()));
    EXPECT_FALSE(a.pushBlock(tooLarge.data(), tooLarge.size()));
    EXPECT_FALSE(a.pushBlock(largest.data(), 0)) << "an empty block would stop delivery";
    a.buildPacket();
    EXPECT_EQ(captured.packets.at(2).size(), 512u);
}

TEST(ReliableChannelReceive, DuplicatesAndReorderedBlocksAreDeliveredOnceInOrder)
{
    CaptureSender captured;
    ReliableChannel b(ReliableChannel::Config{}, &captured);
    uint8_t out[ReliableChannel::kMaxPayload];
    const auto third = Formats::reliablePacket({}, {{3, 0, {33}}});
    const auto first = Formats::reliablePacket({}, {{1, 0, {11}}});
    const auto second = Formats::reliablePacket({}, {{2, 0, {22, 22}}});
    b.receivePacket(third.data(), third.size());
    EXPECT_EQ(b.takeNextBlock(out), -1) << "held until 1 and 2 arrive";
    b.receivePacket(first.data(), first.size());
    b.buildPacket();
    b.receivePacket(first.data(), first.size());  // again, after its acknowledgement went out
    b.receivePacket(second.data(), second.size());
    ASSERT_EQ(b.takeNextBlock(out), 1);
    EXPECT_EQ(out[0], 11);
    ASSERT_EQ(b.takeNextBlock(out), 2);
    EXPECT_EQ(out[0], 22);
    ASSERT_EQ(b.takeNextBlock(out), 1);
    EXPECT_EQ(out[0], 33);
    EXPECT_EQ(b.takeNextBlock(out), -1);
    b.receivePacket(first.data(), first.size());  // long after delivery
    EXPECT_EQ(b.takeNextBlock(out), -1) << "delivered once";
    b.buildPacket();
    // Block 1 was acknowledged in both packets; the second packet has 1 twice over (once
    // per receipt, merged) and 2.
    ASSERT_EQ(captured.packets.size(), 2u);
    EXPECT_EQ(parse(captured.packets[0]).acks, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(parse(captured.packets[1]).acks, (std::vector<uint32_t>{1, 2}));
}

TEST(ReliableChannelReceive, HostilePacketsAreIgnoredOrCutShort)
{
    CaptureSender captured;
    ReliableChannel b(ReliableChannel::Config{}, &captured);
    uint8_t out[ReliableChannel::kMaxPayload];
    const uint8_t mine[] = {9};
    ASSERT_TRUE(b.pushBlock(mine, sizeof mine));
    b.buildPacket();
    ASSERT_EQ(b.sentCount(), 1);

    struct Hostile {
        const char* what;
        std::vector<uint8_t> bytes;
        int delivered;  // blocks that may be taken after it
    };
    const Hostile cases[] = {
        {"wrong magic", Formats::reliablePacket({1}, {{1, 0, {7}}}, 0xDEADBEEE), 0},
        {"A = 0xFFFF", Formats::reliablePacket({1}, {{1, 0, {7}}}, 0xDEADBEEF, 0xFFFF), 0},
        {"shorter than its header", std::vector<uint8_t>{0xEF, 0xBE, 0xAD, 0xDE, 0}, 0},
        {"a block longer than the rest", Formats::reliablePacket({}, {{1, 0, {7}}, {2, 0, {8, 8}, 300}}), 1},
        {"a block header cut short", [] {
             auto p = Formats::reliablePacket({}, {{1, 0, {7}}});
             for (uint8_t cut : {2, 0, 0}) p.push_back(cut);
             return p;
         }(), 1},
        {"longer than a packet", std::vector<uint8_t>(600, 0xEF), 0},
    };
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.what);
        ReliableChannel fresh(ReliableChannel::Config{}, &captured);
        fresh.receivePacket(h.bytes.data(), h.bytes.size());
        int n = 0;
        while (fresh.takeNextBlock(out) >= 0) ++n;
        EXPECT_EQ(n, h.delivered);
        EXPECT_EQ(fresh.receivedHeld(), 0);
        b.receivePacket(h.bytes.data(), h.bytes.size());
    }
    EXPECT_EQ(b.sentCount(), 1) << "no hostile packet released the block";
    while (b.takeNextBlock(out) >= 0) {
    }

    // Sequence numbers far ahead are neither kept nor acknowledged, and the map stays within
    // its window however many numbers a peer invents.
    ReliableChannel c(ReliableChannel::Config{}, &captured);
    const auto far = Formats::reliablePacket({}, {{100000, 0, {1}}, {0xFFFFFFF0u, 0, {2}}});
    c.receivePacket(far.data(), far.size());
    EXPECT_EQ(c.receivedHeld(), 0);
    EXPECT_EQ(c.acknowledgementsQueued(), 0);
    for (uint32_t s = 2; s < 2 + 600; s += 50) {
        std::vector<ReliableBlockFields> many;
        for (uint32_t k = 0; k < 50; ++k) many.push_back({s + k, 0, {}});
        const auto p = Formats::reliablePacket({}, many);
        c.receivePacket(p.data(), p.size());
        c.buildPacket();
    }
    EXPECT_EQ(c.receivedHeld(), static_cast<int>(ReliableChannel::kReceiveWindow) - 1)
        << "2 .. 256 kept while 1 is missing; the rest refused";
    const auto missing = Formats::reliablePacket({}, {{1, 0, {5}}});
    c.receivePacket(missing.data(), missing.size());
    int taken = 0;
    while (c.takeNextBlock(out) >= 0) ++taken;
    EXPECT_EQ(taken, 256);
    EXPECT_EQ(c.expectedSequence(), 257u);
}

// A peer that repeats blocks delivered long ago (or invents many new numbers) between two of
// our packets: the acknowledgements always fit one packet, the channel stays up, and the
// repeats the queue had no room for are acknowledged once the peer sends them again.
TEST(ReliableChannelReceive, RepeatedOldBlocksNeverOverflowThePacketsAcknowledgements)
{
    CaptureSender captured;
    ReliableChannel b(ReliableChannel::Config{}, &captured);
    uint8_t out[ReliableChannel::kMaxPayload];
    // 300 blocks delivered in order (a block per packet, our packet after each).
    for (uint32_t s = 1; s <= 300; ++s) {
        const auto p = Formats::reliablePacket({}, {{s, 0, {static_cast<uint8_t>(s)}}});
        b.receivePacket(p.data(), p.size());
        ASSERT_EQ(b.takeNextBlock(out), 1);
        b.buildPacket();
    }
    const size_t before = captured.packets.size();
    // Three packets of 62 empty blocks, 186 distinct numbers already delivered.
    for (uint32_t first : {100u, 162u, 224u}) {
        std::vector<ReliableBlockFields> old;
        for (uint32_t k = 0; k < 62; ++k) old.push_back({first + k, 0, {}});
        const auto p = Formats::reliablePacket({}, old);
        ASSERT_LE(p.size(), 512u);
        b.receivePacket(p.data(), p.size());
    }
    EXPECT_LE(b.acknowledgementsQueued(), static_cast<int>(ReliableChannel::kMaxAcks));
    EXPECT_EQ(b.refusedBlocks(), 186u - ReliableChannel::kMaxAcks);
    b.buildPacket();
    EXPECT_FALSE(b.isFailed()) << "acknowledgements of old blocks do not end the channel";
    ASSERT_EQ(captured.packets.size(), before + 1);
    const ParsedPacket acks = parse(captured.packets.back());
    EXPECT_EQ(acks.acks.size(), ReliableChannel::kMaxAcks);
    EXPECT_LE(captured.packets.back().size(), 512u);
    // A number left out is acknowledged when it comes again; one further back than the window
    // is not acknowledged at all.
    const auto again = Formats::reliablePacket({}, {{285, 0, {}}, {30, 0, {}}});
    b.receivePacket(again.data(), again.size());
    b.buildPacket();
    EXPECT_EQ(parse(captured.packets.back()).acks, (std::vector<uint32_t>{285}));
    // And the channel goes on delivering.
    const auto next = Formats::reliablePacket({}, {{301, 0, {7}}});
    b.receivePacket(next.data(), next.size());
    ASSERT_EQ(b.takeNextBlock(out), 1);
    EXPECT_EQ(out[0], 7);
    EXPECT_FALSE(b.isFailed());
}

} // namespace reliable_channel_test
