// Music reaches the speakers the way its file is laid out: a mono file sounds on both sides,
// a stereo file keeps its sides. Heard through the mixer's offline entry, as the game plays it.

#include "SoundFrontEndFixture.h"
#include "formats/AdxWriter.h"
#include "formats/XwbWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sound_music_speakers_test {

namespace {

constexpr float kMaster = 0.8f;
constexpr uint32_t kFrames = 4000;

// Interleaved samples of `channels` channels; channel c is a sine of its own pitch and level.
std::vector<int16_t> sines(uint32_t channels, uint32_t frames)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c)
            v[i * channels + c] = static_cast<int16_t>((9000 - 4000 * c) * std::sin((0.02 + 0.017 * c) * i));
    }
    return v;
}

class MusicSpeakersTest : public SoundFrontEndFixture {};

struct SpeakerCase {
    const char* name;
    uint32_t channels;
    int leftChannel;   // the file channel heard on the left
    int rightChannel;  // the file channel heard on the right
};

} // namespace

TEST_F(MusicSpeakersTest, MonoMusicSoundsOnBothSpeakersAndStereoKeepsItsSides)
{
    const SpeakerCase cases[] = {
        {"mono", 1, 0, 0},
        {"stereo", 2, 0, 1},
    };
    XwbWriter::Bank bank;
    bank.addPcm16(1, 48000, {0, 0});
    writeSound("se/se_bank.xwb", bank.build());
    for (const SpeakerCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdxWriter::Options options;
        options.channels = c.channels;
        std::vector<int16_t> decoded;
        writeSound("bgm/bgm07.adx", AdxWriter::encode(sines(c.channels, kFrames), options, &decoded));

        startSoundSystem();
        soundPlayBgm(6);
        ASSERT_TRUE(AudioKit::kitTestWaitDecoded(10000));
        soundSystem->update();
        ASSERT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerPlaying);

        const std::vector<float> out = render(kFrames);
        double leftEnergy = 0.0, rightEnergy = 0.0;
        for (uint32_t i = 0; i < kFrames; ++i) {
            const float left = static_cast<float>(decoded[i * c.channels + c.leftChannel]) / 32768.0f * kMaster;
            const float right = static_cast<float>(decoded[i * c.channels + c.rightChannel]) / 32768.0f * kMaster;
            ASSERT_FLOAT_EQ(out[2 * i], left) << "frame " << i;
            ASSERT_FLOAT_EQ(out[2 * i + 1], right) << "frame " << i;
            leftEnergy += out[2 * i] * out[2 * i];
            rightEnergy += out[2 * i + 1] * out[2 * i + 1];
        }
        EXPECT_GT(leftEnergy, 1.0);
        EXPECT_GT(rightEnergy, 1.0);

        stopSoundSystem();
    }
}

} // namespace sound_music_speakers_test
