/*
 * Feeds arbitrary bytes to the link's packet decoder and supplies starting inputs for it. Each
 * input is decoded twice with one fixed key, at key length 0 and at 32, and a packet that decodes
 * goes on to touch(), which reads its records and checks the nonce lengths. The seeds made by the
 * encoder use the same key and the same two lengths, so both ends agree. The count of accepted
 * decodes lasts across calls, which lets a caller see whether inputs get through at all.
 */
#include "LinkPacketFuzzTarget.h"

#include "kesto/link/LinkPacket.h"

#include "formats/StunWriter.h"

#include <cstring>

using namespace ux::kesto;

namespace {

const uint8_t kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
size_t gAccepted = 0;

// Reads every record a decoded packet can hold, so that a bad value is touched.
size_t touch(const ReceivePacket& packet)
{
    // The records are fetched without asking whether the packet has them, so this also exercises
    // what getAttribute hands back for an absent one.
    size_t sum = packet.payload.size();
    sum += packet.getAttribute<LinkPacketBindingResponseStun>().mappedHost.size();
    sum += packet.getAttribute<LinkPacketBindingResponseStun>().otherPort.size();
    const auto allocate = packet.getAttribute<LinkPacketResponseAllocateTurn>();
    sum += allocate.nonceLength + allocate.realm.size() + allocate.relayedHost.size();
    // A nonce never claims more bytes than its record holds.
    if (allocate.nonceLength > kNonceBytes || packet.getAttribute<LinkPacketResponseRefreshTurn>().nonceLength > kNonceBytes ||
        packet.getAttribute<LinkPacketResponseChannelBind>().nonceLength > kNonceBytes)
        __builtin_trap();
    sum += packet.getAttribute<LinkPacketAttrErrorCode>().reason.size();
    sum += packet.getAttribute<LinkPacketAttrResponseLifeTime>().lifetime;
    return sum;
}

} // namespace

extern "C" int linkPacketFuzzTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read past the datagram is a heap overflow.
    std::vector<uint8_t> copy(data, data + size);
    for (uint64_t keyLength : {uint64_t(0), uint64_t(32)}) {
        ReceivePacketPtr packet;
        // An empty vector's data() may be null, so an empty input passes the caller's own pointer
        // with length 0.
        const int result = parseLinkPacket(packet, size ? copy.data() : data, uint32_t(size), kKey, keyLength);
        if (result == 0) {
            // Counts decodes, not inputs: one accepted at both key lengths adds 2.
            ++gAccepted;
            touch(*packet);
        }
    }
    return 0;
}

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

std::vector<std::vector<uint8_t>> linkPacketFuzzSeeds()
{
    const Bytes address = Formats::stunLoopbackAddress();
    std::vector<Bytes> out;
    out.push_back(Formats::stunMessage(0x0101, {{0x0020, address}, {0x802C, address}}));
    // A STUN error code is a hundreds digit and a remainder: {0, 0, 4, 1} is 4 * 100 + 1 = 401,
    // and the 4, 38 below is 438.
    out.push_back(Formats::stunMessage(0x0113, {{0x0009, {0, 0, 4, 1, 'U', 'n'}}, {0x0014, {'r', 'e', 'a', 'l', 'm'}}, {0x0015, Bytes(40, 'n')}}));
    // The lifetime is big-endian seconds: 0x0258 is 600.
    out.push_back(Formats::stunMessage(0x0103, {{0x0016, address}, {0x0020, address}, {0x000D, {0, 0, 2, 0x58}}}));
    out.push_back(Formats::stunMessage(0x0104, {{0x000D, {0, 0, 0, 0}}, {0x0015, Bytes(3, 'n')}}));
    out.push_back(Formats::stunMessage(0x0119, {{0x0009, {0, 0, 4, 38}}, {0x0015, Bytes(768, 'q')}}));

    // Requests and peer messages from the encoder itself.
    std::vector<SendPacketPtr> packets;
    auto bind = std::make_shared<SendPacket>();
    LinkPacketChannelBind record;
    record.peerHost = "127.0.0.1";
    record.peerPort = "5000";
    record.nonceLength = 4;
    bind->addAttribute(record);
    bind->addAttribute(LinkPacketAttrHMAC{});
    packets.push_back(bind);
    auto probe = std::make_shared<SendPacket>();
    probe->addAttribute(LinkPacketLineQuality{});
    probe->addAttribute(LinkPacketAttrChannelNumber{3});
    packets.push_back(probe);
    for (size_t length : {1u, 16u, 64u}) {
        auto app = std::make_shared<SendPacket>();
        Bytes payload(length, uint8_t(length));
        app->setPayload(payload.data(), payload.size());
        packets.push_back(app);
    }
    for (const auto& packet : packets) {
        for (uint64_t keyLength : {uint64_t(0), uint64_t(32)}) {
            Bytes bytes(65536);
            uint32_t length = 0;
            // A packet the encoder refuses gives no seed. The others are cut to the reported
            // length, or the unused rest of the 65536 bytes would count as datagram.
            if (buildLinkPacket(packet, bytes.data(), 65536, &length, kKey, keyLength, 1234) == 0) {
                bytes.resize(length);
                out.push_back(bytes);
            }
        }
    }
    return out;
}

size_t linkPacketFuzzAccepted()
{
    return gAccepted;
}
