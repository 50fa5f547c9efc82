/*
 * The first byte's parity sends the remaining bytes either through the reliable channel and its
 * message consumers or into the input buffer. Both paths build their objects anew for each call,
 * so no input depends on an earlier one. Outgoing traffic ends in stubs that report success, which
 * lets the sending code run without a network. Nothing is compared here: a run fails only by
 * crashing or by tripping a checker built into the program.
 */
#include "PeerPacketFuzzTarget.h"

#include "formats/PeerPacketWriter.h"
#include "online/FrameSync.h"
#include "online/MatchingMessage.h"
#include "online/NetInputBuffer.h"
#include "online/NetworkSyncManager.h"
#include "online/PeerSyncLink.h"
#include "online/ReliableChannel.h"
#include "platform/ByteReader.h"

namespace {

class NullSender : public PacketMediator {
public:
    bool send(int, int, const uint8_t*, size_t) override { return true; }
};

// Presents a two-player match seen from index 0, with every reliable send accepted and no result
// queued.
class NullLink : public PeerSyncLink {
public:
    int getPlayerCount() const override { return 2; }
    int getLocalPlayerIndex() const override { return 0; }
    bool sendReliable(const uint8_t*, size_t) override { return true; }
    bool isResultQueued() const override { return false; }
};

void feedChannel(const uint8_t* packet, size_t size)
{
    NullSender sender;
    NullLink link;
    ReliableChannel channel(ReliableChannel::Config{}, &sender);
    FrameSync sync(&link);
    NetworkSyncManager readiness(&link);
    readiness.addPlayer(1);
    readiness.addPlayer(2);
    // The state is set directly so that readiness messages meet a collecting manager without the
    // steps that lead there.
    readiness.state = NetworkSyncManager::kCollecting;
    sync.beginMatch();
    sync.update();
    // Twice: the second copy meets the blocks the first one stored.
    for (int round = 0; round < 2; ++round) {
        channel.receivePacket(packet, size);
        uint8_t block[ReliableChannel::kMaxPayload];
        // A negative answer means no block is left; a block of length 0 still goes through the
        // loop.
        for (int n; (n = channel.takeNextBlock(block)) >= 0;) {
            ByteReader r(block, static_cast<size_t>(n));
            MatchingMessage::View m;
            while (MatchingMessage::next(r, m)) {
                // Only the readiness kind is singled out; every other kind, known or not, reaches
                // the frame sync, all as coming from 1.
                if (m.kind == MatchingMessage::kPeerReadiness) readiness.receive(1, m.payload, m.length);
                else sync.receive(1, m.kind, m.payload, m.length);
            }
        }
        // The built packet is dropped; the call runs the sending side on the state the received
        // packet left behind.
        channel.buildPacket();
        sync.update();
        readiness.update();
    }
}

void feedInputBuffer(const uint8_t* packet, size_t size)
{
    NullSender sender;
    NetInputBuffer buffer;
    NetInputBufferDesc desc;
    desc.channelCount = 4;
    // Bits 0 and 2 are local, and the mask 0b1010 given to onReceive covers the other two, 1 and
    // 3, which are the ones read back.
    desc.localMask = 0b0101;
    if (!buffer.setup(desc, &sender)) return;
    // Thirty frames of local input are written first, so the buffer already holds data when the
    // packet arrives and sendPending() runs.
    for (uint32_t f = 1; f <= 30; ++f) buffer.write(0, f, static_cast<uint8_t>(f));
    for (int round = 0; round < 2; ++round) {
        buffer.onReceive(packet, size, 1, 0b1010);
        buffer.sendNow = 1;
        buffer.sendPending();
        uint8_t v = 0;
        // Channel 3 is tried only when channel 1 has nothing, and the loop ends once both refuse.
        while (buffer.read(1, &v) || buffer.read(3, &v)) {
        }
    }
}

std::vector<uint8_t> behind(uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    out.reserve(bytes.size() + 1);
    out.push_back(reader);
    for (uint8_t b : bytes) out.push_back(b);
    return out;
}

} // namespace

extern "C" int peerPacketFuzzTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // Its own block, so over-reads show.
    const std::vector<uint8_t> packet(data + 1, data + size);
    // Parity gives every byte value a reader: 0 and 6 pick the channel, 1 and 7 the input buffer.
    if (data[0] % 2 == 0) feedChannel(packet.data(), packet.size());
    else feedInputBuffer(packet.data(), packet.size());
    return 0;
}

std::vector<std::vector<uint8_t>> peerPacketFuzzSeeds()
{
    using namespace Formats;
    // Three messages are joined into one block, so the splitting loop has to find where each one
    // ends.
    std::vector<uint8_t> run = matchingMessage(1, {0b10, 1});
    for (uint8_t b : matchingMessage(3, {7, 0, 9})) run.push_back(b);
    for (uint8_t b : matchingMessage(6, {1, 1, 0, 0})) run.push_back(b);
    return {
        behind(0, reliablePacket({}, {{1, 0, run}})),
        behind(0, reliablePacket({3, 4}, {{2, 0, matchingMessage(2, {1, 2, 3, 4, 5, 6})}, {1, 0, matchingMessage(4, {})}})),
        behind(0, reliablePacket({1}, {})),
        behind(1, inputBufferPacket(1, 5, 0, 0, 1, {1, 2, 3})),
        behind(1, inputBufferPacket(0, 30, 0, 2, 3, {})),
    };
}
