/*
 * Plays generated ADX files through the AudioKit calls and compares the mixer's output with the
 * samples they decode to. A test writes a file below a temporary asset root, starts a player,
 * waits until the decoder has filled the ring, runs the server step and then pulls frames from the
 * mixer itself. The server step, LibraryExecuteMain, is what moves a started player on to playing,
 * play end or a file error, so the order wait, step, check matters. Engine and library state is
 * process-wide, so the fixture builds it up and takes it down around its tests.
 */
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioMixer.h"

#include "support/TempAssetRoot.h"
#include "formats/AdxWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace audio_kit_test {

using namespace AudioKit;

namespace {

class AudioKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Offline mode comes before the engine is created, and the tests then take the place of a
        // device by calling audioMixRender. The engine and mastering voice must exist before the
        // library is told of them and initialised.
        audioSetOfflineMode(true);
        ASSERT_TRUE(audioEngineCreate());
        ASSERT_TRUE(audioMasteringVoiceCreate());
        LibrarySetXAudio2Engine(true);
        LibrarySetMasteringVoice(true);
        LibraryConfig config;
        ASSERT_TRUE(LibraryInitializePc(&config));
        PlayerConfig playerConfig;
        player_ = PlayerCreate(&playerConfig);
        ASSERT_NE(player_, nullptr);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the player needs the library, and the library needs the engine.
        PlayerDestroy(player_);
        LibraryFinalizePc();
        LibrarySetXAudio2Engine(false);
        LibrarySetMasteringVoice(false);
        audioEngineDestroy();
        audioSetOfflineMode(false);
    }

    // Write an ADX file below the asset root; its path as the game names it.
    std::string writeAdx(const std::string& name, const std::vector<int16_t>& samples, const AdxWriter::Options& options,
                         std::vector<int16_t>* decoded = nullptr)
    {
        // ADX is lossy, so `decoded` receives the samples the encoded file yields; tests compare
        // with those and not with `samples`.
        root_.write(name, AdxWriter::encode(samples, options, decoded));
        return ".\\gameAsset\\ps4\\gameAsset\\" + name;
    }

    // Start the player on `path` with channel 0 to the left and 1 to the right, wait for its
    // ring and run the server step.
    void startStereo(const std::string& path)
    {
        PlayerSetFile(player_, nullptr, path.c_str());
        PlayerSetSendLevel(player_, 0, 0, 1.0f);
        PlayerSetSendLevel(player_, 1, 1, 1.0f);
        PlayerStart(player_);
        // Starting only reaches the prep status. The step at the end of this helper makes it
        // playing, once the ring holds frames.
        EXPECT_EQ(PlayerGetStatus(player_), kPlayerPrep);
        ASSERT_TRUE(kitTestWaitDecoded(10000));
        LibraryExecuteMain();
    }

    std::vector<float> render(uint32_t frames)
    {
        // Two interleaved floats per frame, left then right: frame i is at out[2 * i] and out[2 *
        // i + 1].
        std::vector<float> out(frames * 2);
        audioMixRender(out.data(), frames);
        return out;
    }

    TempAssetRoot root_;
    PlayerHn player_ = nullptr;
};

// Interleaved stereo with a different height and pitch on each side, so that swapped or merged
// channels cannot pass a comparison.
std::vector<int16_t> tone(uint32_t frames)
{
    std::vector<int16_t> v(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        v[2 * i] = static_cast<int16_t>(10000 * std::sin(0.03 * i));
        v[2 * i + 1] = static_cast<int16_t>(7000 * std::sin(0.011 * i));
    }
    return v;
}

// The same scale as the mixer's, which lets the tests compare floats for equality: 16384 becomes
// 0.5.
float asFloat(int16_t s) { return static_cast<float>(s) * (1.0f / 32768.0f); }

} // namespace

TEST_F(AudioKitTest, PlaysTheFileThroughTheMixerAndEnds)
{
    AdxWriter::Options options;
    std::vector<int16_t> decoded;
    const std::string path = writeAdx("m.adx", tone(2000), options, &decoded);
    // Set before the start, the volume holds from the first frame and needs no PlayerUpdate.
    PlayerSetVolume(player_, 0.5f);
    startStereo(path);
    EXPECT_EQ(PlayerGetStatus(player_), kPlayerPlaying);

    const std::vector<float> out = render(2100);
    // 2000 frames are 4000 floats; the other 100 frames rendered must be silence, not a repeat or
    // leftover data.
    for (uint32_t i = 0; i < 2000 * 2; ++i) ASSERT_EQ(out[i], 0.5f * asFloat(decoded[i])) << i;
    for (uint32_t i = 4000; i < 4200; ++i) ASSERT_EQ(out[i], 0.0f);
    EXPECT_EQ(PlayerGetStatus(player_), kPlayerPlaying) << "the end is noticed by the server step";
    LibraryExecuteMain();
    EXPECT_EQ(PlayerGetStatus(player_), kPlayerPlayEnd);
}

TEST_F(AudioKitTest, KeepsPlayingPastTheRingWithoutServerSteps)
{
    // Far longer than the ring: only the decoder thread keeps it filled.
    AdxWriter::Options options;
    std::vector<int16_t> decoded;
    const std::string path = writeAdx("long.adx", tone(60000), options, &decoded);
    startStereo(path);
    uint32_t at = 0;
    while (at < 60000) {
        // Without this wait the render could overtake the decoder thread and get silence where
        // samples are expected.
        ASSERT_TRUE(kitTestWaitDecoded(10000));
        // Fourteen chunks of 4096 make 57344 frames, and the last one takes the remaining 2656.
        const uint32_t n = std::min<uint32_t>(4096, 60000 - at);
        const std::vector<float> out = render(n);
        for (uint32_t i = 0; i < n * 2; ++i) ASSERT_EQ(out[i], asFloat(decoded[at * 2 + i])) << at;
        at += n;
    }
}

TEST_F(AudioKitTest, LoopingMusicNeverEnds)
{
    AdxWriter::Options options;
    options.loop = true;
    options.loopStart = 0;
    options.loopEnd = 640;
    const std::string path = writeAdx("loop.adx", tone(640), options);
    startStereo(path);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(kitTestWaitDecoded(10000));
        render(1000);
        LibraryExecuteMain();
    }
    EXPECT_EQ(PlayerGetStatus(player_), kPlayerPlaying);
    // 6000 frames are more than nine rounds of the 640-frame loop, and the count runs on across
    // the seams.
    EXPECT_EQ(kitTestFramesPlayed(player_), 6000u);
}

TEST_F(AudioKitTest, BadFilesEndInTheErrorStatus)
{
    AdxWriter::Options options;
    std::vector<uint8_t> good = AdxWriter::encode(tone(300), options);
    // The file ends 5 bytes before its data should; the other bad file differs from the good one
    // in a single byte.
    std::vector<uint8_t> cut(good.begin(), good.end() - 5);
    std::vector<uint8_t> mono3 = good;
    mono3[7] = 3;
    root_.write("cut.adx", cut);
    root_.write("three.adx", mono3);
    for (const char* name : {"cut.adx", "three.adx", "missing.adx"}) {
        const std::string path = std::string(".\\gameAsset\\ps4\\gameAsset\\") + name;
        // One player takes all the bad files in turn, so an earlier error must not block the next
        // file.
        PlayerSetFile(player_, nullptr, path.c_str());
        PlayerStart(player_);
        ASSERT_TRUE(kitTestWaitDecoded(10000));
        LibraryExecuteMain();
        EXPECT_EQ(PlayerGetStatus(player_), kPlayerError) << name;
        EXPECT_EQ(render(64)[0], 0.0f);
    }
    // A null path clears the file set before. The start then fails at once, with no decoding or
    // server step.
    PlayerSetFile(player_, nullptr, nullptr);
    PlayerStart(player_);
    EXPECT_EQ(PlayerGetStatus(player_), kPlayerError) << "no file set";
}

TEST_F(AudioKitTest, PauseHoldsThePlaceAndVolumeAppliesOnUpdate)
{
    AdxWriter::Options options;
    std::vector<int16_t> decoded;
    const std::string path = writeAdx("p.adx", tone(3000), options, &decoded);
    startStereo(path);
    const PlaybackId id = PlayerStart(player_);  // a restart keeps the file and gives a new id
    ASSERT_TRUE(kitTestWaitDecoded(10000));
    LibraryExecuteMain();
    render(100);
    PlayerPause(player_, true);
    EXPECT_TRUE(PlayerIsPaused(player_));
    std::vector<float> out = render(50);
    EXPECT_EQ(out[0], 0.0f);
    PlayerPause(player_, false);
    PlayerSetVolume(player_, 0.25f);
    // 100 frames were played and the 50 paused ones used none, so the next is frame 100, whose
    // left sample is decoded[200]. Each one-frame render below moves on by two entries.
    out = render(1);
    EXPECT_EQ(out[0], asFloat(decoded[200])) << "the volume waits for an update";
    PlayerUpdate(player_, id + 1);  // not this playback's id
    out = render(1);
    EXPECT_EQ(out[0], asFloat(decoded[202]));
    PlayerUpdate(player_, id);
    out = render(1);
    EXPECT_EQ(out[0], 0.25f * asFloat(decoded[204]));

    PlayerStop(player_);
    EXPECT_EQ(PlayerGetStatus(player_), kPlayerStop);
    EXPECT_EQ(render(8)[0], 0.0f);
}

TEST_F(AudioKitTest, StopAllStopsEveryPlayer)
{
    AdxWriter::Options options;
    const std::string path = writeAdx("a.adx", tone(3000), options);
    PlayerHn second = PlayerCreate(nullptr);
    ASSERT_NE(second, nullptr);
    PlayerSetFile(second, nullptr, path.c_str());
    PlayerStart(second);
    startStereo(path);
    // No step was run for this player alone: the wait and server step in startStereo serve both
    // players.
    EXPECT_EQ(PlayerGetStatus(second), kPlayerPlaying);
    PlayerStopAll();
    EXPECT_EQ(PlayerGetStatus(player_), kPlayerStop);
    EXPECT_EQ(PlayerGetStatus(second), kPlayerStop);
    EXPECT_EQ(audioVoicesInUse(), 0);
    PlayerDestroy(second);
    EXPECT_EQ(kitTestPlayerCount(), 1);
}

TEST(AudioKitUninitialised, EveryCallIsSafe)
{
    EXPECT_FALSE(LibraryIsInitialized());
    // Neither the engine nor the mastering voice has been announced, since this test runs without
    // the fixture.
    EXPECT_FALSE(LibraryInitializePc(nullptr)) << "no engine handed over";
    EXPECT_EQ(PlayerCreate(nullptr), nullptr);
    EXPECT_EQ(VoicePoolAllocateStandard(nullptr), nullptr);
    EXPECT_EQ(DbasCreate(nullptr), kInvalidDbasId);
    PlayerSetFile(nullptr, nullptr, "x.adx");
    PlayerSetVolume(nullptr, 1.0f);
    PlayerSetSendLevel(nullptr, 0, 0, 1.0f);
    EXPECT_EQ(PlayerStart(nullptr), kInvalidPlaybackId);
    EXPECT_EQ(PlayerGetStatus(nullptr), kPlayerStop);
    PlayerPause(nullptr, true);
    EXPECT_FALSE(PlayerIsPaused(nullptr));
    PlayerUpdate(nullptr, 0);
    PlayerStop(nullptr);
    PlayerStopAll();
    PlayerDestroy(nullptr);
    LibraryExecuteMain();
    LibraryFinalizePc();
    // 2 channels x 48000 samples x 4.5 bits: ADX packs 32 samples into 18 bytes, or 144 bits.
    EXPECT_EQ(CalculateAdxBitrate(2, 48000), 432000u);
}

} // namespace audio_kit_test
