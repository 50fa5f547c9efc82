/*
 * Sets up nine effects, a looping music file and an input reader on the offline mixer, gets all of
 * them running, and then counts heap allocations over sixty game frames. Encoding, loading and
 * starting the sounds happen before the count is taken, since they may allocate. Inside the
 * counted loop each frame steps the core, polls input, updates the sound system and mixes 800
 * stereo frames, so a single allocation in one of these calls fails the test.
 */
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

#include "support/VynFolderFixture.h"
#include "formats/AdxWriter.h"
#include "formats/NarcWriter.h"
#include "formats/XwbWriter.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioMixer.h"
#include "support/TempAssetRoot.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

// The mixing callback and the per-frame input and sound paths may not reach the C++ heap:
// this program counts every global operator new while they run.

namespace {

class SoundNoAllocation : public VynFolderFixture {};

std::vector<int16_t> wave(size_t samples)
{
    std::vector<int16_t> v(samples);
    for (size_t i = 0; i < samples; ++i) v[i] = static_cast<int16_t>(7000 * std::sin(0.02 * static_cast<double>(i)));
    return v;
}

void writeSound(const TempAssetRoot& root, const std::string& relative, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::path(root.folder()) / "gameAsset/sound" / relative;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(Formats::writeFileBytesMakingFolders(path.string(), bytes));
}

} // namespace

TEST_F(SoundNoAllocation, MixingAndTheFramePathsOfInputAndSound)
{
    TempAssetRoot root;
    XwbWriter::Bank effects;
    for (int e = 0; e < 8; ++e) effects.addPcm16(1, 44100, wave(20000));
    effects.addAdpcm(2, 32000, wave(40000));
    writeSound(root, "se/se_bank.xwb", effects.build());
    AdxWriter::Options looping;
    looping.loop = true;
    looping.loopEnd = 20000;
    writeSound(root, "bgm/bgm02.adx", AdxWriter::encode(wave(40000), looping));

    audioSetOfflineMode(true);
    Input::InputPf* input = Input::InputPf::create();
    soundSystem = new SoundSystemXAudio2();
    soundSystem->init();
    // Entry 8 is the stereo ADPCM effect at 32000 Hz, so the mix covers both sample formats and
    // two source rates.
    for (int e = 0; e < 9; ++e) ASSERT_GE(soundSystem->playSe(e, 1.0f), 0);
    soundPlayBgm(1);
    // The music can only go from preparing to playing once the decoder has filled its buffers; the
    // update after the wait makes that change.
    ASSERT_TRUE(AudioKit::kitTestWaitDecoded(10000));
    soundSystem->update();
    ASSERT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerPlaying);
    // A fade of 100 frames outlasts the 60 measured ones, so each update also does fade work.
    soundStreamChannelFadeOut(0, 100);
    // Static storage keeps the buffer itself out of the count.
    static float out[800 * 2];

    // Sixty frames of 800 samples make 48000, past the music's loop end at 20000, so the jump back
    // is measured as well.
    const long before = g_allocations.load();
    for (int frame = 0; frame < 60; ++frame) {
        Core_execute();
        input->pollAll();
        soundSystem->update();
        audioMixRender(out, 800);
    }
    EXPECT_EQ(g_allocations.load() - before, 0);

    soundSystem->term();
    delete soundSystem;
    soundSystem = nullptr;
    Input::InputPf::destroy();
    audioSetOfflineMode(false);
}
