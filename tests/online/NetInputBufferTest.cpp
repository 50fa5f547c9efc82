// The network input buffer: its packet (first frame, acknowledgement, count, generation,
// channel byte), acknowledgements that ride on the next send, generations, inactive peers,
// the packet gate's size, and packets from a hostile peer.

#include "online/NetInputBuffer.h"

#include "formats/PeerPacketWriter.h"
#include "platform/ByteReader.h"
#include "support/LossyPipe.h"

#include <gtest/gtest.h>

#include <vector>

namespace net_input_buffer_test {

namespace {

using Formats::inputBufferPacket;
using R = NetInputBuffer::ReceiveResult;

// One packet as the buffer handed it over. The bytes are a copy, so a test can still compare them
// or feed them to another buffer after later sends.
struct Captured {
    int source;
    int destination;
    std::vector<uint8_t> bytes;
};

// Delivers nothing: packets pile up in send order, and a test passes them to the other side's
// onReceive by hand. That makes each loss, repeat or reordering an explicit step of the test.
class CaptureMediator : public PacketMediator {
public:
    bool send(int source, int destination, const uint8_t* data, size_t length) override
    {
        packets.push_back({source, destination, {data, data + length}});
        // Success is reported for each packet, so these tests never exercise a failing send.
        return true;
    }
    std::vector<Captured> packets;
};

// The 12 fixed bytes in wire order: 4 + 4 + 2 + 1 + 1. Destination and source slot share the last
// byte.
struct Header {
    uint32_t first;
    uint32_t ack;
    uint16_t frames;
    uint8_t generation;
    uint8_t route;
};

// Uses EXPECT rather than ASSERT because a function that returns a value cannot contain gtest's
// fatal assertions.
Header header(const std::vector<uint8_t>& bytes)
{
    ByteReader r(bytes.data(), bytes.size());
    // The braces matter: they guarantee left-to-right evaluation, so the reads consume the bytes
    // in field order. As plain function arguments the order would be unspecified.
    Header h{r.u32(), r.u32(), r.u16(), r.u8(), r.u8()};
    EXPECT_TRUE(r.ok());
    // At least, not exactly, because a short packet is padded: three frames need 15 bytes but
    // travel in 16.
    EXPECT_GE(bytes.size(), 12u + h.frames) << "the frames fit the packet";
    return h;
}

// A two-slot buffer with the given local channels.
struct Side {
    // Bit n of localMask makes channel n one this side writes, so 0b01 owns channel 0 and 0b10
    // owns channel 1. The buffer sends through the mediator's address given here, so a Side must
    // stay where it was built.
    explicit Side(uint8_t localMask, uint8_t channels = 2)
    {
        NetInputBufferDesc desc;
        desc.channelCount = channels;
        desc.localMask = localMask;
        EXPECT_TRUE(buffer.setup(desc, &mediator));
    }
    void writeFrames(int channel, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            // Frame numbers start at 1 and run without gaps, so the next one is derived from the
            // channel's own count. The value follows from the number and wraps at a byte: frame 3
            // holds 21, frame 37 holds 259 - 256 = 3.
            const uint32_t n = buffer.channel(channel)->written + 1;
            ASSERT_TRUE(buffer.write(channel, n, static_cast<uint8_t>(n * 7)));
        }
    }
    // Declared before the buffer so that it is destroyed after it; the buffer never outlives its
    // way out.
    CaptureMediator mediator;
    NetInputBuffer buffer;
};

} // namespace

TEST(NetInputBufferSetup, RefusesWhatItCannotCarry)
{
    CaptureMediator m;
    NetInputBuffer b;
    NetInputBufferDesc desc;
    // Four channels is the largest count these tests set up successfully; five and none are both
    // refused.
    desc.channelCount = 5;
    EXPECT_FALSE(b.setup(desc, &m));
    desc.channelCount = 0;
    EXPECT_FALSE(b.setup(desc, &m));
    desc.channelCount = 2;
    EXPECT_FALSE(b.setup(desc, nullptr));
    // The same object is set up after three refusals, so a refused setup must leave it usable.
    EXPECT_TRUE(b.setup(desc, &m));
    // 1-byte frames, 240 of them, interval 2: a ring of (2 + 240) x 3 frames.
    EXPECT_EQ(b.channel(0)->ringSize, 726u);
    EXPECT_EQ(b.framesPerPacket(), 102u) << "12 + 102 bytes: the match's packet gate";
}

TEST(NetInputBufferSend, IntervalSendNowAndThePacketFields)
{
    Side owner(0b01);
    owner.writeFrames(0, 3);
    // Each call counts as one frame of the interval: the first only counts, the second sends.
    owner.buffer.sendPending();
    EXPECT_TRUE(owner.mediator.packets.empty()) << "the interval is 2 frames";
    owner.buffer.sendPending();
    ASSERT_EQ(owner.mediator.packets.size(), 1u);
    const Captured& p = owner.mediator.packets[0];
    EXPECT_EQ(p.source, 0);
    EXPECT_EQ(p.destination, 1);
    EXPECT_EQ(p.bytes, inputBufferPacket(1, 0, 0, 1, 0, {7, 14, 21})) << "12 + 3 bytes padded to 16";
    EXPECT_EQ(p.bytes.size(), 16u);
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    EXPECT_EQ(owner.mediator.packets.size(), 2u) << "send-now sends at once";
    EXPECT_EQ(owner.buffer.sendNow, 0);
    // Two calls span one whole interval, so exactly one more packet is due. It repeats frames 1 to
    // 3, since no acknowledgement has come back.
    owner.buffer.sendPending();
    owner.buffer.sendPending();
    EXPECT_EQ(owner.mediator.packets.size(), 3u) << "unacknowledged frames go again every interval";
}

// The send-now flag is one send opportunity: the first local channel that looks at it takes it
// and clears it, so a later local channel waits for its own interval.
TEST(NetInputBufferSend, SendNowIsTakenByTheFirstLocalChannelOnly)
{
    Side owner(0b011, 3);  // channels 0 and 1 are this cabinet's, channel 2 the peer's
    owner.writeFrames(0, 2);
    owner.writeFrames(1, 2);
    // Channel 0 is looked at first and uses the flag up, so channel 1 stays silent in this call.
    // The early send does not restart channel 0's interval: this call still counts as its first
    // frame, and the next one sends for both channels.
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    ASSERT_EQ(owner.mediator.packets.size(), 1u);
    EXPECT_EQ(owner.mediator.packets[0].source, 0);
    EXPECT_EQ(owner.mediator.packets[0].destination, 2);
    EXPECT_EQ(owner.buffer.sendNow, 0);
    owner.buffer.sendPending();
    ASSERT_EQ(owner.mediator.packets.size(), 3u) << "the interval comes round for both";
    EXPECT_EQ(owner.mediator.packets[1].source, 0);
    EXPECT_EQ(owner.mediator.packets[2].source, 1);
}

// Frames and acknowledgement in one packet are judged separately. A gap makes the frames unusable,
// yet the acknowledgement still counts, and the result is kStored although no frame was added.
TEST(NetInputBufferReceive, AFirstFrameTwoAheadAddsNothingButTakesTheAcknowledgement)
{
    Side replayer(0b10);
    // Nine frames are written so that acknowledging 5 is within range while 50, further down, is
    // not.
    replayer.writeFrames(1, 9);
    const auto ahead = inputBufferPacket(2, 5, 0, 1, 0, {1, 2, 3});
    EXPECT_EQ(replayer.buffer.onReceive(ahead.data(), ahead.size(), 0, 0b01), R::kStored);
    EXPECT_EQ(replayer.buffer.channel(0)->written, 0u) << "frame 1 is missing";
    // The acknowledgement is kept on the channel that wrote the frames, indexed by the slot that
    // confirmed them.
    EXPECT_EQ(replayer.buffer.channel(1)->acked[0], 5u);
    const auto inOrder = inputBufferPacket(1, 5, 0, 1, 0, {1, 2, 3});
    EXPECT_EQ(replayer.buffer.onReceive(inOrder.data(), inOrder.size(), 0, 0b01), R::kStored);
    EXPECT_EQ(replayer.buffer.channel(0)->written, 3u);
    EXPECT_EQ(replayer.buffer.onReceive(inOrder.data(), inOrder.size(), 0, 0b01), R::kDuplicate);
    // Acknowledgements never go past what was written, nor backwards.
    const auto past = inputBufferPacket(0, 50, 0, 1, 0, {});
    // Acknowledging 50 of 9 written frames is ignored outright rather than cut down to 9, so the
    // mark stays at 5.
    replayer.buffer.onReceive(past.data(), past.size(), 0, 0b01);
    EXPECT_EQ(replayer.buffer.channel(1)->acked[0], 5u);
    const auto older = inputBufferPacket(0, 2, 0, 1, 0, {});
    replayer.buffer.onReceive(older.data(), older.size(), 0, 0b01);
    EXPECT_EQ(replayer.buffer.channel(1)->acked[0], 5u);
    uint8_t v = 0;
    for (uint8_t want : {1, 2, 3}) {
        ASSERT_TRUE(replayer.buffer.read(0, &v));
        EXPECT_EQ(v, want);
    }
    EXPECT_FALSE(replayer.buffer.read(0, &v));
}

TEST(NetInputBufferReceive, FramesReceivedMakeTheNextSendCarryAnAcknowledgement)
{
    Side replayer(0b10);
    const auto frames = inputBufferPacket(1, 0, 0, 1, 0, {4, 5});
    ASSERT_EQ(replayer.buffer.onReceive(frames.data(), frames.size(), 0, 0b01), R::kStored);
    replayer.buffer.sendPending();
    EXPECT_TRUE(replayer.mediator.packets.empty()) << "first frame of the interval";
    replayer.buffer.sendPending();
    ASSERT_EQ(replayer.mediator.packets.size(), 1u) << "nothing new, but an acknowledgement is owed";
    // With no frames of its own to send, the packet has first frame 0 and count 0; the 2 confirms
    // the frames holding 4 and 5.
    EXPECT_EQ(replayer.mediator.packets[0].bytes, inputBufferPacket(0, 2, 0, 0, 1, {}));
    replayer.buffer.sendPending();
    replayer.buffer.sendPending();
    EXPECT_EQ(replayer.mediator.packets.size(), 1u) << "owed once";
    // An acknowledgement alone owes nothing back.
    const auto ackOnly = inputBufferPacket(0, 0, 0, 1, 0, {});
    replayer.buffer.onReceive(ackOnly.data(), ackOnly.size(), 0, 0b01);
    // Send-now rules out the interval as the reason for the silence. If a bare acknowledgement
    // were answered, two idle sides would acknowledge each other without end.
    replayer.buffer.sendNow = 1;
    replayer.buffer.sendPending();
    EXPECT_EQ(replayer.mediator.packets.size(), 1u);
}

TEST(NetInputBufferReceive, AResetGenerationIgnoresTheOldOne)
{
    Side owner(0b01), replayer(0b10);
    // Both sides must reset to the same generation, because packets carrying a different one are
    // dropped. Numbering starts again at 1, so without this check a late frame 1 from before the
    // reset would pass for the new one.
    owner.buffer.reset(5);
    replayer.buffer.reset(5);
    const auto old = inputBufferPacket(1, 0, 4, 1, 0, {9});
    EXPECT_EQ(replayer.buffer.onReceive(old.data(), old.size(), 0, 0b01), R::kStale);
    EXPECT_EQ(replayer.buffer.channel(0)->written, 0u);
    owner.writeFrames(0, 1);
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    const auto& fresh = owner.mediator.packets.at(0).bytes;
    EXPECT_EQ(header(fresh).generation, 5);
    EXPECT_EQ(replayer.buffer.onReceive(fresh.data(), fresh.size(), 0, 0b01), R::kStored);
    EXPECT_EQ(replayer.buffer.channel(0)->written, 1u);
}

TEST(NetInputBufferSend, APeer240FramesBehindIsNoLongerServed)
{
    Side owner(0b01);
    owner.writeFrames(0, 239);
    // Nothing is acknowledged yet, so the lag equals the frames written: 239 now, 240 after one
    // more.
    EXPECT_FALSE(owner.buffer.hasRoom(0)) << "one more frame would leave the peer 240 behind";
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    EXPECT_EQ(owner.mediator.packets.size(), 1u) << "239 behind is still served";
    // The write succeeds although hasRoom said no. The limit is not enforced here, so a caller
    // that wants to keep its peer must ask hasRoom first.
    ASSERT_TRUE(owner.buffer.write(0, 240, uint8_t(1)));
    owner.buffer.sendNow = 1;
    owner.buffer.sendPending();
    EXPECT_EQ(owner.mediator.packets.size(), 1u);
    EXPECT_EQ(owner.buffer.channel(1)->active, 0);
    EXPECT_TRUE(owner.buffer.hasRoom(0)) << "an inactive peer holds nothing up";
    owner.buffer.reset(1);
    EXPECT_EQ(owner.buffer.channel(1)->active, 1) << "until the next reset";
}

// A lag longer than one packet goes out oldest first within the gate, so it catches up.
TEST(NetInputBufferSend, ALagOf150FramesStaysWithinTheGateAndCatchesUp)
{
    Side owner(0b01), replayer(0b10);
    owner.writeFrames(0, 150);
    // Two rounds are enough: frames 1 to 102, then 103 to 150. The bound of three only keeps a
    // stalled transfer from looping forever.
    for (int round = 0; round < 3 && replayer.buffer.channel(0)->written < 150; ++round) {
        owner.buffer.sendNow = 1;
        owner.buffer.sendPending();
        const auto& out = owner.mediator.packets.back().bytes;
        EXPECT_LE(out.size(), NetInputBuffer::kPacketLimit);
        const Header h = header(out);
        EXPECT_EQ(h.first, replayer.buffer.channel(0)->written + 1) << "oldest unacknowledged first";
        ASSERT_EQ(replayer.buffer.onReceive(out.data(), out.size(), 0, 0b01), R::kStored);
        // The replayer has no frames of its own, so this sends the bare acknowledgement. It moves
        // the owner's next packet on from frame 1 to frame 103.
        replayer.buffer.sendNow = 1;
        replayer.buffer.sendPending();
        const auto& back = replayer.mediator.packets.back().bytes;
        ASSERT_EQ(owner.buffer.onReceive(back.data(), back.size(), 1, 0b10), R::kStored);
    }
    EXPECT_EQ(owner.mediator.packets.size(), 2u) << "102 then 48 frames";
    // 12 + 102 bytes, sent without padding.
    EXPECT_EQ(owner.mediator.packets[0].bytes.size(), 114u);
    EXPECT_EQ(replayer.buffer.channel(0)->written, 150u);
    EXPECT_EQ(owner.buffer.channel(0)->acked[1], 150u);
    uint8_t v = 0;
    for (uint32_t f = 1; f <= 150; ++f) {
        ASSERT_TRUE(replayer.buffer.read(0, &v));
        ASSERT_EQ(v, static_cast<uint8_t>(f * 7));
    }
}

TEST(NetInputBufferReceive, HostilePacketsChangeNothing)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t owned;  // channels of the sending machine
        R expected;
    };
    const std::vector<uint8_t> three = {1, 2, 3};
    std::vector<uint8_t> truncated = inputBufferPacket(1, 0, 0, 1, 0, three);
    // Leaves the header and one frame byte while the count still says three.
    truncated.resize(13);
    // The count is checked against both the bytes present and the packet limit: 200 frames are
    // refused even though all 200 bytes are there. First frame 0 is refused only with frames
    // attached, since a bare acknowledgement uses it. At 0xFFFFFFFF, three frames would wrap the
    // 32-bit number and must not be taken as new.
    const Case cases[] = {
        {"shorter than the header", {1, 0, 0, 0, 0, 0}, 0b0101, R::kMalformed},
        {"frames past the bytes", inputBufferPacket(1, 0, 0, 1, 0, three, 40), 0b0101, R::kMalformed},
        {"frames cut short", truncated, 0b0101, R::kMalformed},
        {"more frames than a packet holds", inputBufferPacket(1, 0, 0, 1, 0, std::vector<uint8_t>(200, 1)), 0b0101,
         R::kMalformed},
        {"frames from frame 0", inputBufferPacket(0, 0, 0, 1, 0, three, 3), 0b0101, R::kMalformed},
        {"source written here", inputBufferPacket(1, 0, 0, 0, 1, three), 0b0111, R::kBadChannel},
        {"source of no slot", inputBufferPacket(1, 0, 0, 1, 9, three), 0xFF, R::kBadChannel},
        {"destination of no slot", inputBufferPacket(1, 0, 0, 12, 0, three), 0b0101, R::kBadChannel},
        {"destination not here", inputBufferPacket(1, 0, 0, 2, 0, three), 0b0101, R::kBadChannel},
        {"source another machine's", inputBufferPacket(1, 0, 0, 1, 2, three), 0b0001, R::kNotOwner},
        {"another generation", inputBufferPacket(1, 0, 7, 1, 0, three), 0b0101, R::kStale},
        {"frames past the top", inputBufferPacket(0xFFFFFFFFu, 0, 0, 1, 0, three), 0b0101, R::kDuplicate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh buffer for each case, so state left by one packet cannot hide or cause the
        // result of another.
        Side r(0b1010, 4);  // this machine plays slots 1 and 3
        r.writeFrames(1, 4);
        EXPECT_EQ(r.buffer.onReceive(c.bytes.data(), c.bytes.size(), 0, c.owned), c.expected);
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(r.buffer.channel(ch)->written, ch == 1 ? 4u : 0u);
            for (int p = 0; p < 4; ++p) EXPECT_EQ(r.buffer.channel(ch)->acked[p], 0u);
        }
        // Each refusal leaves by an early way out and must still release the lock it took.
        EXPECT_EQ(r.buffer.lockNesting(), 0);
    }
    // The other machine's computer channel, towards this machine's computer: taken.
    Side r(0b1010, 4);
    // The counterpart to the refusals: slot 2 belongs to the sender's mask 0b0101 and slot 3 is
    // played here, so the channel check must not be limited to each machine's first slot.
    const auto computer = inputBufferPacket(1, 0, 0, 3, 2, three);
    EXPECT_EQ(r.buffer.onReceive(computer.data(), computer.size(), 0, 0b0101), R::kStored);
    EXPECT_EQ(r.buffer.channel(2)->written, 3u);
}

// Both directions over a pipe that loses 30 % and reorders: every frame arrives in order.
TEST(NetInputBufferPipe, FramesArriveInOrderOverALossyLink)
{
    for (uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        support::LossyPipe pipe({seed, 30, 10, 1, 5});
        support::LossyPipe::Sender mediators[2] = {{pipe, 0}, {pipe, 1}};
        NetInputBuffer buffers[2];
        for (int s = 0; s < 2; ++s) {
            NetInputBufferDesc desc;
            // Side s writes channel s and reads channel 1 - s.
            desc.localMask = static_cast<uint8_t>(1u << s);
            ASSERT_TRUE(buffers[s].setup(desc, &mediators[s]));
        }
        uint32_t read[2] = {};
        std::vector<uint8_t> written[2];
        // Writing stops after frame 1200. The remaining 300 rounds only resend and acknowledge,
        // giving the last lost frames time to arrive before the totals are compared.
        for (uint32_t frame = 1; frame <= 1500; ++frame) {
            for (int s = 0; s < 2; ++s) {
                for (const auto& p : pipe.receive(s))
                    EXPECT_NE(buffers[s].onReceive(p.data(), p.size(), 1 - s, static_cast<uint8_t>(1u << (1 - s))),
                              R::kMalformed);
                // Asking hasRoom keeps the peer's lag below 240, so it is never dropped as
                // inactive. A full buffer skips this round's write, which is why the frame number
                // comes from the channel's count and not from the loop.
                if (frame <= 1200 && buffers[s].hasRoom(s)) {
                    const uint8_t value = static_cast<uint8_t>(frame * 3 + s);
                    ASSERT_TRUE(buffers[s].write(s, buffers[s].channel(s)->written + 1, value));
                    // Kept as the expected sequence: the other side must read exactly these values
                    // in this order, whatever the pipe lost or swapped.
                    written[s].push_back(value);
                }
                uint8_t v = 0;
                while (buffers[s].read(1 - s, &v)) ASSERT_EQ(v, written[1 - s].at(read[s]++)) << "frame " << read[s];
                buffers[s].sendPending();
            }
            // Time moves on only after both sides have received, written, read and sent, so they
            // share the same clock.
            pipe.advance();
        }
        for (int s = 0; s < 2; ++s) {
            // The loop only proves that what was read was right; equal totals prove that nothing
            // is still missing at the end.
            EXPECT_EQ(read[s], written[1 - s].size());
            EXPECT_LE(mediators[s].largest, NetInputBuffer::kPacketLimit);
            EXPECT_EQ(buffers[s].channel(1 - s)->active, 1);
        }
    }
}

} // namespace net_input_buffer_test
