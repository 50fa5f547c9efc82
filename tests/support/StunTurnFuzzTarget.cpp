/*
 * Feeds a run of datagrams, cut from the input by length prefixes, to a STUN checker and a TURN
 * client as answers from their server. Each client's send function records the transaction ID of
 * its latest request, and that ID is written into a datagram before decoding, so mutated bytes
 * still count as answers to a request under way. The TURN client is led on from allocation to
 * channel bind to refresh as its answers allow. Two counters record how far inputs got, and the
 * seeds use the same length-prefixed form.
 */
#include "StunTurnFuzzTarget.h"

#include "kesto/link/LinkPacket.h"
#include "kesto/link/RemoteAddress.h"
#include "kesto/link/StunChecker.h"
#include "kesto/link/TurnPacketProcessor.h"

#include "formats/StunWriter.h"
#include "Ipv4Address.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace ux::kesto;

namespace {

// Both counters add up over all inputs of the process and are not reset. A datagram that decodes
// for both clients adds two here.
size_t g_decoded = 0;
size_t g_allocated = 0;

// Remembers the transaction ID of the last request a client sent.
struct LastRequest {
    uint8_t tid[12] = {};
    bool sent = false;

    // The returned function holds a pointer to this object, so the object must stay in place and
    // outlive the client that sends through it.
    LinkSendFunction sender()
    {
        return [this](const std::shared_ptr<SendPacket>& packet) {
            std::vector<uint8_t> bytes(65536);
            uint32_t length = 0;
            // Only a packet that was built and has a whole 20-byte header replaces the ID;
            // otherwise the earlier one stays.
            if (buildLinkPacket(packet, bytes.data(), uint32_t(bytes.size()), &length, nullptr, 0, 0) == 0 && length >= 20) {
                std::memcpy(tid, bytes.data() + 8, sizeof tid);
                sent = true;
            }
        };
    }
};

// The datagram as an answer to `request`, decoded and said to come from `from`; null when
// the codec refuses it.
ReceivePacketPtr answer(std::vector<uint8_t> datagram, const LastRequest& request, const RemoteAddressPtr& from)
{
    // The ID takes bytes 8 to 19. The datagram is a copy, so the caller can patch the same bytes
    // again for the other client; one too short for a header goes on unchanged.
    if (request.sent && datagram.size() >= 20) std::memcpy(datagram.data() + 8, request.tid, sizeof request.tid);
    ReceivePacketPtr packet;
    if (datagram.empty() || parseLinkPacket(packet, datagram.data(), uint32_t(datagram.size()), nullptr, 0) != 0) return nullptr;
    ++g_decoded;
    packet->remoteAddress = from;
    return packet;
}

} // namespace

extern "C" int stunTurnAnswerFuzzTestOneInput(const uint8_t* data, size_t size)
{
    const RemoteAddressPtr server = ipv4Address("127.0.0.1", 3478);
    LastRequest stunRequest;
    LastRequest turnRequest;
    StunChecker checker(stunRequest.sender());
    checker.setServerAddress(server);
    checker.setLocalAddress("192.168.1.20:40900");
    checker.start();
    TurnPacketProcessor turn(turnRequest.sender());
    turn.requestAllocate(server, "user", "password");
    turn.update();

    bool bound = false, refreshed = false;
    for (size_t at = 0; at < size;) {
        // Two bytes give the length, high byte first: 00 14 announces 20 bytes. A lone last byte
        // counts as length 0.
        const size_t declared = at + 1 < size ? size_t(data[at]) << 8 | data[at + 1] : 0;
        // Moving on by 2 even for an empty datagram ends the loop. It can step one past the end,
        // which is why the next lines compare with size before using the position.
        at += 2;
        // A length beyond the input is cut to what is left: 256 declared with 30 bytes remaining
        // gives 30.
        const size_t length = at < size ? std::min(declared, size - at) : 0;
        const std::vector<uint8_t> datagram(data + (at < size ? at : size), data + (at < size ? at + length : size));
        at += length;

        // Each client gets its own decode, because the transaction IDs of their requests differ.
        if (ReceivePacketPtr packet = answer(datagram, stunRequest, server)) checker.onReceive(packet);
        if (ReceivePacketPtr packet = answer(datagram, turnRequest, server)) {
            turn.recvPacket(packet);
            turn.update();
        }
        bool finished = false, ok = false;
        // Checked after every datagram, whether or not it decoded. If the bind request returns
        // false, the next datagram tries again and counts the allocation again. The refresh waits
        // at least one datagram after the bind, as it sits in the other branch.
        if (turn.getAllocateResult(finished, ok) && finished && ok && !bound) {
            ++g_allocated;
            bound = turn.requestChannelBind("127.0.0.2", "5000", 0x4000);
            turn.update();
        } else if (bound && !refreshed) {
            refreshed = turn.requestRefresh(600);
            turn.update();
        }
    }
    // The getters run whatever state the clients ended in, also when nothing was allocated; their
    // results are dropped.
    std::string host, port;
    turn.getMappedAddress(host, port);
    turn.getRelayedAddress(host, port);
    (void)checker.getMappingType();
    (void)checker.getFilteringType();
    return 0;
}

size_t stunTurnAnswerFuzzDecoded()
{
    return g_decoded;
}

size_t stunTurnAnswerFuzzAllocated()
{
    return g_allocated;
}

std::vector<std::vector<uint8_t>> stunTurnAnswerFuzzSeeds()
{
    using Formats::stunMessage;
    const std::vector<uint8_t> address = Formats::stunLoopbackAddress();
    const std::vector<uint8_t> other = {0x00, 0x01, 0x5D, 0xC1, 0x7F, 0x00, 0x00, 0x02};  // 127.0.0.2:23745
    const std::vector<uint8_t> nonce(16, 'n');
    const std::vector<uint8_t> realm = {'r', 'e', 'a', 'l', 'm'};
    // In the order a TURN client meets them: a 401 error carrying realm and nonce, then success
    // for allocate, channel bind and refresh. The lifetime 0x0258 is 600 seconds, the same as the
    // refresh asks for.
    const std::vector<std::vector<uint8_t>> turnAnswers = {
        stunMessage(0x0113, {{0x0009, {0, 0, 4, 1, 'U', 'n'}}, {0x0014, realm}, {0x0015, nonce}}),
        stunMessage(0x0103, {{0x0016, address}, {0x0020, address}, {0x000D, {0, 0, 2, 0x58}}}),
        stunMessage(0x0109, {}),
        stunMessage(0x0104, {{0x000D, {0, 0, 2, 0x58}}}),
    };
    const std::vector<std::vector<uint8_t>> stunAnswers = {
        stunMessage(0x0101, {{0x0020, address}, {0x802C, other}}),
        stunMessage(0x0101, {{0x0020, address}}),
        stunMessage(0x0111, {{0x0009, {0, 0, 4, 0}}}),
    };
    // Writes the form the target's loop reads, a two-byte length before each datagram, so a
    // datagram has to stay below 65536 bytes.
    const auto run = [](const std::vector<std::vector<uint8_t>>& datagrams) {
        std::vector<uint8_t> bytes;
        for (const auto& d : datagrams) {
            bytes.push_back(uint8_t(d.size() >> 8));
            bytes.push_back(uint8_t(d.size()));
            bytes.insert(bytes.end(), d.begin(), d.end());
        }
        return bytes;
    };
    // Besides the two full runs, one seed skips the 401 so that success is the first TURN answer,
    // and one mixes STUN and TURN answers.
    return {run(turnAnswers), run(stunAnswers), run({turnAnswers[1], turnAnswers[2], turnAnswers[3]}),
            run({stunAnswers[0], turnAnswers[0], turnAnswers[1], stunAnswers[0], turnAnswers[2]})};
}
