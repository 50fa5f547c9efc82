/*
 * Keeps the peers of a match in step: a frame is played only when every player's record for it has
 * arrived. Each update submits the local record, which travels in groups of delay_ frames, and
 * then moves readPos on by one if the next ring slot is complete; receive stores the peers' groups
 * in the same ring. The states run from idle through setup and hello to running, and endFrameSync
 * leads back to idle by way of one more update. In frameCounts the local entry counts frames
 * played, while a remote entry counts frames received, starting from -1.
 */
#include "online/FrameSync.h"

#include "online/MatchingMessage.h"
#include "online/PeerSyncLink.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes up to the last non-zero one.
int usedBytes(const uint8_t* record)
{
    // Trailing zeros need not travel, since the receiver unpacks into zeroed records. An all-zero
    // record has length 0.
    for (int i = FrameSync::kRecordSize; i > 0; --i)
        if (record[i - 1]) return i;
    return 0;
}

} // namespace

// With a null link beginMatch never leaves idle, which is why the running steps use owner
// unchecked.
FrameSync::FrameSync(PeerSyncLink* link) : owner(link) {}

void FrameSync::beginMatch()
{
    if (state_ != kIdle || !owner) return;
    playerCount = static_cast<uint8_t>(std::clamp(owner->getPlayerCount(), 0, kMaxPlayers));
    // One bit per player: 2 players give 0b11.
    playerMask = static_cast<uint8_t>((1u << playerCount) - 1);
    localIndex = owner->getLocalPlayerIndex();
    // An index out of range leaves ownBit 0, and then submitLocalRecord and receive do nothing for
    // the match.
    ownBit = localIndex >= 0 && localIndex < kMaxPlayers ? static_cast<uint8_t>(1u << localIndex) : 0;
    // Starting at the full interval makes the first stepHello send at once instead of waiting an
    // interval.
    helloTimer = kHelloInterval;
    state_ = kSetupPending;
}

void FrameSync::update()
{
    switch (state_) {
    case kIdle: return;
    case kSetupPending: return setup();
    case kHello: return stepHello();
    case kRunning: return stepRunning();
    case kStopping:
        flags = 0;
        state_ = kIdle;
        return;
    }
}

void FrameSync::setup()
{
    flags = 0;
    // D, the group length: a longer group means fewer messages but a longer wait before an input
    // is played. With D 3, the record submitted while slot 1 is current is played at slot 6.
    delay_ = playerCount == 2 ? 3 : 5;
    for (GroupBuffer& g : groups) {
        std::memset(g.records, 0, sizeof g.records);
        g.count = g.usedLength = 0;
        g.flags = 3;
    }
    currentGroup = 0;
    readPos = 0;
    completePos = delay_ - 1;
    for (int p = 0; p < kMaxPlayers; ++p) {
        // -1 marks that no group has been sent or received yet; submitLocalRecord tests for it to
        // send the opening empty frames.
        frameCounts[p] = -1;
        lastWritten[p] = delay_ - 1;
        nextPos[p] = delay_;
    }
    // The first D frames of every player are empty and present: the match starts on them.
    std::memset(ring, 0, sizeof ring);
    std::memset(present, 0, sizeof present);
    for (int i = 0; i < delay_; ++i) present[i] = playerMask;
    helloMask_ = ownBit;
    state_ = kHello;
}

bool FrameSync::sendMessage(uint16_t kind, const uint8_t* payload, size_t length, int to)
{
    const size_t size = MatchingMessage::write(sendBuffer, sizeof sendBuffer, kind, payload, length);
    if (!size || !owner) return false;
    return to < 0 ? owner->sendReliable(sendBuffer, size) : owner->sendReliableTo(to, sendBuffer, size);
}

void FrameSync::stepHello()
{
    if (++helloTimer > kHelloInterval - 1) {
        helloTimer = 0;
        const uint8_t hello[2] = {helloMask_, 1};
        // Only players not heard from yet are asked. The 1 in the second byte requests a reply.
        for (int p = 0; p < kMaxPlayers; ++p)
            if ((playerMask & (1u << p)) && !(helloMask_ & (1u << p)))
                sendMessage(MatchingMessage::kFrameSyncHello, hello, sizeof hello, p);
    }
    if (helloMask_ == playerMask) {
        flags |= kFlagRunning;
        state_ = kRunning;
    }
}

void FrameSync::stepRunning()
{
    // Submitting comes first, because the advance below requires this frame's record to be in.
    submitLocalRecord();
    if (!(flags & kFlagRunning) || (flags & kFlagHold) || !(flags & kFlagSubmitted) || owner->isResultQueued()) return;
    const int next = (readPos + 1) % kRingFrames;
    if ((present[next] & playerMask) == playerMask) {
        // The played slot loses its marks so that it does not pass as complete when the ring comes
        // round again. Its bytes stay, and a later repeat message may still read them.
        present[readPos] = 0;
        readPos = next;
        ++frameCounts[localIndex];
        // Clearing the submitted flag lets the next update take a new record. During a stall it
        // stays set, so the same frame is not submitted twice.
        flags &= ~(kFlagSubmitted | kFlagWaiting);
    } else {
        flags |= kFlagWaiting;
    }
}

void FrameSync::storeGroup(int player, const uint8_t* records, int recordLength, int recordCount)
{
    for (int i = 0; i < recordCount; ++i) {
        uint8_t* slot = ringRecord((nextPos[player] + i) % kRingFrames, player);
        // Zeroing first pads a short record and makes an empty frame when there are no records.
        std::memset(slot, 0, kRecordSize);
        if (records && recordLength) std::memcpy(slot, records + i * recordLength, static_cast<size_t>(recordLength));
        present[(nextPos[player] + i) % kRingFrames] |= static_cast<uint8_t>(1u << player);
    }
    nextPos[player] = (nextPos[player] + recordCount) % kRingFrames;
    // Adding kRingFrames - 1 instead of subtracting 1 keeps the index from going negative when
    // nextPos has wrapped to 0.
    lastWritten[player] = (nextPos[player] + kRingFrames - 1) % kRingFrames;
}

void FrameSync::submitLocalRecord()
{
    if (!(flags & kFlagRunning) || (flags & kFlagHold) || owner->isResultQueued() || !ownBit ||
        (flags & kFlagSubmitted))
        return;
    // The first time: D empty frames, so the peers can start as well.
    if (frameCounts[localIndex] == -1) {
        if (!sendMessage(MatchingMessage::kFrameSyncUniform, nullptr, 0, -1)) return;
        storeGroup(localIndex, nullptr, 0, delay_);
        frameCounts[localIndex] = 0;
        flags |= kFlagSubmitted;
        return;
    }
    GroupBuffer& g = groups[currentGroup];
    const int c = g.count;
    uint8_t* record = g.records[c];
    g.usedLength = static_cast<uint16_t>(std::max<int>(g.usedLength, usedBytes(record)));
    // Bit 2 of the group's flags means that the whole group equals the last record stored for this
    // player, bit 1 that its records equal one another. Both start set and are only ever cleared
    // while the group fills.
    if (c == 0 && (g.flags & 2) && std::memcmp(record, ringRecord(lastWritten[localIndex], localIndex), kRecordSize) != 0)
        g.flags &= ~2;
    // usedLength already covers both records, so the bytes beyond it are zero in each and need no
    // comparison; 5 is rounded up to 8. A difference inside the group rules out both short forms.
    if (c > 0 && delay_ > 1 && (g.flags & 1) &&
        std::memcmp(record, g.records[c - 1], std::min<size_t>((g.usedLength + 3u) & ~3u, kRecordSize)) != 0)
        g.flags &= ~3;
    if (c + 1 < delay_) {
        g.count = static_cast<uint16_t>(c + 1);
        // The next record starts as a copy of this one, so whatever the caller does not rewrite
        // carries over.
        std::memcpy(g.records[c + 1], record, kRecordSize);
        flags |= kFlagSubmitted;
        return;
    }

    // The group is complete: the smallest message that says it.
    bool sent;
    if (g.flags & 2) {
        sent = sendMessage(MatchingMessage::kFrameSyncRepeat, nullptr, 0, -1);
    } else if (g.flags & 1) {
        sent = sendMessage(MatchingMessage::kFrameSyncUniform, g.records[0], g.usedLength, -1);
    } else {
        uint8_t packed[kMaxDelay * kRecordSize];
        // All records are cut to the longest used length: with D 3 and lengths 2, 5 and 4, the
        // message has 15 bytes, and the receiver gets 5 back from 15 / 3.
        for (int i = 0; i < delay_; ++i) std::memcpy(packed + i * g.usedLength, g.records[i], g.usedLength);
        sent = sendMessage(MatchingMessage::kFrameSyncGroup, packed, static_cast<size_t>(g.usedLength) * delay_, -1);
    }
    // A group the channel did not take is tried again next frame; the match waits meanwhile.
    if (!sent) return;
    // Stored only after the send succeeded, so the local ring holds just what the peers were sent.
    // It must also precede the buffer swap, which seeds the new group with this one's last record.
    storeGroup(localIndex, &g.records[0][0], kRecordSize, delay_);
    GroupBuffer& other = groups[1 - currentGroup];
    std::memset(other.records, 0, sizeof other.records);
    std::memcpy(other.records[0], g.records[delay_ - 1], kRecordSize);
    other.count = other.usedLength = 0;
    other.flags = 3;
    currentGroup = 1 - currentGroup;
    flags |= kFlagSubmitted;
}

void FrameSync::receive(int sender, uint16_t kind, const uint8_t* payload, size_t length)
{
    // The state test relies on the order of the enum. Messages are still taken while running, so a
    // peer that is still in hello gets its reply.
    if (!ownBit || sender < 0 || sender >= kMaxPlayers || !(playerMask & (1u << sender)) || sender == localIndex ||
        state_ < kHello || state_ > kRunning) {
        ++refused;
        return;
    }
    if (kind == MatchingMessage::kFrameSyncHello) {
        if (length != 2) {
            ++refused;
            return;
        }
        helloMask_ |= static_cast<uint8_t>(1u << sender);
        if (payload[1]) {
            // The 0 asks for no further reply; otherwise two peers would answer each other without
            // end.
            const uint8_t reply[2] = {helloMask_, 0};
            sendMessage(MatchingMessage::kFrameSyncHello, reply, sizeof reply, sender);
        }
        return;
    }

    // A group: every length is checked before a byte of it is stored.
    uint8_t records[kMaxDelay * kRecordSize] = {};
    const int d = delay_;
    if (kind == MatchingMessage::kFrameSyncGroup) {
        if (length % static_cast<size_t>(d) != 0 || length / static_cast<size_t>(d) > kRecordSize) {
            ++refused;
            return;
        }
        const size_t l = length / static_cast<size_t>(d);
        for (int i = 0; i < d; ++i) std::memcpy(records + i * kRecordSize, payload + i * l, l);
    } else if (kind == MatchingMessage::kFrameSyncUniform) {
        if (length > kRecordSize) {
            ++refused;
            return;
        }
        for (int i = 0; i < d; ++i)
            if (length) std::memcpy(records + i * kRecordSize, payload, length);
    } else if (kind == MatchingMessage::kFrameSyncRepeat) {
        if (length != 0) {
            ++refused;
            return;
        }
        // Before the sender's first group, lastWritten points at an empty starting frame, so a
        // repeat then means empty records.
        for (int i = 0; i < d; ++i) std::memcpy(records + i * kRecordSize, ringRecord(lastWritten[sender], sender), kRecordSize);
    } else {
        ++refused;
        return;
    }
    // A peer plays at most a few groups ahead; one that would overwrite frames not yet played
    // here is not trusted.
    const int32_t played = std::max(frameCounts[localIndex], 0);
    // The left side is the unwrapped slot of the group's last frame: with D 3 the first group
    // gives -1 + 6 = 5, and it fills slots 3 to 5. That slot may lie at most kRingFrames - 1 past
    // the one being played.
    if (frameCounts[sender] + 2 * d > played + kRingFrames - 1) {
        ++refused;
        return;
    }
    storeGroup(sender, records, kRecordSize, d);
    frameCounts[sender] += d;
    const int ahead = (completePos + d) % kRingFrames;
    bool complete = true;
    for (int p = 0; p < kMaxPlayers; ++p)
        if (isActiveRemote(p) && !(present[ahead] & (1u << p))) complete = false;
    // completePos moves one group on once every remote player's mark is there; the local player
    // does not count.
    if (complete) completePos = ahead;
}

bool FrameSync::isActiveRemote(int player) const
{
    return player >= 0 && player < kMaxPlayers && (playerMask & (1u << player)) && player != localIndex;
}

uint8_t* FrameSync::getLocalFrameRecord()
{
    if (!(flags & kFlagRunning)) return nullptr;
    GroupBuffer& g = groups[currentGroup];
    // The pointer is good for one frame's record: a submission moves count or switches the group,
    // so fetch it again each frame.
    return g.records[g.count];
}

void FrameSync::clearLocalFrameRecord()
{
    if (uint8_t* record = getLocalFrameRecord()) std::memset(record, 0, kRecordSize);
}

const uint8_t* FrameSync::getPlayerCurrentRecord(int player) const
{
    if (state_ < kHello || state_ > kRunning) return nullptr;
    if (player != localIndex && !isActiveRemote(player)) return nullptr;
    return ringRecord(readPos, player);
}

const uint8_t* FrameSync::getPlayerFrameRecord(int player, int32_t frame) const
{
    // Only the frame being played can be read; any other number gives null.
    if (frame != getLocalFrameCount() || player < 0 || player >= kMaxPlayers || !(present[readPos] & (1u << player)))
        return nullptr;
    return getPlayerCurrentRecord(player);
}

bool FrameSync::checkMarker(uint8_t marker)
{
    constexpr int kHost = 0;
    uint8_t* local = getLocalFrameRecord();
    if (!local) return false;
    // The host waits until every guest shows the marker, then shows it itself; a guest shows
    // it at once and passes once the host's record carries it.
    if (localIndex == kHost)
        for (int p = 0; p < kMaxPlayers; ++p) {
            if (!isActiveRemote(p)) continue;
            const uint8_t* record = getPlayerCurrentRecord(p);
            if (!record || record[0] != marker) return false;
        }
    // Written on each call until the marker passes, and read back below from the ring, so the host
    // too sees its own marker only after the delay.
    local[0] = marker;
    const uint8_t* host = getPlayerCurrentRecord(kHost);
    if (!host || host[0] != marker) return false;
    // Without this the marker would be copied into the following records and could satisfy the
    // next check too early.
    local[0] = 0;
    return true;
}

bool FrameSync::isFrameReady() const
{
    return !(flags & kFlagRunning) || !(flags & kFlagWaiting);
}

int32_t FrameSync::getLocalFrameCount() const
{
    return localIndex >= 0 && localIndex < kMaxPlayers ? frameCounts[localIndex] : 0;
}

void FrameSync::endFrameSync()
{
    // The flags stay set until the next update, and beginMatch is ignored until then.
    if (state_ != kIdle) state_ = kStopping;
}
