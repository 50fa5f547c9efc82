#include "online/LinkSetupExchange.h"

#include "online/MatchingMessage.h"
#include "online/NetworkManager.h"
#include "online/NetworkResult.h"
#include "online/PeerSyncLink.h"
#include "platform/ByteReader.h"
#include "runtime/ByteStore.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kStateHasMessage = 0x01;
// The code of a match ended on this side without a result of its own.
constexpr int32_t kCodeRefused = -11;
// Hello, state and user data, each with its header, in one block.
constexpr size_t kBlockBytes = 3 * MatchingMessage::kHeaderSize + LinkSetupExchange::kHelloPayload +
                               LinkSetupExchange::kStatePayload + LinkSetupExchange::kUserDataPayload;

} // namespace

LinkSetupExchange::LinkSetupExchange(PeerSyncLink& owner) : link(owner) {}

LinkSetupExchange::~LinkSetupExchange() { uninstall(); }

// ---------------------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------------------

void LinkSetupExchange::attach()
{
    s = Session{};
    attached = true;
    lost = false;
    abortDue = false;
    lockstepExchange = this;
    minnadeLinkUserData = this;

    uint8_t block[MatchingMessage::kHeaderSize + kHelloPayload];
    uint8_t hello[kHelloPayload] = {};
    storeU16Le(hello, kVersion);
    const size_t size = MatchingMessage::write(block, sizeof block, kKindHello, hello, sizeof hello);
    link.sendReliable(block, size);
}

void LinkSetupExchange::detach()
{
    const bool screenUp = attached && (s.screenUsing || s.unusedSteps <= kScreenGoneSteps);
    attached = false;
    if (!screenUp) {
        uninstall();
        return;
    }
    // The screen's next question ends the match (not here: the matching object is in the
    // middle of its own step).
    lost = true;
    abortDue = true;
}

void LinkSetupExchange::uninstall()
{
    attached = false;
    lost = false;
    abortDue = false;
    if (lockstepExchange == this) lockstepExchange = nullptr;
    if (minnadeLinkUserData == this) minnadeLinkUserData = nullptr;
}

int LinkSetupExchange::peerIndex() const { return link.getLocalPlayerIndex() ^ 1; }

// ---------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------

void LinkSetupExchange::step()
{
    if (!running()) return;
    ++s.frame;
    if (s.quiet < INT32_MAX) ++s.quiet;

    uint8_t block[kBlockBytes];
    size_t size = 0;

    // The screen's message goes out once it changed, never while a synchronisation point
    // holds byte 0: the peer keeps the last whole message.
    if (!s.waiting && (!s.messageSent || std::memcmp(s.own, s.sentMessage, kMessageBytes) != 0)) {
        std::memcpy(s.sentMessage, s.own, kMessageBytes);
        s.sentEpoch = s.passed;
        s.messageSent = true;
        s.stateDirty = true;
    }
    if (reachedCount() != s.sentReached || s.reachedId != s.sentReachedId) s.stateDirty = true;
    if (++s.heartbeat >= kHeartbeatFrames && s.screenUsing) s.stateDirty = true;
    s.unusedSteps = s.screenUsing ? 0 : (s.unusedSteps < INT32_MAX ? s.unusedSteps + 1 : s.unusedSteps);
    s.screenUsing = false;
    if (s.stateDirty) {
        uint8_t state[kStatePayload] = {};
        storeU32Le(state, s.frame);
        storeU16Le(state + 4, reachedCount());
        state[6] = s.reachedId;
        state[7] = s.messageSent ? kStateHasMessage : 0;
        storeU16Le(state + 8, s.sentEpoch);
        std::memcpy(state + 12, s.sentMessage, kMessageBytes);
        size += MatchingMessage::write(block + size, sizeof block - size, kKindState, state, sizeof state);
        s.sentReached = reachedCount();
        s.sentReachedId = state[6];
        s.stateDirty = false;
        s.heartbeat = 0;
    }

    // A round of user data starts when a screen uses it, or to answer the peer's.
    if (!s.roundPending && (s.userDataWanted || s.peerRound > s.ownRound)) {
        uint8_t data[kUserDataPayload];
        storeU32Le(data, ++s.ownRound);
        std::memcpy(data + 4, s.outgoingData, kOutgoingBytes);
        size += MatchingMessage::write(block + size, sizeof block - size, kKindUserData, data, sizeof data);
        s.roundPending = true;
        finishRound();
    }
    s.userDataWanted = false;

    if (size) link.sendReliable(block, size);
}

// ---------------------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------------------

void LinkSetupExchange::receive(int sender, uint16_t kind, const uint8_t* payload, size_t length)
{
    if (!attached || sender != peerIndex() || (!s.greeted && kind != kKindHello) || s.refusedVersion) {
        ++s.refused;
        return;
    }
    switch (kind) {
    case kKindHello: receiveHello(payload, length); return;
    case kKindState: receiveState(payload, length); return;
    case kKindUserData: receiveUserData(payload, length); return;
    default: ++s.refused; return;
    }
}

void LinkSetupExchange::receiveHello(const uint8_t* payload, size_t length)
{
    ByteReader reader(payload, length);
    const uint16_t version = reader.u16();
    if (!reader.ok() || length != kHelloPayload || s.greeted) {
        ++s.refused;
        return;
    }
    if (version != kVersion) {
        refuseVersion(version);
        return;
    }
    s.greeted = true;
    s.quiet = 0;
}

void LinkSetupExchange::refuseVersion(uint16_t version)
{
    // Still linked: the peer's further messages are counted as refused, and the screens are
    // held until the abort takes them away.
    s.refusedVersion = true;
    std::fprintf(stderr, "setup exchange: the peer speaks version %u, this cabinet %u: the match is refused\n",
                 static_cast<unsigned>(version), static_cast<unsigned>(kVersion));
    if (!networkManager) return;
    networkManager->cancelMatching();
    if (networkManager->results) networkManager->results->push(kCodeRefused, NetworkResult::kLevelCutOther);
}

void LinkSetupExchange::receiveState(const uint8_t* payload, size_t length)
{
    if (length != kStatePayload) {
        ++s.refused;
        return;
    }
    ByteReader reader(payload, length);
    const uint32_t theirFrame = reader.u32();
    const uint16_t reached = reader.u16();
    const uint8_t reachedId = reader.u8();
    const uint8_t flags = reader.u8();
    const uint16_t epoch = reader.u16();
    reader.skip(2);
    const uint8_t* message = reader.view(kMessageBytes);
    // Frames and points only grow; a peer reaches at most one point past the ones this
    // cabinet reached (it passes a point only once this one reached it), and writes its
    // messages between points it passed.
    if (!reader.ok() || !message || theirFrame <= s.peerFrame || reached < s.peerReached ||
        reached > reachedCount() + 1 || epoch > reached || epoch > reachedCount() || (flags & ~kStateHasMessage)) {
        ++s.refused;
        return;
    }
    s.quiet = 0;
    s.peerFrame = theirFrame;
    s.peerReached = reached;
    s.peerReachedId = reachedId;
    if (flags & kStateHasMessage) {
        std::memcpy(s.peerMessage, message, kMessageBytes);
        s.peerEpoch = epoch;
        s.peerHasMessage = true;
    }
}

void LinkSetupExchange::receiveUserData(const uint8_t* payload, size_t length)
{
    ByteReader reader(payload, length);
    const uint32_t round = reader.u32();
    // Rounds come one after the other, at most one ahead of this cabinet's.
    if (!reader.ok() || length != kUserDataPayload || round != s.peerRound + 1 || round > s.ownRound + 1) {
        ++s.refused;
        return;
    }
    s.quiet = 0;
    s.peerRound = round;
    reader.bytes(s.peerRoundData[round & 1], kOutgoingBytes);
    finishRound();
}

void LinkSetupExchange::finishRound()
{
    if (!s.roundPending || s.peerRound < s.ownRound) return;
    std::memcpy(s.receivedData, s.peerRoundData[s.ownRound & 1], kOutgoingBytes);
    s.roundPending = false;
    s.roundsDone = s.ownRound;
}

// ---------------------------------------------------------------------------------------
// LockstepExchange
// ---------------------------------------------------------------------------------------

uint8_t* LinkSetupExchange::exchangeBuffer()
{
    s.screenUsing = true;
    return running() ? s.own : nullptr;
}

const uint8_t* LinkSetupExchange::peerBuffer(int player)
{
    if (!running() || player != peerIndex() || !s.peerHasMessage || s.peerEpoch != s.passed) return nullptr;
    return s.peerMessage;
}

bool LinkSetupExchange::canProceed()
{
    s.screenUsing = true;
    if (lost && abortDue) {
        // The peer left while the screens run together: the match ends as for a silent peer,
        // unless a result already ends it.
        abortDue = false;
        if (networkManager && networkManager->results && networkManager->results->empty()) networkManager->abortMatch();
    }
    if (lost || s.refusedVersion) return false;
    return !attached || s.quiet <= kQuietFrames;
}

bool LinkSetupExchange::syncPoint(uint8_t id)
{
    s.screenUsing = true;
    if (!running()) return false;
    s.own[0] = id;
    // A screen that changes the point it waits at tells the peer the new id.
    s.waiting = true;
    s.reachedId = id;
    const uint16_t target = reachedCount();
    const bool peerThere = s.peerReached > target || (s.peerReached == target && s.peerReachedId == id);
    if (!peerThere) return false;
    s.waiting = false;
    s.passed = target;
    s.own[0] = 0;
    return true;
}

void LinkSetupExchange::clearExchangeBuffer()
{
    // A screen starts after the link went: it runs without the exchange.
    if (lost) uninstall();
    std::memset(s.own, 0, sizeof s.own);
}

bool LinkSetupExchange::isHost() { return link.getLocalPlayerIndex() == 0; }

uint32_t LinkSetupExchange::roomRuleFlag()
{
    constexpr int32_t kClubMatch = 1;
    const NetworkManager* net = networkManager;
    const BaseMatching* matching = net && net->isInternetConnection() ? net->matching : nullptr;
    return matching && matching->isInternetMatching() && matching->matchKind() == kClubMatch ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// MinnadeLinkUserData
// ---------------------------------------------------------------------------------------

uint8_t* LinkSetupExchange::outgoing()
{
    if (!running()) return nullptr;
    s.userDataWanted = true;
    return s.outgoingData;
}

bool LinkSetupExchange::received(int32_t player, uint8_t* out, size_t length) const
{
    s.userDataWanted = true;
    if (!running() || player != peerIndex() || s.roundsDone == 0 || !out || length > kOutgoingBytes) return false;
    std::memcpy(out, s.receivedData, length);
    return true;
}

bool LinkSetupExchange::exchangePending() const
{
    s.userDataWanted = true;
    return running() && s.roundPending;
}

bool LinkSetupExchange::peersBeginWith(uint8_t first) const
{
    s.userDataWanted = true;
    return running() && s.roundsDone != 0 && s.receivedData[0] == first;
}

void LinkSetupExchange::clearOutgoing() { std::memset(s.outgoingData, 0, sizeof s.outgoingData); }

bool LinkSetupExchange::isLinkedGuest() const
{
    return running() && link.getPlayerCount() != 0 && link.getLocalPlayerIndex() != 0;
}
