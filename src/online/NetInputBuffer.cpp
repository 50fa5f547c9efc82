#include "online/NetInputBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

void putU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t getU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

bool NetInputBuffer::setup(const NetInputBufferDesc& desc, PacketMediator* mediator)
{
    destroy();
    if (!mediator || desc.frameSize != 1 || desc.ringFrames != kRingFrames || desc.channelCount == 0 ||
        desc.channelCount > kMaxChannels)
        return false;
    mediator_ = mediator;
    channelCount_ = desc.channelCount;
    localMask_ = static_cast<uint8_t>(desc.localMask & ((1u << desc.channelCount) - 1));
    resendInterval_ = desc.resendInterval ? desc.resendInterval : 1;
    return true;
}

void NetInputBuffer::destroy()
{
    for (Channel& c : channels_) c = Channel{};
    mediator_ = nullptr;
    channelCount_ = 0;
    localMask_ = peerMask_ = 0;
    sinceSend_ = 0;
    sendNow = 0;
    generation_ = 0;
}

void NetInputBuffer::reset(uint8_t generation)
{
    for (Channel& c : channels_) c = Channel{};
    sinceSend_ = 0;
    sendNow = 0;
    generation_ = static_cast<uint8_t>(generation & 0x3F);
}

const NetInputBuffer::Channel* NetInputBuffer::channel(int index) const
{
    return index >= 0 && index < channelCount_ ? &channels_[index] : nullptr;
}

bool NetInputBuffer::write(int index, uint32_t frame, uint8_t byte)
{
    if (index < 0 || index >= channelCount_ || !(localMask_ & (1u << index))) return false;
    Channel& c = channels_[index];
    if (frame != c.written + 1) return false;
    // A slot of the ring may only be reused once every peer has the frame it holds.
    for (int p = 0; p < channelCount_; ++p)
        if ((peerMask_ & (1u << p)) && frame - c.acked[p] > c.ringSize) return false;
    c.ring[(frame * c.frameSize) % c.ringSize] = byte;
    c.written = frame;
    c.framesBySlot[index] = frame;
    return true;
}

bool NetInputBuffer::hasRoom(int index) const
{
    if (index < 0 || index >= channelCount_ || !(localMask_ & (1u << index))) return false;
    const Channel& c = channels_[index];
    const uint32_t frame = c.written + 1;
    for (int p = 0; p < channelCount_; ++p)
        if ((peerMask_ & (1u << p)) && frame - c.acked[p] > c.ringSize) return false;
    return true;
}

bool NetInputBuffer::hasUnread(int index) const
{
    return index >= 0 && index < channelCount_ && channels_[index].read < channels_[index].written;
}

bool NetInputBuffer::read(int index, uint8_t* byte)
{
    if (!hasUnread(index)) return false;
    Channel& c = channels_[index];
    const uint32_t m = ++c.read;
    if (byte) *byte = c.ring[(m * c.frameSize) % c.ringSize];
    return true;
}

bool NetInputBuffer::peek(int index, uint8_t* byte) const
{
    if (!hasUnread(index)) return false;
    const Channel& c = channels_[index];
    if (byte) *byte = c.ring[((c.read + 1) * c.frameSize) % c.ringSize];
    return true;
}

size_t NetInputBuffer::buildPacket(int index, int peer, uint8_t* out) const
{
    const Channel& c = channels_[index];
    int acks = 0;
    for (int i = 0; i < channelCount_; ++i)
        if (!(localMask_ & (1u << i))) ++acks;
    const size_t room = kPacketLimit - kHeaderSize - 1 - static_cast<size_t>(acks) * kAckSize;
    const uint32_t first = c.acked[peer] + 1;
    const uint32_t pending = c.written - c.acked[peer];
    const uint32_t n = std::min<uint32_t>(pending, static_cast<uint32_t>(room));
    out[0] = static_cast<uint8_t>(index | (generation_ << 2));
    putU32(out + 1, first);
    out[5] = static_cast<uint8_t>(n);
    size_t at = kHeaderSize;
    for (uint32_t i = 0; i < n; ++i) out[at++] = c.ring[((first + i) * c.frameSize) % c.ringSize];
    out[at++] = static_cast<uint8_t>(acks);
    for (int i = 0; i < channelCount_; ++i) {
        if (localMask_ & (1u << i)) continue;
        out[at] = static_cast<uint8_t>(i);
        putU32(out + at + 1, channels_[i].written);
        at += kAckSize;
    }
    return at;
}

void NetInputBuffer::sendPending()
{
    if (!mediator_) return;
    if (++sinceSend_ < resendInterval_ && !sendNow) return;
    sinceSend_ = 0;
    sendNow = 0;
    uint8_t packet[kPacketLimit];
    for (int index = 0; index < channelCount_; ++index) {
        if (!(localMask_ & (1u << index))) continue;
        for (int peer = 0; peer < channelCount_; ++peer) {
            if (!(peerMask_ & (1u << peer))) continue;
            const size_t length = buildPacket(index, peer, packet);
            if (mediator_->send(index, peer, packet, length)) ++packetsSent;
            else ++packetsRefused;
        }
    }
}

NetInputBuffer::ReceiveResult NetInputBuffer::onReceive(const uint8_t* packet, size_t length, int connection,
                                                        uint8_t ownedMask)
{
    if (!packet || length < kHeaderSize + 1) return ReceiveResult::kMalformed;
    const uint32_t n = packet[5];
    if (kHeaderSize + n + 1 > length) return ReceiveResult::kMalformed;
    const uint32_t acks = packet[kHeaderSize + n];
    if (acks > kMaxChannels || kHeaderSize + n + 1 + acks * kAckSize != length) return ReceiveResult::kMalformed;
    if ((packet[0] >> 2) != generation_) return ReceiveResult::kStale;
    const int index = packet[0] & 3;
    if (index >= channelCount_ || (localMask_ & (1u << index))) return ReceiveResult::kBadChannel;
    if (!(ownedMask & (1u << index))) return ReceiveResult::kNotOwner;
    if (connection < 0 || connection >= channelCount_) return ReceiveResult::kBadChannel;

    bool changed = false;
    // Acknowledgements of the channels written here: never backwards, never past what was
    // written.
    const uint8_t* ack = packet + kHeaderSize + n + 1;
    for (uint32_t i = 0; i < acks; ++i, ack += kAckSize) {
        const int acked = ack[0];
        if (acked >= channelCount_ || !(localMask_ & (1u << acked))) continue;
        Channel& own = channels_[acked];
        const uint32_t frame = std::min(getU32(ack + 1), own.written);
        if (frame > own.acked[connection]) {
            own.acked[connection] = frame;
            changed = true;
        }
    }

    Channel& c = channels_[index];
    const uint64_t first = getU32(packet + 1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t frame = first + i;
        if (frame <= c.written) continue;                 // already here
        if (frame != static_cast<uint64_t>(c.written) + 1) break;  // a gap: wait for the resend
        if (frame - c.read > c.ringSize) break;           // no room: unread frames would be lost
        c.ring[(frame * c.frameSize) % c.ringSize] = packet[kHeaderSize + i];
        c.written = static_cast<uint32_t>(frame);
        c.framesBySlot[index] = c.written;
        changed = true;
    }
    return changed ? ReceiveResult::kStored : ReceiveResult::kDuplicate;
}
