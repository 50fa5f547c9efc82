#include "platform/audio/AdxDecoder.h"
#include "platform/audio/AudioFormat.h"

#include "formats/AdxWriter.h"
#include "formats/XwbWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

// The asset generator's two ADPCM encoders search their candidate states for the one whose
// decoded samples lie closest to the input, cutting a candidate short once it can no longer
// win. Each is compared here with a plain search that tries every candidate to its end and
// rounds in floating point: both must choose the same codes, the first of equal candidates.

namespace adpcm_encoder_choice_test {

namespace {

// Mono signals that reach the corners: quiet noise, full-scale noise (codes clamped at
// both ends), a square wave (steps far beyond any step size) and a plain tone.
std::vector<std::vector<int16_t>> signals(size_t frames)
{
    std::mt19937 random(20261215);
    std::vector<std::vector<int16_t>> all(4, std::vector<int16_t>(frames));
    std::uniform_int_distribution<int> quiet(-300, 300);
    std::uniform_int_distribution<int> loud(-32768, 32767);
    for (size_t i = 0; i < frames; ++i) {
        all[0][i] = static_cast<int16_t>(quiet(random));
        all[1][i] = static_cast<int16_t>(loud(random));
        all[2][i] = static_cast<int16_t>((i / 7) % 2 ? 30000 : -30000);
        all[3][i] = static_cast<int16_t>(std::lround(9000 * std::sin(0.05 * static_cast<double>(i))));
    }
    return all;
}

// ---- Microsoft ADPCM: every predictor with every starting step of 16, 32 .. 16384 -------------

struct MsPlan {
    std::vector<int16_t> decoded;
    int64_t error = std::numeric_limits<int64_t>::max();
};

MsPlan plainMsPlan(const std::vector<int32_t>& x, int predictor, int32_t delta)
{
    MsPlan plan;
    plan.error = 0;
    MsAdpcmChannel state;
    state.coef1 = kMsAdpcmCoefficients[predictor][0];
    state.coef2 = kMsAdpcmCoefficients[predictor][1];
    state.delta = delta;
    state.sample1 = x[1];
    state.sample2 = x[0];
    for (size_t i = 2; i < x.size(); ++i) {
        const int32_t predicted = (state.sample1 * state.coef1 + state.sample2 * state.coef2) >> 8;
        const long code = std::clamp(std::lround(static_cast<double>(x[i] - predicted) / state.delta), -8L, 7L);
        const int16_t value = msAdpcmDecodeSample(state, static_cast<uint32_t>(code) & 0x0F);
        plan.decoded.push_back(value);
        plan.error += (int64_t(value) - x[i]) * (int64_t(value) - x[i]);
    }
    return plan;
}

// What a decoder gives for mono samples of whole 116-sample blocks (the default block).
std::vector<int16_t> plainMsEncode(const std::vector<int16_t>& samples)
{
    constexpr size_t kBlock = 116;
    std::vector<int16_t> out;
    for (size_t first = 0; first < samples.size(); first += kBlock) {
        const std::vector<int32_t> x(samples.begin() + first, samples.begin() + first + kBlock);
        MsPlan best;
        for (int predictor = 0; predictor < 7; ++predictor) {
            for (int32_t delta = 16; delta <= 16384; delta *= 2) {
                MsPlan plan = plainMsPlan(x, predictor, delta);
                if (plan.error < best.error) best = plan;
            }
        }
        out.push_back(static_cast<int16_t>(x[0]));
        out.push_back(static_cast<int16_t>(x[1]));
        out.insert(out.end(), best.decoded.begin(), best.decoded.end());
    }
    return out;
}

// ---- ADX: seven scales around the one the largest residual suggests ------------------------

struct AdxPlan {
    uint8_t bytes[kAdxFrameBytes] = {};
    int64_t error = std::numeric_limits<int64_t>::max();
};

AdxPlan plainAdxPlan(const int32_t* x, const AdxHeader& header, AdxHistory start, int32_t scale)
{
    AdxPlan plan;
    plan.error = 0;
    int32_t h1 = start.hist1, h2 = start.hist2;
    uint8_t codes[kAdxFrameSamples];
    for (uint32_t i = 0; i < kAdxFrameSamples; ++i) {
        const int32_t predicted = (header.coef1 * h1 + header.coef2 * h2) >> 12;
        const long code = std::clamp(std::lround(static_cast<double>(x[i] - predicted) / scale), -8L, 7L);
        const int32_t sample = std::clamp(static_cast<int32_t>(code) * scale + predicted, -32768, 32767);
        h2 = h1;
        h1 = sample;
        codes[i] = static_cast<uint8_t>(code & 0x0F);
        plan.error += (int64_t(sample) - x[i]) * (int64_t(sample) - x[i]);
    }
    plan.bytes[0] = static_cast<uint8_t>(scale >> 8);
    plan.bytes[1] = static_cast<uint8_t>(scale);
    for (uint32_t i = 0; i < kAdxFrameSamples; i += 2)
        plan.bytes[2 + i / 2] = static_cast<uint8_t>((codes[i] << 4) | codes[i + 1]);
    return plan;
}

// The frames of a mono file, one after another.
std::vector<uint8_t> plainAdxFrames(const std::vector<int16_t>& samples, const AdxWriter::Options& options)
{
    AdxHeader header;
    header.channels = 1;
    adxCoefficients(options.highPass, options.sampleRate, &header.coef1, &header.coef2);
    AdxHistory history;
    std::vector<uint8_t> frames;
    for (size_t first = 0; first < samples.size(); first += kAdxFrameSamples) {
        int32_t x[kAdxFrameSamples];
        std::copy(samples.begin() + first, samples.begin() + first + kAdxFrameSamples, x);
        int32_t h1 = history.hist1, h2 = history.hist2, peak = 0;
        for (uint32_t i = 0; i < kAdxFrameSamples; ++i) {
            peak = std::max(peak, std::abs(x[i] - ((header.coef1 * h1 + header.coef2 * h2) >> 12)));
            h2 = h1;
            h1 = x[i];
        }
        const int32_t guess = std::max(1, peak / 7);
        AdxPlan best;
        for (int32_t scale : {guess / 2, guess * 3 / 4, guess, guess * 5 / 4, guess * 3 / 2, guess * 2, guess * 3}) {
            const AdxPlan plan = plainAdxPlan(x, header, history, std::clamp(scale, 1, 0x1FFF));
            if (plan.error < best.error) best = plan;
        }
        int16_t decoded[kAdxFrameSamples];
        adxDecodeFrame(best.bytes, header, history, decoded, 1);
        frames.insert(frames.end(), best.bytes, best.bytes + kAdxFrameBytes);
    }
    return frames;
}

} // namespace

TEST(AdpcmEncoderChoice, EachEncoderChoosesWhatATrialOfEveryCandidateChooses)
{
    const std::vector<std::vector<int16_t>> inputs = signals(116 * 32);  // whole blocks and frames
    for (size_t s = 0; s < inputs.size(); ++s) {
        const std::vector<int16_t>& input = inputs[s];

        XwbWriter::Bank bank;
        std::vector<int16_t> msDecoded;
        bank.addAdpcm(1, 44100, input, XwbWriter::kDefaultAdpcmField, &msDecoded);
        EXPECT_EQ(msDecoded, plainMsEncode(input)) << "Microsoft ADPCM, signal " << s;

        AdxWriter::Options options;
        options.channels = 1;
        options.sampleRate = 44100;
        const std::vector<uint8_t> file = AdxWriter::encode(input, options);
        ASSERT_GE(file.size(), AdxWriter::kDataOffset) << "ADX, signal " << s;
        const std::vector<uint8_t> frames(file.begin() + AdxWriter::kDataOffset, file.end());
        EXPECT_EQ(frames, plainAdxFrames(input, options)) << "ADX, signal " << s;
    }
}

} // namespace adpcm_encoder_choice_test
