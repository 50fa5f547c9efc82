#pragma once

#include "online/PacketMediator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Carries blocks of bytes between two matched peers over the unreliable link, in order and
// exactly once: every block gets a sequence number, the receiver acknowledges every block
// it sees, the sender releases every block a packet acknowledges and sends again what stays
// unacknowledged, and a block that cannot get through marks the channel failed for good.
//
// Packet (little-endian): u32 magic, u16 acknowledgement count A, u16 block count B, A u32
// acknowledged sequence numbers, then B blocks {u32 sequence, u16 resend count, u16 payload
// length, payload}. A packet is at most the configured size (512 bytes).
//
// Blocks live in a pool of fixed-size cells that only grows, so a steady channel allocates
// nothing. What a peer sends is bounded before it is stored: a block is kept only when its
// sequence number lies in a window of kReceiveWindow numbers from the next one expected, so a
// peer cannot make the received map grow without end; and the acknowledgements waiting for
// the next packet never outgrow one packet, however many blocks (new or long delivered) a
// peer repeats: one the queue has no room for is left out, and the peer's resend is
// acknowledged later. Whatever is refused is counted.
class ReliableChannel {
public:
    struct Config {
        uint32_t magic = 0xDEADBEEF;
        uint16_t maxPacketSize = 512;
        // A block whose resend count x resend wait exceeds it marks the channel failed.
        uint16_t failureLimit = 300;
        uint8_t sendInterval = 1;
        uint8_t resendWait = 30;
        uint8_t keepAliveInterval = 60;
    };

    static constexpr size_t kPacketHeaderSize = 8;
    static constexpr size_t kBlockHeaderSize = 8;
    static constexpr size_t kMaxPacketSize = 512;
    // The largest payload one packet can carry beside its header.
    static constexpr size_t kMaxPayload = kMaxPacketSize - kPacketHeaderSize - kBlockHeaderSize;
    // Sequence numbers ahead of the next expected one that the receiver keeps; blocks
    // delivered are acknowledged again only while they lie as close behind it.
    static constexpr uint32_t kReceiveWindow = 256;
    // The acknowledgements one packet holds beside its header.
    static constexpr size_t kMaxAcks = (kMaxPacketSize - kPacketHeaderSize) / 4;

    // A channel without a sender is failed from the start.
    ReliableChannel(const Config& config, PacketMediator* sender);
    ~ReliableChannel();

    ReliableChannel(const ReliableChannel&) = delete;
    ReliableChannel& operator=(const ReliableChannel&) = delete;

    // Queue the bytes as one block. False (nothing queued) for an empty block or one too large
    // for a packet.
    bool pushBlock(const uint8_t* data, size_t length);
    // Once a frame: resend what waited too long and send at most one packet.
    void buildPacket();
    // A link packet that began with the channel's magic; anything malformed is ignored whole,
    // a truncated block ends the packet.
    void receivePacket(const uint8_t* packet, size_t size);
    // The next block in sequence order: its payload is copied to `out` (at least kMaxPayload
    // bytes) and its length returned; -1 while the next block has not arrived.
    int takeNextBlock(uint8_t* out);

    bool isFailed() const { return failed; }
    // The peer has acknowledged block `sequence`: it was given out here and is neither waiting
    // to be sent nor waiting for its acknowledgement.
    bool isAcknowledged(uint32_t sequence) const;
    // Something is still to be sent or acknowledged (leaving waits for this to end).
    bool isBusy() const { return pending.count || !sent.empty() || !acks.empty(); }

    // -- state read by tests and benchmarks ---------------------------------------------
    uint32_t nextSequence() const { return nextToGive; }
    uint32_t expectedSequence() const { return nextExpected; }
    int pendingCount() const { return pending.count; }
    int sentCount() const { return static_cast<int>(sent.size()); }
    int acknowledgementsQueued() const { return static_cast<int>(acks.size()); }
    int receivedHeld() const { return receivedCount; }
    uint32_t packetsSent() const { return packetCount; }
    // Packets ignored whole or cut short, and blocks or acknowledgements a peer's packet asked
    // for that were refused (too far ahead, too old, no room).
    uint32_t refusedPackets() const { return refusedPacketCount; }
    uint32_t refusedBlocks() const { return refusedBlockCount; }

private:
    struct Block {
        uint32_t sequence;
        uint16_t resendCount;
        uint16_t length;
        uint8_t payload[kMaxPayload];
    };
    struct SentEntry {
        uint32_t countdown;
        Block* block;
    };
    // A double-ended queue of blocks on a growable ring.
    struct BlockQueue {
        std::vector<Block*> slots;
        int head = 0;
        int count = 0;
        void pushBack(Block* block);
        void pushFront(Block* block);
        Block* front() const { return slots[static_cast<size_t>(head)]; }
        Block* popFront();
        void grow();
    };

    Block* allocateBlock();
    void releaseBlock(Block* block);
    // False when the queue had no room (the number is not acknowledged this time).
    bool queueAcknowledgement(uint32_t sequence);

    Config config;
    PacketMediator* sender;
    uint32_t sendCountdown = 0;
    uint32_t keepAliveCountdown = 0;
    uint32_t nextToGive = 1;
    uint32_t nextExpected = 1;
    uint32_t packetCount = 0;
    uint32_t refusedPacketCount = 0;
    uint32_t refusedBlockCount = 0;
    bool failed = false;
    uint8_t buffer[kMaxPacketSize] = {};
    BlockQueue pending;
    std::vector<SentEntry> sent;
    // Received blocks not yet delivered, at sequence % kReceiveWindow.
    Block* received[kReceiveWindow] = {};
    int receivedCount = 0;
    std::vector<uint32_t> acks;
    // Every block ever made, and those free for reuse.
    std::vector<std::unique_ptr<Block>> pool;
    std::vector<Block*> freeBlocks;
};
