#pragma once

#include <cstdint>
#include <vector>

// Writes ".xwb" wave banks as the sound front end reads them: a 52-byte header with five
// segments, 96 bytes of bank data, one 24-byte entry per sound and the sample data, whose
// play offsets count from the end of the entry table. Entries hold PCM8, PCM16 or
// Microsoft ADPCM samples (mono or stereo) and may loop a region of their frames; raw entries
// let tests build formats the game refuses.

namespace XwbWriter {

// The packed format word of an entry: kind (0 PCM, 1 XMA, 2 ADPCM, 3 WMA) in bits 0-1,
// channels in 2-4, sample rate in 5-22, the block-align field in 23-30 and bit 31 for
// 16-bit PCM.
uint32_t miniFormat(uint32_t kind, uint32_t channels, uint32_t sampleRate, uint32_t blockAlignField, bool sixteenBit);

// The block-align field of an ADPCM entry whose blocks are (field + 22) × channels bytes.
constexpr uint32_t kDefaultAdpcmField = 42;  // 64 bytes a channel: 116 samples a block

class Bank {
public:
    // 16-bit samples, interleaved when stereo. Returns the entry's index.
    int addPcm16(uint32_t channels, uint32_t sampleRate, const std::vector<int16_t>& samples);
    // 8-bit unsigned samples (128 is silence).
    int addPcm8(uint32_t channels, uint32_t sampleRate, const std::vector<uint8_t>& samples);
    // Microsoft ADPCM; `decoded`, when given, receives the samples a decoder gives back
    // (interleaved, including the padding of a last block).
    int addAdpcm(uint32_t channels, uint32_t sampleRate, const std::vector<int16_t>& samples,
                 uint32_t blockAlignField = kDefaultAdpcmField, std::vector<int16_t>* decoded = nullptr);
    // Any format word with any sample bytes.
    int addRaw(uint32_t format, const std::vector<uint8_t>& bytes);
    // Give entry `index` a loop region: `length` sample frames from frame `start` of its
    // samples, repeated until the game stops the sound. Entries are made without one. The
    // region is written as given, so tests can name one outside the sound.
    void setLoop(int index, uint32_t start, uint32_t length);

    // The whole file. `compact` sets the compact flag with `compactFormat` as every entry's
    // format.
    std::vector<uint8_t> build(bool compact = false, uint32_t compactFormat = 0) const;

    // Offsets in the built file, for tests that break one field.
    static constexpr uint32_t kHeaderBytes = 52;
    static constexpr uint32_t kBankDataBytes = 96;
    static constexpr uint32_t kEntryBytes = 24;
    static constexpr uint32_t kHeaderVersion = 44;
    // Offset of segment `n`'s {offset, length} pair in the header.
    static constexpr uint32_t segmentField(int n) { return 12 + 8 * static_cast<uint32_t>(n); }
    // Offset of entry `index`'s 24 bytes.
    static constexpr uint32_t entryField(int index) { return kHeaderBytes + kBankDataBytes + kEntryBytes * static_cast<uint32_t>(index); }

private:
    struct Entry {
        uint32_t format = 0;
        uint32_t frames = 0;
        uint32_t loopStart = 0;
        uint32_t loopLength = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Entry> entries_;
};

} // namespace XwbWriter
