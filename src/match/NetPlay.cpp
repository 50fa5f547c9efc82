#include "match/NetPlay.h"

#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/NetworkManager.h"
#include "platform/SysTime.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/RuleOptions.h"

#include <algorithm>
#include <cstring>

namespace Nubi::NetPlay {

namespace {
Exchange* g_exchange = nullptr;
} // namespace

Exchange* exchangeInstance() { return g_exchange; }

CriticalSection::CriticalSectionObj& coreLock()
{
    static CriticalSection::CriticalSectionObj lock;
    return lock;
}

// ---------------------------------------------------------------------------------------
// Hooks into the running match
// ---------------------------------------------------------------------------------------

void ManagerHooks::onSeed(uint32_t seed)
{
    if (managerInstance) managerInstance->setSeed(seed);
}

void ManagerHooks::onRuleOptions(const uint8_t record[12])
{
    std::memcpy(lastRuleOptions, record, sizeof lastRuleOptions);
    ++ruleOptionCount;
    if (gameMode) {
        RuleOptionsExchange exchange;
        std::memcpy(exchange.bytes, record, sizeof exchange.bytes);
        gameMode->setRuleOptions(exchange);
    }
}

void ManagerHooks::setPlayerFrame(int slot, uint32_t frame)
{
    if (Player::NubiPlayerBase* p = managerInstance ? managerInstance->getMatchPlayer(slot) : nullptr) p->setFrame(frame);
}

void ManagerHooks::syncOperatorFrame(int slot, uint32_t frame)
{
    if (Player::NubiPlayerBase* p = managerInstance ? managerInstance->getMatchPlayer(slot) : nullptr)
        p->syncOperatorFrame(frame);
}

void ManagerHooks::requestFieldOver(int slot)
{
    if (Player::NubiPlayerBase* p = managerInstance ? managerInstance->getMatchPlayer(slot) : nullptr)
        p->requestFieldOver();
}

bool ManagerHooks::playerFrame(int slot, uint32_t* frame)
{
    Player::NubiPlayerBase* p = managerInstance ? managerInstance->getMatchPlayer(slot) : nullptr;
    if (!p) return false;
    // A player declared the winner reports the frame of the declaration: the other machines
    // play their copy up to there and declare it on that frame.
    if (frame) *frame = p->getDeclaredFrame() ? p->getDeclaredFrame() : p->getFrame();
    return true;
}

// ---------------------------------------------------------------------------------------
// The frame-ordered queues
// ---------------------------------------------------------------------------------------

bool Exchange::Queue::push(const uint8_t* message, size_t length)
{
    // Room first: a full queue keeps every message it holds.
    if (count >= kQueueEntries) return false;
    const uint32_t frame = wordValue(getU32(message));
    // Messages of an equal or earlier frame stay ahead of the new one; a frameless one
    // stops the scan.
    int at = 0;
    while (at < count) {
        const uint32_t queued = wordValue(getU32(this->at(at)));
        if (queued != 0 && queued <= frame) ++at;
        else break;
    }
    for (int i = count; i > at; --i)
        std::memcpy(entries[(head + i) % kQueueEntries], entries[(head + i - 1) % kQueueEntries], kMessageSize);
    uint8_t* slot = entries[(head + at) % kQueueEntries];
    std::memset(slot, 0, kMessageSize);
    std::memcpy(slot, message, std::min<size_t>(length, kMessageSize));
    ++count;
    return true;
}

void Exchange::Queue::clear()
{
    head = count = 0;
    std::memset(entries, 0, sizeof entries);
}

// ---------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------

Exchange::Exchange(TaskBase* parent, int exchangeMode, const ExchangeConfig& config)
    : WorkClass(parent),
      mode(exchangeMode),
      playerCount(std::clamp(config.playerCount, 1, 4)),
      localSlot(std::clamp(config.localSlot, 0, 3)),
      matching(config.matching),
      network(config.network),
      hooks(config.hooks)
{
    std::memcpy(slotFlags, config.slotFlags, sizeof slotFlags);

    // Humans own themselves; the n-th computer slot goes to the (n mod h)-th human slot.
    int humans[4];
    int humanCount = 0;
    for (int s = 0; s < playerCount; ++s)
        if (!(slotFlags[s] & 0x200) && !(slotFlags[s] & 0x78)) {
            ownerTable[s] = static_cast<int8_t>(s);
            humans[humanCount++] = s;
        }
    int computers = 0;
    for (int s = 0; s < playerCount; ++s)
        if (!(slotFlags[s] & 0x200) && (slotFlags[s] & 0x78)) {
            ownerTable[s] = humanCount ? static_cast<int8_t>(humans[computers % humanCount]) : -1;
            ++computers;
        }

    if (matching) {
        matching->setGamePacketMode(0);
        matching->setReceiveCallback(&Exchange::receiveThunk, this);
        callbackRegistered = 1;
    }

    for (int s = 0; s < playerCount; ++s)
        if (ownerTable[s] == localSlot) localChannels |= static_cast<uint8_t>(1u << s);

    NetInputBufferDesc desc;
    desc.frameSize = 1;
    desc.maxFrames = 240;
    desc.channelCount = static_cast<uint8_t>(playerCount);
    desc.localMask = localChannels;
    desc.sendInterval = 2;
    inputBuffer.setup(desc, &gate);
    inputBuffer.setPeerMask(servedChannels());

    g_exchange = this;
    setMessageExchange(this);
    setExchangeRunning(true);
}

Exchange::~Exchange()
{
    if (matching) {
        matching->setGamePacketMode(0);
        if (callbackRegistered) matching->setReceiveCallback(nullptr, nullptr);
        if (matching->isGameLinkOpen()) matching->endGameLink();
    }
    if (g_exchange == this) {
        g_exchange = nullptr;
        setMessageExchange(nullptr);
        setExchangeRunning(false);
        setLeadLimit(0);
    }
    inputBuffer.destroy();
}

void Exchange::abortOnce()
{
    if (aborted) return;
    aborted = 1;
    if (network) network->abortMatch();
}

uint8_t Exchange::connectedMask() const
{
    if (!matching) return 0;
    const int count = std::clamp(matching->connectedPeerCount(), 0, 8);
    return static_cast<uint8_t>((1u << count) - 1);
}

uint8_t Exchange::countedPeers() const
{
    const uint8_t connected = connectedMask();
    uint8_t mask = 0;
    for (int s = 0; s < playerCount; ++s) {
        if (s == localSlot) continue;
        const int c = matching ? matching->connectionOfSlot(s) : -1;
        // Only machines that play a human slot of their own take part.
        if (c >= 0 && c < 8 && (connected & (1u << c)) && ownerTable[s] == s) mask |= static_cast<uint8_t>(1u << s);
    }
    return mask;
}

uint8_t Exchange::servedChannels() const
{
    // Every channel of a connected peer machine, its computers' as well as its own: each pair
    // of a local and a remote channel carries the acknowledgements of the other direction.
    const uint8_t peers = countedPeers();
    uint8_t mask = 0;
    for (int s = 0; s < 4; ++s)
        if (peers & (1u << s)) mask |= slotsOwnedBy(s);
    return mask;
}

uint8_t Exchange::slotsOwnedBy(int machineSlot) const
{
    uint8_t mask = 0;
    for (int s = 0; s < playerCount; ++s)
        if (machineSlot >= 0 && ownerTable[s] == machineSlot) mask |= static_cast<uint8_t>(1u << s);
    return mask;
}

// ---------------------------------------------------------------------------------------
// Ownership
// ---------------------------------------------------------------------------------------

bool Exchange::isSlotEmpty(int slot) const
{
    return slot < 0 || slot >= playerCount || (slotFlags[slot] & 0x200) != 0;
}

int Exchange::isOwnedLocally(int slot) const
{
    if (isSlotEmpty(slot)) return kSlotEmpty;
    return ownerTable[slot] == localSlot ? 1 : 0;
}

bool Exchange::isOwnedHere(int slot) const { return !isSlotEmpty(slot) && ownerTable[slot] == localSlot; }

bool Exchange::hasSentEnd(int slot) const { return slot >= 0 && slot < 4 && inputEnded[slot] != 0; }

bool Exchange::ownerEndFrame(int slot, uint32_t* frame) const
{
    if (slot < 0 || slot >= 4 || !inputEnded[slot] || isOwnedHere(slot)) return false;
    if (frame) *frame = endFrames[slot];
    return true;
}

// ---------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------

void Exchange::update()
{
    inputBuffer.setPeerMask(servedChannels());
    // The input packets also carry how far each local player has played (the copies
    // elsewhere never play past it), and a player advances between pieces without writing a
    // byte. That report is not acknowledged, so every send opportunity carries it, new input
    // or not: a lost report is repeated two frames later instead of leaving both cabinets
    // waiting for each other.
    for (int s = 0; s < playerCount; ++s)
        if (localChannels & (1u << s)) inputBuffer.requestSend(s);
    inputBuffer.sendPending();
    sendLineProbes();
    for (int tries = 0; tries < kSendTriesPerFrame && ringSize > 0; ++tries) {
        RingEntry& e = ring[ringHead];
        if (!matching || !matching->sendToPeer(e.destination, e.message, static_cast<size_t>(e.length))) continue;
        ringHead = (ringHead + 1) % kRingEntries;
        --ringSize;
    }
}

bool Exchange::sendToPeers(const Message& message)
{
    const uint8_t peers = countedPeers();
    int n = 0;
    for (int s = 0; s < 4; ++s)
        if (peers & (1u << s)) ++n;
    if (ringSize + n > kRingEntries) return false;
    for (int s = 0; s < 4; ++s) {
        if (!(peers & (1u << s))) continue;
        RingEntry& e = ring[(ringHead + ringSize) % kRingEntries];
        e.destination = static_cast<uint8_t>(s);
        e.length = message.length;
        std::memcpy(e.message, message.bytes, kMessageSize);
        ++ringSize;
    }
    return true;
}

bool Exchange::sendDirect(const Message& message)
{
    return matching && matching->sendToAll(message.bytes, static_cast<size_t>(message.length));
}

bool Exchange::sendSeed(uint32_t seed) { return sendDirect(buildSeed(seed)); }

bool Exchange::sendRuleOptions(const uint16_t values[5], uint8_t counter)
{
    if (!agreed) return false;
    return sendToPeers(buildRuleOptions(values, counter, static_cast<uint8_t>(agreed)));
}

// ---------------------------------------------------------------------------------------
// The lead of the match
// ---------------------------------------------------------------------------------------

namespace {
// The probes' clock: the low 32 bits of the monotonic microseconds (differences wrap right).
uint32_t probeClock() { return static_cast<uint32_t>(sysMonotonicUs()); }
} // namespace

void Exchange::sendLineProbes()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    // Echoes first: they are what the peer measures by, so they leave on the frame the probe
    // was taken in.
    for (int s = 0; s < 4; ++s) {
        Echo& e = echoes[s];
        if (!e.pending) continue;
        e.pending = 0;
        const Message m = buildLineProbe(localSlot, e.number, e.clockUs, true);
        if (matching) matching->sendGamePacket(s, m.bytes, static_cast<size_t>(m.length));
    }
    if (!handshakeOpen || agreed || !isLeader() || !matching) return;
    const uint8_t peers = countedPeers();
    if (!peers || probeTurns++ % kProbeInterval != 0) return;
    const uint32_t number = ++probeNumber & kFrameFieldMask;
    const uint32_t clock = probeClock();
    probeClocks[number % kProbeSlots] = clock;
    const Message m = buildLineProbe(localSlot, number, clock, false);
    for (int s = 0; s < 4; ++s)
        if (peers & (1u << s)) matching->sendGamePacket(s, m.bytes, static_cast<size_t>(m.length));
}

void Exchange::takeLineProbe(int peer, const Message& m)
{
    const uint32_t number = m.value();
    const uint32_t clock = getU32(m.bytes + 8);
    if (m.bytes[4] == 0) {
        // Only the machine that leads measures; a probe is echoed as it came.
        if (!matching || peer != matching->hostSlot()) return drop(Drop::kBadProbe);
        echoes[peer] = {1, number, clock};
        return;
    }
    if (m.bytes[4] != 1) return drop(Drop::kBadProbe);
    if (!isLeader()) return drop(Drop::kBadProbe);
    // An echo counts only for one of the last probes sent, with the clock it went out with:
    // a stale, repeated or made-up echo cannot change the measure. One of a probe never sent
    // is refused; a late or repeated one is what a line does, and is only passed over.
    const uint32_t sent = probeNumber & kFrameFieldMask;
    const uint32_t age = (sent - number) & kFrameFieldMask;
    if (number == 0 || number > sent) return drop(Drop::kBadProbe);
    if (age >= kProbeSlots || probeClocks[number % kProbeSlots] != clock) return;
    probeClocks[number % kProbeSlots] = 0;
    if (agreed) return;
    const uint32_t trip = probeClock() - clock;
    if (trip > roundTripMaxUs) roundTripMaxUs = trip;
    ++roundTrips;
}

uint32_t Exchange::agreeLead()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    if (agreed || !isLeader()) return agreed;
    const uint64_t now = sysMonotonicMs();
    if (!measureStartMs) measureStartMs = now ? now : 1;
    if (roundTrips < kLeadSamples && now - measureStartMs < kLeadMeasureMs) return 0;
    // Nothing measured in all that time: the line loses nearly everything, and only the
    // longest lead keeps such a match from being held back.
    agreed = roundTrips ? chooseLeadFrames(roundTripMaxUs) : kLeadMax;
    setLeadLimit(agreed);
    return agreed;
}

bool Exchange::fixLead(uint32_t frames)
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    if (agreed || !isLeader()) return false;
    agreed = std::clamp(frames, kLeadMin, kLeadMax);
    setLeadLimit(agreed);
    return true;
}

bool Exchange::takeLead(uint32_t lead)
{
    if (!isValidLead(lead) || (agreed && lead != agreed)) {
        drop(Drop::kBadLead);
        abortOnce();
        return false;
    }
    agreed = lead;
    setLeadLimit(agreed);
    return true;
}

bool Exchange::requireAgreedLead()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    if (agreed) return true;
    abortOnce();
    return false;
}

bool Exchange::sendRuleOptions(const RuleOptionsExchange& options, uint8_t counter)
{
    uint16_t values[5];
    for (int i = 0; i < 5; ++i) values[i] = getU16(options.bytes + 2 + 2 * i);
    return sendRuleOptions(values, counter);
}

bool Exchange::sendPlayerEnd(int slot, uint32_t frame, bool inputEndedFlag, bool overRequest)
{
    if (!isOwnedHere(slot)) return false;
    if (!sendToPeers(buildPlayerEnd(slot, frame, inputEndedFlag, overRequest))) return false;
    if (inputEndedFlag) inputEnded[slot] = 1;
    return true;
}

bool Exchange::sendMenuCommand(int sender, uint8_t command, bool queued, uint32_t value)
{
    const Message m = buildMenuCommand(sender, value, command, queued, matching && matching->isHost());
    return queued ? sendToPeers(m) : sendDirect(m);
}

bool Exchange::proposeHalt(uint32_t frame)
{
    if (frame >= 0xFFFFFFFDu) return false;
    if (!sendToPeers(buildHaltFrame(localSlot, frame))) return false;
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    uint32_t& own = haltProposals[localSlot];
    if (own == 0 || own > frame + 2) own = frame + 2;
    return true;
}

void Exchange::clearHaltProposals()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    std::memset(haltProposals, 0, sizeof haltProposals);
}

namespace {

// The earlier frame wins, ties to the smaller player.
void keepEarlierAnnouncement(Exchange::PauseAnnouncement& stored, uint32_t frame, uint8_t openerPlusOne)
{
    if (stored.openerPlusOne == 0 || frame < stored.frame ||
        (frame == stored.frame && openerPlusOne < stored.openerPlusOne)) {
        stored.frame = frame;
        stored.openerPlusOne = openerPlusOne;
    }
}

} // namespace

bool Exchange::announcePause(uint32_t pauseFrame, int opener)
{
    if (opener < 0 || opener >= playerCount) return false;
    const uint32_t frame = pauseFrame & kFrameFieldMask;
    const uint8_t openerPlusOne = static_cast<uint8_t>(opener + 1);
    if (!sendToPeers(buildPauseAnnouncement(localSlot, frame, openerPlusOne))) return false;
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    keepEarlierAnnouncement(pauseAnnouncements[localSlot], frame, openerPlusOne);
    return true;
}

Exchange::PauseAnnouncement Exchange::pauseAnnouncement(int slot) const
{
    if (slot < 0 || slot >= 4) return {};
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    return pauseAnnouncements[slot];
}

int Exchange::pendingPauseOpener() const
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    for (int s = 0; s < playerCount; ++s)
        if (s != localSlot && pauseAnnouncements[s].openerPlusOne != 0) return pauseAnnouncements[s].openerPlusOne - 1;
    return -1;
}

void Exchange::clearPauseAnnouncements()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    for (PauseAnnouncement& a : pauseAnnouncements) a = {};
}

bool Exchange::takeMenuCommand(uint8_t out[8])
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    uint8_t message[kMessageSize];
    if (peekMessage(8, kTypeMenuCommand, message, true)) {
        std::memcpy(out, message, 8);
        return true;
    }
    if (wordType(getU32(pauseValue)) != kTypeMenuCommand) return false;
    std::memcpy(out, pauseValue, 8);
    std::memset(pauseValue, 0, sizeof pauseValue);
    return true;
}

int Exchange::queuedLeaderCommand() const
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    for (int i = 0; i < queueCMenu.count; ++i) {
        const uint8_t* m = queueCMenu.at(i);
        if (wordType(getU32(m)) == kTypeMenuCommand && m[6] == 1 && m[4] != 0) return m[4];
    }
    return 0;
}

void Exchange::clearMenuCommands()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    queueCMenu.clear();
    std::memset(pauseValue, 0, sizeof pauseValue);
}

bool Exchange::takeHandicapValue(int slot, uint8_t out[4])
{
    if (slot < 0 || slot >= 4) return false;
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    if (wordType(getU32(handicapValues[slot])) != kTypeHandicapMenu || handicapValues[slot][4] == 0) return false;
    std::memcpy(out, handicapValues[slot] + 4, 4);
    std::memset(handicapValues[slot], 0, sizeof handicapValues[slot]);
    return true;
}

bool Exchange::isLeader() const { return !matching || matching->isHost(); }

bool Exchange::isSlotMachineConnected(int slot) const
{
    if (slot == localSlot) return true;
    return slot >= 0 && slot < playerCount && (countedPeers() & (1u << slot)) != 0;
}

bool Exchange::Gate::send(int sourceChannel, int destination, const uint8_t* data, size_t length)
{
    uint32_t frame = 0;
    if (!owner->hooks || !owner->hooks->playerFrame(sourceChannel, &frame)) {
        // Without a player the packet still carries the channel's newest frame.
        const NetInputBuffer::Channel* c = owner->inputBuffer.channel(sourceChannel);
        if (!c) return false;
        frame = c->written;
    }
    Message m;
    if (!buildInputPacket(sourceChannel, frame, data, length, m)) return false;
    // The destination is a channel; the packet goes to the machine that plays it (a computer
    // slot's packets go to its owner's machine).
    const int machine = owner->owner(destination);
    return machine >= 0 && owner->matching &&
           owner->matching->sendGamePacket(machine, m.bytes, static_cast<size_t>(m.length));
}

// ---------------------------------------------------------------------------------------
// Start barrier
// ---------------------------------------------------------------------------------------

bool Exchange::runStartBarrier()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    const uint16_t peers = countedPeers();
    // A wait that outlasts its limit ends the match instead of holding the cabinet.
    if (barrierStep >= 1 && barrierStep <= 4 && sysMonotonicMs() - barrierStartMs >= kBarrierLimitMs) {
        abortOnce();
        return false;
    }
    switch (barrierStep) {
    case 0:
        readyMask = nextReadyMask;
        nextReadyMask = 0;
        ++barrier;
        barrierStep = 1;
        barrierStartMs = sysMonotonicMs();
        [[fallthrough]];
    case 1:
        if (sendDirect(buildStartBarrier(barrier, 0))) {
            barrierStep = 2;
            barrierRetries = 0;
        }
        return false;
    case 2:
        if ((readyMask & peers) == peers) {
            barrierStep = 3;
        } else if (++barrierRetries > kBarrierRetryLimit) {
            barrierStep = 1;
            return false;
        } else {
            return false;
        }
        [[fallthrough]];
    case 3:
        if (sendDirect(buildStartBarrier(barrier, 1))) {
            barrierStep = 4;
            barrierRetries = 0;
        }
        return false;
    case 4:
        if ((confirmedMask & peers) == peers) {
            barrierStep = 0;
            readyMask = confirmedMask = 0;
            barrierRetries = 0;
            return true;
        }
        if (++barrierRetries > kBarrierRetryLimit) barrierStep = 1;
        return false;
    default:
        barrierStep = 0;
        return false;
    }
}

void Exchange::reset()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    ringHead = ringSize = 0;
    for (Queue& q : queuesA) q.clear();
    for (Queue& q : queuesB) q.clear();
    queueCMenu.clear();
    std::memset(haltProposals, 0, sizeof haltProposals);
    std::memset(handicapValues, 0, sizeof handicapValues);
    std::memset(handicapSteps, 0, sizeof handicapSteps);
    std::memset(pauseValue, 0, sizeof pauseValue);
    for (PauseAnnouncement& a : pauseAnnouncements) a = {};
    std::memset(inputEnded, 0, sizeof inputEnded);
    std::memset(endFrames, 0, sizeof endFrames);
    std::memset(ownerFrames, 0, sizeof ownerFrames);
    handshakeOpen = 1;
}

void Exchange::clearMenuQueues()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    for (Queue& q : queuesB) q.clear();
    queueCMenu.clear();
    std::memset(handicapValues, 0, sizeof handicapValues);
    std::memset(handicapSteps, 0, sizeof handicapSteps);
    std::memset(pauseValue, 0, sizeof pauseValue);
}

// ---------------------------------------------------------------------------------------
// Input channels
// ---------------------------------------------------------------------------------------

void Exchange::resetInputs()
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    inputBuffer.reset(static_cast<uint8_t>(inputBuffer.generation() + 1));
    inputBuffer.setPeerMask(servedChannels());
    std::memset(inputFrames, 0, sizeof inputFrames);
    std::memset(inputEnded, 0, sizeof inputEnded);
    std::memset(endFrames, 0, sizeof endFrames);
    std::memset(ownerFrames, 0, sizeof ownerFrames);
    receiveCeiling = UINT32_MAX;
}

void Exchange::pushInputByte(int slot, uint8_t byte)
{
    if (isOwnedLocally(slot) != 1) return;
    // 0xFF is no command: it asks for the channels to go out now.
    if (byte == 0xFF) {
        inputBuffer.sendNow = 1;
        return;
    }
    storeInputByte(slot, byte);
}

void Exchange::pushComputerWait(int slot)
{
    if (isOwnedLocally(slot) != 1) return;
    storeInputByte(slot, kComputerWaitByte);
}

void Exchange::storeInputByte(int slot, uint8_t byte)
{
    const uint32_t n = inputFrames[slot] + 1;
    // The owner's field waits while the channel has no room (see hasRoomForInput), so only a
    // byte written past that wait is refused; the match ends rather than leave a peer so far
    // behind that the channel stops serving it.
    if (!inputBuffer.hasRoom(slot) || !inputBuffer.write(slot, n, byte)) {
        abortOnce();
        return;
    }
    inputFrames[slot] = n;
}

bool Exchange::readInput(int slot, uint8_t* command)
{
    if (isSlotEmpty(slot) || isOwnedHere(slot)) return false;
    return inputBuffer.read(slot, command);
}

bool Exchange::peekInput(int slot, uint8_t* command) const
{
    if (isSlotEmpty(slot) || isOwnedHere(slot)) return false;
    return inputBuffer.peek(slot, command);
}

// ---------------------------------------------------------------------------------------
// Player ends
// ---------------------------------------------------------------------------------------

bool Exchange::peekMessage(int queue, int type, uint8_t* out, bool take)
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    Queue* q = nullptr;
    if (queue >= 0 && queue < 4) q = &queuesA[queue];
    else if (queue >= 4 && queue < 8) q = &queuesB[queue - 4];
    else if (queue == 8) q = &queueCMenu;
    if (!q || q->count == 0) return false;
    const uint8_t* head = q->at(0);
    if (wordType(getU32(head)) != type) return false;
    if (out) std::memcpy(out, head, kMessageSize);
    if (take) {
        std::memset(q->entries[q->head], 0, kMessageSize);
        q->head = (q->head + 1) % kQueueEntries;
        --q->count;
    }
    return true;
}

void Exchange::processPlayerMessages(int slot)
{
    if (slot < 0 || slot >= playerCount || isOwnedLocally(slot) == 1) return;
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    uint8_t message[kMessageSize];
    if (queuesA[slot].count > 0) {
        const uint8_t* head = queuesA[slot].at(0);
        if (wordType(getU32(head)) == kTypePlayerEnd && head[4] != 0) {
            peekMessage(slot, kTypePlayerEnd, message, true);
            const uint32_t frame = wordValue(getU32(message));
            // The copy here does not jump to the owner's frame: it keeps replaying the
            // owner's bytes up to it, and the manager declares it there (see decide), so
            // both cabinets end the player's game on the same state.
            if (hooks) hooks->syncOperatorFrame(slot, frame);
            endFrames[slot] = frame;
            inputEnded[slot] = 1;
        }
    }
    applyPlayerEnd(slot, true);
}

bool Exchange::applyPlayerEnd(int slot, bool onlyOver)
{
    if (slot < 0 || slot >= playerCount) return false;
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    Queue& q = queuesA[slot];
    if (q.count == 0) return false;
    const uint8_t* head = q.at(0);
    if (wordType(getU32(head)) != kTypePlayerEnd || head[4] != 0) return false;
    const bool over = head[5] != 0;
    if (onlyOver && !over) return false;
    const uint32_t frame = wordValue(getU32(head));
    if (hooks) {
        hooks->setPlayerFrame(slot, frame);
        if (over) hooks->requestFieldOver(slot);
    }
    peekMessage(slot, kTypePlayerEnd, nullptr, true);
    return true;
}

// ---------------------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------------------

void Exchange::receiveThunk(int connection, const uint8_t* message, size_t length, void* user)
{
    if (user) static_cast<Exchange*>(user)->onReceive(connection, message, length);
}

bool Exchange::queuedPlayerEnd(const Queue& queue, const Message& message)
{
    for (int i = 0; i < queue.count; ++i) {
        const uint8_t* queued = queue.at(i);
        if (wordType(getU32(queued)) == kTypePlayerEnd && queued[4] == message.bytes[4] && queued[5] == message.bytes[5])
            return true;
    }
    return false;
}

bool Exchange::pushOrAbort(Queue& queue, const Message& message)
{
    if (queue.push(message.bytes, static_cast<size_t>(message.length))) return true;
    abortOnce();
    return false;
}

uint32_t Exchange::totalDrops() const
{
    uint32_t total = 0;
    for (uint32_t d : drops) total += d;
    return total;
}

void Exchange::onReceive(int connection, const uint8_t* data, size_t length)
{
    CriticalSection::CriticalSectionObj::ScopedLock lock(&coreLock());
    Message m;
    if (decodeMessage(data, length, m) != DecodeResult::kOk) return drop(Drop::kDecode);
    const int p = matching ? matching->peerOfConnection(connection) : connection;
    // The peer is named by the slot its machine plays: a known, remote, human slot.
    if (p < 0 || p >= playerCount || p == localSlot || ownerTable[p] != p) return drop(Drop::kNotOwner);
    const int type = m.type();
    const int sender = m.sender();

    switch (type) {
    case kTypeStartBarrier:
        if (m.bytes[5] != 0) confirmedMask |= static_cast<uint16_t>(1u << p);
        else if (m.bytes[4] == barrier) readyMask |= static_cast<uint16_t>(1u << p);
        else if (m.bytes[4] == static_cast<uint8_t>(barrier + 1)) nextReadyMask |= static_cast<uint16_t>(1u << p);
        return;
    case kTypeLineProbe:
        return takeLineProbe(p, m);
    case kTypeSeed:
    case kTypeRuleOptions:
        if (!matching || p != matching->hostSlot()) return drop(Drop::kNotHost);
        if (!handshakeOpen) return drop(Drop::kHandshakeOver);
        if (type == kTypeSeed) {
            if (hooks) hooks->onSeed(getU32(m.bytes + 4));
        } else {
            // The lead comes with the options: a record without a valid one is refused.
            if (!takeLead(m.bytes[15])) return;
            uint8_t record[12] = {};
            record[1] = m.bytes[14];
            std::memcpy(record + 2, m.bytes + 4, 10);
            if (hooks) hooks->onRuleOptions(record);
        }
        return;
    default:
        break;
    }

    // Everything else speaks for a slot: it must be in the match and owned by the sender.
    if (sender >= playerCount) return drop(Drop::kSender);
    if (ownerTable[sender] != p) return drop(Drop::kNotOwner);

    switch (type) {
    case kTypePlayerEnd:
        // The owner sends each kind of end (lost, input ended, over request) once a game, and
        // the game takes it before the next one: a second of a kind still waiting repeats it.
        // It is dropped, so that a peer repeating itself cannot fill the queue and end the match.
        if (queuedPlayerEnd(queuesA[sender], m)) return drop(Drop::kDuplicate);
        pushOrAbort(queuesA[sender], m);
        return;
    case kTypeHandicapMenu: {
        const int pos = m.bytes[6];
        if (pos >= playerCount) return drop(Drop::kBadTarget);
        // A machine reports only its own phase, and speaks only for the slots it chooses for:
        // its own, and the computers when it is the machine of slot 0.
        const bool computer = (slotFlags[pos] & 0x78) != 0 && !(slotFlags[pos] & kSlotEmpty);
        if (m.bytes[7] != 0 ? pos != sender : !(ownerTable[pos] == p || (computer && ownerTable[0] == p)))
            return drop(Drop::kBadTarget);
        if (m.bytes[7] != 0) handicapSteps[pos] = m.bytes[7];
        else if (!(m.bytes[5] & 0x80)) std::memcpy(handicapValues[pos], m.bytes, 8);
        else pushOrAbort(queuesB[pos], m);
        return;
    }
    case kTypeMenuCommand:
        // Whether the command speaks for the leading machine is this machine's knowledge of
        // the match, never the sender's own claim.
        m.bytes[6] = matching && p == matching->hostSlot() ? 1 : 0;
        if (m.bytes[5] == 0) std::memcpy(pauseValue, m.bytes, 8);
        else pushOrAbort(queueCMenu, m);
        return;
    case kTypeHaltFrame: {
        if (m.bytes[4] != 0) {
            if (m.bytes[4] > playerCount) return drop(Drop::kBadTarget);
            keepEarlierAnnouncement(pauseAnnouncements[sender], m.value(), m.bytes[4]);
        }
        const uint32_t v = getU32(m.bytes + 8);
        // A proposal near the top of the range would wrap to "none".
        if (v != 0 && v < 0xFFFFFFFEu) {
            uint32_t& stored = haltProposals[sender];
            if (stored == 0 || stored >= v + 1) stored = v + 1;
        }
        return;
    }
    case kTypeInputPacket: {
        const NetInputBuffer::ReceiveResult r =
            inputBuffer.onReceive(m.bytes + kWordSize, static_cast<size_t>(m.length - kWordSize), p, slotsOwnedBy(p),
                                  receiveCeiling);
        if (r == NetInputBuffer::ReceiveResult::kStored || r == NetInputBuffer::ReceiveResult::kDuplicate) {
            // The packet's frame field: how far the owner's player has played (packets may
            // come out of order, so only the highest counts).
            const uint32_t frame = m.value();
            if (frame > ownerFrames[sender]) ownerFrames[sender] = frame;
        } else if (r == NetInputBuffer::ReceiveResult::kBeyondLead) {
            drop(Drop::kBeyondLead);
        } else if (r != NetInputBuffer::ReceiveResult::kStale) {
            drop(Drop::kBadPacket);
        }
        return;
    }
    default:
        return drop(Drop::kDecode);
    }
}

} // namespace Nubi::NetPlay
