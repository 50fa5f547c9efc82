// Runs the wave-bank and ADX fuzz entries over files made by the project's writers and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"
#include "support/SoundFuzzTargets.h"

#include "formats/AdxWriter.h"
#include "formats/XwbWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<int16_t> wave(size_t frames, uint32_t channels, double rate)
{
    std::vector<int16_t> v(frames * channels);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(9000 * std::sin(rate * static_cast<double>(i)));
    return v;
}

std::vector<Bytes> waveBanks()
{
    std::vector<Bytes> seeds;
    XwbWriter::Bank mixed;
    mixed.addPcm16(1, 48000, wave(50, 1, 0.1));
    mixed.addPcm8(2, 22050, Bytes(40, 200));
    mixed.addAdpcm(1, 44100, wave(300, 1, 0.05), 10);
    mixed.addAdpcm(2, 32000, wave(250, 2, 0.07), 0);
    mixed.addRaw(XwbWriter::miniFormat(1, 2, 48000, 10, false), Bytes(64, 1));
    seeds.push_back(mixed.build());
    XwbWriter::Bank compact;
    compact.addPcm16(2, 48000, wave(20, 2, 0.2));
    compact.addPcm16(2, 48000, wave(30, 2, 0.3));
    seeds.push_back(compact.build(true, XwbWriter::miniFormat(0, 2, 48000, 4, true)));
    seeds.push_back(XwbWriter::Bank().build());
    return seeds;
}

std::vector<Bytes> adxFiles()
{
    std::vector<Bytes> seeds;
    AdxWriter::Options stereo;
    seeds.push_back(AdxWriter::encode(wave(200, 2, 0.04), stereo));
    AdxWriter::Options looping;
    looping.channels = 1;
    looping.sampleRate = 22050;
    looping.loop = true;
    looping.loopStart = 40;
    looping.loopEnd = 150;
    seeds.push_back(AdxWriter::encode(wave(160, 1, 0.09), looping));
    return seeds;
}

template <typename Target>
void run(const std::vector<Bytes>& seeds, Target target, size_t fieldSpan, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (const Bytes& s : seeds) ASSERT_EQ(target(s.data(), s.size()), 0);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, fieldSpan);
        ASSERT_EQ(target(b.data(), b.size()), 0);
    }
    ASSERT_EQ(target(nullptr, 0), 0);
}

} // namespace

TEST(SoundFuzz, MutatedWaveBanksNeverCrashTheReader)
{
    run(waveBanks(), &waveBankFuzzTestOneInput, 280, 20260101);
}

TEST(SoundFuzz, MutatedAdxFilesNeverCrashTheDecoder)
{
    run(adxFiles(), &adxFuzzTestOneInput, 0x40, 20260102);
}
