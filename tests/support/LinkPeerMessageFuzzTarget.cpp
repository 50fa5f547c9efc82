/*
 * Checks that the link's peer-message decoder copes with arbitrary bytes and that encoder and
 * decoder agree on application payloads. An input has its leading bits steered and is decoded at
 * key length 0 and 32; a payload that comes out is built into a new datagram and parsed back at
 * the same key length. A failure of the first parse or of the build ends only that round, while a
 * mismatch after a successful build traps.
 */
#include "LinkPeerMessageFuzzTarget.h"

#include "kesto/link/LinkPacket.h"

using namespace ux::kesto;
using Bytes = std::vector<uint8_t>;

namespace {

const uint8_t kKey[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6,
                          7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
int gAccepted = 0;

} // namespace

// The decoder of the library's own peer messages: the first byte chooses a direct message
// (top bits 10) or channel data around one (01), so every input reaches that branch; the rest
// is decoded with and without the match key. A decoded application payload is encoded again
// and must decode to the same bytes (it traps when not).
extern "C" int linkPeerMessageFuzzTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Bytes copy(data, data + size);
    // The low six bits stay and the old top bit picks the kind: 0xC5 becomes 0x85, a direct
    // message, and 0x05 becomes 0x45, channel data.
    copy[0] = uint8_t((copy[0] & 0x3F) | ((copy[0] & 0x80) ? 0x80 : 0x40));
    // Channel data starts with a four-byte header, so byte 4 is the first byte of the message
    // inside and gets the top bits 10 as well.
    if (copy[0] & 0x40 && copy.size() > 4)
        copy[4] = uint8_t((copy[4] & 0x3F) | 0x80);
    for (uint64_t keyLength : {uint64_t(0), uint64_t(32)}) {
        ReceivePacketPtr packet;
        if (parseLinkPacket(packet, copy.data(), uint32_t(copy.size()), kKey, keyLength) != 0)
            continue;
        ++gAccepted;
        // Checks, answers and empty payloads stop here: they have no bytes to compare after a
        // round trip.
        if (!packet->hasAttribute<LinkPacketAppData>() || packet->payload.empty())
            continue;
        auto again = std::make_shared<SendPacket>();
        again->setPayload(packet->payload.data(), packet->payload.size());
        Bytes out(65536);
        uint32_t length = 0;
        if (buildLinkPacket(again, out.data(), 65536, &length, kKey, keyLength, 0) != 0)
            continue;
        ReceivePacketPtr back;
        out.resize(length);
        // The encoder accepted this payload, so a refused parse breaks the round trip just as
        // different bytes do.
        if (parseLinkPacket(back, out.data(), length, kKey, keyLength) != 0 || back->payload != packet->payload)
            __builtin_trap();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> linkPeerMessageFuzzSeeds()
{
    std::vector<SendPacketPtr> packets;
    for (int framed = 0; framed < 2; ++framed) {
        auto check = std::make_shared<SendPacket>();
        check->addAttribute(LinkPacketCommunicationConfirmation{{1, 2, 3}, {1, 0}});
        packets.push_back(check);
        auto answer = std::make_shared<SendPacket>();
        answer->addAttribute(LinkPacketResponseCommunicationConfirmation{});
        packets.push_back(answer);
        auto echo = std::make_shared<SendPacket>();
        echo->addAttribute(LinkPacketResponseLineQuality{{{}, 99}});
        packets.push_back(echo);
        for (size_t length : {1u, 15u, 16u, 64u, 300u}) {
            auto app = std::make_shared<SendPacket>();
            Bytes payload(length);
            // The value follows the position, so a shifted or lost byte shows; it wraps at 256, as
            // 37 * 7 = 259 gives 3.
            for (size_t i = 0; i < length; ++i)
                payload[i] = uint8_t(i * 7);
            app->setPayload(payload.data(), length);
            packets.push_back(app);
        }
        if (framed)
            for (auto& p : packets)
                p->addAttribute(LinkPacketAttrChannelNumber{uint16_t(packets.size())});
    }
    std::vector<Bytes> out;
    for (const auto& packet : packets) {
        for (uint64_t keyLength : {uint64_t(0), uint64_t(32)}) {
            Bytes bytes(65536);
            uint32_t length = 0;
            if (buildLinkPacket(packet, bytes.data(), 65536, &length, kKey, keyLength, 5) != 0)
                continue;
            bytes.resize(length);
            out.push_back(bytes);
        }
    }
    return out;
}

size_t linkPeerMessageFuzzAccepted()
{
    return size_t(gAccepted);
}
