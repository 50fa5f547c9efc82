/*
 * Keeps one ring of numbered input frames per channel and exchanges them with peers over a link
 * that may lose, repeat or reorder packets. Local channels are filled by write() and sent by
 * sendPending(); the other channels are filled by onReceive(), and both kinds are drained by
 * read(). Each packet carries the frames its receiver has not acknowledged plus an acknowledgement
 * of that receiver's own frames, so loss is repaired by sending again from the last acknowledged
 * frame. setup() has to succeed before anything moves, and reset() restarts the numbering under a
 * new generation.
 */
#include "online/NetInputBuffer.h"

#include "platform/ByteReader.h"
#include "runtime/ByteStore.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cstring>

NetInputBuffer::NetInputBuffer() = default;
NetInputBuffer::~NetInputBuffer() = default;

bool NetInputBuffer::setup(const NetInputBufferDesc& desc, PacketMediator* mediator)
{
    // Tearing down first means that a refused setup leaves an empty buffer: with no mediator and
    // no channels, the other calls do nothing or return failure.
    destroy();
    if (!mediator || desc.frameSize == 0 || desc.frameSize > kPacketLimit - kHeaderSize || desc.maxFrames == 0 ||
        desc.channelCount == 0 || desc.channelCount > kMaxChannels)
        return false;
    frameSize_ = desc.frameSize;
    maxFrames_ = desc.maxFrames;
    sendInterval_ = desc.sendInterval ? desc.sendInterval : 1;
    // The whole gap may be up to maxFrames - 1 frames, more than the match's packet gate
    // takes: a packet carries what fits and the rest follows in the next ones.
    framesPerPacket_ = std::min<uint32_t>(maxFrames_, static_cast<uint32_t>((kPacketLimit - kHeaderSize) / frameSize_));
    // The ring is longer than the largest unacknowledged gap, so frames still owed to a peer are
    // not overwritten. With an interval of 2 and 10 frames at most, it holds 36 frames.
    const uint32_t ringFrames = (static_cast<uint32_t>(sendInterval_) + maxFrames_) * 3;
    for (int i = 0; i < desc.channelCount; ++i) {
        Channel& c = channels_[i];
        c.frameSize = frameSize_;
        c.ringSize = ringFrames * frameSize_;
        c.ring = std::make_unique<uint8_t[]>(c.ringSize);
    }
    // Rounded up to a multiple of 4 so that the padding sendPacket() adds fits as well; 17 bytes
    // of packet get 20.
    sendScratch_ = std::make_unique<uint8_t[]>((kHeaderSize + framesPerPacket_ * frameSize_ + 3) & ~size_t(3));
    lock_ = std::make_unique<CriticalSection::CriticalSectionObj>();
    channelCount_ = desc.channelCount;
    // Bits beyond the channels in use are dropped: with 2 channels only the lowest two bits
    // survive.
    localMask_ = static_cast<uint8_t>(desc.localMask & ((1u << desc.channelCount) - 1));
    peerMask_ = 0xFF;
    mediator_ = mediator;
    reset(0);
    return true;
}

void NetInputBuffer::destroy()
{
    for (Channel& c : channels_) c = Channel{};
    sendScratch_.reset();
    lock_.reset();
    mediator_ = nullptr;
    channelCount_ = 0;
    framesPerPacket_ = 0;
    localMask_ = 0;
    peerMask_ = 0xFF;
    sendNow = 0;
    generation_ = 0;
}

void NetInputBuffer::reset(uint8_t generation)
{
    // The lock exists only between a successful setup() and destroy(), so its absence marks a
    // buffer with nothing to reset.
    if (!lock_) return;
    CriticalSection::CriticalSectionObj::ScopedLock hold(lock_.get());
    generation_ = generation;
    for (int i = 0; i < channelCount_; ++i) {
        Channel& c = channels_[i];
        // Frame numbers start at 1, which leaves 0 to mean that nothing has been written, read or
        // acknowledged yet.
        c.written = c.read = 0;
        c.countdown = 0;
        c.generation = generation;
        // Brings back channels that sendPending() stopped serving for falling too far behind.
        c.active = 1;
        std::memset(c.acked, 0, sizeof c.acked);
        std::memset(c.resendNeeded, 0, sizeof c.resendNeeded);
        std::memset(c.ring.get(), 0, c.ringSize);
    }
    sendNow = 0;
}

int NetInputBuffer::lockNesting() const { return lock_ ? lock_->nesting() : 0; }

const NetInputBuffer::Channel* NetInputBuffer::channel(int index) const
{
    return index >= 0 && index < channelCount_ ? &channels_[index] : nullptr;
}

uint8_t* NetInputBuffer::frameAt(Channel& c, uint32_t frame) const
{
    // The ring size is a whole multiple of the frame size, so a frame never straddles the end; in
    // a 36-frame ring, frame 37 lands in slot 1. The product is taken in 64 bits because a high
    // frame number times the frame size can exceed 32.
    return c.ring.get() + (static_cast<uint64_t>(frame) * c.frameSize) % c.ringSize;
}

// ---------------------------------------------------------------------------------------
// The owner's and the replayer's side
// ---------------------------------------------------------------------------------------

bool NetInputBuffer::write(int index, uint32_t frame, const uint8_t* data)
{
    if (index < 0 || index >= channelCount_ || !isLocal(index) || !data) return false;
    Channel& c = channels_[index];
    // Frames go in strictly one after another. A repeat or a skipped number is refused, since
    // `written` stands for every frame up to it.
    if (frame != c.written + 1) return false;
    CriticalSection::CriticalSectionObj::ScopedLock hold(lock_.get());
    std::memcpy(frameAt(c, frame), data, c.frameSize);
    c.written = frame;
    return true;
}

bool NetInputBuffer::hasRoom(int index) const
{
    if (index < 0 || index >= channelCount_ || !isLocal(index)) return false;
    const Channel& c = channels_[index];
    // One more frame must keep the gap to each active served peer below maxFrames_, the point
    // where sendPending() gives a peer up. With a limit of 8 and frame 10 acknowledged, there is
    // room up to frame 17 but not for 18. write() does not check this itself.
    for (int d = 0; d < channelCount_; ++d)
        if (isServed(d) && channels_[d].active && c.written + 1 - c.acked[d] >= maxFrames_) return false;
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
    // The frame counts as read even when `byte` is null, and only its first byte is handed out.
    const uint32_t frame = ++c.read;
    if (byte) *byte = *frameAt(c, frame);
    return true;
}

bool NetInputBuffer::peek(int index, uint8_t* byte) const
{
    if (!hasUnread(index)) return false;
    const Channel& c = channels_[index];
    // Looks at the frame after the last one read without advancing; the offset is worked out here
    // because frameAt() takes a non-const channel.
    if (byte) *byte = c.ring[(static_cast<uint64_t>(c.read + 1) * c.frameSize) % c.ringSize];
    return true;
}

// ---------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------

void NetInputBuffer::requestSend(int index)
{
    if (index < 0 || index >= channelCount_ || index >= kMaxChannels || !isLocal(index)) return;
    // Only marks the peers: the packet leaves at this channel's next send opportunity, without
    // frames if none are outstanding.
    for (int d = 0; d < kMaxChannels && d < channelCount_; ++d)
        if (isServed(d)) channels_[index].resendNeeded[d] = 1;
}

void NetInputBuffer::sendPending()
{
    if (!mediator_) return;
    for (int s = 0; s < channelCount_; ++s) {
        if (!isLocal(s)) continue;
        Channel& c = channels_[s];
        // The send-now request is one opportunity: the first local channel takes it.
        const bool now = sendNow != 0;
        sendNow = 0;
        // An opportunity comes on every sendInterval_-th call. A send-now request passes in
        // between without clearing the countdown, so the regular rhythm is kept.
        if (++c.countdown >= sendInterval_) c.countdown = 0;
        else if (!now) continue;
        for (int d = 0; d < channelCount_; ++d) {
            if (!isServed(d) || !channels_[d].active) continue;
            const uint32_t gap = c.written - c.acked[d];
            if (gap >= maxFrames_) {
                // Too far behind to catch up from the ring: no longer served until a reset.
                channels_[d].active = 0;
                continue;
            }
            // With everything acknowledged, a packet goes out only if one was asked for, which is
            // how a bare acknowledgement gets sent.
            if (gap == 0 && !c.resendNeeded[d]) continue;
            c.resendNeeded[d] = 0;
            sendPacket(s, d);
        }
    }
    sendNow = 0;
}

void NetInputBuffer::sendPacket(int s, int d)
{
    Channel& c = channels_[s];
    const uint32_t gap = c.written - c.acked[d];
    const uint32_t frames = std::min(gap, framesPerPacket_);
    // Sending starts right after the last acknowledged frame. With 20 written, 12 acknowledged and
    // 5 per packet, frames 13 to 17 go, and 13 leads again until an acknowledgement moves it. A
    // first frame of 0 marks a packet without frames.
    const uint32_t first = frames ? c.acked[d] + 1 : 0;
    uint8_t* p = sendScratch_.get();
    storeU32Le(p, first);
    // The last frame held from the peer acknowledges all frames up to it, because they are stored
    // without gaps.
    storeU32Le(p + 4, channels_[d].written);
    storeU16Le(p + 8, static_cast<uint16_t>(frames));
    p[10] = channels_[d].generation;
    // Destination in the high four bits, source in the low four: from channel 1 to channel 2 gives
    // 0x21.
    p[11] = static_cast<uint8_t>((d << 4) | s);
    for (uint32_t i = 0; i < frames; ++i) std::memcpy(p + kHeaderSize + i * frameSize_, frameAt(c, first + i), frameSize_);
    size_t length = kHeaderSize + frames * frameSize_;
    // Padding to a word, but never past the gate: a full packet goes as it is.
    const size_t padded = (length + 3) & ~size_t(3);
    if (padded <= kPacketLimit) {
        std::memset(p + length, 0, padded - length);
        length = padded;
    }
    // A refused packet is not retried here; its frames stay unacknowledged and are picked up again
    // at a later opportunity.
    if (mediator_->send(s, d, p, length)) ++packetsSent;
    else ++packetsRefused;
}

// ---------------------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------------------

NetInputBuffer::ReceiveResult NetInputBuffer::onReceive(const uint8_t* packet, size_t length, int connection,
                                                        uint8_t ownedMask, uint32_t ceiling)
{
    if (!mediator_) return ReceiveResult::kBadChannel;
    ByteReader reader(packet, length);
    const uint32_t first = reader.u32();
    const uint32_t acknowledgement = reader.u32();
    const uint16_t frames = reader.u16();
    const uint8_t generation = reader.u8();
    const uint8_t route = reader.u8();
    // A packet with frames has to name a first frame of at least 1, since numbering starts there.
    if (!reader.ok() || frames > framesPerPacket_ || (frames != 0 && first == 0)) return ReceiveResult::kMalformed;
    const uint8_t* data = reader.view(static_cast<size_t>(frames) * frameSize_);
    if (!data) return ReceiveResult::kMalformed;

    const int source = route & 15;
    const int destination = route >> 4;
    // Seen from the receiving side, the source has to be a remote channel and the destination a
    // local one.
    if (source >= channelCount_ || isLocal(source) || destination >= channelCount_ || !isLocal(destination) ||
        connection < 0)
        return ReceiveResult::kBadChannel;
    // The caller's mask says which channels this connection may speak for, so one peer cannot
    // supply another's input.
    if (!((ownedMask >> source) & 1u)) return ReceiveResult::kNotOwner;
    // A packet from before a reset carries old frame numbers that could pass for new ones, so
    // another generation is dropped whole.
    if (generation != channels_[source].generation) return ReceiveResult::kStale;
    // The last frame is what counts: first 10 with 3 frames ends at 12, so a ceiling of 11 rejects
    // the whole packet. The sum is 64-bit so that it cannot wrap, and UINT32_MAX means no ceiling.
    if (ceiling != UINT32_MAX && frames != 0 && static_cast<uint64_t>(first) + frames - 1 > ceiling)
        return ReceiveResult::kBeyondLead;

    bool changed = false;
    {
        CriticalSection::CriticalSectionObj::ScopedLock hold(lock_.get());
        Channel& from = channels_[source];
        const uint32_t ringFrames = from.ringSize / from.frameSize;
        // Overlap from repeated sending is normal: with 5 held, a packet of frames 4 to 8 skips 4
        // and 5 and stores 6 to 8.
        for (uint32_t i = 0; i < frames; ++i) {
            const uint64_t frame = static_cast<uint64_t>(first) + i;
            if (frame != static_cast<uint64_t>(from.written) + 1) continue;  // held already, or past a gap
            // No room: frames not read yet would be overwritten; they come again.
            if (frame - from.read > ringFrames) break;
            std::memcpy(frameAt(from, static_cast<uint32_t>(frame)), data + i * frameSize_, frameSize_);
            from.written = static_cast<uint32_t>(frame);
            changed = true;
        }
        // The peer's word on this cabinet's channel: never past what was written, and never
        // backwards (an older packet that arrives late says less than one already taken).
        Channel& own = channels_[destination];
        if (acknowledgement <= own.written && acknowledgement > own.acked[source]) {
            own.acked[source] = acknowledgement;
            changed = true;
        }
    }
    // Frames came: the next send opportunity answers even with nothing new.
    if (first != 0) channels_[destination].resendNeeded[source] = 1;
    // A packet that brings neither a new frame nor a newer acknowledgement counts as a duplicate,
    // even if it carried no frames.
    return changed ? ReceiveResult::kStored : ReceiveResult::kDuplicate;
}
