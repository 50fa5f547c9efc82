// The input-buffer service: packets capped at the gate's size, in-order copies with a room
// check, acknowledgements that only move forward, and refusal of malformed packets.

#include "online/NetInputBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Captured {
    int source;
    int destination;
    std::vector<uint8_t> bytes;
};

class CaptureMediator : public PacketMediator {
public:
    bool send(int source, int destination, const uint8_t* data, size_t length) override
    {
        packets.push_back({source, destination, {data, data + length}});
        return accept;
    }
    std::vector<Captured> packets;
    bool accept = true;
};

struct Side {
    explicit Side(uint8_t localMask, uint8_t peers)
    {
        NetInputBufferDesc desc;
        desc.channelCount = 2;
        desc.localMask = localMask;
        desc.resendInterval = 2;
        EXPECT_TRUE(buffer.setup(desc, &mediator));
        buffer.setPeerMask(peers);
    }
    CaptureMediator mediator;
    NetInputBuffer buffer;
};

std::vector<uint8_t> packet(uint8_t channel, uint32_t first, const std::vector<uint8_t>& frames,
                            const std::vector<std::pair<uint8_t, uint32_t>>& acks)
{
    std::vector<uint8_t> p = {channel, static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8),
                              static_cast<uint8_t>(first >> 16), static_cast<uint8_t>(first >> 24),
                              static_cast<uint8_t>(frames.size())};
    // Byte by byte: GCC 12 misreads a range insert after a list-initialised vector as an
    // out-of-bounds copy.
    for (uint8_t frame : frames) p.push_back(frame);
    p.push_back(static_cast<uint8_t>(acks.size()));
    for (auto [c, f] : acks) {
        p.push_back(c);
        for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(f >> (8 * i)));
    }
    return p;
}

TEST(NetInputBuffer, SetupRefusesWhatItCannotCarry)
{
    CaptureMediator m;
    NetInputBuffer b;
    NetInputBufferDesc desc;
    desc.channelCount = 5;
    EXPECT_FALSE(b.setup(desc, &m));
    desc.channelCount = 2;
    desc.frameSize = 2;
    EXPECT_FALSE(b.setup(desc, &m));
    desc.frameSize = 1;
    EXPECT_FALSE(b.setup(desc, nullptr));
    EXPECT_TRUE(b.setup(desc, &m));
}

TEST(NetInputBuffer, PacketsStayWithinTheGateAndTheRestGoesLater)
{
    Side owner(0b01, 0b10);
    for (uint32_t f = 1; f <= 200; ++f) ASSERT_TRUE(owner.buffer.write(0, f, static_cast<uint8_t>(f)));
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    ASSERT_EQ(owner.mediator.packets.size(), 1u);
    const Captured& first = owner.mediator.packets[0];
    EXPECT_EQ(first.bytes.size(), NetInputBuffer::kPacketLimit);
    EXPECT_EQ(first.destination, 1);
    const uint32_t carried = first.bytes[5];
    EXPECT_EQ(carried, NetInputBuffer::kPacketLimit - 6 - 1 - 5);

    Side replayer(0b10, 0b01);
    EXPECT_EQ(replayer.buffer.onReceive(first.bytes.data(), first.bytes.size(), 0, 0b01),
              NetInputBuffer::ReceiveResult::kStored);
    EXPECT_EQ(replayer.buffer.channel(0)->written, carried);
    // The replayer's acknowledgement moves the owner on to the next frames.
    replayer.buffer.sendNow = 1;
    replayer.buffer.sendPending();
    ASSERT_EQ(replayer.mediator.packets.size(), 1u);
    const auto& ack = replayer.mediator.packets[0].bytes;
    owner.buffer.onReceive(ack.data(), ack.size(), 1, 0b10);
    EXPECT_EQ(owner.buffer.channel(0)->acked[1], carried);
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    const auto& second = owner.mediator.packets.back().bytes;
    uint32_t firstFrame = 0;
    std::memcpy(&firstFrame, second.data() + 1, 4);
    EXPECT_EQ(firstFrame, carried + 1);
    replayer.buffer.onReceive(second.data(), second.size(), 0, 0b01);
    EXPECT_EQ(replayer.buffer.channel(0)->written, 200u);
    uint8_t v = 0;
    for (uint32_t f = 1; f <= 200; ++f) {
        ASSERT_TRUE(replayer.buffer.read(0, &v));
        ASSERT_EQ(v, static_cast<uint8_t>(f));
    }
    EXPECT_FALSE(replayer.buffer.read(0, &v));
}

TEST(NetInputBuffer, ResendIntervalAndSendNow)
{
    Side owner(0b01, 0b10);
    owner.buffer.write(0, 1, 5);
    owner.buffer.sendPending();
    EXPECT_TRUE(owner.mediator.packets.empty());
    owner.buffer.sendPending();
    EXPECT_EQ(owner.mediator.packets.size(), 1u);
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    EXPECT_EQ(owner.mediator.packets.size(), 2u);
    EXPECT_EQ(owner.buffer.sendNow, 0);
}

TEST(NetInputBuffer, ReceiverCopiesInOrderOnlyAndChecksRoom)
{
    Side r(0b10, 0b01);
    using R = NetInputBuffer::ReceiveResult;
    EXPECT_EQ(r.buffer.onReceive(packet(0, 3, {3, 4}, {}).data(), 9, 0, 1), R::kDuplicate);  // a gap
    EXPECT_EQ(r.buffer.channel(0)->written, 0u);
    EXPECT_EQ(r.buffer.onReceive(packet(0, 1, {1, 2, 3}, {}).data(), 10, 0, 1), R::kStored);
    EXPECT_EQ(r.buffer.onReceive(packet(0, 2, {2, 3}, {}).data(), 9, 0, 1), R::kDuplicate);
    EXPECT_EQ(r.buffer.channel(0)->written, 3u);

    // 240 unread frames fill the ring; the 241st waits until one is read.
    std::vector<uint8_t> many(100, 9);
    for (uint32_t first = 4; first <= 240; first += 100) {
        std::vector<uint8_t> part(many.begin(), many.begin() + std::min<uint32_t>(100, 241 - first));
        auto p = packet(0, first, part, {});
        r.buffer.onReceive(p.data(), p.size(), 0, 1);
    }
    EXPECT_EQ(r.buffer.channel(0)->written, 240u);
    auto extra = packet(0, 241, {77}, {});
    EXPECT_EQ(r.buffer.onReceive(extra.data(), extra.size(), 0, 1), R::kDuplicate);
    uint8_t v = 0;
    // A peek shows the next frame's byte and leaves it unread.
    ASSERT_TRUE(r.buffer.peek(0, &v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(r.buffer.channel(0)->read, 0u);
    EXPECT_EQ(r.buffer.onReceive(extra.data(), extra.size(), 0, 1), R::kDuplicate);
    ASSERT_TRUE(r.buffer.read(0, &v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(r.buffer.peek(0, &v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(r.buffer.onReceive(extra.data(), extra.size(), 0, 1), R::kStored);
    EXPECT_EQ(r.buffer.channel(0)->written, 241u);
    while (r.buffer.read(0, &v)) {
    }
    EXPECT_EQ(v, 77);
    EXPECT_FALSE(r.buffer.peek(0, &v)) << "nothing unread, nothing to peek";
    EXPECT_FALSE(r.buffer.peek(1, &v)) << "a channel written here";
}

TEST(NetInputBuffer, MalformedOrForeignPacketsChangeNothing)
{
    using R = NetInputBuffer::ReceiveResult;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int connection;
        uint8_t owned;
        R expected;
    };
    auto good = packet(0, 1, {1, 2}, {{1, 0}});
    auto countTooBig = good;
    countTooBig[5] = 40;
    auto ackCountWrong = good;
    ackCountWrong[8] = 2;
    auto truncated = good;
    truncated.pop_back();
    const Case cases[] = {
        {"too short", {0, 1, 0, 0}, 0, 1, R::kMalformed},
        {"frame count past the data", countTooBig, 0, 1, R::kMalformed},
        {"ack count past the data", ackCountWrong, 0, 1, R::kMalformed},
        {"truncated ack", truncated, 0, 1, R::kMalformed},
        {"channel written here", packet(1, 1, {1}, {}), 0, 0b11, R::kBadChannel},
        {"no such channel", packet(3, 1, {1}, {}), 0, 0xFF, R::kBadChannel},
        {"another generation", packet(0 | (1 << 2), 1, {1}, {}), 0, 1, R::kStale},
        {"channel of another machine", good, 0, 0b00, R::kNotOwner},
        {"frames past the top", packet(0, 0xFFFFFFFFu, {1, 2}, {}), 0, 1, R::kDuplicate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Side r(0b10, 0b01);
        EXPECT_EQ(r.buffer.onReceive(c.bytes.data(), c.bytes.size(), c.connection, c.owned), c.expected);
        EXPECT_EQ(r.buffer.channel(0)->written, 0u);
    }
}

TEST(NetInputBuffer, AcknowledgementsOnlyMoveForwardAndNeverPastWhatWasWritten)
{
    Side owner(0b01, 0b10);
    for (uint32_t f = 1; f <= 10; ++f) owner.buffer.write(0, f, 0);
    auto ack = [&](uint32_t frame) {
        auto p = packet(1, 1, {}, {{0, frame}});
        owner.buffer.onReceive(p.data(), p.size(), 1, 0b10);
        return owner.buffer.channel(0)->acked[1];
    };
    EXPECT_EQ(ack(6), 6u);
    EXPECT_EQ(ack(3), 6u);
    EXPECT_EQ(ack(5000), 10u);
    // An owner never writes out of order.
    EXPECT_FALSE(owner.buffer.write(0, 12, 0));
    EXPECT_FALSE(owner.buffer.write(1, 1, 0));
}

} // namespace

namespace {

TEST(NetInputBuffer, ANewGenerationStartsEmptyAndIgnoresTheLastGamesPackets)
{
    Side owner(0b01, 0b10);
    Side replayer(0b10, 0b01);
    for (uint32_t f = 1; f <= 5; ++f) ASSERT_TRUE(owner.buffer.write(0, f, static_cast<uint8_t>(10 + f)));
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    ASSERT_EQ(owner.mediator.packets.size(), 1u);
    const std::vector<uint8_t> oldPacket = owner.mediator.packets[0].bytes;

    owner.buffer.reset(1);
    replayer.buffer.reset(1);
    EXPECT_EQ(owner.buffer.channel(0)->written, 0u);
    // A late packet of the last game is not taken into the new one.
    EXPECT_EQ(replayer.buffer.onReceive(oldPacket.data(), oldPacket.size(), 0, 0b01), NetInputBuffer::ReceiveResult::kStale);
    EXPECT_FALSE(replayer.buffer.hasUnread(0));

    // The new game's frames start at 1 and carry the generation.
    ASSERT_TRUE(owner.buffer.write(0, 1, 77));
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    const std::vector<uint8_t>& fresh = owner.mediator.packets.back().bytes;
    EXPECT_EQ(fresh[0], 1u << 2);
    EXPECT_EQ(replayer.buffer.onReceive(fresh.data(), fresh.size(), 0, 0b01), NetInputBuffer::ReceiveResult::kStored);
    uint8_t b = 0;
    ASSERT_TRUE(replayer.buffer.read(0, &b));
    EXPECT_EQ(b, 77);
    // Generations wrap within six bits.
    owner.buffer.reset(64 + 3);
    EXPECT_EQ(owner.buffer.generation(), 3);
}

} // namespace
