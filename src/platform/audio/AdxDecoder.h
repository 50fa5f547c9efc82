#pragma once

#include <cstddef>
#include <cstdint>

// The music files (".adx"): a big-endian header, then frame groups of 18 bytes per channel,
// each frame a 16-bit scale and 32 four-bit samples. A sample is its code times the scale
// plus a prediction from the two samples before it, with weights derived from the header's
// high-pass frequency. A loop sends playback from the loop end back to the loop start.
//
// Header fields (offsets in bytes, big-endian):
//   0x00 u16 0x8000    0x02 u16 data offset - 4   0x04 u8 encoding (3)   0x05 u8 frame size (18)
//   0x06 u8 bits (4)   0x07 u8 channels (1, 2)    0x08 u32 sample rate   0x0C u32 samples
//   0x10 u16 high-pass frequency   0x12 u8 version (3)   0x13 u8 flags (0)
//   0x14 u16 loop alignment   0x16 u16 loop flag   0x18 u32 loop flag   0x1C u32 loop start
//   sample   0x20 u32 loop start byte   0x24 u32 loop end sample   0x28 u32 loop end byte
// The loop fields are present when the header (data offset - 6) reaches past them.

constexpr uint16_t kAdxMagic = 0x8000;
constexpr uint32_t kAdxFrameBytes = 18;
constexpr uint32_t kAdxFrameSamples = 32;
constexpr uint32_t kAdxHeaderReadBytes = 0x2C;
constexpr uint32_t kAdxEncodingStandard = 3;
constexpr uint32_t kAdxVersion = 3;

enum class AdxError {
    None,
    Truncated,       // the header or the frames the header promises are not all there
    BadMagic,
    BadEncoding,     // an encoding other than the standard one, or encrypted frames
    BadFrameSize,    // frames other than 18 bytes of 4-bit samples
    BadChannels,     // 0 or more than 2
    BadSampleRate,
    BadLoop,         // loop points out of order or past the end
    ReadFailed,
};

struct AdxHeader {
    uint32_t dataOffset = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t totalSamples = 0;
    uint32_t highPass = 0;
    bool loop = false;
    uint32_t loopStart = 0;  // samples
    uint32_t loopEnd = 0;    // samples; playback wraps on reaching it
    int32_t coef1 = 0;       // prediction weights, units of 1/4096
    int32_t coef2 = 0;
};

// The prediction weights for a high-pass frequency at a sample rate.
void adxCoefficients(uint32_t highPass, uint32_t sampleRate, int32_t* coef1, int32_t* coef2);

// Read the header from the first `size` bytes of a file of `fileSize` bytes.
AdxError adxParseHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, AdxHeader* out);

// One channel's prediction history.
struct AdxHistory {
    int32_t hist1 = 0;
    int32_t hist2 = 0;
};

// Decode one 18-byte frame into 32 samples.
void adxDecodeFrame(const uint8_t* frame, const AdxHeader& header, AdxHistory& history, int16_t* out, uint32_t stride);

// A decoder that pulls the file's bytes through `read`, following the loop.
class AdxStream {
public:
    // Read `count` bytes at `offset`; the number read (short only at the end), -1 on error.
    using ReadFn = int64_t (*)(void* context, uint64_t offset, void* buffer, size_t count);

    AdxError open(ReadFn read, void* context, uint64_t fileSize);
    // Up to `frames` interleaved sample frames; fewer only at the end of a file without a
    // loop or on an error (then error() tells which).
    uint32_t decode(int16_t* out, uint32_t frames);
    bool finished() const { return finished_; }
    AdxError error() const { return error_; }
    const AdxHeader& header() const { return header_; }
    // Sample position of the next frame decode() gives.
    uint32_t position() const { return position_; }

private:
    bool loadGroup(uint32_t group);
    const uint8_t* groupBytes(uint32_t group);

    static constexpr uint32_t kCacheBytes = 4608;  // 128 groups of two channels

    ReadFn read_ = nullptr;
    void* context_ = nullptr;
    uint64_t fileSize_ = 0;
    AdxHeader header_;
    AdxError error_ = AdxError::None;
    bool finished_ = false;
    AdxHistory history_[2];
    uint32_t position_ = 0;
    int16_t decoded_[kAdxFrameSamples * 2] = {};
    uint32_t decodedGroup_ = 0xFFFFFFFFu;
    uint8_t cache_[kCacheBytes] = {};
    uint64_t cacheOffset_ = 0;
    uint32_t cacheSize_ = 0;
};
