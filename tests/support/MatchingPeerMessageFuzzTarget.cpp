/*
 * Drives a matching object with hostile or broken peer traffic and checks its state after every
 * step. Each input gets a fresh object and a fake link pair, brought to the linked state before
 * the first part arrives, so one input cannot influence the next. The input is cut into parts, and
 * each part is delivered by one of three routes and followed by an update. The seed helpers build
 * inputs in that same format, so partsOf() takes apart what join() put together.
 */
#include "MatchingPeerMessageFuzzTarget.h"

#include "FakeMatchingLink.h"

#include "formats/PeerPacketWriter.h"
#include "online/MatchProfile.h"
#include "online/MatchingInet_Win.h"
#include "runtime/ByteStore.h"

#include <cstring>

namespace {

size_t gDelivered = 0;

void onUserData(int, const uint8_t*, size_t length, void*)
{
    if (length > MatchingInet_Win::kMaxUserData) __builtin_trap();
    ++gDelivered;
}

// The parts of an input: split at each 0xFF 0xFE.
std::vector<std::vector<uint8_t>> partsOf(const uint8_t* data, size_t size)
{
    // Starting with one empty part keeps back() valid from the first byte. 01 FF FE 02 gives {01}
    // and {02}, and a lone FF at the very end stays data.
    std::vector<std::vector<uint8_t>> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE) {
            parts.emplace_back();
            ++i;
            continue;
        }
        parts.back().push_back(data[i]);
    }
    return parts;
}

std::vector<uint8_t> join(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) {
            out.push_back(0xFF);
            out.push_back(0xFE);
        }
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

std::vector<uint8_t> withMode(uint8_t mode, std::vector<uint8_t> bytes)
{
    bytes.insert(bytes.begin(), mode);
    return bytes;
}

} // namespace

extern "C" int matchingPeerMessageFuzzTestOneInput(const uint8_t* data, size_t size)
{
    support::FakeLink link, peer;
    MatchingInet_Win matching(nullptr, &link);
    matching.start();
    matching.setRuleChoice(1);
    // The order matters: the search must be out before the pair is linked, and the next update is
    // the one that notices the peer.
    matching.update();  // the search goes out
    support::linkFakePair(link, peer);
    matching.update();  // the peer is linked
    matching.setReceiveCallback(&onUserData, nullptr);
    // Block numbers run on across the parts of an input, so the block channel sees them in
    // sequence whatever lies between.
    uint32_t sequence = 1;
    for (const std::vector<uint8_t>& part : partsOf(data, size)) {
        if (part.empty()) continue;
        const std::vector<uint8_t> rest(part.begin() + 1, part.end());
        // The remainder picks the route, so every first byte is usable: 4 is a block, as 4 % 3 is
        // 1. A part of one byte delivers an empty message.
        switch (part[0] % 3) {
        case 0: link.queue.push_back(rest); break;
        case 1: {
            Formats::ReliableBlockFields block;
            block.sequence = sequence++;
            block.payload = rest;
            link.queue.push_back(Formats::reliablePacket({}, {block}));
            break;
        }
        // This route skips the link's queue and hands the bytes over as coming from player 1.
        default: matching.onReceivePacket(1, rest.data(), rest.size()); break;
        }
        matching.update();
        // Nothing here reads the peer's queue, so it is emptied each round.
        peer.queue.clear();
        // A linked peer pauses for its own player only, and the table never grows past its
        // four entries.
        const int count = matching.pauseRequestCount();
        if (count < 0 || count > MatchingInet_Win::kPauseEntries) __builtin_trap();
        for (int i = 0; i < count; ++i)
            if (matching.pauseRequestId(i) != matching.getPlayerId(1)) __builtin_trap();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> matchingPeerMessageFuzzSeeds()
{
    using Formats::matchingMessage;
    MatchProfile profile{};
    const char16_t name[] = u"PEER";
    // The copy takes the terminator along: five char16_t, 10 bytes.
    std::memcpy(profile.name, name, sizeof name);
    profile.rating = 2100;
    // The 64 profile bytes are split around a number: bytes 4 to 39 hold the first 36, bytes 40 to
    // 43 the 77, and bytes 44 to 71 the other 28.
    std::vector<uint8_t> profilePayload(72, 0);
    profilePayload[0] = 1;
    std::memcpy(profilePayload.data() + 4, &profile, 36);
    storeU32Le(profilePayload.data() + 40, 77);
    std::memcpy(profilePayload.data() + 44, reinterpret_cast<const uint8_t*>(&profile) + 36, 28);
    const auto profileMessage = matchingMessage(7, profilePayload);
    const auto pauseOn = matchingMessage(5, {2, 0, 0, 0, 1, 1, 1, 0});
    const auto pauseOff = matchingMessage(5, {2, 0, 0, 0, 0, 0, 1, 0});
    const auto leave = matchingMessage(12, {});
    const auto user = matchingMessage(0, {1, 2, 3, 4, 5, 6, 7, 8});
    const auto keepAlive = matchingMessage(13, {});
    // Three messages back to back in one buffer make the receiver find where each ends.
    auto run = user;
    run.insert(run.end(), pauseOn.begin(), pauseOn.end());
    run.insert(run.end(), keepAlive.begin(), keepAlive.end());
    // The first byte given to withMode is the route: 0 for a packet, 1 for a block, 2 for a direct
    // call.
    return {
        join({withMode(1, profileMessage), withMode(1, user), withMode(0, user)}),
        join({withMode(1, profileMessage), withMode(1, pauseOn), withMode(1, pauseOff)}),
        join({withMode(0, keepAlive), withMode(1, profileMessage), withMode(1, leave)}),
        join({withMode(2, run), withMode(0, run), withMode(1, run)}),
        join({withMode(1, profileMessage), withMode(2, profileMessage), withMode(0, matchingMessage(0, std::vector<uint8_t>(124, 9)))}),
    };
}

size_t matchingPeerMessageFuzzDelivered() { return gDelivered; }
