/*
 * Turns ADX files into interleaved 16-bit samples. AdxStream::open checks the header, and decode
 * then walks position_ through the file, fetching frame groups by way of loadGroup and a small
 * read cache. The prediction history passes from one group to the next, so groups have to be
 * decoded in playing order and once per pass; decodedGroup_ lets several decode calls share one
 * decoded group. An error ends the stream through finished_.
 */
#include "platform/audio/AdxDecoder.h"

#include "platform/audio/AudioFormat.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Both weights come from one root c, at most 1, so coef1 stays within 8192 and coef2 within -4096.
// A high-pass of 0 makes a equal to b and c = 1: weights 8192 and -4096, which in units of 1/4096
// predict 2 * h1 - h2.
void adxCoefficients(uint32_t highPass, uint32_t sampleRate, int32_t* coef1, int32_t* coef2)
{
    const double pi = 3.14159265358979323846;
    const double sqrt2 = std::sqrt(2.0);
    const double a = sqrt2 - std::cos(2.0 * pi * static_cast<double>(highPass) / static_cast<double>(sampleRate));
    const double b = sqrt2 - 1.0;
    // a >= b for every frequency, so the root is real.
    const double c = (a - std::sqrt((a + b) * (a - b))) / b;
    *coef1 = static_cast<int32_t>(std::floor(c * 8192.0));
    *coef2 = static_cast<int32_t>(std::floor(c * c * -4096.0));
}

// Fills *out only on success; a failed check leaves it as it was. The 0x14 bytes demanded first
// cover the fixed fields up to the flags.
AdxError adxParseHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, AdxHeader* out)
{
    if (!bytes || size < 0x14 || fileSize < size)
        return AdxError::Truncated;
    ByteReader r(bytes, size, ByteReader::Order::Big);
    if (r.u16() != kAdxMagic)
        return AdxError::BadMagic;
    AdxHeader h;
    h.dataOffset = static_cast<uint32_t>(r.u16()) + 4;
    const uint8_t encoding = r.u8();
    const uint8_t frameBytes = r.u8();
    const uint8_t bits = r.u8();
    h.channels = r.u8();
    h.sampleRate = r.u32();
    h.totalSamples = r.u32();
    h.highPass = r.u16();
    const uint8_t version = r.u8();
    const uint8_t flags = r.u8();
    if (encoding != kAdxEncodingStandard || flags != 0 || version != kAdxVersion)
        return AdxError::BadEncoding;
    if (frameBytes != kAdxFrameBytes || bits != 4)
        return AdxError::BadFrameSize;
    if (h.channels == 0 || h.channels > 2)
        return AdxError::BadChannels;
    if (h.sampleRate < kAudioMinSampleRate || h.sampleRate > kAudioMaxSampleRate)
        return AdxError::BadSampleRate;
    if (h.dataOffset > fileSize)
        return AdxError::Truncated;
    // Every frame group the sample count promises must be in the file.
    const uint64_t groups = (static_cast<uint64_t>(h.totalSamples) + kAdxFrameSamples - 1) / kAdxFrameSamples;
    // 33 stereo samples take 2 groups, so 72 bytes must follow the data offset. The sum is done in
    // 64 bits, so a huge sample count cannot wrap it.
    if (h.dataOffset + groups * kAdxFrameBytes * h.channels > fileSize)
        return AdxError::Truncated;

    // The loop fields exist only when the header reaches past them.
    if (h.dataOffset >= kAdxHeaderReadBytes + 6) {
        r.skip(4);  // loop alignment and the 16-bit loop flag
        const uint32_t loopFlag = r.u32();
        const uint32_t loopStart = r.u32();
        const uint32_t startByte = r.u32();
        const uint32_t loopEnd = r.u32();
        const uint32_t endByte = r.u32();
        if (!r.ok())
            return AdxError::Truncated;
        if (loopFlag != 0) {
            if (loopStart >= loopEnd || loopEnd > h.totalSamples || startByte > fileSize || endByte > fileSize)
                return AdxError::BadLoop;
            h.loop = true;
            h.loopStart = loopStart;
            h.loopEnd = loopEnd;
        }
    }
    adxCoefficients(h.highPass, h.sampleRate, &h.coef1, &h.coef2);
    *out = h;
    return AdxError::None;
}

void adxDecodeFrame(const uint8_t* frame, const AdxHeader& header, AdxHistory& history, int16_t* out, uint32_t stride)
{
    const int32_t scale = ByteReader(frame, kAdxFrameBytes, ByteReader::Order::Big).u16();
    int32_t h1 = history.hist1;
    int32_t h2 = history.hist2;
    for (uint32_t i = 0; i < kAdxFrameSamples; ++i) {
        const uint8_t byte = frame[2 + i / 2];
        int32_t code = (i & 1) ? (byte & 0x0F) : (byte >> 4);
        if (code >= 8)
            code -= 16;
        const int32_t predicted = (header.coef1 * h1 + header.coef2 * h2) >> 12;
        // The clamped value is also what the next prediction uses. With weights 8192 and -4096,
        // history 100 and 90, scale 10 and code 15 (-1), the prediction is 110 and the sample 100.
        const int32_t sample = std::clamp(code * scale + predicted, -32768, 32767);
        h2 = h1;
        h1 = sample;
        out[i * stride] = static_cast<int16_t>(sample);
    }
    history.hist1 = h1;
    history.hist2 = h2;
}

AdxError AdxStream::open(ReadFn read, void* context, uint64_t fileSize)
{
    read_ = read;
    context_ = context;
    fileSize_ = fileSize;
    error_ = AdxError::None;
    finished_ = false;
    position_ = 0;
    decodedGroup_ = 0xFFFFFFFFu;
    // An empty cache window matches no group, so cacheOffset_ may keep its old value.
    cacheSize_ = 0;
    history_[0] = history_[1] = AdxHistory{};

    uint8_t head[kAdxHeaderReadBytes] = {};
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof head, fileSize));
    const int64_t got = read ? read(context, 0, head, want) : -1;
    if (got < 0)
        error_ = AdxError::ReadFailed;
    else
        error_ = adxParseHeader(head, static_cast<size_t>(got), fileSize, &header_);
    if (error_ != AdxError::None)
        finished_ = true;
    return error_;
}

// The pointer holds only until the next call, which may refill the cache. A refill starts at the
// wanted group, and a partial group at the window's end is read again from its own start.
const uint8_t* AdxStream::groupBytes(uint32_t group)
{
    const uint32_t groupSize = kAdxFrameBytes * header_.channels;
    const uint64_t offset = header_.dataOffset + static_cast<uint64_t>(group) * groupSize;
    if (offset < cacheOffset_ || offset + groupSize > cacheOffset_ + cacheSize_) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kCacheBytes, fileSize_ - std::min(offset, fileSize_)));
        const int64_t got = want >= groupSize ? read_(context_, offset, cache_, want) : -1;
        if (got < static_cast<int64_t>(groupSize)) {
            cacheSize_ = 0;
            return nullptr;
        }
        cacheOffset_ = offset;
        cacheSize_ = static_cast<uint32_t>(got);
    }
    return cache_ + (offset - cacheOffset_);
}

bool AdxStream::loadGroup(uint32_t group)
{
    const uint8_t* bytes = groupBytes(group);
    if (!bytes)
        return false;
    for (uint32_t c = 0; c < header_.channels; ++c)
        adxDecodeFrame(bytes + c * kAdxFrameBytes, header_, history_[c], decoded_ + c, header_.channels);
    decodedGroup_ = group;
    return true;
}

uint32_t AdxStream::decode(int16_t* out, uint32_t frames)
{
    uint32_t n = 0;
    const uint32_t channels = header_.channels;
    while (n < frames && !finished_) {
        const uint32_t limit = header_.loop ? header_.loopEnd : header_.totalSamples;
        if (position_ >= limit) {
            // The end is noticed only when more frames are asked for: a call that stops exactly at
            // the limit leaves finished_ false, and the next one returns 0 and sets it.
            if (!header_.loop) {
                finished_ = true;
                break;
            }
            // The history runs on across the jump, as the encoder expects.
            position_ = header_.loopStart;
            // Forces a fresh decode with the running history, even when the loop lies within one
            // group.
            decodedGroup_ = 0xFFFFFFFFu;
            continue;
        }
        const uint32_t group = position_ / kAdxFrameSamples;
        if (decodedGroup_ != group && !loadGroup(group)) {
            error_ = AdxError::ReadFailed;
            finished_ = true;
            break;
        }
        const uint32_t index = position_ % kAdxFrameSamples;
        // Stops at the request, the group's edge or the limit, whichever is nearest. With a loop
        // from 40 to 100, position 96 gives at most 4 frames; the jump then lands in group 1 at
        // index 8, which gives at most 24.
        const uint32_t take = std::min({frames - n, kAdxFrameSamples - index, limit - position_});
        std::memcpy(out + n * channels, decoded_ + index * channels, sizeof(int16_t) * take * channels);
        n += take;
        position_ += take;
    }
    return n;
}
