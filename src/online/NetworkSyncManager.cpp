#include "online/NetworkSyncManager.h"

#include "online/MatchingMessage.h"
#include "online/PeerSyncLink.h"

NetworkSyncManager::NetworkSyncManager(PeerSyncLink* link) : owner(link) {}

void NetworkSyncManager::apply(Entry& entry, const uint8_t message[4])
{
    switch (message[0]) {
    case 0: entry.value = message[3]; break;
    case 1: entry.ready = message[1]; break;
    case kTypeAgreed: entry.agreed = message[2]; break;
    case 3: force = 1; break;
    default: break;
    }
}

NetworkSyncManager::Entry* NetworkSyncManager::findEntry(uint32_t playerId)
{
    for (int i = 0; i < count && i < kMaxEntries; ++i)
        if (entries[i].playerId == playerId) return &entries[i];
    return nullptr;
}

void NetworkSyncManager::addPlayer(uint32_t playerId)
{
    if (findEntry(playerId) || count >= kMaxEntries) return;
    entries[count++] = Entry{playerId, 0, 0, 0};
}

void NetworkSyncManager::clear()
{
    for (Entry& e : entries) e = Entry{};
    count = 0;
    announced = 0;
    force = 0;
    answerDue = false;
    state = kIdle;
}

void NetworkSyncManager::receive(int sender, const uint8_t* payload, size_t length)
{
    if (length != 4 || !payload || !owner) return;
    Entry* e = findEntry(owner->getPlayerId(sender));
    if (!e) return;
    apply(*e, payload);
    // An announcement may come from a member that started again and so forgot ours: it is
    // told ours once more (an answer is not answered).
    if (payload[0] == kTypeAgreed && payload[1] != kAnswer && state >= kAnnounced) answerDue = true;
}

bool NetworkSyncManager::send(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3)
{
    if (!owner) return false;
    const uint8_t message[4] = {type, b1, b2, b3};
    uint8_t wire[MatchingMessage::kHeaderSize + sizeof message];
    const size_t size = MatchingMessage::write(wire, sizeof wire, MatchingMessage::kPeerReadiness, message, sizeof message);
    const bool sent = owner->sendReliable(wire, size);
    if (Entry* own = findEntry(owner->getPlayerId(owner->getLocalPlayerIndex()))) apply(*own, message);
    return sent;
}

int NetworkSyncManager::readySum() const
{
    int sum = 0;
    for (int i = 0; i < count && i < kMaxEntries; ++i) sum += entries[i].ready;
    return sum;
}

void NetworkSyncManager::restartCollecting()
{
    force = 0;
    for (Entry& e : entries) e.value = e.agreed = 0;
    state = kCollecting;
}

void NetworkSyncManager::update()
{
    // The answer repeats an announcement that still stands after this frame's checks: one
    // that no longer holds is not told again, and an announcement made this frame is news.
    const bool announcedBefore = state >= kAnnounced;
    step();
    if (answerDue && announcedBefore && state >= kAnnounced)
        send(kTypeAgreed, kAnswer, static_cast<uint8_t>(announced), 0);
    answerDue = false;
}

void NetworkSyncManager::step()
{
    switch (state) {
    case kIdle: return;
    case kCollecting:
        if (readySum() == target || force) {
            announced = count;
            send(kTypeAgreed, 0, static_cast<uint8_t>(count), 0);
            state = kAnnounced;
        }
        return;
    case kAnnounced: {
        // What was announced must still hold: the same count, the ready marks still adding up
        // (or the owner's start), and no member naming another count. A member who took his
        // mark back, or one who came or went, is agreed on again from the start.
        bool consistent = true, allAgreed = true;
        for (int i = 0; i < count && i < kMaxEntries; ++i) {
            if (entries[i].agreed != 0 && entries[i].agreed != announced) consistent = false;
            if (entries[i].agreed == 0) allAgreed = false;
        }
        if (!consistent || count != announced || !(force || readySum() == target)) return restartCollecting();
        if (allAgreed) state = kAgreed;
        return;
    }
    case kAgreed:
        // A member left (or joined): agree again.
        if (count != announced) restartCollecting();
        return;
    }
}
