#pragma once

#include "online/PacketMediator.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace CriticalSection { class CriticalSectionObj; }

// Streams small per-frame values between the players of a network match, one channel per
// player slot; frames are numbered from 1. Every channel this cabinet owns keeps its recent
// frames in a ring and sends each peer channel everything that peer has not acknowledged;
// every channel of a remote player collects that player's frames strictly in order.
// Acknowledgements ride in the same packets.
//
// Packet (little-endian): u32 first frame carried (0 when none), u32 acknowledgement (the
// newest frame the sender has received from the destination channel), u16 frames carried,
// byte generation of the destination channel as the sender knows it, byte destination
// channel x 16 + source channel, then the frames, oldest first; padded to a multiple of 4
// where that stays within the packet gate.
//
// A packet carries at most what the match's packet gate takes (kPacketLimit bytes): a longer
// lag goes out oldest frames first over the following packets, so it still catches up. A
// packet is taken only from a channel its sending machine owns, towards a channel this
// cabinet owns, of the current generation, and with every count inside its bytes.
struct NetInputBufferDesc {
    uint16_t frameSize = 1;
    // A peer this many frames behind a channel is no longer served by it.
    uint16_t maxFrames = 240;
    uint8_t channelCount = 2;
    uint8_t localMask = 0;  // bit n: channel n belongs to this cabinet
    uint8_t sendInterval = 2;
};

class NetInputBuffer {
public:
    static constexpr int kMaxChannels = 4;
    static constexpr size_t kHeaderSize = 12;
    static constexpr size_t kPacketLimit = 114;

    enum class ReceiveResult {
        kStored = 0,   // frames were added or the acknowledgement moved on
        kDuplicate,    // nothing new
        kMalformed,    // counts or lengths do not fit the packet
        kNotOwner,     // the source channel is not one the sending machine owns
        kBadChannel,   // no such channel, a source written here or a destination that is not
        kStale,        // another generation's packet: ignored, not a fault
        kBeyondLead,   // frames past the ceiling the receiver gave: refused whole
    };

    struct Channel {
        std::unique_ptr<uint8_t[]> ring;
        uint32_t ringSize = 0;   // bytes
        uint32_t frameSize = 1;
        uint32_t written = 0;    // newest frame: written by the owner, or received in order
        uint32_t read = 0;       // last frame consumed (remote channels)
        uint32_t acked[kMaxChannels] = {};         // per peer channel: newest frame it confirmed
        uint8_t resendNeeded[kMaxChannels] = {};   // per peer channel: send even without news
        uint8_t countdown = 0;
        uint8_t generation = 0;
        uint8_t active = 1;      // cleared when this (remote) channel falls too far behind
    };

    NetInputBuffer();
    ~NetInputBuffer();
    NetInputBuffer(const NetInputBuffer&) = delete;
    NetInputBuffer& operator=(const NetInputBuffer&) = delete;

    // Allocate the channels and buffers; false (nothing set up) for a descriptor this service
    // cannot carry.
    bool setup(const NetInputBufferDesc& desc, PacketMediator* mediator);
    void destroy();
    // Empty every channel under a new generation: packets stamped with another are ignored.
    void reset(uint8_t generation);
    uint8_t generation() const { return generation_; }
    bool isSetUp() const { return mediator_ != nullptr; }
    // The remote channels served at all (those whose machine takes part); default every
    // remote channel.
    void setPeerMask(uint8_t mask) { peerMask_ = mask; }
    // A local channel's next send opportunity sends every served peer a packet even when it
    // has nothing new (the owner has news of its own that travels beside the packet).
    void requestSend(int channel);

    // Owner side: store frame n (n = written + 1) of a local channel (frameSize bytes).
    bool write(int channel, uint32_t frame, const uint8_t* data);
    bool write(int channel, uint32_t frame, uint8_t byte) { return write(channel, frame, &byte); }
    // Owner side: whether one more frame keeps every served peer less than maxFrames behind.
    bool hasRoom(int channel) const;
    // Replayer side: the next frame's first byte; false while it has not arrived.
    bool read(int channel, uint8_t* byte);
    bool peek(int channel, uint8_t* byte) const;
    bool hasUnread(int channel) const;

    // Once a frame: every local channel whose interval ran out (and the first local channel,
    // with sendNow) sends each active peer channel what it lacks, or an acknowledgement it owes.
    void sendPending();
    // A packet from the machine on `connection`, which owns the channels of `ownedMask`. A
    // packet that carries a frame above `ceiling` (the furthest the sender may have played)
    // is refused whole, so a peer cannot make this cabinet keep frames it may not have yet
    // (UINT32_MAX: no ceiling).
    ReceiveResult onReceive(const uint8_t* packet, size_t length, int connection, uint8_t ownedMask,
                            uint32_t ceiling = UINT32_MAX);

    const Channel* channel(int index) const;
    int channelCount() const { return channelCount_; }
    uint8_t localMask() const { return localMask_; }
    // Frames one packet carries at most.
    uint32_t framesPerPacket() const { return framesPerPacket_; }
    // The lock's nesting count (0 outside a locked section).
    int lockNesting() const;

    uint8_t sendNow = 0;
    uint32_t packetsSent = 0;
    uint32_t packetsRefused = 0;

private:
    bool isLocal(int index) const { return (localMask_ >> index) & 1u; }
    bool isServed(int index) const { return !isLocal(index) && ((peerMask_ >> index) & 1u); }
    uint8_t* frameAt(Channel& c, uint32_t frame) const;
    void sendPacket(int source, int destination);

    Channel channels_[kMaxChannels];
    // Its own lock, kept apart because the lock is over-aligned and the buffer lives inside
    // objects the game allocator places at 16 bytes.
    std::unique_ptr<CriticalSection::CriticalSectionObj> lock_;
    std::unique_ptr<uint8_t[]> sendScratch_;
    PacketMediator* mediator_ = nullptr;
    int channelCount_ = 0;
    uint32_t frameSize_ = 1;
    uint32_t maxFrames_ = 240;
    uint32_t framesPerPacket_ = 0;
    uint8_t localMask_ = 0;
    uint8_t peerMask_ = 0xFF;
    uint8_t sendInterval_ = 2;
    uint8_t generation_ = 0;
};
