/*
 * Checks the sound system by feeding it generated banks and music files, calling its play
 * functions and reading back either the mixed samples or its public voice and stream state.
 * Rendering moves playback forward, while update releases what has ended, starts prepared music
 * and steps the fades, so a test that waits for a sound to finish must render first and update
 * after. Music also needs the decoder to have run before update can start it. An expected sample
 * is the file's value divided by 32768 and multiplied by the master volume of 0.8. Two tests at
 * file level need no running system, as they only call naming and bank parsing functions.
 */
#include "runtime/SoundSystemXAudio2.h"

#include "SoundFrontEndFixture.h"
#include "formats/AdxWriter.h"
#include "formats/NarcWriter.h"
#include "formats/XwbWriter.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/Scene.h"
#include "runtime/MatchSceneKind.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>
#include <vector>

namespace sound_system_test {

namespace {

constexpr int kSeEntries = 161;  // 0-159 mono, 160 stereo
// At 48000 Hz this is far below one game frame, so a short render is enough to end such an effect.
constexpr uint32_t kShort = 8;

// Adding one keeps entry 0 from being silence, and each entry gets its own level: entry 9 gives
// 100, entry 159 gives 1600.
int16_t seValue(int entry) { return static_cast<int16_t>((entry + 1) * 10); }

// Every effect is eight samples of one value; 51 and 52 last a second; 160 is stereo.
std::vector<uint8_t> seBank()
{
    XwbWriter::Bank bank;
    for (int e = 0; e < 160; ++e) {
        // The long entries must still be playing after a render that ends the short ones; the
        // serial test depends on this.
        const size_t length = (e == 51 || e == 52) ? 48000 : kShort;
        bank.addPcm16(1, 48000, std::vector<int16_t>(length, seValue(e)));
    }
    // Samples are interleaved left and right, so these four values are two stereo frames with
    // different sides.
    bank.addPcm16(2, 48000, {100, -200, 100, -200});
    return bank.build();
}

// A voice bank of `entries` effects, entry e holding 4 samples of 1000 + e.
std::vector<uint8_t> voiceBank(int entries)
{
    XwbWriter::Bank bank;
    // The level names the entry that was chosen: a heard 1005 means entry 5.
    for (int e = 0; e < entries; ++e) bank.addPcm16(1, 48000, std::vector<int16_t>(4, static_cast<int16_t>(1000 + e)));
    return bank.build();
}

// A stereo sine with the same value on both sides, 2 * frames samples long.
std::vector<int16_t> tone(uint32_t frames)
{
    std::vector<int16_t> v(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) v[2 * i] = v[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(0.02 * i));
    return v;
}

class SoundSystemTest : public SoundFrontEndFixture {
protected:
    // Pass false to start on whatever the test has put in the folder itself, including nothing at
    // all.
    void start(bool withBank = true)
    {
        if (withBank)
            writeSound("se/se_bank.xwb", seBank());
        startSoundSystem();
    }

    // The voice slot playing `id`, or -1.
    int slotOf(int32_t id) const
    {
        // A free voice holds id -1, so slotOf(-1) finds the first free voice.
        for (int i = 0; i < kSoundSeVoices; ++i) {
            if (soundSystem->seIds[i] == id) return i;
        }
        return -1;
    }

    // Let the decoder fill the rings and run one frame.
    void frame()
    {
        // On a timeout the assertion leaves only this helper, before update; the calling test
        // carries on with the failure recorded.
        ASSERT_TRUE(AudioKit::kitTestWaitDecoded(10000));
        soundSystem->update();
    }
};

} // namespace

// A mono effect must reach both speakers at full level and stop after its last sample, while a
// stereo effect keeps its sides apart.
TEST_F(SoundSystemTest, EffectPlaysItsSamplesAtTheMasterVolume)
{
    start();
    EXPECT_EQ(soundSystem->seBanks[0].entryCount, static_cast<uint32_t>(kSeEntries));
    EXPECT_TRUE(AudioKit::LibraryIsInitialized());
    EXPECT_EQ(soundPlaySe(9), 0);
    const std::vector<float> out = render(kShort + 2);
    // Divides first and multiplies second, since the comparison below is exact and another order
    // could round differently. Entry 9 gives 100 / 32768 * 0.8, about 0.00244.
    const float expected = (static_cast<float>(seValue(9)) / 32768.0f) * 0.8f;
    for (uint32_t i = 0; i < kShort; ++i) {
        EXPECT_EQ(out[2 * i], expected) << i;
        EXPECT_EQ(out[2 * i + 1], expected) << i;
    }
    // The effect fills frames 0 to 7, so index 16, the left side of frame 8, is the first silent
    // one.
    EXPECT_EQ(out[2 * kShort], 0.0f);

    EXPECT_GE(soundPlaySe(160), 0);
    const std::vector<float> stereo = render(2);
    EXPECT_EQ(stereo[0], (100.0f / 32768.0f) * 0.8f);
    EXPECT_EQ(stereo[1], (-200.0f / 32768.0f) * 0.8f);
}

// With all sixteen voices busy, a new effect takes the voice with the lowest serial. Nothing is
// rendered here, so no voice can end and become free in between.
TEST_F(SoundSystemTest, SeventeenthEffectReplacesTheOldest)
{
    start();
    for (int i = 0; i < kSoundSeVoices; ++i) EXPECT_EQ(soundPlaySe(i), i);
    soundSystem->stopSe(-1);  // ignored
    EXPECT_EQ(soundPlaySe(100), 16);
    EXPECT_EQ(soundSystem->seIds[0], 100) << "voice 0 held the lowest serial";
    EXPECT_EQ(soundPlaySe(101), 17);
    // Voice 0 now carries serial 16, which makes voice 1 with serial 1 the oldest.
    EXPECT_EQ(soundSystem->seIds[1], 101);
    EXPECT_EQ(slotOf(0), -1);
}

// The search runs from voice 0 upwards and takes the first voice that is either free or already
// playing the same effect. With 5, 7 and 9 on voices 0 to 2, a second 7 stops at voice 1; once
// voice 0 is free, the next 7 lands there instead and sounds twice.
TEST_F(SoundSystemTest, SameEffectRestartsOnItsVoiceUnlessAFreeVoiceComesFirst)
{
    start();
    const int32_t s5 = soundPlaySe(5);
    soundPlaySe(7);
    soundPlaySe(9);
    EXPECT_EQ(soundPlaySe(7), 3);
    EXPECT_EQ(soundSystem->seIds[1], 7);
    EXPECT_EQ(soundSystem->seSerials[1], 3u) << "restarted on the same voice";
    // Voice 3 is still the first free one, so the restart took no new voice.
    EXPECT_EQ(slotOf(-1), 3);

    soundSystem->stopSe(s5);
    EXPECT_EQ(soundSystem->seIds[0], -1);
    EXPECT_EQ(soundPlaySe(7), 4);
    EXPECT_EQ(soundSystem->seIds[0], 7) << "the free voice 0 comes before the voice playing 7";
    EXPECT_EQ(soundSystem->seIds[1], 7);
}

// Asking for 51 or 52 while it plays is refused with -1, where another effect would start again
// from its first sample.
TEST_F(SoundSystemTest, EffectsFiftyOneAndFiftyTwoAreNeverRestarted)
{
    start();
    for (int32_t id : {51, 52}) {
        const int32_t serial = soundPlaySe(id);
        ASSERT_GE(serial, 0);
        const int slot = slotOf(id);
        EXPECT_EQ(soundPlaySe(id), -1) << id;
        // An unchanged serial proves that the running play was left alone.
        EXPECT_EQ(soundSystem->seSerials[slot], static_cast<uint32_t>(serial)) << "still the first play";
    }
}

// Serials are unsigned but handed out as signed numbers, so 0xFFFFFFFF would read as -1, the
// answer for a failed play. The counter therefore goes from 0xFFFFFFFE straight to 0. It also
// returns to 0 whenever no effect is left playing.
TEST_F(SoundSystemTest, SerialsSkipTheNoneValueAndRestartAfterAllFinished)
{
    start();
    soundSystem->nextSeSerial = 0xFFFFFFFEu;
    // This valid serial reads as -2, so a negative result alone does not mean failure here.
    EXPECT_EQ(soundPlaySe(1), static_cast<int32_t>(0xFFFFFFFEu));
    EXPECT_EQ(soundPlaySe(2), 0) << "0xFFFFFFFF is never handed out";
    EXPECT_EQ(soundPlaySe(3), 1);
    // Ten frames outlast the three effects of eight, but their voices are only released by the
    // update that follows.
    render(kShort + 2);
    soundSystem->update();
    EXPECT_EQ(slotOf(1), -1) << "finished voices are released";
    EXPECT_EQ(soundSystem->nextSeSerial, 0u);
    EXPECT_EQ(soundPlaySe(4), 0);

    soundPlaySe(51);
    render(kShort + 2);
    soundSystem->update();
    // Effect 4 took serial 0 and 51 took serial 1; 4 has ended, yet the counter may not restart
    // while 51 holds its serial.
    EXPECT_NE(soundSystem->nextSeSerial, 0u) << "51 still plays";
    soundSystem->stopAllSe();
    // Stopping everything resets the counter at once, with no update needed.
    EXPECT_EQ(soundSystem->nextSeSerial, 0u);
    EXPECT_EQ(slotOf(51), -1);
}

TEST_F(SoundSystemTest, LoopingEffectRepeatsUntilStopped)
{
    // Effect 22 is a ramp of twelve frames whose frames 4-9 repeat; the others play once.
    XwbWriter::Bank bank;
    std::vector<int16_t> ramp(12);
    for (int i = 0; i < 12; ++i) ramp[i] = static_cast<int16_t>(400 * (i + 1));
    for (int e = 0; e < 30; ++e) bank.addPcm16(1, 48000, e == 22 ? ramp : std::vector<int16_t>(kShort, seValue(e)));
    // The arguments are entry, first frame and length: 4 and 6 repeat frames 4 to 9, and frames 10
    // and 11 are never heard.
    bank.setLoop(22, 4, 6);
    writeSound("se/se_bank.xwb", bank.build());
    startSoundSystem();

    const int32_t serial = soundPlaySe(22);
    ASSERT_GE(serial, 0);
    // Several frames of the game, each far longer than the sound.
    size_t played = 0;
    // The count of played frames runs on across renders, so the loop has to continue without a gap
    // from one mixing call to the next.
    for (int f = 0; f < 5; ++f) {
        const std::vector<float> out = render(800);
        for (size_t i = 0; i < 800; ++i, ++played) {
            // Frames 0 to 9 play straight through, then the region repeats: frame 10 gives 4 + 6 %
            // 6 = 4, frame 15 gives 4 + 11 % 6 = 9, and frame 16 is back at 4.
            const size_t frame = played < 10 ? played : 4 + (played - 4) % 6;
            ASSERT_EQ(out[2 * i], (static_cast<float>(ramp[frame]) / 32768.0f) * 0.8f) << played;
        }
        soundSystem->update();
        ASSERT_TRUE(soundSystem->isSePlaying(serial)) << "a looping effect never finishes by itself";
        ASSERT_EQ(slotOf(22), 0);
    }
    EXPECT_NE(soundSystem->nextSeSerial, 0u);

    soundSystem->stopSe(serial);
    // The voice is given up by the stop itself; the serial counter goes back to 0 only at the next
    // update.
    EXPECT_FALSE(soundSystem->isSePlaying(serial));
    EXPECT_EQ(slotOf(22), -1);
    for (float x : render(64)) ASSERT_EQ(x, 0.0f);
    soundSystem->update();
    EXPECT_EQ(soundSystem->nextSeSerial, 0u) << "nothing plays any more";
}

// One broken entry does not cost the whole bank: only that entry is refused, and its neighbours
// still play.
TEST_F(SoundSystemTest, UnknownIdsAndBrokenEntriesAnswerMinusOne)
{
    std::vector<uint8_t> bank = seBank();
    // Entry 3's play region runs past the end of the file.
    const uint32_t entry3 = XwbWriter::Bank::entryField(3);
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&bank[entry3 + 12], &huge, 4);
    writeSound("se/se_bank.xwb", bank);
    start(false);
    EXPECT_EQ(soundPlaySe(3), -1);
    // Ids run from 0 to 160, so the entry count itself is the first id past the end.
    EXPECT_EQ(soundPlaySe(kSeEntries), -1);
    EXPECT_EQ(soundPlaySe(-5), -1);
    // Serial 0 shows that the three refused plays used up no serials.
    EXPECT_EQ(soundPlaySe(4), 0);
}

// Each case damages one 32-bit field of a good bank, and the loader must then refuse all of it.
// The audio library is not started either, so the play and update calls that follow have to cope
// without it.
TEST_F(SoundSystemTest, RefusedBanksLeaveEverythingSilent)
{
    struct Case {
        const char* what;
        size_t field;
        uint32_t value;
    };
    const Case cases[] = {
        {"signature", 0, 0x12345678u},
        {"header version 45", 8, 45},
        {"entry table past the end", XwbWriter::Bank::segmentField(1), 0x7FFFFFF0u},
        {"bank data past the end", XwbWriter::Bank::segmentField(0), 0xFFFFFF00u},
        {"entry count", XwbWriter::Bank::kHeaderBytes + 4, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bank = seBank();
        // The field is a byte offset into the image, so the value is copied in as bytes instead of
        // through a cast pointer.
        std::memcpy(&bank[c.field], &c.value, 4);
        writeSound("se/se_bank.xwb", bank);
        start(false);
        EXPECT_EQ(soundSystem->seBanks[0].entryCount, 0u) << c.what;
        EXPECT_FALSE(AudioKit::LibraryIsInitialized()) << c.what;
        EXPECT_EQ(soundPlaySe(1), -1) << c.what;
        soundPlayBgm(1);
        soundSystem->update();
        // Every case needs a fresh system that reads the newly written bank. Setting the pointer
        // to null leaves nothing for the fixture's teardown to end a second time.
        soundSystem->term();
        delete soundSystem;
        soundSystem = nullptr;
    }
}

// With an empty folder the library never starts, so streams have no player at all, and every call
// must still return normally.
TEST_F(SoundSystemTest, NoSoundFilesEveryCallIsSafeAndSilent)
{
    start(false);
    EXPECT_EQ(soundPlaySe(72), -1);
    soundPlayBgm(1);
    EXPECT_EQ(soundSystem->streams[0].player, nullptr);
    // The free function answers 0 even when nothing can be spoken, while the member function below
    // reports the missing bank with -1.
    EXPECT_EQ(soundPlayVoice(0, 1001), 0);
    soundSystem->loadVoiceBank(0, 3);
    EXPECT_EQ(soundSystem->playVoice(0, 4001), -1);
    for (int slot = 0; slot < kSoundStreamSlots; ++slot) {
        soundStreamChannelPlay(slot);
        soundStreamChannelFadeIn(slot, 10);
        soundStreamChannelFadeOut(slot, 10);
        soundStreamChannelRelease(slot);
    }
    soundStreamChannelPlay(9);
    EXPECT_TRUE(soundCoinInHook(1));
    soundSystem->update();
    soundSystem->stopAllStreams();
    std::vector<float> out = render(64);
    for (float s : out) EXPECT_EQ(s, 0.0f);
}

// A scene is muted only if it belongs to the attract sequence and the operator has turned attract
// sound off. Match2P counts as attract only with scene kind 3; Endless and Match8P do not count
// even with that kind.
TEST_F(SoundSystemTest, AttractMuteFollowsScenesAndTheOperatorSetting)
{
    struct Case {
        int32_t scene;
        int32_t sceneKind;
        // Whether the scene falls silent once attract sound is off.
        bool candidate;
    };
    const Case cases[] = {
        {SceneId::Logo, -1, true},           {SceneId::Notice, -1, true},         {SceneId::Title, -1, true},
        {SceneId::DemoPlay, -1, true},       {SceneId::AutoSaveCheck, -1, false}, {SceneId::MainMenu, -1, false},
        {SceneId::Match2P, 3, true},         {SceneId::Match2P, 1, false},        {SceneId::Match2P, 0, false},
        {SceneId::Endless, 3, false},        {SceneId::Match8P, 3, false},
    };
    for (bool attractSound : {true, false}) {
        useSettings(attractSound ? "attract_sound = 1\n" : "attract_sound = 0\n");
        for (const Case& c : cases) {
            currentSceneId = c.scene;
            matchSceneKindSet(c.sceneKind);
            EXPECT_EQ(soundIsAttractMuted(), c.candidate && !attractSound)
                << "scene " << c.scene << " kind " << c.sceneKind << " sound " << attractSound;
        }
    }
}

// In a muted scene effects are refused outright, but music is still loaded and left stopped, so
// that it can start as soon as a scene with sound asks for it.
TEST_F(SoundSystemTest, TitleWithAttractSoundOffIsSilentButPreparesMusic)
{
    useSettings("attract_sound = 0\n");
    writeSound("bgm/bgm02.adx", AdxWriter::encode(tone(4000), AdxWriter::Options{}));
    start();
    currentSceneId = SceneId::Logo;
    EXPECT_EQ(soundPlaySe(72), -1);
    EXPECT_EQ(soundPlayVoice(0, 1001), 0);
    soundPlayBgm(1);
    EXPECT_EQ(soundSystem->streams[0].preparedId, 1);
    EXPECT_NE(soundSystem->streams[0].player, nullptr);
    // A player exists and holds the music, but no playback has been started.
    EXPECT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerStop);

    currentSceneId = SceneId::MainMenu;
    // The same request now starts the music, because MainMenu is not an attract scene.
    soundPlayBgm(1);
    frame();
    EXPECT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerPlaying);
}

// Coin sounds ignore the attract mute that silences other effects in this scene. Coins seen while
// another thread steps the library are kept, and the hook runs for them at the main thread's next
// step.
TEST_F(SoundSystemTest, CoinSoundsPlayOnTheMainThreadEvenInASilentAttract)
{
    useSettings("attract_sound = 0\n");
    start();
    currentSceneId = SceneId::Logo;
    Credit_setCoinInHook(&soundCoinInHook);
    VynTest::insertCoin(1);
    VynTest::insertCoin(2);
    std::thread loader([] { Core_execute(); });  // the loading thread steps the library
    // Joining first makes sure the other thread's step is over before the check, so the empty slot
    // is a real result and not a matter of timing.
    loader.join();
    EXPECT_EQ(slotOf(kSeCoin1), -1) << "no hook off the main thread";
    // This one step delivers both coins, one sound for each.
    Core_execute();
    EXPECT_NE(slotOf(kSeCoin1), -1);
    EXPECT_NE(slotOf(kSeCoin2), -1);
    // The hook is global and would otherwise still be called for coins inserted by later tests.
    Credit_setCoinInHook(nullptr);
}

// A cue's thousands, less one, give the bank and the rest gives the entry: 3005 is bank 2, entry
// 5. The channel's own slot must carry that bank id, but the data may come from another slot that
// has the bank loaded.
TEST_F(SoundSystemTest, VoiceCueChoosesBankAndEntry)
{
    start();
    const std::vector<uint8_t> bank2 = voiceBank(10);
    // Passing the bytes in makes the slot callerOwned; a bank read from its file leaves that flag
    // clear.
    soundSystem->loadVoiceBank(1, 2, bank2.data(), bank2.size());
    EXPECT_EQ(soundSystem->voiceBanks[1].bankId, 2);
    EXPECT_TRUE(soundSystem->voiceBanks[1].callerOwned);
    EXPECT_EQ(soundSystem->playVoice(3, 3005), -1) << "slot 3 holds no bank";
    soundSystem->loadVoiceBank(3, 2);  // already loaded: only the id is set
    EXPECT_EQ(soundSystem->voiceBanks[3].data, nullptr);

    // Slot 3 has only the id, so the samples come from slot 1.
    EXPECT_EQ(soundSystem->playVoice(3, 3005), 0);
    std::vector<float> out = render(1);
    EXPECT_EQ(out[0], (1005.0f / 32768.0f) * 0.8f) << "entry 5 of bank 2";
    EXPECT_EQ(soundSystem->playVoice(3, 3999), 1);
    // The channel remembers the cue as it was asked for, not the entry it was clamped to.
    EXPECT_EQ(soundSystem->voiceChannels[3].cue, 3999);
    out = render(1);
    EXPECT_EQ(out[0], (1009.0f / 32768.0f) * 0.8f) << "clamped to the last entry";
    // The serial is noted on slot 1, which holds the data being played, although channel 3 is
    // speaking.
    EXPECT_EQ(soundSystem->voiceBanks[1].lastSerial, 1u);
    EXPECT_EQ(soundSystem->playVoice(3, 4001), -1) << "bank 3 is not loaded";
    // Bank 2 is loaded, so it is the channel number 4 that is refused here.
    EXPECT_EQ(soundSystem->playVoice(4, 3001), -1);

    soundVoicesMuted = true;
    soundPlayVoice(1, 3001);
    EXPECT_EQ(soundSystem->voiceChannels[1].cue, -1);
    // The flag is global, so it has to be cleared before the next cue can be heard.
    soundVoicesMuted = false;
    soundPlayVoice(1, 3001);
    EXPECT_EQ(soundSystem->voiceChannels[1].cue, 3001);

    // Each voice has at most four samples, so eight frames end both channels and the update can
    // release them.
    render(8);
    soundSystem->update();
    EXPECT_EQ(soundSystem->nextVoiceSerial, 0u) << "all voices ended";
    EXPECT_EQ(soundSystem->voiceChannels[3].serial, kSoundNoSerial);
}

// Stopping needs both the channel and its current cue to match. Otherwise a late stop for an old
// cue would cut off the one that replaced it.
TEST_F(SoundSystemTest, StopVoiceStopsOnlyTheCueItsChannelSpeaks)
{
    start();
    const std::vector<uint8_t> bank2 = voiceBank(10);
    soundSystem->loadVoiceBank(1, 2, bank2.data(), bank2.size());
    ASSERT_EQ(soundSystem->playVoice(1, 3005), 0);
    soundSystem->stopVoice(1, 3006);
    soundSystem->stopVoice(0, 3005);
    soundSystem->stopVoice(7, 3005);
    EXPECT_EQ(soundSystem->voiceChannels[1].cue, 3005) << "another cue or channel leaves it speaking";
    // One of four samples is used up here, so the silence checked after the stop cannot be the
    // voice's natural end.
    EXPECT_EQ(render(1)[0], (1005.0f / 32768.0f) * 0.8f);
    soundSystem->stopVoice(1, 3005);
    EXPECT_EQ(soundSystem->voiceChannels[1].cue, -1);
    EXPECT_EQ(soundSystem->voiceChannels[1].serial, kSoundNoSerial);
    EXPECT_EQ(render(1)[0], 0.0f) << "silent from the next sample on";
}

// Bank ids pick the file names: 2 reads voice02_bank.xwb and 72 reads title_set_bank.xwb.
TEST_F(SoundSystemTest, VoiceBanksLoadFromTheirFilesAndStopTheirVoicesWhenReplaced)
{
    writeSound("voice/voice02_bank.xwb", voiceBank(3));
    writeSound("voice/title_set_bank.xwb", voiceBank(2));
    start();
    soundSystem->loadVoiceBank(0, 2);
    ASSERT_NE(soundSystem->voiceBanks[0].data, nullptr);
    EXPECT_FALSE(soundSystem->voiceBanks[0].callerOwned);
    EXPECT_EQ(soundSystem->playVoice(0, 3001), 0);

    // Loading another bank into the slot frees the data the channel plays from.
    soundSystem->loadVoiceBank(0, 72);
    // The voice must be stopped before its samples are freed, or the mixer would go on reading
    // released memory.
    EXPECT_EQ(soundSystem->voiceChannels[0].voice, nullptr);
    EXPECT_EQ(soundSystem->voiceBanks[0].bankId, 72);
    EXPECT_EQ(render(4)[0], 0.0f);
    // Cue 73001 means bank 72, entry 1. No update has run since the first voice was stopped, so
    // the counter still stands at 1.
    EXPECT_EQ(soundSystem->playVoice(0, 73001), 1) << "serials run on until every voice has ended";

    soundSystem->loadVoiceBank(1, 9);  // no such file: the slot stays empty
    EXPECT_EQ(soundSystem->voiceBanks[1].bankId, -1);
    EXPECT_EQ(soundSystem->voiceBanks[1].data, nullptr);

    // Unloading has to stop the voice started just above as well as empty the slots.
    soundSystem->unloadVoiceBanks();
    EXPECT_EQ(soundSystem->voiceBanks[0].bankId, -1);
    EXPECT_EQ(soundSystem->voiceChannels[0].voice, nullptr);
}

// Voice bank ids come in blocks of 24: plain voices from 0, the same numbers with a c from 24, and
// titles from 48, so 47 is 23c and 71 is title23. Id 72 is the title set, and an id outside the
// table falls back to voice00.
TEST(SoundNames, VoiceBankAndMusicFiles)
{
    struct Case {
        int32_t id;
        const char* file;
    };
    const Case cases[] = {
        {0, "voice00_bank.xwb"},  {23, "voice23_bank.xwb"}, {24, "voice00c_bank.xwb"}, {47, "voice23c_bank.xwb"},
        {48, "title00_bank.xwb"}, {71, "title23_bank.xwb"}, {72, "title_set_bank.xwb"}, {73, "voice00_bank.xwb"},
        {-1, "voice00_bank.xwb"},
    };
    for (const Case& c : cases) {
        char path[256];
        soundVoiceBankPath(c.id, path, sizeof path);
        // The two parent steps cancel ps4 and the inner gameAsset, so the path ends up in
        // gameAsset\sound, the folder the fixture fills.
        EXPECT_EQ(std::string(path), std::string(".\\gameAsset\\ps4\\gameAsset\\..\\..\\sound\\voice\\") + c.file);
    }
    char name[128];
    ASSERT_TRUE(soundBgmStreamName(0, name, sizeof name));
    EXPECT_STREQ(name, ".\\gameAsset\\ps4\\gameAsset\\..\\..\\sound\\bgm\\bgm01.adx");
    // File numbers are one above the music id: 46 is bgm47, the last one, and 47 is refused.
    ASSERT_TRUE(soundBgmStreamName(46, name, sizeof name));
    EXPECT_STREQ(name, ".\\gameAsset\\ps4\\gameAsset\\..\\..\\sound\\bgm\\bgm47.adx");
    EXPECT_FALSE(soundBgmStreamName(47, name, sizeof name));
    EXPECT_FALSE(soundBgmStreamName(-1, name, sizeof name));
}

// Follows one player through its states: preparing, playing once the decoder has delivered and
// update has run, and ended. Asking for the same music changes nothing while it plays, but starts
// it again after the end.
TEST_F(SoundSystemTest, MusicIsNotRestartedWhilePlayingButAfterItEnds)
{
    writeSound("bgm/bgm05.adx", AdxWriter::encode(tone(3000), AdxWriter::Options{}));
    start();
    soundPlayBgm(4);
    const AudioKit::PlayerHn first = soundSystem->streams[0].player;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AudioKit::PlayerGetStatus(first), AudioKit::kPlayerPrep);
    frame();
    EXPECT_EQ(AudioKit::PlayerGetStatus(first), AudioKit::kPlayerPlaying);
    const AudioKit::PlaybackId id = soundSystem->streams[0].playbackId;
    soundPlayBgm(4);
    EXPECT_EQ(soundSystem->streams[0].player, first) << "not prepared again";
    // An equal playback id shows that the music did not start over on the same player.
    EXPECT_EQ(soundSystem->streams[0].playbackId, id);

    // The file has 3000 frames, so 3100 carry the player past its end.
    render(3100);
    frame();
    EXPECT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerPlayEnd);
    soundPlayBgm(4);
    frame();
    EXPECT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerPlaying) << "restarted";

    // With the library running, a missing file still gets a player, which reports the error
    // through its status.
    soundPlayBgm(7);  // no such file
    frame();
    EXPECT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerError);
}

// Adding up thirty float steps from 0.2 could end slightly off 1, so the last frame must land on
// the exact value. Fades advance once per update, not with the rendered samples.
TEST_F(SoundSystemTest, FadeInReachesExactlyOneOnItsLastFrame)
{
    AdxWriter::Options looping;
    looping.loop = true;
    looping.loopEnd = 3000;
    writeSound("bgm/bgm02.adx", AdxWriter::encode(tone(3000), looping));
    start();
    soundPlayBgm(1);
    frame();
    soundSystem->setStreamVolume(0, 0.2f);
    soundStreamChannelFadeIn(0, 30);
    for (int f = 1; f <= 30; ++f) {
        frame();
        // The volume has to stay below full through frame 29, so a fade that finishes early fails
        // too.
        if (f < 30) {
            ASSERT_LT(soundSystem->streams[0].volume, 1.0f) << f;
        }
    }
    EXPECT_EQ(soundSystem->streams[0].volume, 1.0f);
    EXPECT_EQ(soundSystem->streams[0].fadeFrames, 0);

    soundStreamChannelFadeOut(0, 4);
    EXPECT_EQ(soundStreamChannels[0].fadeOutFrames, 4);
    for (int f = 0; f < 4; ++f) frame();
    EXPECT_EQ(soundSystem->streams[0].volume, 0.0f);
    EXPECT_EQ(render(16)[0], 0.0f) << "the music is silent at volume 0";

    // A fade of zero frames sets the volume inside the call, without waiting for an update.
    soundStreamChannelFadeIn(0, 0);
    EXPECT_EQ(soundSystem->streams[0].volume, 1.0f) << "at once";
    soundStreamChannelFadeOut(0, 0);
    EXPECT_EQ(soundSystem->streams[0].volume, 0.0f);
}

// Play and release treat a paused stream differently: play resumes the player but leaves the
// channel's paused flag set, while release clears both and stops the music.
TEST_F(SoundSystemTest, StreamChannelPlayReleaseAndPause)
{
    writeSound("bgm/bgm03.adx", AdxWriter::encode(tone(20000), AdxWriter::Options{}));
    start();
    soundSystem->prepareStream(2, 2);
    soundStreamChannelPlay(2);
    frame();
    AudioKit::PlayerHn player = soundSystem->streams[2].player;
    EXPECT_EQ(AudioKit::PlayerGetStatus(player), AudioKit::kPlayerPlaying);
    EXPECT_EQ(soundSystem->streams[2].volume, 1.0f);

    AudioKit::PlayerPause(player, true);
    // Pausing the player does not set the channel's flag, so the test sets the two by hand.
    soundStreamChannels[2].paused = 1;
    soundStreamChannelPlay(2);  // resumes; the flag stays
    EXPECT_FALSE(AudioKit::PlayerIsPaused(player));
    EXPECT_EQ(soundStreamChannels[2].paused, 1);

    AudioKit::PlayerPause(player, true);
    soundStreamChannelRelease(2);
    EXPECT_EQ(soundStreamChannels[2].paused, 0);
    EXPECT_FALSE(AudioKit::PlayerIsPaused(player));
    EXPECT_EQ(AudioKit::PlayerGetStatus(player), AudioKit::kPlayerStop);
    // Release also drops the playback id, so the slot no longer refers to the stopped playback.
    EXPECT_EQ(soundSystem->streams[2].playbackId, AudioKit::kInvalidPlaybackId);

    // Preparing id -1 leaves the slot with a player but no music, and play must then not start it.
    soundSystem->prepareStream(2, -1);
    soundStreamChannelPlay(2);
    EXPECT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[2].player), AudioKit::kPlayerStop) << "nothing prepared";
}

// Each kind adds its groups in its own order and skips those already listed. For 2, 1, 3, 22 the
// list grows as 1 2, then nothing new, then 0 5, then 3.
TEST_F(SoundSystemTest, EffectGroupsAreListedOnce)
{
    start();
    struct Case {
        std::vector<int> kinds;
        std::vector<int32_t> list;
    };
    const Case cases[] = {
        {{1}, {2, -1, -1, -1, -1, -1}},
        {{2}, {1, 2, -1, -1, -1, -1}},
        {{3}, {0, 2, 5, -1, -1, -1}},
        {{4}, {0, 3, -1, -1, -1, -1}},
        {{5}, {0, -1, -1, -1, -1, -1}},
        {{14}, {0, -1, -1, -1, -1, -1}},
        {{15}, {-1, -1, -1, -1, -1, -1}},
        {{22}, {0, 3, 2, -1, -1, -1}},
        {{2, 1, 3, 22}, {1, 2, 0, 5, 3, -1}},
    };
    for (const Case& c : cases) {
        // Loading only ever adds to the list here, so it is emptied before each case.
        for (int32_t& g : soundSystem->seGroups) g = -1;
        for (int kind : c.kinds) soundLoadSeGroup(kind);
        EXPECT_EQ(std::vector<int32_t>(soundSystem->seGroups, soundSystem->seGroups + 6), c.list) << c.kinds[0];
    }
}

// Loop fields are stored as written and judged only when asked for, against the frames the sound
// decodes to. A region may end exactly on the last frame: 300 + 52 = 352 fits the padded ADPCM
// sound, 300 + 53 does not.
TEST(SoundWaveBankLoop, LoopFieldsRoundTripAndAreCheckedAgainstTheSound)
{
    struct Case {
        const char* what;
        bool adpcm;
        // The far outside case guards the sum: 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits and
        // would then seem to lie inside the sound.
        uint32_t start, length;  // as written
        WaveBankLoop loop;       // as the game reads it
    };
    // Entries of 100 PCM frames, or of 351 ADPCM frames that decode to 352 (the last block
    // padded by one frame).
    const Case cases[] = {
        {"no loop", false, 0, 0, WaveBankLoop::None},
        {"a length of 0 is no loop", false, 30, 0, WaveBankLoop::None},
        {"the whole sound", false, 0, 100, WaveBankLoop::Region},
        {"a part to the last frame", false, 10, 90, WaveBankLoop::Region},
        {"one frame past the end", false, 10, 91, WaveBankLoop::Outside},
        {"starting at the end", false, 100, 1, WaveBankLoop::Outside},
        {"far outside", false, 0xFFFFFFF0u, 0x20, WaveBankLoop::Outside},
        {"ADPCM, the whole sound", true, 0, 351, WaveBankLoop::Region},
        {"ADPCM, into the padding", true, 300, 52, WaveBankLoop::Region},
        {"ADPCM, past the padding", true, 300, 53, WaveBankLoop::Outside},
    };
    XwbWriter::Bank writer;
    for (const Case& c : cases) {
        const int index = c.adpcm ? writer.addAdpcm(1, 48000, std::vector<int16_t>(351, 1200))
                                  : writer.addPcm16(1, 48000, std::vector<int16_t>(100, 1200));
        writer.setLoop(index, c.start, c.length);
    }
    const std::vector<uint8_t> image = writer.build();
    WaveBankRecord bank;
    ASSERT_EQ(parseWaveBank(image.data(), image.size(), &bank), kWaveBankOk);
    ASSERT_EQ(bank.entryCount, std::size(cases));
    for (uint32_t i = 0; i < bank.entryCount; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Even a region outside the sound comes back unchanged from parsing; it does not make the
        // bank invalid.
        EXPECT_EQ(bank.entries[i].loopStart, c.start);
        EXPECT_EQ(bank.entries[i].loopLength, c.length);
        AudioWaveFormat format;
        const uint8_t* samples = nullptr;
        uint32_t bytes = 0;
        ASSERT_TRUE(waveBankEntrySamples(bank, i, image.data(), image.size(), &format, &samples, &bytes));
        const uint64_t frames = c.adpcm ? 352 : 100;
        ASSERT_EQ(audioFrameCount(format, bytes), frames);
        // Starting from 7 shows that the function writes both outputs, as they must be 0 when
        // there is no usable loop.
        uint32_t begin = 7, length = 7;
        EXPECT_EQ(waveBankEntryLoop(bank, i, frames, &begin, &length), c.loop);
        EXPECT_EQ(begin, c.loop == WaveBankLoop::Region ? c.start : 0u);
        EXPECT_EQ(length, c.loop == WaveBankLoop::Region ? c.length : 0u);
    }
    uint32_t begin = 7, length = 7;
    // The entry count is the first index past the end, and it answers as no loop instead of
    // reading beyond the entries.
    EXPECT_EQ(waveBankEntryLoop(bank, bank.entryCount, 100, &begin, &length), WaveBankLoop::None) << "no such entry";
    freeWaveBank(&bank);
}

} // namespace sound_system_test
