#include "AdxWriter.h"

#include "ByteWriter.h"

#include "platform/audio/AdxDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace AdxWriter {

namespace {

struct FramePlan {
    uint8_t bytes[kAdxFrameBytes] = {};
    int16_t decoded[kAdxFrameSamples] = {};
    AdxHistory history;
    int64_t error = std::numeric_limits<int64_t>::max();
};

// a / b rounded to the nearest whole number, halves away from zero, for b > 0: what
// std::lround of the quotient in double gives for the encoder's ranges, without the division
// and rounding in floating point that took a large share of the asset root's build.
int32_t roundedQuotient(int32_t a, int32_t b)
{
    const int64_t magnitude = (2 * std::abs(static_cast<int64_t>(a)) + b) / (2 * static_cast<int64_t>(b));
    return static_cast<int32_t>(a < 0 ? -magnitude : magnitude);
}

// Quantise 32 samples with one scale from a history. The quantising stops early, its error
// left at or above `bound`, once the error reaches the bound: such a frame is never the best.
// What the decoder gives back is filled in for the chosen frame only (decodeFrame).
FramePlan planFrame(const int32_t* x, const AdxHeader& header, AdxHistory start, int32_t scale, int64_t bound)
{
    FramePlan plan;
    plan.error = 0;
    int32_t h1 = start.hist1;
    int32_t h2 = start.hist2;
    uint8_t codes[kAdxFrameSamples];
    for (uint32_t i = 0; i < kAdxFrameSamples; ++i) {
        const int32_t predicted = (header.coef1 * h1 + header.coef2 * h2) >> 12;
        int32_t code = scale > 0 ? roundedQuotient(x[i] - predicted, scale) : 0;
        code = std::clamp(code, -8, 7);
        const int32_t sample = std::clamp(code * scale + predicted, -32768, 32767);
        h2 = h1;
        h1 = sample;
        codes[i] = static_cast<uint8_t>(code & 0x0F);
        const int64_t diff = static_cast<int64_t>(sample) - x[i];
        plan.error += diff * diff;
        if (plan.error >= bound)
            return plan;
    }
    plan.bytes[0] = static_cast<uint8_t>(scale >> 8);
    plan.bytes[1] = static_cast<uint8_t>(scale);
    for (uint32_t i = 0; i < kAdxFrameSamples; i += 2)
        plan.bytes[2 + i / 2] = static_cast<uint8_t>((codes[i] << 4) | codes[i + 1]);
    return plan;
}

// Let the decoder itself say what the frame gives, so the writer and reader agree.
void decodeFrame(FramePlan& plan, const AdxHeader& header, AdxHistory start)
{
    plan.history = start;
    adxDecodeFrame(plan.bytes, header, plan.history, plan.decoded, 1);
}

FramePlan bestFrame(const int32_t* x, const AdxHeader& header, AdxHistory start)
{
    // The largest residual from a plain prediction suggests the scale; try around it.
    int32_t h1 = start.hist1, h2 = start.hist2, peak = 0;
    for (uint32_t i = 0; i < kAdxFrameSamples; ++i) {
        const int32_t predicted = (header.coef1 * h1 + header.coef2 * h2) >> 12;
        peak = std::max(peak, std::abs(x[i] - predicted));
        h2 = h1;
        h1 = x[i];
    }
    const int32_t guess = std::max(1, peak / 7);
    FramePlan best;
    for (int32_t scale : {guess / 2, guess * 3 / 4, guess, guess * 5 / 4, guess * 3 / 2, guess * 2, guess * 3}) {
        scale = std::clamp(scale, 1, 0x1FFF);
        FramePlan plan = planFrame(x, header, start, scale, best.error);
        if (plan.error < best.error)
            best = plan;
    }
    decodeFrame(best, header, start);
    return best;
}

} // namespace

std::vector<uint8_t> encode(const std::vector<int16_t>& samples, const Options& options, std::vector<int16_t>* decoded)
{
    const uint32_t channels = options.channels;
    const uint32_t frames = channels ? static_cast<uint32_t>(samples.size() / channels) : 0;
    const uint32_t groups = (frames + kAdxFrameSamples - 1) / kAdxFrameSamples;
    const uint32_t groupBytes = kAdxFrameBytes * channels;

    AdxHeader header;
    header.channels = channels;
    adxCoefficients(options.highPass, options.sampleRate, &header.coef1, &header.coef2);

    ByteWriter out(ByteWriter::Order::Big);
    out.u16(static_cast<uint16_t>(kAdxMagic));
    out.u16(static_cast<uint16_t>(kDataOffset - 4));
    out.u8(kAdxEncodingStandard);
    out.u8(kAdxFrameBytes);
    out.u8(4);
    out.u8(static_cast<uint8_t>(channels));
    out.u32(options.sampleRate);
    out.u32(frames);
    out.u16(static_cast<uint16_t>(options.highPass));
    out.u8(kAdxVersion);
    out.u8(0);  // flags
    out.u16(static_cast<uint16_t>(0));   // loop alignment
    out.u16(static_cast<uint16_t>(options.loop ? 1 : 0));
    out.u32(options.loop ? 1 : 0);
    out.u32(options.loopStart);
    out.u32(kDataOffset + options.loopStart / kAdxFrameSamples * groupBytes);
    out.u32(options.loopEnd);
    out.u32(kDataOffset + (options.loopEnd + kAdxFrameSamples - 1) / kAdxFrameSamples * groupBytes);
    out.zeros(kDataOffset - out.size());
    std::vector<uint8_t> file = out.take();

    std::vector<AdxHistory> history(channels);
    if (decoded)
        decoded->assign(static_cast<size_t>(groups) * kAdxFrameSamples * channels, 0);
    for (uint32_t g = 0; g < groups; ++g) {
        for (uint32_t c = 0; c < channels; ++c) {
            int32_t x[kAdxFrameSamples] = {};
            for (uint32_t i = 0; i < kAdxFrameSamples; ++i) {
                const size_t frame = static_cast<size_t>(g) * kAdxFrameSamples + i;
                x[i] = frame < frames ? samples[frame * channels + c] : 0;
            }
            const FramePlan plan = bestFrame(x, header, history[c]);
            history[c] = plan.history;
            file.insert(file.end(), plan.bytes, plan.bytes + kAdxFrameBytes);
            if (decoded) {
                for (uint32_t i = 0; i < kAdxFrameSamples; ++i)
                    (*decoded)[(static_cast<size_t>(g) * kAdxFrameSamples + i) * channels + c] = plan.decoded[i];
            }
        }
    }
    if (decoded)
        decoded->resize(static_cast<size_t>(frames) * channels);
    return file;
}

int64_t readEncoded(void* context, uint64_t offset, void* buffer, size_t count)
{
    const auto* file = static_cast<const std::vector<uint8_t>*>(context);
    if (offset >= file->size())
        return 0;
    const size_t n = std::min<size_t>(count, file->size() - static_cast<size_t>(offset));
    std::memcpy(buffer, file->data() + offset, n);
    return static_cast<int64_t>(n);
}

} // namespace AdxWriter
