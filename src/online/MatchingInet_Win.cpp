#include "online/MatchingInet_Win.h"

#include "kesto/link/LinkConfig.h"
#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/GameSettings.h"
#include "online/KestoManager.h"
#include "online/KestoMatchingLink.h"
#include "online/LinkSetupExchange.h"
#include "online/LocalMatching.h"
#include "online/MatchConditionKey.h"
#include "online/MatchingLink.h"
#include "online/ReliableChannel.h"
#include "platform/vyn/Vyn.h"
#include "platform/ByteReader.h"
#include "runtime/ByteStore.h"
#include "runtime/Clock.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/SaveDataCommit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kRatedOpenBit = 0x01;
constexpr uint8_t kTopBit = 0x02;
constexpr size_t kPausePayload = 8;
constexpr size_t kProfilePayload = 72;
constexpr int kLastWideningStep = GameSettings::kWideningSteps - 1;
constexpr uint32_t kTierThresholds[] = {14999, 19999, 29999, 39999, 50000};

bool inStoreMode() { return arcadePlayState.hasFlag(ArcadePlayState::kInStoreMode); }

// The card player's data goes to the game server after a match; a guest's and in-store
// play's do not.
bool cardPlayerOutsideStore() { return arcadePlayState.cardPlayer.playerId != 0 && !inStoreMode(); }

// The card player's id as matching messages carry it: -1 for a guest.
int32_t ownPlayerId()
{
    const uint32_t id = arcadePlayState.cardPlayer.playerId;
    return id == 0 ? -1 : static_cast<int32_t>(id);
}

uint16_t capAdd(uint16_t value, uint16_t limit) { return value < limit ? static_cast<uint16_t>(value + 1) : limit; }

uint32_t swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

} // namespace

bool MatchingInet_Win::PacketGate::send(int, int, const uint8_t* data, size_t size)
{
    MatchingLink* link = owner->link();
    if (!link || !link->isConnected() || size > kMaxLinkPacket) return false;
    if (link->sendPacket(0, data, size) != 0) return false;
    owner->quietSendFrames = 0;
    return true;
}

MatchingInet_Win::MatchingInet_Win(NetworkResult* queue, MatchingLink* link)
    : fixedLink(link), frameSync(this), readinessManager(this), setupLink(std::make_unique<LinkSetupExchange>(*this)),
      request(std::make_unique<ux::kesto::LinkStartConfig>())
{
    results = queue;
    if (results) results->setHook(&MatchingInet_Win::onResult, this);
    // Match control's network set-up writes the matched players' entries through this.
    matchSetProfileSource(this);
}

MatchingInet_Win::~MatchingInet_Win()
{
    if (results && results->hookContext == this) results->setHook(nullptr, nullptr);
    matchSetProfileSource(nullptr);
}

void MatchingInet_Win::onResult(int32_t code, int32_t, bool, void* context)
{
    static_cast<MatchingInet_Win*>(context)->lastResult = code;
}

MatchingLink* MatchingInet_Win::link() const
{
    if (fixedLink) return fixedLink;
    ux::kesto::LinkMain* client = kestoManager ? kestoManager->linkClient : nullptr;
    if (client != clientLinkFor) {
        clientLink = client ? std::make_unique<KestoMatchingLink>(*client) : nullptr;
        clientLinkFor = client;
    }
    return clientLink.get();
}

uint64_t MatchingInet_Win::now() const { return clock ? clock() : msClock(); }

void MatchingInet_Win::start()
{
    if (!gate) gate = std::make_unique<PacketGate>(this);
}

void MatchingInet_Win::stop()
{
    frameSync.suspendFrameSync();
    setupLink->uninstall();
    channel.reset();
    gate.reset();
}

bool MatchingInet_Win::linkConnected() const
{
    const MatchingLink* current = link();
    return current && current->isConnected();
}

int MatchingInet_Win::getLocalPlayerIndex() const
{
    if (!linkConnected()) return 0;
    return (link()->isHost() ? 0 : 1) ^ hostSwapped;
}

int MatchingInet_Win::getPlayerCount() const { return linkConnected() ? kPlayers : 0; }

bool MatchingInet_Win::isPeerProfileReceived() const
{
    return linkConnected() && slotCount == kPlayers && peerProfileReceived != 0;
}

bool MatchingInet_Win::isServerAvailable() const
{
    const MatchingLink* current = link();
    return current && current->isServerAvailable();
}

bool MatchingInet_Win::isResultQueued() const
{
    const NetworkResult* queue = results ? results : networkManager ? networkManager->results : nullptr;
    return queue && !queue->empty();
}

int32_t MatchingInet_Win::getLocalFrameCount() const
{
    const int index = getLocalPlayerIndex();
    return frameSync.frameCount(index) < 0 ? 0 : frameSync.frameCount(index);
}

void MatchingInet_Win::setReceiveCallback(ReceiveCallback function, void* context)
{
    callback = function;
    callbackContext = function ? context : nullptr;
}

void MatchingInet_Win::setSecondCallback(ReceiveCallback function, void* context)
{
    secondCallback = function;
    secondCallbackContext = function ? context : nullptr;
}

bool MatchingInet_Win::isLinkSettled() const
{
    // The same patience as the local link's: a peer still missing an acknowledgement sends
    // its block again within that many frames.
    return !channel || (!channel->isBusy() && blockQuietFrames >= static_cast<int32_t>(LocalMatching::kSettleUpdates));
}

// -- Sends -------------------------------------------------------------------------------

bool MatchingInet_Win::sendReliable(const uint8_t* data, size_t length)
{
    return channel && data && channel->pushBlock(data, length);
}

bool MatchingInet_Win::send(const uint8_t* data, size_t length)
{
    if (!linkConnected() || !data || length == 0 || length > kMaxLinkPacket) return false;
    if (link()->sendPacket(0, data, length) != 0) return false;
    quietSendFrames = 0;
    return true;
}

void MatchingInet_Win::sendKeepAlive()
{
    uint8_t message[MatchingMessage::kHeaderSize];
    MatchingMessage::write(message, sizeof message, MatchingMessage::kKeepAlive, nullptr, 0);
    send(message, sizeof message);
}

bool MatchingInet_Win::sendUserReliable(const uint8_t* data, size_t length)
{
    if (length > kMaxUserData) return false;
    uint8_t message[MatchingMessage::kHeaderSize + kMaxUserData];
    const size_t size = MatchingMessage::write(message, sizeof message, MatchingMessage::kUserData, data, length);
    return size != 0 && sendReliable(message, size);
}

bool MatchingInet_Win::sendUser(const uint8_t* data, size_t length)
{
    if (length > kMaxUserData) return false;
    uint8_t message[MatchingMessage::kHeaderSize + kMaxUserData];
    const size_t size = MatchingMessage::write(message, sizeof message, MatchingMessage::kUserData, data, length);
    return size != 0 && send(message, size);
}

// -- Receiving -----------------------------------------------------------------------------

void MatchingInet_Win::onReceivePacket(int sender, const uint8_t* data, size_t length)
{
    if (!data) return;
    ByteReader reader(data, length);
    MatchingMessage::View message;
    while (MatchingMessage::next(reader, message)) onReceiveMessage(sender, message);
    if (!reader.ok()) ++refused;
}

void MatchingInet_Win::onReceiveMessage(int sender, const MatchingMessage::View& message)
{
    // Only the peer speaks: nothing is taken from this cabinet's own index once a peer is
    // linked.
    if (sender < 0 || sender >= kPlayers || (slotCount == kPlayers && sender == getLocalPlayerIndex())) {
        ++refused;
        return;
    }
    switch (message.kind) {
    case MatchingMessage::kUserData:
        if (message.length > kMaxUserData) {
            ++refused;
            return;
        }
        if (callback) callback(sender, message.payload, message.length, callbackContext);
        return;
    case MatchingMessage::kFrameSyncHello:
    case MatchingMessage::kFrameSyncGroup:
    case MatchingMessage::kFrameSyncUniform:
    case MatchingMessage::kFrameSyncRepeat:
        frameSync.receive(sender, message.kind, message.payload, message.length);
        return;
    case MatchingMessage::kPauseRequest:
        receivePause(sender, message.payload, message.length);
        return;
    case MatchingMessage::kPeerReadiness:
        readinessManager.receive(sender, message.payload, message.length);
        return;
    case MatchingMessage::kProfile:
        receiveProfile(sender, message.payload, message.length);
        return;
    case MatchingMessage::kLeave:
        receiveLeave(message.length);
        return;
    case MatchingMessage::kRoomOwner:
        receiveRoomOwner(message.payload, message.length);
        return;
    case MatchingMessage::kKeepAlive:
        return;
    default:
        if (LinkSetupExchange::isOwnKind(message.kind))
            setupLink->receive(sender, message.kind, message.payload, message.length);
        else
            ++refused;
        return;
    }
}

void MatchingInet_Win::receiveLeave(size_t length)
{
    // A leave carries nothing. A repeated one does not start the drain again: the drain's
    // bound holds whatever the peer sends.
    if (length != 0) {
        ++refused;
        return;
    }
    if (state == kDraining || state == kLeaving) return;
    state = kDraining;
    drainTimer = kDrainFrames;
}

void MatchingInet_Win::receiveRoomOwner(const uint8_t* payload, size_t length)
{
    // Who hosts is settled with the peer's profile: a word that comes after it changes nothing.
    if (length != 1 || peerProfileReceived) {
        ++refused;
        return;
    }
    peerRoomOwner = payload[0] != 0 ? 1 : 0;
    peerRoomOwnerSaid = 1;
}

void MatchingInet_Win::settleHost()
{
    MatchingLink* current = link();
    if (!current || !current->isConnected()) return;
    const bool linkHost = current->isHost();
    // A peer that said nothing of its room keeps the link's host, whatever it owns: a build
    // from before the word sends none and never turns the hosting round, so this end must not
    // either, or both would host. The word travels just before the profile on the in-order
    // block channel, so once the profile is in without it, none is coming.
    const bool host = peerRoomOwnerSaid && roomOwner != peerRoomOwner ? roomOwner != 0 : linkHost;
    if (host == linkHost || hostSwapped) return;
    // Both ends come to the same answer from the same two words, each as the other's profile
    // comes in; the slots turn round with the indices.
    hostSwapped = 1;
    std::swap(slots[0], slots[1]);
}

void MatchingInet_Win::receivePause(int sender, const uint8_t* payload, size_t length)
{
    ByteReader reader(payload, length);
    uint32_t id = reader.u32();
    const uint8_t on = reader.u8();
    const uint8_t flag = reader.u8();
    const uint8_t order = reader.u8();
    if (length != kPausePayload || !reader.skip(1)) {
        ++refused;
        return;
    }
    if (order != 1 && order != 255) id = swap32(id);
    // A linked peer asks only for its own player: any other id would fill the table with
    // entries nobody takes back.
    if (slotCount == kPlayers && id != getPlayerId(sender)) {
        ++refused;
        return;
    }
    applyPause(id, on != 0, flag != 0);
}

void MatchingInet_Win::applyPause(uint32_t id, bool on, bool flag)
{
    int found = -1;
    for (int i = 0; i < pauseCount; ++i)
        if (pauseIds[i] == id) found = i;
    if (on) {
        if (found >= 0 || pauseCount >= kPauseEntries) return;
        pauseIds[pauseCount] = id;
        pauseFlags[pauseCount] = flag ? 1 : 0;
        ++pauseCount;
        return;
    }
    if (found < 0) return;
    for (int i = found; i + 1 < pauseCount; ++i) {
        pauseIds[i] = pauseIds[i + 1];
        pauseFlags[i] = pauseFlags[i + 1];
    }
    --pauseCount;
    pauseIds[pauseCount] = 0;
    pauseFlags[pauseCount] = 0;
}

void MatchingInet_Win::setPauseRequest(bool on, bool flag)
{
    const uint32_t id = getPlayerId(getLocalPlayerIndex());
    uint8_t payload[kPausePayload] = {};
    storeU32Le(payload, id);
    payload[4] = on ? 1 : 0;
    payload[5] = flag ? 1 : 0;
    payload[6] = 1;  // little-endian sender
    uint8_t message[MatchingMessage::kHeaderSize + kPausePayload];
    const size_t size = MatchingMessage::write(message, sizeof message, MatchingMessage::kPauseRequest, payload, sizeof payload);
    sendReliable(message, size);
    applyPause(id, on, flag);
}

void MatchingInet_Win::receiveProfile(int sender, const uint8_t* payload, size_t length)
{
    // A profile of any other length cannot be read field by field; a second one from the same
    // peer must not replace the first (the rating the match is settled with).
    if (length != kProfilePayload) {
        ++refused;
        return;
    }
    ProfileSlot& slot = slots[sender];
    if (slot.present) {
        ++refused;
        return;
    }
    ByteReader reader(payload, length);
    const bool swapped = reader.u8() != 1;
    reader.skip(3);
    MatchProfile profile{};
    reader.bytes(profile.name, sizeof profile.name);
    // Read in the sender's order as it stands in memory; the swap below turns the three
    // multi-byte fields of a big-endian sender round.
    uint32_t id = 0;
    reader.bytes(&id, sizeof id);
    reader.bytes(reinterpret_cast<uint8_t*>(&profile) + 36, sizeof profile - 36);
    if (!reader.ok()) {
        ++refused;
        return;
    }
    if (swapped) {
        // Only the three fields the sender's order is known to change are turned round;
        // every other field is taken as it comes, as both ends have always read it.
        profile.rankingValue2 = swap32(profile.rankingValue2);
        profile.rankingValue1 = swap32(profile.rankingValue1);
        profile.rating = swap16(profile.rating);
    }
    clampPeerProfile(profile);
    slot.profile = profile;
    slot.playerId = static_cast<int32_t>(id);
    slot.present = 1;
    peerProfileReceived = 1;
    settleHost();
    arcadePlayState.opponentRating = std::min<uint16_t>(profile.rating, kMaxRating);
    if (networkManager) {
        networkManager->opponentRating = arcadePlayState.opponentRating;
        networkManager->hasOpponentRecord = true;
    }
    if (slot.playerId != -1) arcadePlayState.addRecentOpponent(slot.playerId);
    if (!inStoreMode()) {
        const uint64_t elapsed = now() - std::min(now(), searchStart);
        arcadePlayState.stats.countWait(static_cast<uint32_t>(std::min<uint64_t>(elapsed / 1000, UINT32_MAX)));
        const PlayerTableEntry* own = localPlayerEntry();
        arcadePlayState.stats.countRatingGap(own ? own->net.rating : 0, profile.rating);
    }
}

// -- Profiles ------------------------------------------------------------------------------

void MatchingInet_Win::buildOwnProfile(MatchProfile& profile) const
{
    profile = MatchProfile{};
    if (const PlayerTableEntry* own = localPlayerEntry()) {
        copyProfileName(profile.name, MatchProfile::kNameUnits, own->secondName, PlayerTableEntry::kNameUnits);
        fillProfileFromPlayerData(profile, own->game, own->net);
    }
}

bool MatchingInet_Win::getPeerProfile(int player, MatchProfile& out) const
{
    if (player < 0 || player >= slotCount || !slots[player].present) return false;
    out = slots[player].profile;
    return true;
}

void MatchingInet_Win::getPlayerProfile(int player, MatchProfile& out) const
{
    if (!getPeerProfile(player, out)) buildOwnProfile(out);
}

void MatchingInet_Win::onPeerLinked()
{
    searching = 0;
    succeeded = 1;
    linkKept = 0;
    peerHeard = 0;
    silentFrames = 0;
    quietSendFrames = kFirstContactInterval;  // the first knock goes out on the next frame
    blockQuietFrames = 0;
    start();
    channel = std::make_unique<ReliableChannel>(ReliableChannel::Config{}, gate.get());
    for (ProfileSlot& slot : slots) slot = ProfileSlot{};
    slotCount = kPlayers;
    peerProfileReceived = 0;
    peerRoomOwner = 0;
    peerRoomOwnerSaid = 0;
    hostSwapped = 0;

    // Whether this cabinet owns its room goes first: the peer has it when the profile comes.
    const uint8_t owner[MatchingMessage::kHeaderSize + 1] = {MatchingMessage::kRoomOwner, 0, 1, 0, roomOwner};
    sendReliable(owner, sizeof owner);

    MatchProfile profile;
    buildOwnProfile(profile);
    const int32_t id = ownPlayerId();
    ProfileSlot& own = slots[link()->isHost() ? 0 : 1];
    own.profile = profile;
    own.playerId = id;
    own.present = 1;

    uint8_t message[kProfileMessageSize] = {};
    storeU16Le(message, MatchingMessage::kProfile);
    storeU16Le(message + 2, static_cast<uint16_t>(kProfilePayload));
    message[4] = 1;  // little-endian sender
    std::memcpy(message + 8, &profile, 36);
    storeU32Le(message + 44, static_cast<uint32_t>(id));
    std::memcpy(message + 48, reinterpret_cast<const uint8_t*>(&profile) + 36, 28);
    ownProfileBlock = channel->nextSequence();
    ownProfileAcknowledged = 0;
    sendReliable(message, sizeof message);

    readinessManager.addPlayer(getPlayerId(0));
    readinessManager.addPlayer(getPlayerId(1));
    setupLink->attach();
}

// -- The per-frame step ------------------------------------------------------------------

void MatchingInet_Win::receiveWaiting()
{
    MatchingLink* link = this->link();
    while (const uint64_t size = link->getReceivePacketSize(0)) {
        if (size > kMaxLinkPacket) {
            // Larger than the link ever carries: take it out of the queue and drop it.
            std::vector<uint8_t> discard(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)));
            if (link->receivePacket(0, discard.data(), discard.size()) != 0) break;
            ++refused;
            continue;
        }
        std::memset(packetBuffer, 0, static_cast<size_t>(size));
        if (link->receivePacket(0, packetBuffer, size) != 0) break;
        peerHeard = 1;
        silentFrames = 0;
        ByteReader head(packetBuffer, static_cast<size_t>(size));
        if (head.u32() == kBlockMagic && head.ok()) {
            if (channel) channel->receivePacket(packetBuffer, static_cast<size_t>(size));
            continue;
        }
        // Read afresh for each: a profile settles who hosts, and the indices with it.
        onReceivePacket(getLocalPlayerIndex() ^ 1, packetBuffer, static_cast<size_t>(size));
    }
}

void MatchingInet_Win::deliverBlocks()
{
    while (channel) {
        const int length = channel->takeNextBlock(blockBuffer);
        if (length <= 0) break;
        blockQuietFrames = 0;
        onReceivePacket(getLocalPlayerIndex() ^ 1, blockBuffer, static_cast<size_t>(length));
    }
}

bool MatchingInet_Win::barrier(int id)
{
    if (id < 0 || id > 254) return false;
    return checkMarker(static_cast<uint8_t>(id + 1));
}

const uint8_t* MatchingInet_Win::peerExchangeRecord(int slot) const
{
    if (slot == getLocalPlayerIndex()) return ownRecord;
    if (!isFrameSyncRunning() || slot < 0 || slot >= kPlayers) return nullptr;
    const uint8_t* record = getPlayerCurrentRecord(slot);
    return record ? record + kRecordOffset : nullptr;
}

uint8_t MatchingInet_Win::peerHaltStatus(int slot) const
{
    if (slot == getLocalPlayerIndex()) return ownHaltStatus;
    if (!isFrameSyncRunning() || slot < 0 || slot >= kPlayers) return 0;
    const uint8_t* record = getPlayerCurrentRecord(slot);
    return record ? record[1] : 0;
}

void MatchingInet_Win::resetGameRecord()
{
    // The game fields: the kind, the turn number and the rule-option record.
    ownRecord[0] = 0;
    ownRecord[2] = 0;
    ownRecord[3] = 0;
    std::memset(ownRecord + 8, 0, kExchangeRecordSize - 8);
}

void MatchingInet_Win::update()
{
    // A cabinet that stood still long enough for its opponent to end the match as its own
    // win (a stopped process, a machine that froze) must not claim the same match when it
    // wakes: the opponent's last turn still waits in its socket, so the start or a game may
    // even go on before the opponent's absence is seen, and that absence would be credited
    // here as a silent opponent's loss. Only one side of a match can win it.
    const uint64_t at = now();
    if (matchOpen && lastUpdateMs && at > lastUpdateMs && at - lastUpdateMs >= kOwnStandStillMs)
        outlastedPatience = true;
    lastUpdateMs = at;
    // This frame's record carries the exchange record as it stands.
    if (uint8_t* local = getLocalFrameRecord()) {
        local[1] = ownHaltStatus;
        std::memcpy(local + kRecordOffset, ownRecord, kExchangeRecordSize);
    }
    frameSync.update();
    readinessManager.update();
    MatchingLink* link = this->link();
    if (!link) {
        state = kIdle;
        return;
    }

    const bool connected = link->isConnected();
    if (connected && searching) {
        onPeerLinked();
        return;
    }
    if (connected) {
        if (silentFrames < INT32_MAX) ++silentFrames;
        if (blockQuietFrames < INT32_MAX) ++blockQuietFrames;
        if (quietSendFrames < INT32_MAX) ++quietSendFrames;
        receiveWaiting();
        if (!link->isConnected()) {
            // The link went while the packets were read: the state machine below sees it.
        } else if (!peerHeard) {
            // The peer's end may not take packets yet: knock until it answers, and keep the
            // block channel's resends (and so its failure count) for when it does.
            if (quietSendFrames >= kFirstContactInterval) sendKeepAlive();
        } else {
            if (channel) {
                // Leaving drains the channel: the setup screens' exchange says nothing more.
                if (state != kDraining && state != kLeaving) setupLink->step();
                channel->buildPacket();
                deliverBlocks();
                if (!ownProfileAcknowledged && slotCount == kPlayers && channel->isAcknowledged(ownProfileBlock))
                    ownProfileAcknowledged = 1;
            }
            if (quietSendFrames >= static_cast<int32_t>(LocalMatching::kKeepAliveUpdates)) sendKeepAlive();
        }
    } else if (!succeeded) {
        if (searching) {
            // A link that gave up its match attempt on its own (a check that timed out) stands
            // by again: the search is over and starts anew, instead of waiting for ever.
            endedFrames = link->isEnded() ? endedFrames + 1 : 0;
            if (!link->isServerAvailable() || endedFrames >= kEndedSearchFrames) {
                endedFrames = 0;
                endLinkSearch();
            } else if (!inStoreMode()) {
                bool step = wideningTimer == 0;
                if (wideningTimer > 0) step = --wideningTimer == 0;
                if (step && !link->isMatched()) wideningStep();
            }
        } else if (searchEnded && state == kIdle && link->isServerAvailable() && link->isEnded()) {
            state = kRestartSearch;
        }
    }
    stepState();
}

void MatchingInet_Win::endLinkSearch()
{
    link()->end();
    searching = 0;
    searchEnded = 1;
}

void MatchingInet_Win::dropChannel()
{
    setupLink->detach();
    channel.reset();
}

void MatchingInet_Win::stepState()
{
    MatchingLink* link = this->link();
    switch (state) {
    case kIdle: {
        if (!succeeded) return;
        const bool peerGone = !link->isConnected() || link->getPlayerState(0) != 0 ||
                              (!peerHeard && silentFrames >= kFirstContactFrames);
        const bool failed = channel && channel->isFailed();
        if (!failed && !peerGone) return;
        if (!matchOpen && !(peerProfileReceived && ownProfileAcknowledged)) {
            // Lost before both cabinets held each other's profile: neither has gone on to a
            // room (that waits for the meeting to be complete on both), so both search again,
            // the one that had the opponent's profile as well as the one that had not.
            link->end();
            dropChannel();
            searching = 0;
            succeeded = 0;
            linkKept = 0;
            searchEnded = 1;
            peerProfileReceived = 0;
            ownProfileAcknowledged = 0;
            slotCount = 0;
            return;
        }
        const bool wasOpen = matchOpen != 0;
        cancelMatching();
        if (wasOpen && networkManager) networkManager->abortMatch();
        return;
    }
    case kLeaving:
        if (--leaveTimer <= 0 || !link->isServerAvailable() || link->isEnded()) {
            dropChannel();
            state = kIdle;
        }
        return;
    case kRestartSearch:
        if (!link->isServerAvailable()) {
            dropChannel();
            state = kIdle;
        } else if (link->isEnded()) {
            buildMatchRequest();
            state = kIdle;
        }
        return;
    case kDraining:
        if (!link->isServerAvailable() || link->isEnded()) {
            link->end();
            dropChannel();
            state = kIdle;
            return;
        }
        if (channel && channel->isBusy() && --drainTimer > 0) return;
        link->end();
        leaveTimer = kLeaveFrames;
        state = kLeaving;
        return;
    case kUploadAfterBegin:
        if (kestoManager && cardPlayerOutsideStore()) kestoManager->uploadSavedataContinue();
        state = kIdle;
        return;
    case kUploadAfterEnd:
        if (kestoManager) {
            if (cardPlayerOutsideStore()) kestoManager->uploadSavedataContinue();
            else kestoManager->requestServerAlive();
        }
        uploadTimer = kUploadWaitFrames;
        state = kWaitUpload;
        return;
    case kWaitUpload: {
        const bool slotsFree = !kestoManager || (!kestoManager->slotHandler[KestoManager::kSlotServerAlive] &&
                                                 !kestoManager->slotHandler[KestoManager::kSlotUser] &&
                                                 !kestoManager->savePending());
        if (slotsFree || --uploadTimer <= 0) state = kIdle;
        return;
    }
    default:
        state = kIdle;
        return;
    }
}

// -- Searching -----------------------------------------------------------------------------

void MatchingInet_Win::setRuleChoice(int choice)
{
    // A search still out ends first: its link would go on searching with the old request and
    // never report ended, so the new search would never start, and a peer it linked would
    // never be taken up.
    if (searching)
        if (MatchingLink* current = link()) current->end();
    ruleChoice = static_cast<uint8_t>(choice & 3);
    readinessManager.clear();
    readinessManager.target = kPlayers;
    succeeded = 0;
    linkKept = 0;
    searchEnded = 1;
    peerProfileReceived = 0;
    ownProfileAcknowledged = 0;
    slotCount = 0;
    wideningTimer = 0;
    searching = 0;
}

void MatchingInet_Win::wideningStep()
{
    const GameSettings& settings = currentGameSettings();
    const int32_t old = std::clamp(arcadePlayState.searchStep, 0, kLastWideningStep);
    if (arcadePlayState.searchStep < INT32_MAX) ++arcadePlayState.searchStep;
    const int32_t next = std::clamp(arcadePlayState.searchStep, 0, kLastWideningStep);
    const WideningStep& a = settings.widening[old];
    const WideningStep& b = settings.widening[next];
    if (next != old && (a.rateDiff != b.rateDiff || a.blackMax != b.blackMax)) {
        // A wider window needs a new request: end this search, start again once the link ended.
        endLinkSearch();
        return;
    }
    wideningTimer = static_cast<int32_t>(std::min<uint64_t>(wideningIntervalFrames(settings), INT32_MAX));
}

void MatchingInet_Win::buildMatchRequest()
{
    MatchingLink* link = this->link();
    if (!link || !link->isEnded()) return;
    const bool store = inStoreMode();
    const GameSettings& settings = currentGameSettings();
    ux::kesto::LinkStartConfig& config = *request;
    config = ux::kesto::LinkStartConfig{};
    config.minPlayer = 1;
    config.maxPlayer = 1;
    config.topology = 1;
    config.userId = static_cast<uint32_t>(ownPlayerId());
    const PlayerTableEntry* own = localPlayerEntry();
    const int32_t rating = std::min<int32_t>(own ? own->net.rating : CardPlayerRecord::kDefaultRating, kMaxRating);
    config.rating = rating;
    config.qcFailedCount = 0;
    size_t key = 0;
    config.titleKeys[key++] = kVersionTag;
    const bool classic = (ruleChoice & 1) != 0;
    if (ruleChoice != 3) config.titleKeys[key++] = classic ? "CLASSIC" : "BLAZE";
    char condition[kMatchConditionKeyLength + 1];
    matchConditionKey(condition, store ? operatorSettings.inStoreRules : settings.rules, !classic, store);
    config.titleKeys[key++] = condition;

    if (store) {
        config.scope = 2;
        config.ratingMin = 0;
        config.ratingMax = kMaxRating;
        char group = 0;
        if (VynSystemSetting_getMatchingGroup(&group) && group) config.titleKeys[key++] = std::string(1, group);
    } else {
        config.scope = 0;
        if (arcadePlayState.searchStep < 0) {
            searchStart = now();
            arcadePlayState.searchStep = 0;
        }
        const WideningStep& entry = settings.widening[std::min(arcadePlayState.searchStep, kLastWideningStep)];
        if (entry.rateDiff != 0) {
            config.ratingMax = std::min<int32_t>(rating + entry.rateDiff, kMaxRating);
            config.ratingMin = std::max<int32_t>(rating - entry.rateDiff, 0);
        } else {
            config.ratingMax = kMaxRating;
            config.ratingMin = 0;
        }
        ux::kesto::LinkAccessControl& recent = config.accessControl[0];
        recent.param = config.userId;
        recent.type = 2;
        recent.list.clear();
        if (entry.blackMax != 0) {
            const int32_t taken = std::min<int32_t>({entry.blackMax, ArcadePlayState::kRecentOpponents,
                                                     std::clamp(arcadePlayState.recentOpponentCount, 0, ArcadePlayState::kRecentOpponents)});
            for (int32_t i = 0; i < taken; ++i) recent.list.push_back(static_cast<uint32_t>(arcadePlayState.recentOpponents[i]));
        }
        if (recent.list.empty()) recent.list.push_back(0);
        wideningTimer = static_cast<int32_t>(std::min<uint64_t>(wideningIntervalFrames(settings), INT32_MAX));
    }
    if (link->start(config) == 0) {
        searchEnded = 0;
        searching = 1;
    }
}

void MatchingInet_Win::cancelMatching()
{
    // The lock-step with this peer is over: left running, it would wait for the gone peer's
    // records, and the frame loop's watchdog would end whatever the cabinet does next (the
    // next search, the next standby room) as a silent match.
    frameSync.endFrameSync();
    readinessManager.clear();
    peerProfileReceived = 0;
    ownProfileAcknowledged = 0;
    slotCount = 0;
    state = kLeaving;
    if (MatchingLink* link = this->link()) {
        if (link->isConnected() && link->getPlayerState(0) == 0) {
            const uint8_t leave[MatchingMessage::kHeaderSize] = {MatchingMessage::kLeave, 0, 0, 0};
            if (sendReliable(leave, sizeof leave)) {
                state = kDraining;
                drainTimer = kDrainFrames;
            }
        }
        if (state == kLeaving) {
            link->end();
            leaveTimer = kLeaveFrames;
        }
    }
    succeeded = 0;
    linkKept = 0;
    searchEnded = 0;
    searching = 0;
}

void MatchingInet_Win::keepLinkForLobby()
{
    // Only a meeting both ends still hold is worth keeping: a peer gone or half met is
    // searched for again, as any lost link is.
    linkKept = succeeded && isMeetingComplete() ? 1 : 0;
    // The match's lock-step ends with it: the room begins the next match's afresh, as it
    // began the first one's. Left running, it would be held in the room and never begun
    // again, and the next match would wait on it until its peer counted as lost.
    endMatchLockstep();
}

// -- The match -----------------------------------------------------------------------------

bool MatchingInet_Win::beginMatch(int, int)
{
    if (matchOpen) return true;
    // The kept link is in a match again: a later wait needs it kept anew.
    linkKept = 0;
    // The scene that left the last match on this connection ended its game exchange; the
    // new match's scene waits for an active one before its first seed, so it opens here.
    gameExchangeActive = true;
    if (frameSync.state() == FrameSync::kIdle) frameSync.beginMatch();
    pauseCount = 0;
    matchLocalIndex = static_cast<uint8_t>(getLocalPlayerIndex());
    if (matchKindValue == kMatchRated && !inStoreMode()) {
        if (PlayerTableEntry* own = localPlayerEntry()) own->net.onlineFlags |= kRatedOpenBit;
        arcadePlayState.cardPlayer.penaltyKind =
            matchSettings.rule == 1 ? CardPlayerRecord::kPenaltyClassic : CardPlayerRecord::kPenaltyBlaze;
        leagueMode = getLeagueMode(matchLocalIndex);
    }
    matchOpen = 1;
    // The match scene marks the start of its first game.
    playBegun = false;
    outlastedPatience = false;
    arcadePlayState.searchStep = -1;
    state = kUploadAfterBegin;
    return true;
}

void MatchingInet_Win::endMatch(bool counted, bool keepRatedOpen, bool countPenalty)
{
    if (!matchOpen) return;
    const bool store = inStoreMode();
    if (counted || arcadePlayState.hasFlag(ArcadePlayState::kRefillTimeOnResult))
        arcadePlayState.playTimer = std::min(static_cast<float>(operatorSettings.playMinutes) * 3600.0f, ArcadePlayState::kMaxPlayFrames);
    if (kestoManager) kestoManager->saveFailed = 0;
    PlayerTableEntry* own = localPlayerEntry();
    if (own && matchKindValue == kMatchRated && !keepRatedOpen) {
        own->net.onlineFlags &= static_cast<uint8_t>(~kRatedOpenBit);
        if (!store && countPenalty && own->net.penaltyPoints > 0) --own->net.penaltyPoints;
    }
    if (own && counted && !store) {
        if (matchKindValue == kMatchRated) {
            own->net.careerMatches = capAdd(own->net.careerMatches, kCountLimit);
            applyRatedResult();
        } else if (matchKindValue == kMatchClub) {
            own->net.clubMatches = capAdd(own->net.clubMatches, kCountLimit);
            applyClubResult();
        }
    }
    CardPlayerRecord& card = arcadePlayState.cardPlayer;
    card.prevPenaltyKind = card.penaltyKind;
    card.prevPenaltyPoints = card.penaltyPoints;
    card.prevClassicRating = card.classicRating;
    card.prevBlazeRating = card.blazeRating;
    const bool ratedStillOpen = own && (own->net.onlineFlags & kRatedOpenBit);
    if (!ratedStillOpen) card.penaltyKind = CardPlayerRecord::kPenaltyNone;
    if (own) {
        card.penaltyPoints = own->net.penaltyPoints;
        const bool won = (matchSettings.entries[matchLocalIndex].slotFlags & kSlotSetWinner) != 0;
        const bool countIt = counted && !store;
        if (matchSettings.rule == 1) {
            card.classicRating = own->net.rating;
            if (countIt) {
                ++card.classicGames;
                if (won) ++card.classicWins;
            }
        } else {
            card.blazeRating = own->net.rating;
            if (countIt) {
                ++card.blazeGames;
                if (won) ++card.blazeWins;
            }
        }
    }
    matchOpen = 0;
    state = kUploadAfterEnd;
    // What the match booked is the player's own data: stored now, as a screen stores what it
    // changes, so that a crash or a power cut after the match does not take the rating back.
    if (own) saveDataCommit();
}

void MatchingInet_Win::applyRatedResult()
{
    PlayerTableEntry* ownEntry = localPlayerEntry();
    if (!ownEntry) return;
    PlayerSaveNet& net = ownEntry->net;
    const int local = matchLocalIndex;
    const MatchEntry& localMatch = matchSettings.entries[local];
    const MatchEntry& opponentMatch = matchSettings.entries[local ^ 1];
    const bool won = (localMatch.slotFlags & kSlotSetWinner) != 0;
    // The loser's handicap level shifts the rating change: the word after the flags in the
    // loser's entry, the games it took in the set, so that a close set moves both ratings less
    // than a clean one.
    const uint16_t handicap = (won ? opponentMatch : localMatch).gameWins;
    const uint16_t own = net.rating;
    const uint16_t opponent = arcadePlayState.opponentRating;
    uint16_t ownAfter = own;
    uint16_t opponentAfter = opponent;
    if (won) {
        if (!isStreakFree() && net.winStreak < 0xFFFF) ++net.winStreak;
        ratingAfterMatch(own, opponent, handicap, &ownAfter, nullptr);
        ratingAfterMatch(opponent, own, handicap, nullptr, &opponentAfter);
        net.ratedWins = capAdd(net.ratedWins, 0xFFFF);
        if (leagueMode == 1) {
            if (net.league < 15) ++net.league;
            if (net.league >= 15) {
                net.league = 15;
                net.onlineFlags |= kTopBit;
            }
        }
        net.careerWins = capAdd(net.careerWins, kCountLimit);
        if (leagueMode == 1 || leagueMode == 2) {
            net.ratedWins = 0;
            net.ratedLosses = 0;
            net.leagueByte = 0;
        }
    } else {
        net.winStreak = 0;
        ratingAfterMatch(own, opponent, handicap, nullptr, &ownAfter);
        ratingAfterMatch(opponent, own, handicap, &opponentAfter, nullptr);
        net.ratedLosses = capAdd(net.ratedLosses, 0xFFFF);
        if (leagueMode == 2 && net.league > 1) --net.league;
        if (leagueMode == 1 || leagueMode == 2) {
            net.ratedWins = 0;
            net.ratedLosses = 0;
            net.leagueByte = 0;
        }
    }
    net.ratedMatches = capAdd(net.ratedMatches, 0xFFFF);
    if (std::abs(int(ownAfter) - int(own)) >= kRatingChangeLimit) {
        arcadePlayState.onlineResultValue = 0;
    } else {
        net.rating = ownAfter;
        arcadePlayState.opponentRating = std::min<uint16_t>(opponentAfter, kMaxRating);
        arcadePlayState.onlineResultValue =
            static_cast<uint16_t>(std::min(std::abs(int(ownAfter) - int(opponentAfter)), int(kMaxRating)));
    }
    if (ownAfter >= 9999) {
        net.onlineFlags |= kTopBit;
        uint8_t tier = 0;
        for (uint32_t threshold : kTierThresholds)
            if (ownAfter >= threshold) ++tier;
        net.bestTier = std::max(net.bestTier, tier);
    }
}

bool MatchingInet_Win::isLeagueMatch(int* matchType) const
{
    const bool league = matchKindValue == kMatchRated;
    if (matchType) *matchType = league && leagueMode >= 0 && leagueMode <= 2 ? leagueMode : 0;
    return league;
}

void MatchingInet_Win::applyClubResult()
{
    PlayerTableEntry* own = localPlayerEntry();
    if (!own) return;
    if (matchSettings.entries[matchLocalIndex].slotFlags & kSlotSetWinner)
        own->net.clubWins = capAdd(own->net.clubWins, kCountLimit);
}

// -- Rules and entries ----------------------------------------------------------------------

void MatchingInet_Win::makeRuleInfo(RuleInfo& out)
{
    std::memset(&out, 0, sizeof out);
    if (const PlayerTableEntry* own = localPlayerEntry())
        copyProfileName(out.name, MatchProfile::kNameUnits, own->secondName, PlayerTableEntry::kNameUnits);
    randState = randStep(randState);
    uint32_t first = ((randState >> 16) * 2) >> 16;
    if (isPeerProfileReceived()) {
        // Both cabinets draw, and must draw the same: each one's own generator would pick
        // the family of an "either" search independently, and the two would set up different
        // matches. The draw is taken from what both hold alike, the two profile slots' ids
        // and ratings in slot order.
        uint32_t h = 2166136261u;
        for (const ProfileSlot& slot : slots) {
            const uint32_t words[2] = {static_cast<uint32_t>(slot.playerId), std::min<uint32_t>(slot.profile.rating, kMaxRating)};
            for (uint32_t word : words)
                for (int b = 0; b < 4; ++b) h = (h ^ ((word >> (8 * b)) & 0xFFu)) * 16777619u;
        }
        first = h >> 31;
    }
    bool blaze = false;
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t bit = (first + i) & 1;
        if (ruleChoice & (1u << bit)) {
            blaze = bit == 1;
            break;
        }
    }
    fillMatchRuleRecord(out.rule, blaze, kPlayers);
}

void MatchingInet_Win::fillPlayerSlots(MatchSettings& settings)
{
    const int count = std::min<int>(settings.playerCount, kPlayers);
    const int local = getLocalPlayerIndex();
    for (int i = 0; i < count; ++i) {
        MatchProfile profile;
        if (!getPeerProfile(i, profile)) continue;
        MatchEntry& entry = settings.entries[i];
        if (i == local) {
            const PlayerTableEntry* own = localPlayerEntry();
            copyProfileName(entry.name, MatchEntry::kNameUnits, own ? own->firstName : nullptr, PlayerTableEntry::kNameUnits);
        } else {
            copyProfileName(entry.name, MatchEntry::kNameUnits, profile.name, MatchProfile::kNameUnits);
        }
        copyProfileName(entry.secondName, MatchEntry::kNameUnits, profile.name, MatchProfile::kNameUnits);
        entry.options = static_cast<uint16_t>(entry.options & ~kOptionHandicapMask);
        entry.rankingValueA = profile.rankingValue1;
        entry.rankingValueB = profile.rankingValue2;
        entry.setWins = profile.ratedWins;
        entry.rating = profile.rating;
        entry.decorationBytes[0] = profile.iconChara;
        entry.decorationBytes[1] = profile.iconFrame;
        entry.decorationBytes[2] = profile.iconBg;
        entry.homeRegion = profile.prefecture ? profile.prefecture : profile.region;
        entry.ratedMatches = profile.ratedMatches;
        // The affiliation a replay of the match shows for the player.
        entry.league = profile.league;
        entry.character = profile.character;
    }
}
