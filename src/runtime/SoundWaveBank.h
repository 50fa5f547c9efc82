#pragma once

#include "platform/audio/AudioFormat.h"

#include <cstddef>
#include <cstdint>

// Wave banks (".xwb"): a 52-byte header ("WBND", versions, five segments), 96 bytes of bank
// data at segment 0 and a table of 24-byte entries at segment 1; an entry's sample data lies
// at its play offset counted from the end of the entry table. Little-endian throughout.

struct WaveBankEntry {
    uint32_t flagsAndDuration;
    uint32_t format;  // the packed wave format of the entry
    uint32_t playOffset;
    uint32_t playLength;
    uint32_t loopStart;   // sample frames from the start of the play region
    uint32_t loopLength;  // sample frames; 0: the entry plays once
};

// A parsed bank: its bank-data fields, its entry table (on the game's heap) and where the
// sample data starts.
struct WaveBankRecord {
    uint32_t flags = 0;
    uint32_t entryCount = 0;
    uint32_t compactFormat = 0;
    WaveBankEntry* entries = nullptr;
    uint64_t dataBase = 0;
};

constexpr uint32_t kWaveBankSignature = 0x444E4257u;  // "WBND"
constexpr uint32_t kWaveBankMaxHeaderVersion = 44;
constexpr uint32_t kWaveBankCompact = 0x20000;
constexpr uint32_t kWaveBankHeaderBytes = 52;
constexpr uint32_t kWaveBankDataBytes = 96;
constexpr uint32_t kWaveBankEntryBytes = 24;

enum WaveBankResult : int {
    kWaveBankOk = 0,
    kWaveBankBadHeader = -1,     // not "WBND", a newer header, or cut short
    kWaveBankBadEntryCount = -2, // the count does not match the entry table
    kWaveBankOutside = -3,       // a segment lies outside the file
    kWaveBankNoMemory = -4,
};

// Parse the bank in `image` (the whole file, `size` bytes) into `out`, allocating its entry
// table; on failure nothing is allocated and `out` is left empty.
int parseWaveBank(const uint8_t* image, size_t size, WaveBankRecord* out);
// Free the entry table and empty the record.
void freeWaveBank(WaveBankRecord* record);

// How many entries of a parsed bank have a play region that reaches past the file's `size`
// bytes: a bank cut short parses (its tables lie at the start) but has lost their sound.
uint32_t waveBankEntriesPastEnd(const WaveBankRecord& bank, size_t size);

// The wave format of a packed format word: PCM (8 or 16 bits) and ADPCM; XMA and WMA are
// refused, as is anything the mixer cannot play.
bool waveFormatFromMini(uint32_t mini, AudioWaveFormat* out);

// The format and sample bytes of entry `index` of a bank held in `image`; false when the
// index is out of range, the format cannot be made or the play region falls outside.
bool waveBankEntrySamples(const WaveBankRecord& bank, uint32_t index, const uint8_t* image, size_t size,
                          AudioWaveFormat* format, const uint8_t** samples, uint32_t* bytes);

enum class WaveBankLoop {
    None,     // the entry plays once
    Region,   // the entry repeats its loop region until it is stopped
    Outside,  // the entry names a loop region that reaches past its sound: it plays once
};

// The loop region of entry `index`, whose play region holds `frames` sample frames: its first
// frame and length when it loops (Region), 0 and 0 otherwise.
WaveBankLoop waveBankEntryLoop(const WaveBankRecord& bank, uint32_t index, uint64_t frames, uint32_t* begin,
                               uint32_t* length);
