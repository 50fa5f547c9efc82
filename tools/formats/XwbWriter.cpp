#include "XwbWriter.h"

#include "ByteWriter.h"

#include "platform/audio/AudioFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace XwbWriter {

namespace {

// The codes of one channel of one block, the state it starts from and its error.
struct ChannelPlan {
    uint8_t predictor = 0;
    int32_t delta = 16;
    std::vector<uint8_t> codes;
    std::vector<int16_t> decoded;
    int64_t error = std::numeric_limits<int64_t>::max();
};

// a / b rounded to the nearest whole number, halves away from zero, for b > 0: what
// std::lround of the quotient in double gives for the encoders' ranges, without the division
// and rounding in floating point that took a large share of the asset root's build.
int32_t roundedQuotient(int32_t a, int32_t b)
{
    const int64_t magnitude = (2 * std::abs(static_cast<int64_t>(a)) + b) / (2 * static_cast<int64_t>(b));
    return static_cast<int32_t>(a < 0 ? -magnitude : magnitude);
}

// Encode samples x[2..] of one channel from a start state into `plan`; the codes and what
// they decode to. The encoding stops early, its error left at or above `bound`, once the
// error reaches the bound: such a plan is never the best one.
void planChannel(const std::vector<int32_t>& x, uint8_t predictor, int32_t delta, int64_t bound, ChannelPlan& plan)
{
    plan.predictor = predictor;
    plan.delta = delta;
    plan.error = 0;
    plan.codes.clear();
    plan.decoded.clear();
    MsAdpcmChannel state;
    state.coef1 = kMsAdpcmCoefficients[predictor][0];
    state.coef2 = kMsAdpcmCoefficients[predictor][1];
    state.delta = delta;
    state.sample1 = x[1];
    state.sample2 = x[0];
    for (size_t i = 2; i < x.size(); ++i) {
        const int32_t predicted = (state.sample1 * state.coef1 + state.sample2 * state.coef2) >> 8;
        int32_t code = roundedQuotient(x[i] - predicted, state.delta);
        code = std::clamp(code, -8, 7);
        const uint32_t nibble = static_cast<uint32_t>(code) & 0x0F;
        const int16_t value = msAdpcmDecodeSample(state, nibble);
        plan.codes.push_back(static_cast<uint8_t>(nibble));
        plan.decoded.push_back(value);
        const int64_t diff = static_cast<int64_t>(value) - x[i];
        plan.error += diff * diff;
        if (plan.error >= bound)
            return;
    }
}

ChannelPlan bestPlan(const std::vector<int32_t>& x)
{
    ChannelPlan best;
    ChannelPlan plan;
    best.codes.reserve(x.size());
    best.decoded.reserve(x.size());
    plan.codes.reserve(x.size());
    plan.decoded.reserve(x.size());
    for (uint8_t predictor = 0; predictor < 7; ++predictor) {
        for (int32_t delta = 16; delta <= 16384; delta *= 2) {
            planChannel(x, predictor, delta, best.error, plan);
            if (plan.error < best.error)
                std::swap(best, plan);
        }
    }
    return best;
}

} // namespace

uint32_t miniFormat(uint32_t kind, uint32_t channels, uint32_t sampleRate, uint32_t blockAlignField, bool sixteenBit)
{
    return (kind & 3u) | ((channels & 7u) << 2) | ((sampleRate & 0x3FFFFu) << 5) | ((blockAlignField & 0xFFu) << 23)
           | (sixteenBit ? 0x80000000u : 0u);
}

int Bank::addPcm16(uint32_t channels, uint32_t sampleRate, const std::vector<int16_t>& samples)
{
    Entry e;
    e.format = miniFormat(0, channels, sampleRate, channels * 2, true);
    e.frames = channels ? static_cast<uint32_t>(samples.size() / channels) : 0;
    ByteWriter w;
    for (int16_t s : samples) w.u16(static_cast<uint16_t>(s));
    e.bytes = w.take();
    entries_.push_back(std::move(e));
    return static_cast<int>(entries_.size() - 1);
}

int Bank::addPcm8(uint32_t channels, uint32_t sampleRate, const std::vector<uint8_t>& samples)
{
    Entry e;
    e.format = miniFormat(0, channels, sampleRate, channels, false);
    e.frames = channels ? static_cast<uint32_t>(samples.size() / channels) : 0;
    e.bytes = samples;
    entries_.push_back(std::move(e));
    return static_cast<int>(entries_.size() - 1);
}

int Bank::addAdpcm(uint32_t channels, uint32_t sampleRate, const std::vector<int16_t>& samples,
                   uint32_t blockAlignField, std::vector<int16_t>* decoded)
{
    Entry e;
    e.format = miniFormat(2, channels, sampleRate, blockAlignField, false);
    const uint32_t blockAlign = (blockAlignField + 22) * channels;
    const uint32_t perBlock = msAdpcmSamplesPerBlock(blockAlign, channels);
    const size_t frames = samples.size() / channels;
    if (decoded)
        decoded->clear();
    for (size_t first = 0; first < frames; first += perBlock) {
        // A short last block holds what is left; a lone nibble of a mono block is padded.
        size_t count = std::min<size_t>(perBlock, frames - first);
        size_t padded = std::max<size_t>(count, 2);
        if (channels == 1 && (padded - 2) % 2 == 1)
            ++padded;
        std::vector<ChannelPlan> plans;
        std::vector<std::vector<int16_t>> out(channels);  // what a decoder gives, per channel
        for (uint32_t c = 0; c < channels; ++c) {
            std::vector<int32_t> x(padded, 0);
            for (size_t i = 0; i < count; ++i) x[i] = samples[(first + i) * channels + c];
            plans.push_back(bestPlan(x));
            // The two preamble samples are stored whole and decode to themselves.
            out[c] = {static_cast<int16_t>(x[0]), static_cast<int16_t>(x[1])};
            out[c].insert(out[c].end(), plans.back().decoded.begin(), plans.back().decoded.end());
        }
        ByteWriter w;
        for (uint32_t c = 0; c < channels; ++c) w.u8(plans[c].predictor);
        for (uint32_t c = 0; c < channels; ++c) w.u16(static_cast<uint16_t>(plans[c].delta));
        for (uint32_t c = 0; c < channels; ++c) w.u16(static_cast<uint16_t>(out[c][1]));
        for (uint32_t c = 0; c < channels; ++c) w.u16(static_cast<uint16_t>(out[c][0]));
        std::vector<uint8_t> nibbles;
        for (size_t i = 0; i + 2 < padded; ++i) {
            for (uint32_t c = 0; c < channels; ++c) nibbles.push_back(plans[c].codes[i]);
        }
        for (size_t n = 0; n < nibbles.size(); n += 2) {
            const uint8_t low = n + 1 < nibbles.size() ? nibbles[n + 1] : 0;
            w.u8(static_cast<uint8_t>((nibbles[n] << 4) | low));
        }
        e.bytes.insert(e.bytes.end(), w.bytes().begin(), w.bytes().end());
        if (decoded) {
            for (size_t i = 0; i < padded; ++i) {
                for (uint32_t c = 0; c < channels; ++c) decoded->push_back(out[c][i]);
            }
        }
        e.frames += static_cast<uint32_t>(padded);
    }
    entries_.push_back(std::move(e));
    return static_cast<int>(entries_.size() - 1);
}

int Bank::addRaw(uint32_t format, const std::vector<uint8_t>& bytes)
{
    Entry e;
    e.format = format;
    e.frames = 0;
    e.bytes = bytes;
    entries_.push_back(std::move(e));
    return static_cast<int>(entries_.size() - 1);
}

void Bank::setLoop(int index, uint32_t start, uint32_t length)
{
    Entry& e = entries_.at(static_cast<size_t>(index));
    e.loopStart = start;
    e.loopLength = length;
}

std::vector<uint8_t> Bank::build(bool compact, uint32_t compactFormat) const
{
    const uint32_t count = static_cast<uint32_t>(entries_.size());
    const uint32_t bankData = kHeaderBytes;
    const uint32_t table = bankData + kBankDataBytes;
    const uint32_t tableBytes = count * kEntryBytes;
    const uint32_t dataBase = table + tableBytes;
    uint32_t dataBytes = 0;
    for (const Entry& e : entries_) dataBytes += static_cast<uint32_t>(e.bytes.size());

    ByteWriter out;
    out.raw("WBND", 4);
    out.u32(46);              // content version
    out.u32(kHeaderVersion);  // header version
    out.u32(bankData); out.u32(kBankDataBytes);
    out.u32(table); out.u32(tableBytes);
    out.u32(0); out.u32(0);                 // entry names
    out.u32(dataBase); out.u32(dataBytes);  // wave data
    out.u32(0); out.u32(0);

    out.u32(compact ? 0x20000u : 0u);
    out.u32(count);
    const char name[64] = "bank";
    out.raw(name, sizeof name);
    out.u32(kEntryBytes);  // metadata element size
    out.u32(64);           // name element size
    out.u32(4);            // alignment
    out.u32(compactFormat);
    out.zeros(8);  // build time

    uint32_t offset = 0;
    for (const Entry& e : entries_) {
        out.u32(e.frames << 4);  // flags and duration
        out.u32(e.format);
        out.u32(offset);
        out.u32(static_cast<uint32_t>(e.bytes.size()));
        out.u32(e.loopStart);   // loop region, in sample frames
        out.u32(e.loopLength);
        offset += static_cast<uint32_t>(e.bytes.size());
    }
    for (const Entry& e : entries_) out.raw(e.bytes);
    return out.take();
}

} // namespace XwbWriter
