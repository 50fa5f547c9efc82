#include "online/LocalMatching.h"

#include "platform/SysSocket.h"
#include "platform/ByteReader.h"

#include <cstring>

LocalMatching::LocalMatching(int linkSocket, int ownSlot, int peerSlot, int hostSlotValue)
    : socket(linkSocket), own(ownSlot), peer(peerSlot), host(hostSlotValue)
{
    // A frame never waits for the link: a send the socket cannot take now is lost like a
    // dropped datagram (reliable messages are sent again, input packets carry their frames
    // until acknowledged).
    if (socket >= 0) sysSocketSetNonBlocking(socket);
}

bool LocalMatching::sendBlock(uint8_t path, uint16_t sequence, const uint8_t* message, size_t length)
{
    if (!linkOpen || socket < 0 || length > kMaxMessage || (length > 0 && !message)) return false;
    uint8_t block[kHeaderSize + kMaxMessage];
    block[0] = path;
    block[1] = static_cast<uint8_t>(sequence);
    block[2] = static_cast<uint8_t>(sequence >> 8);
    block[3] = static_cast<uint8_t>(length);
    block[4] = static_cast<uint8_t>(length >> 8);
    if (length > 0) std::memcpy(block + kHeaderSize, message, length);
    const uint32_t total = static_cast<uint32_t>(kHeaderSize + length);
    lastSentAt = updates;
    return sysSocketSendTo(socket, block, total, nullptr, 0) == static_cast<int64_t>(total);
}

bool LocalMatching::sendReliable(const uint8_t* message, size_t length)
{
    if (!linkOpen || !message || length == 0 || length > kMaxMessage) return false;
    if (pendingCount >= kWindow) return false;
    Pending& p = pending[(pendingHead + pendingCount) % kWindow];
    p.sequence = nextSequence++;
    p.length = static_cast<uint16_t>(length);
    p.sentAt = updates;
    std::memcpy(p.message, message, length);
    ++pendingCount;
    // A send the socket refuses now is repeated by update() like a lost one.
    sendBlock(kPathReliable, p.sequence, p.message, p.length);
    return true;
}

bool LocalMatching::sendToPeer(int destination, const uint8_t* message, size_t length)
{
    return destination == peer && sendReliable(message, length);
}

bool LocalMatching::sendToAll(const uint8_t* message, size_t length) { return sendReliable(message, length); }

bool LocalMatching::sendGamePacket(int destination, const uint8_t* message, size_t length)
{
    return destination == peer && message && length > 0 && sendBlock(kPathGame, 0, message, length);
}

void LocalMatching::setReceiveCallback(ReceiveCallback fn, void* user)
{
    callback = fn;
    callbackUser = fn ? user : nullptr;
}

void LocalMatching::takeAcknowledgement(uint16_t next)
{
    // Everything before `next` arrived. Sequences wrap, so "before" is the signed distance;
    // an acknowledgement of more than was ever sent is ignored.
    const int16_t ahead = static_cast<int16_t>(static_cast<uint16_t>(nextSequence - next));
    if (ahead < 0 || ahead > pendingCount) return;
    while (pendingCount > ahead) {
        pendingHead = (pendingHead + 1) % kWindow;
        --pendingCount;
    }
}

void LocalMatching::update()
{
    if (socket < 0) return;
    ++updates;
    if (reliableQuiet) --reliableQuiet;
    uint8_t block[512];
    uint8_t address[kSysSockAddrBytes];
    // The socket does not wait, so reading until it has nothing more takes in what is there;
    // the bound keeps a peer that floods the link from holding the frame.
    for (int taken = 0; taken < kReadsPerUpdate; ++taken) {
        uint32_t addressLength = sizeof address;
        const int64_t got = sysSocketReceiveFrom(socket, block, sizeof block, address, &addressLength);
        if (got < 0) break;
        const size_t n = static_cast<size_t>(got);
        if (n < kHeaderSize) {
            ++dropped;
            continue;
        }
        ByteReader header(block, n, ByteReader::Order::Little);
        const uint8_t path = header.u8();
        const uint16_t sequence = header.u16();
        const size_t length = header.u16();
        const bool fits = length == n - kHeaderSize;
        const bool ok = fits && ((path == kPathAck && length == 0) ||
                                 (path == kPathGame && sequence == 0 && length > 0 && length <= kMaxMessage) ||
                                 (path == kPathReliable && length > 0 && length <= kMaxMessage));
        if (!ok) {
            ++dropped;
            continue;
        }
        heardAt = updates;
        if (path == kPathAck) {
            takeAcknowledgement(sequence);
            continue;
        }
        if (path == kPathReliable) {
            // Every reliable block is answered, so a lost acknowledgement is repaired by the
            // next copy. Only the one expected next is delivered: the sender repeats the rest.
            ackDue = true;
            reliableQuiet = kSettleUpdates;
            if (sequence != expected) {
                ++duplicates;
                continue;
            }
            ++expected;
        }
        if (recordsOn && path == kPathReliable && (block[kHeaderSize] & 0x0F) == 0x0F) {
            takeControl(block + kHeaderSize, length);
            continue;
        }
        ++received;
        if (callback) callback(peer, block + kHeaderSize, length, callbackUser);
    }
    if (recordsOn) flushRecord();
    if (ackDue && sendBlock(kPathAck, expected, nullptr, 0)) ackDue = false;
    // The peer takes reliable messages in order only, so the oldest unconfirmed ones are the
    // ones worth sending again; a few at a time keep a slow peer's queue from flooding.
    for (int i = 0; i < pendingCount && i < kResendBurst; ++i) {
        Pending& p = pending[(pendingHead + i) % kWindow];
        if (updates - p.sentAt < kResendUpdates) continue;
        p.sentAt = updates;
        ++resent;
        sendBlock(kPathReliable, p.sequence, p.message, p.length);
    }
    if (updates - lastSentAt >= kKeepAliveUpdates) sendBlock(kPathAck, expected, nullptr, 0);
}

bool LocalMatching::flushRecord()
{
    if (ownRecordSent && std::memcmp(ownRecord, sentRecord, kExchangeRecordSize) == 0) return true;
    uint8_t message[4 + kExchangeRecordSize] = {kControlRecord, static_cast<uint8_t>(own), 0, 0};
    std::memcpy(message + 4, ownRecord, kExchangeRecordSize);
    if (!sendReliable(message, sizeof message)) return false;
    std::memcpy(sentRecord, ownRecord, kExchangeRecordSize);
    ownRecordSent = true;
    return true;
}

void LocalMatching::takeControl(const uint8_t* message, size_t length)
{
    if (message[0] == kControlRecord && length == 4 + kExchangeRecordSize && message[1] == peer) {
        std::memcpy(peerRecord, message + 4, kExchangeRecordSize);
        peerRecordSeen = true;
        return;
    }
    if (message[0] == kControlBarrier && length == 8 && message[1] < kBarrierIds) {
        ByteReader reader(message + 4, 4);
        const uint32_t count = reader.u32();
        uint32_t& seen = barrierPeer[message[1]];
        if (count > seen) seen = count;
        return;
    }
    ++controlDropped;
}

bool LocalMatching::barrier(int id)
{
    if (!recordsOn || id < 0 || id >= kBarrierIds || !linkOpen) return false;
    if (!barrierEntered[id]) {
        // The record goes first, so a peer that passes the barrier has read it.
        if (!flushRecord()) return false;
        const uint32_t next = barrierOwn[id] + 1;
        const uint8_t message[8] = {kControlBarrier,
                                    static_cast<uint8_t>(id),
                                    0,
                                    0,
                                    static_cast<uint8_t>(next),
                                    static_cast<uint8_t>(next >> 8),
                                    static_cast<uint8_t>(next >> 16),
                                    static_cast<uint8_t>(next >> 24)};
        if (!sendReliable(message, sizeof message)) return false;
        barrierOwn[id] = next;
        barrierEntered[id] = true;
    }
    if (barrierPeer[id] < barrierOwn[id]) return false;
    barrierEntered[id] = false;
    return true;
}

const uint8_t* LocalMatching::peerExchangeRecord(int slot) const
{
    if (slot == own) return ownRecord;
    if (slot == peer && peerRecordSeen) return peerRecord;
    return nullptr;
}

void LocalMatching::resetGameRecord()
{
    ownRecord[0] = 0;
    ownRecord[2] = ownRecord[3] = 0;
    std::memset(ownRecord + 8, 0, kExchangeRecordSize - 8);
}

void LocalMatching::setupRematchSlots()
{
    ++rematchSetups;
    linkOpen = true;
    gameExchangeActive = true;
}
