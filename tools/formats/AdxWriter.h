#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes 16-bit samples into ".adx" music files as the streaming player reads them:
// the big-endian header (version 3, standard encoding, 18-byte frames of 4-bit samples),
// optional loop points, and frame groups of one 18-byte frame per channel.

namespace AdxWriter {

struct Options {
    uint32_t channels = 2;
    uint32_t sampleRate = 48000;
    uint32_t highPass = 500;
    bool loop = false;
    uint32_t loopStart = 0;  // samples
    uint32_t loopEnd = 0;    // samples; playback returns to loopStart on reaching it
};

// Offset of the first frame in the files the writer makes.
constexpr uint32_t kDataOffset = 0x40;

// Encode interleaved `samples` (frames × channels). `decoded`, when given, receives what a
// decoder gives back for each frame in file order (the loop not followed), interleaved.
std::vector<uint8_t> encode(const std::vector<int16_t>& samples, const Options& options,
                            std::vector<int16_t>* decoded = nullptr);

// A read function for the streaming player (AdxStream::open) over an encoded file held in
// memory: `context` is the std::vector<uint8_t> of its bytes. Returns the bytes copied, 0
// past the end.
int64_t readEncoded(void* context, uint64_t offset, void* buffer, size_t count);

} // namespace AdxWriter
