/*
 * Checks the software mixer sample by sample: a voice is created for a format, given an output
 * matrix and one buffer or a ring, started, and then rendered by hand. Most expectations are
 * exact, because the tests repeat the mixer's own scaling, while the resampling ones allow
 * rounding. Looping is held to a small model, loopedOrder, that lists which source frame each
 * output frame should play. The engine and its voice pool are process-wide, so the fixture creates
 * and destroys them around its tests. The last two tests run without it, one with no engine and
 * one on SDL's dummy device and its own thread.
 */
#include "platform/audio/AudioMixer.h"

#include "formats/XwbWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace audio_mixer_test {

namespace {

// The back speakers get full level too, yet the tests expect each sample once in the stereo
// output, not doubled.
constexpr float kMono[12] = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};  // speakers 0-5, one channel: FL FR . . BL BR
// Two channels: left to FL and BL, right to FR and BR (levels[speaker * 2 + channel]).
constexpr float kStereo[12] = {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1};

class AudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        audioSetOfflineMode(true);
        ASSERT_TRUE(audioEngineCreate());
        ASSERT_TRUE(audioMasteringVoiceCreate());
    }
    void TearDown() override
    {
        // Several tests leave their voices alive, so this must give them back: the pool test
        // counts on finding every voice free.
        audioEngineDestroy();
        audioSetOfflineMode(false);
    }

    static AudioWaveFormat pcm16(uint16_t channels, uint32_t rate)
    {
        AudioWaveFormat f;
        f.codec = AudioCodec::Pcm;
        f.channels = channels;
        f.sampleRate = rate;
        f.bitsPerSample = 16;
        // One frame in bytes: 2 for mono, 4 for stereo. A PCM format with another value is
        // refused.
        f.blockAlign = static_cast<uint16_t>(2 * channels);
        return f;
    }

    std::vector<float> render(uint32_t frames)
    {
        // 99 lies far outside full scale, so a sample the mixer fails to write cannot pass for
        // silence.
        std::vector<float> out(frames * 2, 99.0f);
        audioMixRender(out.data(), frames);
        return out;
    }
};

// Neighbouring samples differ by `step`, so a frame skipped or played twice shows up. The last
// value, start + (n - 1) * step, must fit 16 bits.
std::vector<int16_t> ramp(size_t n, int start, int step)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(start + static_cast<int>(i) * step);
    return v;
}

// The source frames a buffer plays, in order, for `count` output frames at its own rate, when
// its frames begin .. begin + length - 1 repeat: the model the looping tests hold the mixer to.
std::vector<size_t> loopedOrder(size_t begin, size_t length, size_t count)
{
    std::vector<size_t> order;
    // With begin 3 and length 5 this gives 0 to 7 and then 3 to 7 again and again: i = 8 maps to 3
    // + 5 % 5 = 3. Frames before the region are played once.
    for (size_t i = 0; order.size() < count; ++i) order.push_back(i < begin + length ? i : begin + (i - begin) % length);
    return order;
}

} // namespace

TEST_F(AudioMixerTest, Mono48kPcm16PassesThroughExactly)
{
    const std::vector<int16_t> samples = ramp(100, -5000, 97);
    AudioVoice* v = audioVoiceCreate(pcm16(1, 48000), 2.0f);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(audioVoiceSetOutputMatrix(v, 1, 6, kMono));
    // The size is in bytes, two for each mono frame.
    ASSERT_TRUE(audioVoiceSubmitBuffer(v, samples.data(), static_cast<uint32_t>(samples.size() * 2)));
    audioVoiceSetVolume(v, 0.5f);
    audioMasteringVoiceSetVolume(0.8f);
    audioVoiceStart(v);
    EXPECT_EQ(audioVoiceBuffersQueued(v), 1u);

    const std::vector<float> out = render(120);
    for (size_t i = 0; i < 100; ++i) {
        // The grouping follows the mixer: sample scale, voice volume, then master volume. Float
        // products depend on their order, and the comparison below is exact.
        const float expected = (0.5f * (static_cast<float>(samples[i]) * (1.0f / 32768.0f))) * 0.8f;
        ASSERT_EQ(out[2 * i], expected) << i;
        ASSERT_EQ(out[2 * i + 1], expected) << i;
    }
    for (size_t i = 100; i < 120; ++i) ASSERT_EQ(out[2 * i], 0.0f) << "silence after the end";
    EXPECT_EQ(audioVoiceBuffersQueued(v), 0u);
    // The count covers source frames only; the 20 frames of silence after them do not add to it.
    EXPECT_EQ(audioVoiceFramesPlayed(v), 100u);
    audioVoiceDestroy(v);
}

TEST_F(AudioMixerTest, StereoMatrixAndPcm8)
{
    // Frames of (left, right) unsigned 8-bit: 128 is silence.
    const std::vector<uint8_t> samples = {128, 0, 192, 255, 64, 128};
    AudioWaveFormat f;
    f.codec = AudioCodec::Pcm;
    f.channels = 2;
    f.sampleRate = 48000;
    f.bitsPerSample = 8;
    f.blockAlign = 2;
    AudioVoice* v = audioVoiceCreate(f, 2.0f);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(audioVoiceSetOutputMatrix(v, 2, 6, kStereo));
    // A refused matrix leaves the earlier one in force, as the stereo result below shows.
    ASSERT_FALSE(audioVoiceSetOutputMatrix(v, 1, 6, kMono)) << "the matrix must match the voice's channels";
    ASSERT_TRUE(audioVoiceSubmitBuffer(v, samples.data(), static_cast<uint32_t>(samples.size())));
    audioVoiceStart(v);
    const std::vector<float> out = render(3);
    // Each byte becomes (value - 128) / 128: 0 gives -1, 192 gives 0.5, and 255 gives 127/128,
    // just short of full scale.
    const float expected[6] = {0.0f, -1.0f, 0.5f, 127.0f / 128.0f, -0.5f, 0.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    audioVoiceDestroy(v);
}

TEST_F(AudioMixerTest, HalfRateSourceIsInterpolated)
{
    const std::vector<int16_t> samples = {0, 1000, -2000, 4000};
    AudioVoice* v = audioVoiceCreate(pcm16(1, 24000), 2.0f);
    ASSERT_NE(v, nullptr);
    audioVoiceSetOutputMatrix(v, 1, 6, kMono);
    audioVoiceSubmitBuffer(v, samples.data(), 8);
    audioVoiceStart(v);
    const std::vector<float> out = render(8);
    // The fifth entry is the silence after the buffer: the last output frame lies halfway between
    // 4000 and 0, and so plays 2000.
    const float s[5] = {0.0f, 1000.0f / 32768, -2000.0f / 32768, 4000.0f / 32768, 0.0f};
    for (int i = 0; i < 4; ++i) {
        // Output frame 2i is source frame i, and frame 2i + 1 the mean of i and i + 1. With two
        // floats per frame their left samples are at 4i and 4i + 2.
        EXPECT_FLOAT_EQ(out[4 * i], s[i]);
        EXPECT_FLOAT_EQ(out[4 * i + 2], (s[i] + s[i + 1]) * 0.5f);
    }
}

TEST_F(AudioMixerTest, AdpcmEntryPlaysWhatTheDecoderGives)
{
    std::vector<int16_t> input(700 * 2);
    for (size_t i = 0; i < 700; ++i) {
        input[2 * i] = static_cast<int16_t>(9000 * std::sin(0.05 * static_cast<double>(i)));
        input[2 * i + 1] = static_cast<int16_t>(5000 * std::cos(0.021 * static_cast<double>(i)));
    }
    XwbWriter::Bank bank;
    std::vector<int16_t> decoded;
    bank.addAdpcm(2, 48000, input, 42, &decoded);
    const std::vector<uint8_t> file = bank.build();
    // Used as the byte offset of the wave data in the bank, which here holds a single entry.
    const uint32_t dataBase = XwbWriter::Bank::entryField(1);

    AudioWaveFormat f;
    f.codec = AudioCodec::MsAdpcm;
    f.channels = 2;
    f.sampleRate = 48000;
    f.bitsPerSample = 4;
    // 128 bytes, 64 for each channel. A channel's 7-byte preamble carries 2 samples and the other
    // 57 bytes 2 each, which makes 116 frames a block.
    f.blockAlign = (42 + 22) * 2;
    AudioVoice* v = audioVoiceCreate(f, 2.0f);
    ASSERT_NE(v, nullptr);
    audioVoiceSetOutputMatrix(v, 2, 6, kStereo);
    audioVoiceSubmitBuffer(v, file.data() + dataBase, static_cast<uint32_t>(file.size() - dataBase));
    audioVoiceStart(v);
    const uint32_t frames = static_cast<uint32_t>(decoded.size() / 2);
    // The encoder may pad its last block, so there can be more decoded frames than input frames,
    // but not fewer.
    ASSERT_GE(frames, 700u);
    const std::vector<float> out = render(frames + 4);
    int64_t error = 0;
    for (uint32_t i = 0; i < frames * 2; ++i) {
        ASSERT_EQ(out[i], static_cast<float>(decoded[i]) * (1.0f / 32768.0f)) << i;
        // Only the first 700 frames have an input to compare with; any padding after them would
        // read past its end.
        if (i < 1400) error = std::max<int64_t>(error, std::abs(decoded[i] - input[i]));
    }
    EXPECT_LT(error, 1200) << "the decoded entry stays close to the encoder's input";
    EXPECT_EQ(audioVoiceBuffersQueued(v), 0u);
}

TEST_F(AudioMixerTest, LoopRegionRepeatsUntilTheVoiceIsDestroyed)
{
    const std::vector<int16_t> samples = ramp(10, 1000, 250);
    AudioVoice* v = audioVoiceCreate(pcm16(1, 48000), 2.0f);
    ASSERT_NE(v, nullptr);
    audioVoiceSetOutputMatrix(v, 1, 6, kMono);
    // 20 bytes are 10 frames, and frames 3 to 7 repeat. Frames 8 and 9 are never heard.
    ASSERT_TRUE(audioVoiceSubmitBuffer(v, samples.data(), 20, 3, 5));
    audioVoiceStart(v);
    // Far more than the buffer holds, across several of the mixer's chunks.
    const uint32_t frames = 5000;
    const std::vector<float> out = render(frames);
    const std::vector<size_t> order = loopedOrder(3, 5, frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const float expected = static_cast<float>(samples[order[i]]) * (1.0f / 32768.0f);
        ASSERT_EQ(out[2 * i], expected) << i;
        ASSERT_EQ(out[2 * i + 1], expected) << i;
    }
    EXPECT_EQ(audioVoiceBuffersQueued(v), 1u) << "a looping buffer never plays to its end";
    // For a loop the count includes the repeats, so it equals the frames rendered.
    EXPECT_EQ(audioVoiceFramesPlayed(v), frames);

    // A pause keeps its place in the loop.
    audioVoiceStop(v);
    EXPECT_EQ(render(7)[0], 0.0f);
    audioVoiceStart(v);
    // The model runs three frames further, because the 7 frames rendered while stopped must not
    // move the loop on. Output frame 5000 is source frame 3 + 4997 % 5 = 5.
    const std::vector<size_t> more = loopedOrder(3, 5, frames + 3);
    const std::vector<float> resumed = render(3);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(resumed[2 * i], static_cast<float>(samples[more[frames + i]]) / 32768.0f) << i;

    // Destroying the voice (what stopping an effect does) ends the loop at once.
    const int before = audioVoicesInUse();
    // A looping buffer never leaves the queue by itself, so the voice must go back to the pool
    // here.
    audioVoiceDestroy(v);
    EXPECT_EQ(audioVoicesInUse(), before - 1);
    for (float s : render(64)) ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioMixerTest, LoopCrossesTheSeamThroughTheResampler)
{
    // At half rate every second output frame lies between two source frames; at the seam
    // the frame after the region's last is the region's first.
    const std::vector<int16_t> samples = {0, 800, -1600, 3200, 6400};
    AudioVoice* v = audioVoiceCreate(pcm16(1, 24000), 2.0f);
    ASSERT_NE(v, nullptr);
    audioVoiceSetOutputMatrix(v, 1, 6, kMono);
    // The region is frames 1 to 3. Frame 4 is a trap: reading on to it at the seam would give
    // (3200 + 6400) / 2 = 4800 where (3200 + 800) / 2 = 2000 is right.
    ASSERT_TRUE(audioVoiceSubmitBuffer(v, samples.data(), 10, 1, 3));
    audioVoiceStart(v);
    const std::vector<float> out = render(40);
    // One entry more than the 20 source frames played, since the last midpoint needs the frame
    // after it.
    const std::vector<size_t> order = loopedOrder(1, 3, 21);
    for (size_t j = 0; j < 20; ++j) {
        const float a = static_cast<float>(samples[order[j]]) / 32768.0f;
        const float b = static_cast<float>(samples[order[j + 1]]) / 32768.0f;
        EXPECT_FLOAT_EQ(out[4 * j], a) << j;
        EXPECT_FLOAT_EQ(out[4 * j + 2], (a + b) * 0.5f) << j;
    }
}

TEST_F(AudioMixerTest, AdpcmLoopGoesBackIntoTheBlockThatHoldsItsStart)
{
    // Mono blocks of 116 frames; 351 frames make three whole blocks and a short fourth of
    // three frames, which the encoder pads to four.
    std::vector<int16_t> input(351);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>(7000 * std::sin(0.09 * static_cast<double>(i)));
    XwbWriter::Bank bank;
    std::vector<int16_t> decoded;
    bank.addAdpcm(1, 48000, input, 42, &decoded);
    // Three blocks make 348 frames and the padded fourth adds 4. The last case below relies on
    // this size.
    ASSERT_EQ(decoded.size(), 352u);
    const std::vector<uint8_t> file = bank.build();
    const uint32_t dataBase = XwbWriter::Bank::entryField(1);
    AudioWaveFormat f;
    f.codec = AudioCodec::MsAdpcm;
    f.channels = 1;
    f.sampleRate = 48000;
    f.bitsPerSample = 4;
    f.blockAlign = 42 + 22;

    struct Case {
        const char* what;
        uint32_t begin, length;
    };
    // Blocks start at frames 0, 116, 232 and 348. The first region, 130 to 189, stays in the
    // second block; the next, 150 to 299, runs into the third. The third case must leave out the
    // padding frame 351, and the fourth must include it.
    const Case cases[] = {
        {"inside one block", 130, 60},
        {"across blocks", 150, 150},
        {"the whole sound, short of the last block's padding", 0, 351},
        {"to the last frame", 200, static_cast<uint32_t>(decoded.size()) - 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioVoice* v = audioVoiceCreate(f, 2.0f);
        ASSERT_NE(v, nullptr);
        audioVoiceSetOutputMatrix(v, 1, 6, kMono);
        // ADPCM can only be decoded from the start of a block. To return to frame 130 the mixer
        // has to decode again from 116 and drop 14 frames.
        ASSERT_TRUE(audioVoiceSubmitBuffer(v, file.data() + dataBase, static_cast<uint32_t>(file.size() - dataBase), c.begin, c.length));
        audioVoiceStart(v);
        const uint32_t frames = 2000;
        const std::vector<float> out = render(frames);
        const std::vector<size_t> order = loopedOrder(c.begin, c.length, frames);
        for (uint32_t i = 0; i < frames; ++i) ASSERT_EQ(out[2 * i], static_cast<float>(decoded[order[i]]) / 32768.0f) << i;
        EXPECT_EQ(audioVoiceBuffersQueued(v), 1u);
        audioVoiceDestroy(v);
    }
}

TEST_F(AudioMixerTest, BadLoopRegionPlaysOnce)
{
    const std::vector<int16_t> samples = ramp(10, -3000, 500);
    struct Case {
        const char* what;
        uint32_t begin, length;
    };
    // The buffer has frames 0 to 9. The last two cases overflow a 32-bit begin + length: 1 +
    // 0xFFFFFFFF wraps to 0, which would look like a region that fits.
    const Case cases[] = {
        {"length 0", 2, 0},
        {"starts at the end", 10, 1},
        {"runs past the end", 4, 7},
        {"starts far outside", 0xFFFFFFF0u, 0x20},
        {"as long as can be", 1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioVoice* v = audioVoiceCreate(pcm16(1, 48000), 2.0f);
        ASSERT_NE(v, nullptr);
        audioVoiceSetOutputMatrix(v, 1, 6, kMono);
        // A bad region does not make the submit fail; the buffer is accepted and played as if it
        // had no loop.
        ASSERT_TRUE(audioVoiceSubmitBuffer(v, samples.data(), 20, c.begin, c.length));
        audioVoiceStart(v);
        const std::vector<float> out = render(30);
        for (size_t i = 0; i < 10; ++i) ASSERT_EQ(out[2 * i], static_cast<float>(samples[i]) / 32768.0f) << i;
        for (size_t i = 10; i < 30; ++i) ASSERT_EQ(out[2 * i], 0.0f) << "silence after the end " << i;
        EXPECT_EQ(audioVoiceBuffersQueued(v), 0u);
        audioVoiceDestroy(v);
    }
}

TEST_F(AudioMixerTest, StopPausesAndStartResumes)
{
    const std::vector<int16_t> samples = ramp(8, 100, 100);
    AudioVoice* v = audioVoiceCreate(pcm16(1, 48000), 2.0f);
    audioVoiceSetOutputMatrix(v, 1, 6, kMono);
    audioVoiceSubmitBuffer(v, samples.data(), 16);
    audioVoiceStart(v);
    std::vector<float> out = render(3);
    // Index 4 is the left sample of the third frame, so the voice stops with 400 as its next
    // sample.
    EXPECT_EQ(out[4], 300.0f / 32768);
    audioVoiceStop(v);
    out = render(3);
    EXPECT_EQ(out[0], 0.0f);
    audioVoiceStart(v);
    out = render(1);
    EXPECT_EQ(out[0], 400.0f / 32768) << "resumes where it stopped";
    // Four of the eight frames are still unplayed, so the voice's one buffer is in use.
    EXPECT_FALSE(audioVoiceSubmitBuffer(v, samples.data(), 16)) << "one buffer per voice";
}

TEST_F(AudioMixerTest, OutputIsClampedToFullScale)
{
    const std::vector<int16_t> loud(4, 30000);
    AudioVoice* a = audioVoiceCreate(pcm16(1, 48000), 2.0f);
    AudioVoice* b = audioVoiceCreate(pcm16(1, 48000), 2.0f);
    for (AudioVoice* v : {a, b}) {
        audioVoiceSetOutputMatrix(v, 1, 6, kMono);
        audioVoiceSubmitBuffer(v, loud.data(), 8);
        audioVoiceStart(v);
    }
    // Each voice gives 30000 / 32768, about 0.92, and their sum of about 1.83 is cut to 1.
    EXPECT_EQ(render(1)[0], 1.0f);
}

TEST_F(AudioMixerTest, UnplayableFormatsAreRefused)
{
    struct Case {
        const char* what;
        AudioWaveFormat format;
    };
    auto make = [](AudioCodec codec, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t align) {
        AudioWaveFormat f;
        f.codec = codec;
        f.channels = channels;
        f.sampleRate = rate;
        f.bitsPerSample = bits;
        f.blockAlign = align;
        return f;
    };
    // The PCM cases with a bad channel count or bit depth have a block align that fits them, so
    // the named value alone must cause the refusal. For two-channel ADPCM the preambles take 2 x 7
    // = 14 bytes, which puts 13 just below the limit.
    const Case cases[] = {
        {"no channels", make(AudioCodec::Pcm, 0, 48000, 16, 0)},
        {"three channels", make(AudioCodec::Pcm, 3, 48000, 16, 6)},
        {"rate 0", make(AudioCodec::Pcm, 1, 0, 16, 2)},
        {"24-bit", make(AudioCodec::Pcm, 1, 48000, 24, 3)},
        {"block align not one frame", make(AudioCodec::Pcm, 2, 48000, 16, 2)},
        {"ADPCM block too small for two channels", make(AudioCodec::MsAdpcm, 2, 48000, 4, 13)},
        {"ADPCM block past the decoder's limit", make(AudioCodec::MsAdpcm, 1, 48000, 4, 4096)},
    };
    for (const Case& c : cases) EXPECT_EQ(audioVoiceCreate(c.format, 2.0f), nullptr) << c.what;
    EXPECT_NE(audioVoiceCreate(make(AudioCodec::MsAdpcm, 2, 48000, 4, 14), 2.0f), nullptr) << "preamble only";
}

TEST_F(AudioMixerTest, VoicePoolRunsOutAndRefills)
{
    std::vector<AudioVoice*> voices;
    while (AudioVoice* v = audioVoiceCreate(pcm16(1, 48000), 2.0f)) voices.push_back(v);
    // The loop above ends when creation returns null, which must happen after exactly this many
    // voices. One destroyed voice is enough for the next creation to succeed.
    EXPECT_EQ(voices.size(), static_cast<size_t>(kAudioVoiceCount));
    audioVoiceDestroy(voices.back());
    EXPECT_NE(audioVoiceCreate(pcm16(1, 48000), 2.0f), nullptr);
}

TEST_F(AudioMixerTest, StreamVoiceHoldsOnUnderrunAndEndsWhenFinished)
{
    std::vector<float> samples(8, 0.0f);
    AudioRing ring;
    // The ring points at the test's own array, and the voice reads from it while it plays, so both
    // must outlive the voice.
    ring.samples = samples.data();
    ring.capacity = 8;
    ring.channels = 1;
    AudioVoice* v = audioStreamVoiceCreate(&ring, 48000);
    ASSERT_NE(v, nullptr);
    audioVoiceSetOutputMatrix(v, 1, 6, kMono);
    audioVoiceStart(v);
    for (int i = 0; i < 3; ++i) samples[i] = 0.25f * static_cast<float>(i + 1);
    // `written` goes up only after the samples are in place. A producer on another thread must
    // keep this order, or the mixer could read frames that are not there yet.
    ring.written.store(3);
    std::vector<float> out = render(5);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[2], 0.5f);
    EXPECT_EQ(out[4], 0.0f) << "the third frame waits for the frame after it";
    // Running dry is not the end: the voice still counts as queued until `finished` is set and the
    // ring is empty.
    EXPECT_EQ(audioVoiceBuffersQueued(v), 1u);
    samples[3] = -0.5f;
    ring.written.store(4);
    // With `finished` set, the last frame no longer waits for one after it, so both 0.75 and -0.5
    // can play.
    ring.finished.store(true);
    out = render(4);
    EXPECT_EQ(out[0], 0.75f) << "resumes with the held frame";
    EXPECT_EQ(out[2], -0.5f);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(audioVoiceBuffersQueued(v), 0u);
    audioVoiceDestroy(v);
}

TEST(AudioMixerNoEngine, EveryCallIsSafeAndSilent)
{
    audioSetOfflineMode(true);
    AudioWaveFormat f;
    f.channels = 1;
    f.sampleRate = 48000;
    f.bitsPerSample = 16;
    f.blockAlign = 2;
    EXPECT_EQ(audioVoiceCreate(f, 2.0f), nullptr);
    EXPECT_FALSE(audioMasteringVoiceCreate());
    audioVoiceStart(nullptr);
    audioVoiceStop(nullptr);
    audioVoiceDestroy(nullptr);
    EXPECT_EQ(audioVoiceBuffersQueued(nullptr), 0u);
    // Filled with ones to prove that the render writes silence even without an engine, and does
    // not just leave the buffer alone.
    std::vector<float> out(8, 1.0f);
    audioMixRender(out.data(), 4);
    for (float s : out) EXPECT_EQ(s, 0.0f);
    audioSetOfflineMode(false);
}

TEST(AudioMixerDevice, DummyDevicePlaysABufferToItsEnd)
{
    // SDL picks its driver when audio is opened, so this must come before the engine is created.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audioSetOfflineMode(false);
    if (!audioEngineCreate() || !audioMasteringVoiceCreate()) {
        // The engine may exist even though the mastering voice failed, so it is destroyed before
        // skipping.
        audioEngineDestroy();
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    const std::vector<int16_t> samples(4800, 1000);  // a tenth of a second
    AudioWaveFormat f;
    f.channels = 1;
    f.sampleRate = 48000;
    f.bitsPerSample = 16;
    f.blockAlign = 2;
    AudioVoice* v = audioVoiceCreate(f, 2.0f);
    ASSERT_NE(v, nullptr);
    audioVoiceSetOutputMatrix(v, 1, 6, kMono);
    audioVoiceSubmitBuffer(v, samples.data(), static_cast<uint32_t>(samples.size() * 2));
    audioVoiceStart(v);
    // The device's thread does the mixing, so the test can only poll. It gives up after 1000 waits
    // of 10 ms, about ten seconds for a tenth of a second of sound.
    for (int i = 0; i < 1000 && audioVoiceBuffersQueued(v) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(audioVoiceBuffersQueued(v), 0u) << "the device's thread mixed the whole buffer";
    EXPECT_EQ(audioVoiceFramesPlayed(v), 4800u);
    audioEngineDestroy();
}

} // namespace audio_mixer_test
