// The effect synthesiser, the music renderer and the generator's build of whole files, checked
// against what the recipes and scores ask for; the files are read back by the game's readers.

#include "EffectRecipeParser.h"
#include "EffectSynth.h"
#include "ScoreParser.h"
#include "ScoreRenderer.h"
#include "SoundGen.h"

#include "formats/NarcWriter.h"
#include "platform/audio/AdxDecoder.h"
#include "runtime/SoundWaveBank.h"

#include "SoundGenErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sound_gen_build_test {

namespace {

namespace fs = std::filesystem;

// A parse failure is only recorded here, not fatal, so the caller still gets a bank, perhaps with
// no effects. Tests that go on to index several effects assert the count first.
SoundGen::EffectBank bankOf(const std::string& text)
{
    SoundGen::EffectBank bank;
    std::string error;
    EXPECT_TRUE(SoundGen::parseEffectBank(text, "t.sfx", &bank, &error)) << error;
    return bank;
}

// Sign changes of `x` from `first` to `last`, a pitch measure for a single clean wave.
int zeroCrossings(const std::vector<float>& x, size_t first, size_t last)
{
    // A sample of exactly zero counts as positive, so silence has no crossings. A steady wave
    // crosses twice a period, which is why the callers expect 2 * frequency * seconds.
    int n = 0;
    for (size_t i = first + 1; i < last; ++i) n += (x[i - 1] < 0.0f) != (x[i] < 0.0f) ? 1 : 0;
    return n;
}

// A private folder, removed at the end.
class SoundGenScratch {
public:
    SoundGenScratch()
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/tumbalo-soundgen-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    // The removal is recursive, so whatever a build wrote below the folder goes too.
    ~SoundGenScratch() { fs::remove_all(path_); }
    // Missing parent folders are made on the way, so a name such as "src/bgm/bgm99.score" works at
    // once. The stream is a temporary that closes at the end of its statement, so the text is on
    // disk before the path is returned.
    std::string write(const std::string& name, const std::string& text) const
    {
        const fs::path p = fs::path(path_) / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    // Only composes the path and creates nothing, so tests can use it to check that an output does
    // not exist.
    std::string path(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// A score without reverb or chorus: both passes of its loop are the same sample for sample.
const char* const kDryScore =
    "tempo 150\n"
    "rate 16000\n"
    "tail 2\n"
    "instrument keys program 1 reverb 0 chorus 0\n"
    "instrument kit drums reverb 0 chorus 0\n"
    "section intro\n"
    "keys c4+e4+g4/1\n"
    "kit kick/4 kick kick kick\n"
    "section body\n"
    "keys c5/8 e5 g5 c6 g5 e5 c5 e5 | f4+a4+c5/1\n"
    "kit kick+hat/8 hat snare+hat hat kick+hat hat snare+hat hat | kick/4 snare kick snare\n"
    "song intro loop body\n";

} // namespace

TEST(SoundGenEffects, LayersSoundAtTheirPitchTimeAndLevel)
{
    const SoundGen::EffectBank bank = bankOf(
        "entries 4\n"
        "effect 0 tone\n"
        "  sine freq 1000 len 0.1 attack 0 release 0 gain 0.5\n"
        "effect 1 late\n"
        "  sine freq a4 len 0.05 at 0.1 gain 0.3\n"
        "effect 3 sweep\n"
        "  triangle freq 500>2000 len 0.2 gain 0.4\n");
    // The bank declares 4 entries, but the list holds just the effects that were defined, in
    // order. Index 2 is therefore effect 3, not effect 2.
    ASSERT_EQ(bank.effects.size(), 3u);
    const unsigned rate = 48000;

    // With no attack or release the wave keeps its full gain throughout, so the peak can be held
    // to the recipe's 0.5. A 1000 Hz period is 48 samples here, fine enough for a sample to land
    // on the crest.
    const std::vector<float> tone = SoundGen::synthesiseEffect(bank.effects[0], rate);
    ASSERT_EQ(tone.size(), 4800u);
    EXPECT_NEAR(zeroCrossings(tone, 0, tone.size()), 2 * 1000 * 0.1, 2);
    float peak = 0.0f;
    for (float s : tone) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.5f, 0.001f);

    const std::vector<float> late = SoundGen::synthesiseEffect(bank.effects[1], rate);
    ASSERT_EQ(late.size(), 7200u);  // starts after 0.1 s, lasts 0.05 s
    // The rest before a late layer must be exact zeros, not just quiet. The assertion stops at the
    // first bad sample instead of reporting thousands.
    for (size_t i = 0; i < 4800; ++i) ASSERT_EQ(late[i], 0.0f) << i;
    EXPECT_NEAR(zeroCrossings(late, 4800, 7200), 2 * 440 * 0.05, 2);

    // The sweep rises exponentially: 500 Hz at the start, 1000 at the middle, 2000 at the end.
    const std::vector<float> sweep = SoundGen::synthesiseEffect(bank.effects[2], rate);
    // Each window is 960 samples, or 20 ms, taken at the start, around the centre (sample 4800)
    // and at the end of the 9600 samples.
    const int early = zeroCrossings(sweep, 0, 960);
    const int middle = zeroCrossings(sweep, 4320, 5280);
    const int end = zeroCrossings(sweep, 8640, 9600);
    // The pitch already climbs within the window, so the expected average lies a little above 500
    // Hz, and for the last window a little below 2000 Hz.
    EXPECT_NEAR(early, 2 * 520 * 0.02, 3);
    // This window tells an exponential sweep from a linear one: a linear sweep would be at 1250 Hz
    // here and give about 50 crossings, outside 40 plus or minus 3.
    EXPECT_NEAR(middle, 2 * 1000 * 0.02, 3);
    EXPECT_NEAR(end, 2 * 1930 * 0.02, 3);
}

TEST(SoundGenEffects, NoiseIsTheSameOnEveryBuildAndLoudEffectsAreRefused)
{
    const SoundGen::EffectBank bank = bankOf(
        "entries 2\n"
        "effect 0 hiss\n"
        "  noise len 0.05 lowpass 2000 gain 0.4\n"
        "effect 1 loud     # two layers that add up past full scale\n"
        "  sine freq 200 len 0.05 gain 0.7\n"
        "  sine freq 200 len 0.05 gain 0.7\n");
    // Compared sample for sample with no tolerance, so the noise must not depend on any state left
    // over from an earlier call.
    EXPECT_EQ(SoundGen::synthesiseEffect(bank.effects[0], 48000), SoundGen::synthesiseEffect(bank.effects[0], 48000));
    std::vector<int16_t> pcm;
    std::string error;
    // The two layers are equal in pitch and phase, so their gains of 0.7 add up to about 1.4. The
    // conversion must fail rather than clip.
    EXPECT_FALSE(SoundGen::effectToPcm16(SoundGen::synthesiseEffect(bank.effects[1], 48000), "t.sfx", bank.effects[1], &pcm, &error));
    // rfind with position 0 matches only at the start, which makes this a prefix test. The line
    // given is that of the effect statement, 4, because the sum belongs to no single layer.
    EXPECT_EQ(error.rfind("t.sfx:4: effect 1 (loud) peaks at", 0), 0u) << error;
}

TEST(SoundGenEffects, RecipeMistakesNameTheirLine)
{
    const SourceMistake cases[] = {
        {"entries 2\neffect 0 a\n  sine len 0.1\n", 3, "needs \"freq\""},
        {"entries 2\neffect 0 a\n  sine freq 440\n", 3, "needs \"len\""},
        {"entries 2\neffect 0 a\n  buzz freq 440 len 0.1\n", 3, "neither a statement nor a wave"},
        {"entries 2\neffect 0 a\n  sine freq h4 len 0.1\n", 3, "is not a frequency"},
        {"entries 2\neffect 0 a\n  sine freq 440 len 0.1 gain 3\n", 3, "out of its range"},
        {"entries 2\neffect 0 a\n  sine freq 440 len 0.1 vibrato 5\n", 3, "needs 2 value(s)"},
        {"entries 2\neffect 0 a\n  sine freq 440 len 0.1\neffect 0 b\n  sine freq 440 len 0.1\n", 4, "defined twice"},
        {"entries 2\n\neffect 5 a\n  sine freq 440 len 0.1\n", 3, "past the bank's 2 entries"},
        {"entries 2\neffect 1 a\n", 2, "has no layers"},
        {"effect 0 a\n  sine freq 440 len 0.1\n", 1, "how many \"entries\""},
        {"entries 2\n  sine freq 440 len 0.1\n", 2, "before the first effect"},
        {"entries 2\neffect 0 a lop\n  sine freq 440 len 0.1\n", 2, "\"effect ID NAME loop\""},
        {"entries 2\neffect 0 a loop again\n  sine freq 440 len 0.1\n", 2, "\"effect ID NAME loop\""},
        {"entries 2\neffect 0\n  sine freq 440 len 0.1\n", 2, "\"effect ID NAME\""},
    };
    for (const SourceMistake& c : cases) {
        SCOPED_TRACE(c.text);
        SoundGen::EffectBank bank;
        std::string error;
        // The parser works on the text alone; the file name is just a label for the message.
        EXPECT_FALSE(SoundGen::parseEffectBank(c.text, "se/x.sfx", &bank, &error));
        expectSourceError(error, "se/x.sfx", c.line, c.says);
    }
}

TEST(SoundGenEffects, LoopingEffectsMustRunOnIntoTheirStart)
{
    struct Case {
        const char* layer;
        // The result checkLoopSeam must give for this layer.
        bool joins;
    };
    // Frequency times length gives the periods played: 480 * 0.1 = 48 ends where it began, while
    // 452.5 * 0.1 = 45.25 stops on the crest and 657.5 * 0.1 = 65.75 in the trough. Where attack
    // and release shape both ends, the period count does not matter.
    const Case cases[] = {
        {"sine freq 660 len 0.1 decay 0.05 gain 0.4", true},  // the default attack and release: rest to rest
        {"sine freq 480 len 0.1 attack 0 release 0 gain 0.4", true},  // 48 whole periods
        {"triangle freq 240 len 0.05 attack 0 release 0 gain 0.4", true},  // 12 whole periods
        {"sine freq 452.5 len 0.1 attack 0 release 0 gain 0.4", false},  // ends a quarter period in, at its peak
        {"sine freq 657.5 len 0.1 release 0 gain 0.4", false},  // cut off at its trough while it sounds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const SoundGen::EffectBank bank = bankOf(std::string("entries 1\neffect 0 hum loop\n  ") + c.layer + "\n");
        ASSERT_EQ(bank.effects.size(), 1u);
        EXPECT_TRUE(bank.effects[0].loop);
        std::string error;
        // The seam is judged on the synthesised samples, not on the recipe, so envelope and pitch
        // are both taken into account.
        EXPECT_EQ(SoundGen::checkLoopSeam(SoundGen::synthesiseEffect(bank.effects[0], 48000), "t.sfx", bank.effects[0], &error), c.joins);
        if (!c.joins) {
            EXPECT_EQ(error.rfind("t.sfx:2: effect 0 (hum) loops from", 0), 0u) << error;
        }
    }
    // Without the word "loop" after the name the flag stays off.
    EXPECT_FALSE(bankOf("entries 1\neffect 0 once\n  sine freq 440 len 0.1\n").effects[0].loop);
}

TEST(SoundGenMusic, LoopPointsFallOnWholeFramesAndBothPassesMatch)
{
    SoundGen::Score score;
    std::string error;
    ASSERT_TRUE(SoundGen::parseScore(kDryScore, "dry.score", &score, &error)) << error;
    SoundGen::RenderedMusic music;
    ASSERT_TRUE(SoundGen::renderScore(score, SoundGen::kDefaultSoundFont, &music, &error)) << error;

    // 150 quarters a minute at 16 kHz: 6400 samples a quarter, 25600 a bar, 133.33 a tick.
    const int64_t spt = SoundGen::samplesPerTick(score);
    // The tick length is a whole number of samples, so it can differ from 133.33 by up to one. The
    // loop points below are built from this rounded value, not from the exact tempo.
    EXPECT_NEAR(static_cast<double>(spt), 16000.0 * 60.0 / (150.0 * 48.0), 1.0);
    const uint32_t tail = 32000;  // two seconds
    ASSERT_TRUE(music.loop);
    // The intro is one bar of 192 ticks and the body two. Both loop points are moved on by the
    // tail, so the loop is still exactly the body's length, but starts after the intro's notes
    // have had two seconds to fade.
    EXPECT_EQ(music.loopStart, 192 * spt + tail);
    EXPECT_EQ(music.loopEnd, 3 * 192 * spt + tail);
    // An ADX frame holds 32 samples per channel. A bar of 192 ticks is a multiple of 32 whatever
    // the tick length, and so is the tail of 32000, so both points land on frame boundaries.
    EXPECT_EQ(music.loopStart % 32, 0u);
    EXPECT_EQ(music.loopEnd % 32, 0u);
    // Two interleaved channels, with nothing rendered past the loop end.
    EXPECT_EQ(music.samples.size(), 2u * music.loopEnd);
    EXPECT_LE(music.peak, 0.8913f);  // -1 dB

    // Without reverb or chorus the second pass is the first once the notes before the loop
    // have died away: the half second before the loop end (fade included) is what sounded
    // before the loop start.
    const uint32_t n = 8000;
    // Playback jumps from the loop end to the loop start, so the sound leading up to each must
    // agree. Both windows are n stereo frames, hence 2 * n values, and end just before their loop
    // point.
    double diff = 0.0, level = 0.0;
    for (uint32_t i = 0; i < 2 * n; ++i) {
        const double a = music.samples[2 * (music.loopEnd - n) + i];
        const double b = music.samples[2 * (music.loopStart - n) + i];
        diff += (a - b) * (a - b);
        level += b * b;
    }
    // Guards the division below and keeps two silent windows from passing as a match.
    ASSERT_GT(level, 0.0);
    // Below -40 dB the energy of the difference is less than a ten-thousandth of the signal's.
    EXPECT_LT(10.0 * std::log10(diff / level), -40.0);
}

TEST(SoundGenMusic, MissingSoundFontIsAnError)
{
    SoundGen::Score score;
    std::string error;
    ASSERT_TRUE(SoundGen::parseScore(kDryScore, "dry.score", &score, &error)) << error;
    SoundGen::RenderedMusic music;
    // The score has parsed, so the failure comes from the font, and the message must name its
    // path.
    EXPECT_FALSE(SoundGen::renderScore(score, "/nonexistent/none.sf2", &music, &error));
    EXPECT_NE(error.find("/nonexistent/none.sf2"), std::string::npos) << error;
}

TEST(SoundGenBuild, FolderBuildsFilesTheGameReads)
{
    SoundGenScratch scratch;
    scratch.write("src/bgm/bgm99.score", kDryScore);
    scratch.write("src/se/test_bank.sfx", "entries 3\neffect 2 beep\n  square freq 880 len 0.02 gain 0.3\n");
    scratch.write("src/notes.txt", "not a source");
    std::string error;
    ASSERT_TRUE(SoundGen::buildSoundFolder(scratch.path("src"), scratch.path("out"), &error)) << error;
    // A file that is neither a score nor a recipe is passed over without failing the build.
    EXPECT_FALSE(fs::exists(scratch.path("out/notes.txt")));

    std::vector<uint8_t> bank;
    ASSERT_TRUE(Formats::readFileBytes(scratch.path("out/se/test_bank.xwb"), bank));
    WaveBankRecord record;
    ASSERT_EQ(parseWaveBank(bank.data(), bank.size(), &record), kWaveBankOk);
    EXPECT_EQ(record.entryCount, 3u);
    const uint64_t expectedFrames[] = {0, 0, 960};  // 20 ms at 48 kHz; ids without an effect stay empty
    for (uint32_t id = 0; id < 3; ++id) {
        AudioWaveFormat format;
        const uint8_t* samples = nullptr;
        uint32_t bytes = 0;
        // An id without an effect still succeeds here, giving a valid format and no bytes.
        ASSERT_TRUE(waveBankEntrySamples(record, id, bank.data(), bank.size(), &format, &samples, &bytes));
        EXPECT_EQ(format.codec, AudioCodec::MsAdpcm);
        EXPECT_EQ(audioFrameCount(format, bytes), expectedFrames[id]) << id;
        EXPECT_EQ(format.sampleRate, 48000u);
        if (id != 2) continue;
        // The entry decodes to the synthesised effect, within the ADPCM's own noise.
        const std::vector<float> wanted =
            SoundGen::synthesiseEffect(bankOf("entries 3\neffect 2 beep\n  square freq 880 len 0.02 gain 0.3\n").effects[0], 48000);
        // Sized for the largest block, since each block is decoded over the previous one.
        std::vector<int16_t> decoded(kMsAdpcmMaxBlockSamples);
        double signal = 0.0, noise = 0.0;
        size_t k = 0;
        // The last block may be shorter than blockAlign, so its size is capped at the bytes left.
        for (uint32_t at = 0; at < bytes; at += format.blockAlign) {
            const uint32_t n = msAdpcmDecodeBlock(samples + at, std::min<uint32_t>(format.blockAlign, bytes - at), 1, decoded.data());
            // k runs on across blocks and stops at the synthesised length, so any padding frames
            // are left out of the comparison.
            for (uint32_t i = 0; i < n && k < wanted.size(); ++i, ++k) {
                // Brings the float sample to the 16-bit scale of the decoder's output.
                const double w = wanted[k] * 32767.0;
                signal += w * w;
                noise += (decoded[i] - w) * (decoded[i] - w);
            }
        }
        // Catches an entry that decodes to too few frames, which the noise ratio alone would not
        // show.
        EXPECT_EQ(k, wanted.size());
        // Above 20 dB the coding noise has less than a hundredth of the signal's energy.
        EXPECT_GT(10.0 * std::log10(signal / noise), 20.0);
    }
    freeWaveBank(&record);

    std::vector<uint8_t> adx;
    ASSERT_TRUE(Formats::readFileBytes(scratch.path("out/bgm/bgm99.adx"), adx));
    AdxHeader header;
    ASSERT_EQ(adxParseHeader(adx.data(), std::min<size_t>(adx.size(), kAdxHeaderReadBytes), adx.size(), &header), AdxError::None);
    EXPECT_EQ(header.channels, 2u);
    EXPECT_EQ(header.sampleRate, 16000u);
    EXPECT_TRUE(header.loop);
    // The file ends at the loop end, so no samples are stored that playback would not reach.
    EXPECT_EQ(header.loopEnd, header.totalSamples);
}

TEST(SoundGenBuild, LoopingEffectsLoopTheirWholeSoundAndNothingElse)
{
    SoundGenScratch scratch;
    // At 44.1 kHz the 10 ms hum is 441 frames: three blocks of 116 and a last block of 93,
    // which the encoder pads to 94. The loop ends at the hum's own last frame.
    const std::string source = scratch.write("se/loops.sfx",
                                             "entries 4\n"
                                             "rate 44100\n"
                                             "effect 0 hum loop\n"
                                             "  sine freq 441 len 0.01 gain 0.4\n"
                                             "effect 2 beep\n"
                                             "  square freq 880 len 0.02 gain 0.3\n"
                                             "effect 3 pulse loop\n"
                                             "  sine freq 300 len 0.02 at 0.01 gain 0.3\n");
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(SoundGen::makeSoundFile(source, SoundGen::kDefaultSoundFont, &image, &error)) << error;
    WaveBankRecord bank;
    ASSERT_EQ(parseWaveBank(image.data(), image.size(), &bank), kWaveBankOk);
    ASSERT_EQ(bank.entryCount, 4u);
    struct Expected {
        // In frames, without the padding; both are 0 for an entry that does not loop or has no
        // effect.
        uint32_t loopStart, loopLength;
        uint64_t frames;  // as the entry decodes, padding included
    };
    // Effect 3 is 10 ms of rest and 20 ms of sound: 1323 frames, padded to 1324.
    const Expected expected[] = {{0, 441, 442}, {0, 0, 0}, {0, 0, 882}, {0, 1323, 1324}};
    for (uint32_t id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(bank.entries[id].loopStart, expected[id].loopStart);
        EXPECT_EQ(bank.entries[id].loopLength, expected[id].loopLength);
        AudioWaveFormat format;
        const uint8_t* samples = nullptr;
        uint32_t bytes = 0;
        ASSERT_TRUE(waveBankEntrySamples(bank, id, image.data(), image.size(), &format, &samples, &bytes));
        // For effect 3, eleven blocks of 116 make 1276 frames and leave 47, padded to 48, hence
        // 1324. The beep leaves 70 after seven blocks, already even, so it stays at 882.
        EXPECT_EQ(audioFrameCount(format, bytes), expected[id].frames);
    }
    freeWaveBank(&bank);

    // A loop that would click stops the build at its effect.
    const std::string bad = scratch.write("se/click.sfx", "entries 1\neffect 0 cut loop\n  sine freq 657.5 len 0.1 release 0 gain 0.4\n");
    EXPECT_FALSE(SoundGen::buildSoundFile(bad, scratch.path("se/click.xwb"), SoundGen::kDefaultSoundFont, &error));
    EXPECT_EQ(error.rfind(bad + ":2: effect 0 (cut) loops from", 0), 0u) << error;
    // A refused effect must not leave an output file behind.
    EXPECT_FALSE(fs::exists(scratch.path("se/click.xwb")));
}

TEST(SoundGenBuild, ErrorsStopTheBuildWithFileAndLine)
{
    SoundGenScratch scratch;
    // The fourth line closes its bar after two quarters, which is too short.
    const std::string bad = scratch.write("bad.score", "tempo 120\ninstrument a program 1\nsection s\na c4/4 c4 |\nsong s\n");
    const std::string output = scratch.path("bad.adx");
    std::string error;
    EXPECT_FALSE(SoundGen::buildSoundFile(bad, output, SoundGen::kDefaultSoundFont, &error));
    EXPECT_EQ(error.rfind(bad + ":4: ", 0), 0u) << error;
    EXPECT_FALSE(fs::exists(output));

    // The command the build runs fails with the same message, so the build stops on it.
    const std::string command = "./tools/soundgen/soundgen --file " + bad + " --output " + output + " 2>&1";
    // The relative path needs the test to run from the folder that holds tools/soundgen. popen
    // captures standard output only, so the command folds the error stream into it.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) said += buffer;
    // The output is read to its end before closing, and pclose then returns the wait status, not
    // the exit code itself.
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    // Exactly 1 is required because the shell gives 127 when it cannot find the program, which
    // must not pass as a refused score.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(said.find(bad + ":4: a bar of"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(output));
}

} // namespace sound_gen_build_test
