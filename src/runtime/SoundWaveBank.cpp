/*
 * Turns a wave bank image in memory into an entry table, then answers questions about single
 * entries: their format, sample bytes and loop region. parseWaveBank has to fill the record first.
 * The record holds offsets, not samples, so the sample lookup needs the same image again. Play
 * regions are checked at lookup rather than while parsing, which lets the entries that are still
 * whole in a shortened bank be used.
 */
#include "runtime/SoundWaveBank.h"

#include "platform/ByteReader.h"
#include "runtime/Memory.h"

#include <new>

namespace {

// Subtracting after the first test keeps the sum from wrapping: with size 100, offset 90 and
// length 20, 20 <= 10 fails.
bool segmentInside(uint64_t offset, uint64_t length, size_t size) { return offset <= size && length <= size - offset; }

} // namespace

int parseWaveBank(const uint8_t* image, size_t size, WaveBankRecord* out)
{
    *out = WaveBankRecord{};
    ByteReader r(image, size);
    const uint32_t signature = r.u32();
    r.u32();  // content version
    const uint32_t headerVersion = r.u32();
    uint32_t segOffset[5];
    uint32_t segLength[5];
    for (int i = 0; i < 5; ++i) {
        segOffset[i] = r.u32();
        segLength[i] = r.u32();
    }
    if (!r.ok() || signature != kWaveBankSignature || headerVersion > kWaveBankMaxHeaderVersion)
        return kWaveBankBadHeader;
    // Segment 0 is tested with the 96 bytes read from it, not with its own stated length.
    if (!segmentInside(segOffset[0], kWaveBankDataBytes, size) || !segmentInside(segOffset[1], segLength[1], size))
        return kWaveBankOutside;

    r.seek(segOffset[0]);
    WaveBankRecord bank;
    bank.flags = r.u32();
    bank.entryCount = r.u32();
    r.skip(64 + 4 + 4 + 4);  // name, element sizes, alignment
    bank.compactFormat = r.u32();
    r.skip(8);  // build time
    if (!r.ok())
        return kWaveBankOutside;
    // The division drops a remainder, so a 50-byte table matches 2 entries. As segment 1 lies
    // inside the file, this also bounds the allocation and the reads below.
    if (bank.entryCount != segLength[1] / kWaveBankEntryBytes)
        return kWaveBankBadEntryCount;

    if (bank.entryCount > 0) {
        // Nothing fails after this allocation, so no error path has a table to free.
        void* memory = memAlloc(sizeof(WaveBankEntry) * bank.entryCount, kHeapThreadDefault, 4, 1);
        if (!memory)
            return kWaveBankNoMemory;
        bank.entries = static_cast<WaveBankEntry*>(memory);
        r.seek(segOffset[1]);
        for (uint32_t i = 0; i < bank.entryCount; ++i) {
            WaveBankEntry& e = bank.entries[i];
            e.flagsAndDuration = r.u32();
            e.format = r.u32();
            e.playOffset = r.u32();
            e.playLength = r.u32();
            e.loopStart = r.u32();
            e.loopLength = r.u32();
        }
    }
    // Widened before adding, because two 32-bit values can sum past 32 bits.
    bank.dataBase = static_cast<uint64_t>(segOffset[1]) + segLength[1];
    *out = bank;
    return kWaveBankOk;
}

uint32_t waveBankEntriesPastEnd(const WaveBankRecord& bank, size_t size)
{
    uint32_t past = 0;
    for (uint32_t i = 0; bank.entries && i < bank.entryCount; ++i) {
        const uint64_t start = bank.dataBase + bank.entries[i].playOffset;
        if (start > size || bank.entries[i].playLength > size - start)
            ++past;
    }
    return past;
}

void freeWaveBank(WaveBankRecord* record)
{
    if (!record)
        return;
    // Emptying the record drops the freed pointer, so later lookups find a null table and refuse.
    memFree(record->entries);
    *record = WaveBankRecord{};
}

bool waveFormatFromMini(uint32_t mini, AudioWaveFormat* out)
{
    // From the lowest bit up: 2 bits of codec, 3 of channels, 18 of sample rate, 8 of alignment,
    // and bit 31 for the PCM sample width.
    const uint32_t kind = mini & 3u;
    const uint32_t channels = (mini >> 2) & 7u;
    const uint32_t rate = (mini >> 5) & 0x3FFFFu;
    const uint32_t alignField = (mini >> 23) & 0xFFu;
    const bool bit31 = (mini >> 31) != 0;
    AudioWaveFormat f;
    f.channels = static_cast<uint16_t>(channels);
    f.sampleRate = rate;
    switch (kind) {
    case 0:  // PCM
        f.codec = AudioCodec::Pcm;
        f.bitsPerSample = bit31 ? 16 : 8;
        f.blockAlign = static_cast<uint16_t>(alignField);
        break;
    case 2:  // Microsoft ADPCM
        f.codec = AudioCodec::MsAdpcm;
        f.bitsPerSample = 4;
        // The field stores the block size per channel less 22: a field of 48 with 2 channels gives
        // (48 + 22) * 2 = 140 bytes.
        f.blockAlign = static_cast<uint16_t>((alignField + 22) * channels);
        break;
    default:  // XMA and WMA have no decoder here
        return false;
    }
    if (!audioFormatPlayable(f))
        return false;
    *out = f;
    return true;
}

bool waveBankEntrySamples(const WaveBankRecord& bank, uint32_t index, const uint8_t* image, size_t size,
                          AudioWaveFormat* format, const uint8_t** samples, uint32_t* bytes)
{
    if (!bank.entries || index >= bank.entryCount || !image)
        return false;
    const WaveBankEntry& e = bank.entries[index];
    const uint32_t mini = (bank.flags & kWaveBankCompact) ? bank.compactFormat : e.format;
    // The format is already written when the range test below fails, so callers must go by the
    // return value.
    if (!waveFormatFromMini(mini, format))
        return false;
    const uint64_t start = bank.dataBase + e.playOffset;
    if (start > size || e.playLength > size - start)
        return false;
    *samples = image + start;
    *bytes = e.playLength;
    return true;
}

WaveBankLoop waveBankEntryLoop(const WaveBankRecord& bank, uint32_t index, uint64_t frames, uint32_t* begin,
                               uint32_t* length)
{
    *begin = 0;
    *length = 0;
    if (!bank.entries || index >= bank.entryCount || bank.entries[index].loopLength == 0)
        return WaveBankLoop::None;
    const WaveBankEntry& e = bank.entries[index];
    // The first test keeps the unsigned subtraction from wrapping. With 1000 frames and a start of
    // 900, a length of 100 passes and 101 is Outside.
    if (e.loopStart >= frames || e.loopLength > frames - e.loopStart)
        return WaveBankLoop::Outside;
    *begin = e.loopStart;
    *length = e.loopLength;
    return WaveBankLoop::Region;
}
