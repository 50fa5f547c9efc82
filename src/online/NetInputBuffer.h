#pragma once

#include <cstddef>
#include <cstdint>

// The input-buffer service of a network match: one channel of command bytes per slot, frames
// numbered from 1. The machine owning a slot writes a byte per frame into the slot's channel
// and sends the frames its peers have not acknowledged; every other machine copies the
// frames it receives, strictly in order, into its copy of the channel and reads them one per
// frame.
//
// Packet (little-endian): byte 0 channel (bits 0-1) and generation (bits 2-7); bytes 1-4
// first frame; byte 5 frame count n;
// n command bytes; one byte k; then k acknowledgements {byte channel, 4 bytes highest frame
// received in order}. A packet never exceeds the mediator's limit: frames that do not fit go
// in the packets of later frames, so a long lag never makes a packet too big to send.
// Every game starts the channels again from frame 1 under a new generation: packets of
// another generation (late ones of the last game, or early ones of the next) are ignored.

class PacketMediator {
public:
    virtual ~PacketMediator() = default;
    // Send a packet of a channel to the machine of a destination slot; false when refused.
    virtual bool send(int sourceChannel, int destination, const uint8_t* data, size_t length) = 0;
};

struct NetInputBufferDesc {
    uint16_t frameSize = 1;
    uint16_t ringFrames = 240;
    uint8_t channelCount = 2;
    uint8_t localMask = 0;
    uint8_t resendInterval = 2;
};

class NetInputBuffer {
public:
    static constexpr int kMaxChannels = 4;
    static constexpr int kRingFrames = 240;
    static constexpr size_t kPacketLimit = 114;
    static constexpr size_t kHeaderSize = 6;
    static constexpr size_t kAckSize = 5;

    enum class ReceiveResult {
        kStored = 0,      // in-order frames were added (or acknowledgements taken)
        kDuplicate,       // nothing new
        kMalformed,       // counts or lengths do not fit the packet
        kNotOwner,        // the channel is not one the connection owns
        kBadChannel,      // no such channel, or one written here
        kStale,           // another generation's packet: ignored, not a fault
    };

    struct Channel {
        uint8_t ring[kRingFrames] = {};
        uint32_t ringSize = kRingFrames;
        uint32_t frameSize = 1;
        uint32_t written = 0;  // highest frame stored
        uint32_t read = 0;     // last frame consumed
        uint32_t acked[kMaxChannels] = {};  // per peer slot: highest frame it confirmed
        uint32_t framesBySlot[kMaxChannels] = {};
    };

    // False (nothing set up) for a descriptor this service cannot carry.
    bool setup(const NetInputBufferDesc& desc, PacketMediator* mediator);
    void destroy();
    // Empty every channel (counters, acknowledgements) and take the generation (0-63) the
    // packets of the next game carry.
    void reset(uint8_t generation);
    uint8_t generation() const { return generation_; }
    bool isSetUp() const { return mediator_ != nullptr; }
    // The slots whose machines the packets go to (the local machine's slots excluded).
    void setPeerMask(uint8_t mask) { peerMask_ = mask; }

    // Owner side: store the byte of frame n (n = written + 1). False when the channel is not
    // local or when the ring still holds 240 frames some peer has not acknowledged.
    bool write(int channel, uint32_t frame, uint8_t byte);
    // Owner side: whether write() would take the next frame now.
    bool hasRoom(int channel) const;
    // Replayer side: the next frame's byte; false while it has not arrived.
    bool read(int channel, uint8_t* byte);
    // Replayer side: the next frame's byte without taking it; false while it has not arrived.
    bool peek(int channel, uint8_t* byte) const;
    bool hasUnread(int channel) const;

    // Once a frame: send each local channel's unacknowledged frames (at most what one packet
    // carries) to every peer when the resend interval elapsed or sendNow is set.
    void sendPending();
    // A packet from the machine on `connection`, which owns the channels of `ownedMask`.
    ReceiveResult onReceive(const uint8_t* packet, size_t length, int connection, uint8_t ownedMask);

    const Channel* channel(int index) const;
    int channelCount() const { return channelCount_; }
    uint8_t localMask() const { return localMask_; }

    uint8_t sendNow = 0;
    uint32_t packetsSent = 0;
    uint32_t packetsRefused = 0;

private:
    size_t buildPacket(int channel, int peer, uint8_t* out) const;

    Channel channels_[kMaxChannels];
    PacketMediator* mediator_ = nullptr;
    int channelCount_ = 0;
    uint8_t localMask_ = 0;
    uint8_t peerMask_ = 0;
    uint8_t resendInterval_ = 2;
    uint8_t sinceSend_ = 0;
    uint8_t generation_ = 0;
};
