#include "online/ReliableChannel.h"

#include "online/MatchingMessage.h"
#include "platform/ByteReader.h"
#include "runtime/ByteStore.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------
// The block queue and pool
// ---------------------------------------------------------------------------------------

void ReliableChannel::BlockQueue::grow()
{
    std::vector<Block*> larger(slots.empty() ? 16 : slots.size() * 2, nullptr);
    for (int i = 0; i < count; ++i) larger[static_cast<size_t>(i)] = slots[(static_cast<size_t>(head + i)) % slots.size()];
    slots.swap(larger);
    head = 0;
}

void ReliableChannel::BlockQueue::pushBack(Block* block)
{
    if (static_cast<size_t>(count) == slots.size()) grow();
    slots[(static_cast<size_t>(head + count)) % slots.size()] = block;
    ++count;
}

void ReliableChannel::BlockQueue::pushFront(Block* block)
{
    if (static_cast<size_t>(count) == slots.size()) grow();
    head = static_cast<int>((static_cast<size_t>(head) + slots.size() - 1) % slots.size());
    slots[static_cast<size_t>(head)] = block;
    ++count;
}

ReliableChannel::Block* ReliableChannel::BlockQueue::popFront()
{
    Block* block = slots[static_cast<size_t>(head)];
    head = static_cast<int>((static_cast<size_t>(head) + 1) % slots.size());
    --count;
    return block;
}

ReliableChannel::Block* ReliableChannel::allocateBlock()
{
    if (freeBlocks.empty()) {
        pool.push_back(std::make_unique<Block>());
        return pool.back().get();
    }
    Block* block = freeBlocks.back();
    freeBlocks.pop_back();
    return block;
}

void ReliableChannel::releaseBlock(Block* block)
{
    freeBlocks.push_back(block);
}

// ---------------------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------------------

ReliableChannel::ReliableChannel(const Config& configuration, PacketMediator* packetSender)
    : config(configuration), sender(packetSender)
{
    config.maxPacketSize = static_cast<uint16_t>(std::clamp<size_t>(config.maxPacketSize,
                                                                     kPacketHeaderSize + kBlockHeaderSize + 4,
                                                                     kMaxPacketSize));
    failed = sender == nullptr;
    sent.reserve(64);
    acks.reserve(kMaxAcks);
    freeBlocks.reserve(64);
}

// The pool owns every block, queued, sent or received alike.
ReliableChannel::~ReliableChannel() = default;

// ---------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------

bool ReliableChannel::pushBlock(const uint8_t* data, size_t length)
{
    // An empty block would stop delivery at the receiver, and a larger one could never be
    // put in a packet and would hold up every block behind it.
    if (!data || length == 0 || length > config.maxPacketSize - kPacketHeaderSize - kBlockHeaderSize) return false;
    Block* block = allocateBlock();
    block->sequence = nextToGive++;
    block->resendCount = 0;
    block->length = static_cast<uint16_t>(length);
    std::memcpy(block->payload, data, length);
    pending.pushBack(block);
    return true;
}

bool ReliableChannel::isAcknowledged(uint32_t sequence) const
{
    if (sequence == 0 || sequence >= nextToGive) return false;
    for (int i = 0; i < pending.count; ++i) {
        const size_t slot = static_cast<size_t>(pending.head + i) % pending.slots.size();
        if (pending.slots[slot]->sequence == sequence) return false;
    }
    for (const SentEntry& e : sent)
        if (e.block->sequence == sequence) return false;
    return true;
}

void ReliableChannel::buildPacket()
{
    // 1. Blocks whose wait ran out go back to the front of the queue one by one, in sending
    //    order, so several that run out together are resent newest first (the receiver holds
    //    early arrivals until the gap is filled); a block resent too often fails the channel.
    size_t keep = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        SentEntry& e = sent[i];
        if (e.countdown == 0) {
            ++e.block->resendCount;
            pending.pushFront(e.block);
            continue;
        }
        if (static_cast<uint32_t>(e.block->resendCount) * config.resendWait > config.failureLimit) failed = true;
        --e.countdown;
        sent[keep++] = e;
    }
    sent.resize(keep);

    // 2. Pacing.
    if (sendCountdown > 0) --sendCountdown;
    if (keepAliveCountdown > 0) --keepAliveCountdown;
    if (sendCountdown > 0) return;

    // 3. An idle link still carries a block now and then, so a silent peer shows.
    if (keepAliveCountdown == 0 && pending.count == 0) {
        uint8_t keepAlive[MatchingMessage::kHeaderSize];
        MatchingMessage::write(keepAlive, sizeof keepAlive, MatchingMessage::kKeepAlive, nullptr, 0);
        pushBlock(keepAlive, sizeof keepAlive);
        keepAliveCountdown = config.keepAliveInterval;
    }

    // 4. Nothing to say.
    if (pending.count == 0 && acks.empty()) return;

    // 5. The acknowledgements alone must fit.
    size_t size = kPacketHeaderSize + 4 * acks.size();
    if (size > config.maxPacketSize) {
        failed = true;
        return;
    }

    // 6. Header and acknowledgements.
    std::memset(buffer, 0, config.maxPacketSize);
    storeU32Le(buffer, config.magic);
    storeU16Le(buffer + 4, static_cast<uint16_t>(acks.size()));
    for (size_t i = 0; i < acks.size(); ++i) storeU32Le(buffer + kPacketHeaderSize + 4 * i, acks[i]);
    acks.clear();

    // 7. As many blocks from the front of the queue as fit, in order.
    uint16_t blocks = 0;
    while (pending.count > 0 && size + kBlockHeaderSize + pending.front()->length <= config.maxPacketSize) {
        Block* block = pending.popFront();
        uint8_t* at = buffer + size;
        storeU32Le(at, block->sequence);
        storeU16Le(at + 4, block->resendCount);
        storeU16Le(at + 6, block->length);
        std::memcpy(at + kBlockHeaderSize, block->payload, block->length);
        size += kBlockHeaderSize + block->length;
        ++blocks;
        sent.push_back(SentEntry{config.resendWait, block});
    }
    storeU16Le(buffer + 6, blocks);

    // 8. Send.
    if (sender) sender->send(0, 0, buffer, size);
    ++packetCount;
    sendCountdown = config.sendInterval;
    keepAliveCountdown = config.keepAliveInterval;
}

// ---------------------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------------------

bool ReliableChannel::queueAcknowledgement(uint32_t sequence)
{
    // One acknowledgement per number and packet is enough, and keeps a peer that repeats a
    // block many times from overfilling the next packet with acknowledgements.
    if (std::find(acks.begin(), acks.end(), sequence) != acks.end()) return true;
    // Acknowledgements that alone overflow a packet fail the channel for good, so the queue
    // never holds more than the configured packet takes.
    if (acks.size() >= (config.maxPacketSize - kPacketHeaderSize) / 4) return false;
    acks.push_back(sequence);
    return true;
}

void ReliableChannel::receivePacket(const uint8_t* packet, size_t size)
{
    if (size > kMaxPacketSize) {
        ++refusedPacketCount;
        return;
    }
    ByteReader reader(packet, size);
    if (reader.u32() != config.magic) {
        ++refusedPacketCount;
        return;
    }
    const uint16_t ackCount = reader.u16();
    reader.u16();  // the block count: the blocks are read while bytes remain
    if (!reader.ok() || reader.remaining() < 4u * ackCount) {
        ++refusedPacketCount;
        return;
    }

    // Every sent block the packet acknowledges is released. (Releasing only the first one, and
    // sending the others again, lets a steady flow of two blocks a packet pile up resends
    // until a block that did arrive fails the channel.)
    const uint8_t* ackBytes = reader.view(4u * ackCount);
    size_t keep = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        bool acknowledged = false;
        ByteReader list(ackBytes, 4u * ackCount);
        for (uint16_t a = 0; a < ackCount && !acknowledged; ++a) acknowledged = list.u32() == sent[i].block->sequence;
        if (acknowledged) releaseBlock(sent[i].block);
        else sent[keep++] = sent[i];
    }
    sent.resize(keep);

    while (reader.remaining() >= kBlockHeaderSize) {
        const uint32_t sequence = reader.u32();
        reader.u16();  // resend count
        const uint16_t length = reader.u16();
        const uint8_t* payload = reader.view(length);
        if (!payload) {
            // Truncated: the rest of the packet is not trusted.
            ++refusedPacketCount;
            return;
        }
        if (sequence < nextExpected) {
            // Delivered already: the peer missed the acknowledgement. Only numbers a peer of
            // this game can still be waiting for are acknowledged again.
            if (nextExpected - sequence > kReceiveWindow || !queueAcknowledgement(sequence)) ++refusedBlockCount;
            continue;
        }
        // Too far ahead: not kept and not acknowledged, so the peer sends it again once the
        // window has moved on.
        if (sequence - nextExpected >= kReceiveWindow) {
            ++refusedBlockCount;
            continue;
        }
        // Kept even when its acknowledgement finds no room: the peer's resend is acknowledged.
        Block*& slot = received[sequence % kReceiveWindow];
        if (!queueAcknowledgement(sequence)) ++refusedBlockCount;
        if (!slot) {
            Block* block = allocateBlock();
            block->sequence = sequence;
            block->resendCount = 0;
            block->length = length;
            if (length) std::memcpy(block->payload, payload, length);
            slot = block;
            ++receivedCount;
        }
    }
}

int ReliableChannel::takeNextBlock(uint8_t* out)
{
    Block*& slot = received[nextExpected % kReceiveWindow];
    if (!slot) return -1;
    Block* block = slot;
    slot = nullptr;
    --receivedCount;
    ++nextExpected;
    const int length = block->length;
    if (length && out) std::memcpy(out, block->payload, static_cast<size_t>(length));
    releaseBlock(block);
    return length;
}
