// A missing or broken sound file is named once on stderr and the game goes on silent for it.

#include "platform/AssetReport.h"

#include "SoundFrontEndFixture.h"
#include "formats/AdxWriter.h"
#include "formats/XwbWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sound_asset_report_test {

namespace {

// How often `needle` occurs in `text`.
int occurrences(const std::string& text, const std::string& needle)
{
    int n = 0;
    // Moves on by one character after a hit, so overlapping hits count too: "aa" occurs twice in
    // "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// What has already been reported is remembered beyond a restart of the sound system, so the
// fixture clears it before and after each test. Otherwise a file named in one test would stay
// silent in the next.
class SoundAssetReportTest : public SoundFrontEndFixture {
protected:
    void SetUp() override
    {
        SoundFrontEndFixture::SetUp();
        assetReportReset();
    }

    void TearDown() override
    {
        SoundFrontEndFixture::TearDown();
        assetReportReset();
    }

    // A bank of four short effects whose entry 3 is in a format the game refuses.
    static std::vector<uint8_t> bankWithBrokenEntry()
    {
        XwbWriter::Bank bank;
        // Entries 0 to 2 are mono 16-bit sounds of 16 frames, which leaves index 3 for the refused
        // one.
        for (int e = 0; e < 3; ++e) bank.addPcm16(1, 48000, std::vector<int16_t>(16, 1000));
        bank.addRaw(XwbWriter::miniFormat(1, 1, 48000, 0, false), std::vector<uint8_t>(32, 0));  // XMA
        return bank.build();
    }

};

// One state of the bank file: with write false no file is made and bytes is ignored. The text in
// problem must appear exactly once in the error output.
struct BankCase {
    const char* name;
    bool write;
    std::vector<uint8_t> bytes;
    const char* problem;
};

} // namespace

TEST_F(SoundAssetReportTest, MissingOrBrokenEffectBankIsNamedOnceAndEffectsStaySilent)
{
    std::vector<uint8_t> notABank = bankWithBrokenEntry();
    // Spoils the first byte of the file's signature; the rest of the bank stays as built.
    notABank[0] = 'X';
    const BankCase cases[] = {
        {"missing", false, {}, "is missing"},
        {"not a bank", true, notABank, "is not a wave bank"},
        {"cut short", true, std::vector<uint8_t>(notABank.begin(), notABank.begin() + 40), "is not a wave bank"},
    };
    for (const BankCase& c : cases) {
        SCOPED_TRACE(c.name);
        assetReportReset();
        // Removes what the previous case wrote, so the missing case finds no file and the others
        // only their own.
        std::filesystem::remove_all(std::filesystem::path(root_.folder()) / "gameAsset/sound");
        if (c.write) writeSound("se/se_bank.xwb", c.bytes);

        testing::internal::CaptureStderr();
        startSoundSystem();
        EXPECT_EQ(soundPlaySe(1), -1);
        soundPlayBgm(6);
        stopSoundSystem();
        startSoundSystem();  // a second start of the sound system says nothing new
        EXPECT_EQ(soundPlaySe(1), -1);
        stopSoundSystem();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(err, "se_bank.xwb"), 1) << err;
        EXPECT_EQ(occurrences(err, c.problem), 1) << err;
        // One line in total for two starts, two effect requests and a music request, so none of
        // the later calls adds a message.
        EXPECT_EQ(occurrences(err, "\n"), 1) << err;
    }
}

TEST_F(SoundAssetReportTest, BrokenEntryIsNamedOnceAndOtherEntriesStillPlay)
{
    writeSound("se/se_bank.xwb", bankWithBrokenEntry());
    startSoundSystem();
    // Capturing begins after the start, so only the messages caused by playing are counted. The
    // refused entry is asked for twice and must be named by the first request alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(soundPlaySe(3), -1);
    EXPECT_EQ(soundPlaySe(3), -1);
    EXPECT_GE(soundPlaySe(2), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "se_bank.xwb entry 3\""), 1) << err;
    EXPECT_EQ(occurrences(err, "\n"), 1) << err;
}

// A bank cut in half still has its tables: the file is named once as it loads, and the
// entries whose sound is still there play.
TEST_F(SoundAssetReportTest, BankCutInHalfIsNamedOnceAsItLoads)
{
    XwbWriter::Bank bank;
    // Each entry holds 4000 mono 16-bit frames, 8000 bytes, so the sounds take 32000 bytes after
    // the tables. Half the file is 16000 bytes plus half the tables: entry 0 fits, but entry 1
    // would need 16000 bytes plus the whole tables. Entries 1, 2 and 3 therefore end past the cut,
    // the "3 of its 4" expected below.
    for (int e = 0; e < 4; ++e) bank.addPcm16(1, 48000, std::vector<int16_t>(4000, int16_t(100 * (e + 1))));
    std::vector<uint8_t> bytes = bank.build();
    bytes.resize(bytes.size() / 2);
    writeSound("se/se_bank.xwb", bytes);

    testing::internal::CaptureStderr();
    startSoundSystem();
    const std::string atLoad = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(atLoad, "se_bank.xwb\": is cut short: 3 of its 4 entries lie past its end"), 1) << atLoad;
    EXPECT_EQ(occurrences(atLoad, "\n"), 1) << atLoad;
    EXPECT_GE(soundPlaySe(0), 0) << "the entry still inside the file plays";
    EXPECT_EQ(soundPlaySe(3), -1);
    stopSoundSystem();
    // A fresh capture for the second start, which loads the same cut file again but must not
    // repeat the report.
    testing::internal::CaptureStderr();
    startSoundSystem();
    stopSoundSystem();
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(again, "is cut short"), 0) << "reported once\n" << again;
}

TEST_F(SoundAssetReportTest, LoopRegionOutsideTheSoundIsNamedOnceAndTheEffectPlaysOnce)
{
    XwbWriter::Bank bank;
    bank.addPcm16(1, 48000, std::vector<int16_t>(16, 1000));
    bank.addPcm16(1, 48000, std::vector<int16_t>(16, 2000));
    // The sound's frames are numbered 0 to 15, so a region of 7 frames from 10 runs one frame too
    // far.
    bank.setLoop(1, 10, 7);  // frames 10-16 of a 16-frame sound
    writeSound("se/se_bank.xwb", bank.build());
    startSoundSystem();
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int32_t serial = soundPlaySe(1);
        ASSERT_GE(serial, 0);
        const std::vector<float> out = render(40);
        // The output is interleaved stereo, so index 2 * i is the left sample of frame i. The
        // sample 2000 is scaled to 2000 / 32768 and then by 0.8. From frame 16 on there must be
        // silence, since a loop would bring the sound back.
        for (size_t i = 0; i < 16; ++i) ASSERT_EQ(out[2 * i], (2000.0f / 32768.0f) * 0.8f) << i;
        for (size_t i = 16; i < 40; ++i) ASSERT_EQ(out[2 * i], 0.0f) << "played once " << i;
        // The finished voice is given back in update(), so the serial is checked only after it.
        soundSystem->update();
        EXPECT_FALSE(soundSystem->isSePlaying(serial)) << "its voice is released when it ends";
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "se_bank.xwb entry 1\""), 1) << err;
    EXPECT_EQ(occurrences(err, "loop region outside"), 1) << err;
    EXPECT_EQ(occurrences(err, "\n"), 1) << err;
}

TEST_F(SoundAssetReportTest, MissingOrBrokenMusicIsNamedOnceAndEndsInTheErrorStatus)
{
    XwbWriter::Bank bank;
    bank.addPcm16(1, 48000, std::vector<int16_t>(16, 1000));
    // A valid bank keeps the effects working, so the only messages can come from the music.
    writeSound("se/se_bank.xwb", bank.build());
    std::vector<uint8_t> broken = AdxWriter::encode(std::vector<int16_t>(640, 100), AdxWriter::Options{});
    broken[0] = 0x12;  // not the ADX magic
    writeSound("bgm/bgm02.adx", broken);
    startSoundSystem();

    struct MusicCase {
        int32_t id;
        const char* file;
        const char* problem;
    };
    // The number in the file name is the music id plus one: id 6 plays bgm07 and id 1 plays bgm02.
    const MusicCase cases[] = {
        {6, "bgm07.adx", "is missing"},
        {1, "bgm02.adx", "is not an ADX file"},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        for (int attempt = 0; attempt < 2; ++attempt) {
            soundSystem->prepareStream(0, c.id);
            soundSystem->playPrepared(0);
            // The file is opened and decoded apart from the call that starts it, so the status is
            // read only after the decoder has finished and update() has run.
            ASSERT_TRUE(AudioKit::kitTestWaitDecoded(10000));
            soundSystem->update();
            EXPECT_EQ(AudioKit::PlayerGetStatus(soundSystem->streams[0].player), AudioKit::kPlayerError);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        // Both attempts end in the error status, but only the first may name the file.
        EXPECT_EQ(occurrences(err, c.file), 1) << err;
        EXPECT_EQ(occurrences(err, c.problem), 1) << err;
        EXPECT_GE(soundPlaySe(0), 0) << "effects go on";
    }
}

} // namespace sound_asset_report_test
