// The generated sound folder, read back through the game's own readers: the wave-bank parser
// and ADPCM decoder for the effects and the ADX decoder for the music. Every effect the game plays must be
// there and sound; every piece of music of the music table must be there, sound, and loop where the game
// loops it, without clipping.

#include "formats/NarcWriter.h"
#include "menu/WaitingLogoPopup.h"
#include "platform/SysFile.h"
#include "platform/audio/AdxDecoder.h"
#include "rules/VoiceGate.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/SoundWaveBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sound_folder_test {

namespace {

// Effects the game plays by their own id, beside those of the voice gate's table.
struct NamedEffect {
    int32_t id;
    const char* use;
};
constexpr NamedEffect kNamedEffects[] = {
    {47, "a piece turns"},
    {58, "the winner's sound"},
    {59, "a game of the set is decided"},
    {60, "the Blaze gauge gains"},
    {93, "a Blaze time starts"},
    {148, "a Blaze time ends"},
    {55, "the all-clear bonus lands"},
    {kSeDecide, "menus: decide"},
    {kSeCancel, "menus: cancel"},
    {74, "menus: a window or the pause opens"},
    {kSeCursor, "menus: cursor"},
    {33, "menus: refused"},
    {kSeCoin1, "coin slot 1"},
    {kSeCoin2, "coin slot 2"},
    {77, "title: start pressed"},
    {156, "the play timer takes a life"},
};

// The sound test of the viewing screen offers these effects, one an entry, in this order.
constexpr int32_t kSoundTestEffects[] = {
    39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 61, 63, 62, 5, 146, 147,
    148, 58, 59, 93, 70, 72, 73, 74, 75, 76, 77, 60, 58, 58, 58, 58, 58, 75, 75, 75, 75, 75,
};
static_assert(std::size(kSoundTestEffects) == 45, "the sound test's effect entries");

// The ids the game can play: the voice gate's whole table, the named ones and the sound
// test's.
std::set<int32_t> playedEffectIds()
{
    std::set<int32_t> ids;
    for (int i = 0; i < Nubi::kVoiceTableEntries; ++i) {
        const uint32_t id = Nubi::voiceSoundId(i);
        if (id != Nubi::kNoSound) ids.insert(static_cast<int32_t>(id));
    }
    for (const NamedEffect& e : kNamedEffects) ids.insert(e.id);
    ids.insert(std::begin(kSoundTestEffects), std::end(kSoundTestEffects));
    return ids;
}

// The samples of a bank entry as the mixer decodes them (16-bit PCM or Microsoft ADPCM).
std::vector<int16_t> entrySamples(const WaveBankRecord& bank, int32_t id, const std::vector<uint8_t>& image,
                                  AudioWaveFormat* format)
{
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    if (!waveBankEntrySamples(bank, static_cast<uint32_t>(id), image.data(), image.size(), format, &data, &bytes))
        return {};
    std::vector<int16_t> out;
    if (format->codec == AudioCodec::Pcm && format->bitsPerSample == 16) {
        for (uint32_t i = 0; i + 1 < bytes; i += 2) out.push_back(static_cast<int16_t>(data[i] | (data[i + 1] << 8)));
        return out;
    }
    if (format->codec != AudioCodec::MsAdpcm) return {};
    std::vector<int16_t> block(kMsAdpcmMaxBlockSamples * kAudioMaxChannels);
    for (uint32_t at = 0; at < bytes; at += format->blockAlign) {
        const uint32_t n = msAdpcmDecodeBlock(data + at, std::min<uint32_t>(format->blockAlign, bytes - at), format->channels, block.data());
        out.insert(out.end(), block.begin(), block.begin() + n * format->channels);
    }
    return out;
}

// The file the game opens for `gamePath`, as the platform layer resolves it.
std::string resolved(const char* gamePath)
{
    char out[kSysPathMax + 1];
    if (!sysFileResolve(gamePath, out, sizeof out)) return {};
    return out;
}

// The strongest frequency of `x` on a grid of quarter semitones from 100 Hz to 5 kHz
// (Goertzel's filter at each).
double dominantFrequency(const std::vector<double>& x, uint32_t rate)
{
    double best = 0.0, bestPower = -1.0;
    for (double f = 100.0; f < 5000.0; f *= std::pow(2.0, 1.0 / 48.0)) {
        const double w = 2.0 * std::cos(2.0 * 3.14159265358979323846 * f / rate);
        double s1 = 0.0, s2 = 0.0;
        for (double v : x) {
            const double s0 = v + w * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - w * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

double dbfs(double level) { return 20.0 * std::log10(std::max(level, 1e-9)); }

struct Decoded {
    AdxHeader header;
    std::vector<int16_t> firstPass;  // every sample of the file in order
    std::vector<int16_t> afterWrap;  // what follows the loop end, when it loops
};

int64_t readBytes(void* context, uint64_t offset, void* buffer, size_t count)
{
    const auto* bytes = static_cast<const std::vector<uint8_t>*>(context);
    if (offset >= bytes->size()) return 0;
    const size_t n = std::min<size_t>(count, bytes->size() - static_cast<size_t>(offset));
    std::memcpy(buffer, bytes->data() + offset, n);
    return static_cast<int64_t>(n);
}

bool decodeMusic(const std::vector<uint8_t>& bytes, Decoded* out)
{
    AdxStream stream;
    if (stream.open(&readBytes, const_cast<std::vector<uint8_t>*>(&bytes), bytes.size()) != AdxError::None)
        return false;
    out->header = stream.header();
    const uint32_t channels = out->header.channels;
    const uint32_t firstPass = out->header.loop ? out->header.loopEnd : out->header.totalSamples;
    out->firstPass.resize(static_cast<size_t>(firstPass) * channels);
    if (stream.decode(out->firstPass.data(), firstPass) != firstPass) return false;
    if (out->header.loop) {
        const uint32_t more = std::min<uint32_t>(4096, out->header.loopEnd - out->header.loopStart);
        out->afterWrap.resize(static_cast<size_t>(more) * channels);
        if (stream.decode(out->afterWrap.data(), more) != more) return false;
    }
    return stream.error() == AdxError::None;
}

struct MusicCase {
    int32_t id;
    const char* use;
    bool loops;
    double minSeconds;  // the first pass, intro and loop together
    double maxSeconds;
};

// Every entry of the music table, in id order. The pieces a player only picks for a match
// (and hears in the sound test) are short loops: at least 10 s of loop, at most 40 s in all.
constexpr MusicCase kMusic[] = {
    {0, "title", true, 20.0, 95.0},
    {1, "menus", true, 20.0, 95.0},
    {2, "character select", true, 20.0, 95.0},
    {3, "a match choice: a sunny stroll", true, 10.0, 40.0},
    {4, "online menus", true, 20.0, 95.0},
    {5, "a match choice: rain on the window", true, 10.0, 40.0},
    {6, "the match (both rule families, and the attract demo)", true, 40.0, 95.0},
    {7, "a match choice: clockwork", true, 10.0, 40.0},
    {8, "a match choice: a fair's waltz", true, 10.0, 40.0},
    {9, "a match choice: a jig", true, 10.0, 40.0},
    {10, "a match choice: a neon run", true, 10.0, 40.0},
    {11, "a Blaze time in the match", true, 15.0, 95.0},
    {12, "a match choice: an island breeze", true, 10.0, 40.0},
    {13, "a match choice: a caravan", true, 10.0, 40.0},
    {14, "a match choice: a lullaby among the stars", true, 10.0, 40.0},
    {15, "danger in the match", true, 15.0, 95.0},
    {16, "a match choice: a brass parade", true, 10.0, 40.0},
    {17, "a Blaze-rule match between cabinets", true, 20.0, 95.0},
    {18, "a match choice: the mansion at midnight", true, 10.0, 40.0},
    {19, "a match choice: a race across the sky", true, 10.0, 40.0},
    {20, "a match choice: a tea garden", true, 10.0, 40.0},
    {21, "a classic-rule match between cabinets", true, 20.0, 95.0},
    {22, "a match choice: a bossa at dusk", true, 10.0, 40.0},
    {23, "a match choice: a pixel quest", true, 10.0, 40.0},
    {24, "a match choice: swing street", true, 10.0, 40.0},
    {25, "a match choice: the storm front", true, 10.0, 40.0},
    {26, "a match choice: the candy factory", true, 10.0, 40.0},
    {27, "a match choice: a night drive", true, 10.0, 40.0},
    {28, "a match choice: under the mirror ball", true, 10.0, 40.0},
    {29, "a match choice: echoes in the hall of stone", true, 10.0, 40.0},
    {30, "a match choice: frogs in the pond", true, 10.0, 40.0},
    {31, "the staff roll", true, 20.0, 95.0},
    {32, "a match choice: a hyper chain", true, 10.0, 40.0},
    {33, "a match choice: a harbour morning", true, 10.0, 40.0},
    {34, "the roster's matches", true, 15.0, 95.0},
    {35, "a match choice: the ice cavern", true, 10.0, 40.0},
    {36, "the tournament's champion", false, 3.0, 20.0},
    {37, "a match choice: the victory lap", true, 10.0, 40.0},
    {38, "a match choice: the club after midnight", true, 10.0, 40.0},
    {39, "a match choice: the robot works", true, 10.0, 40.0},
    {40, "a match choice: a forest hike", true, 10.0, 40.0},
    {41, "a match choice: sparks on the plaza", true, 10.0, 40.0},
    {42, "a match choice: the gravity well", true, 10.0, 40.0},
    {43, "a match choice: a rooftop chase", true, 10.0, 40.0},
    {44, "a single player's match", true, 15.0, 95.0},
    {45, "the tournament", true, 15.0, 95.0},
    {46, "game over", false, 3.0, 20.0},
};
static_assert(std::size(kMusic) == kSoundBgmCount, "one case for every entry of the music table");

constexpr double kFullScale = 32768.0;

// The effects the recipe marks "loop", each with its length in frames (its layers' latest
// end), read from the recipe's text on its own: one statement a line, "#" starts a comment.
std::map<int32_t, uint64_t> loopingEffectsOfRecipe(const std::string& path)
{
    std::ifstream in(path);
    std::map<int32_t, uint64_t> looping;
    double rate = 48000.0;
    int32_t current = -1;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (w[0] == "rate") rate = std::stod(w[1]);
        if (w[0] == "effect") {
            current = w.size() == 4 && w[3] == "loop" ? std::stoi(w[1]) : -1;
            if (current >= 0) looping[current] = 0;
            continue;
        }
        if (current < 0 || w[0] == "entries" || w[0] == "rate") continue;
        double at = 0.0, len = 0.0;
        for (size_t i = 1; i + 1 < w.size(); ++i) {
            if (w[i] == "at") at = std::stod(w[i + 1]);
            if (w[i] == "len") len = std::stod(w[i + 1]);
        }
        const uint64_t end = static_cast<uint64_t>(std::llround(at * rate) + std::llround(len * rate));
        looping[current] = std::max(looping[current], end);
    }
    return looping;
}

} // namespace

TEST(GeneratedSoundFolder, EveryEffectTheGamePlaysIsThereAndSounds)
{
    const std::string path = resolved(kSoundSeBankPath);
    ASSERT_FALSE(path.empty()) << kSoundSeBankPath << " is not in the build folder";
    std::vector<uint8_t> image;
    ASSERT_TRUE(Formats::readFileBytes(path, image));
    WaveBankRecord bank;
    ASSERT_EQ(parseWaveBank(image.data(), image.size(), &bank), kWaveBankOk);

    for (int32_t id : playedEffectIds()) {
        SCOPED_TRACE("effect " + std::to_string(id));
        AudioWaveFormat format;
        const std::vector<int16_t> samples = entrySamples(bank, id, image, &format);
        EXPECT_EQ(format.channels, 1);
        ASSERT_TRUE(audioFormatPlayable(format));
        ASSERT_FALSE(samples.empty());
        const double seconds = static_cast<double>(samples.size()) / format.sampleRate;
        // Game sounds are short: they mark an event, the next one must not wait behind them.
        EXPECT_GE(seconds, 0.015);
        EXPECT_LE(seconds, 1.5);
        int32_t peak = 0;
        int clipped = 0;
        for (int16_t s : samples) {
            peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
            clipped += (s == 32767 || s == -32768) ? 1 : 0;
        }
        EXPECT_EQ(clipped, 0);
        EXPECT_GT(dbfs(peak / kFullScale), -20.0) << "too quiet to hear in a match";
        EXPECT_LT(dbfs(peak / kFullScale), -0.2);
        // It ends at rest: no click when the voice stops.
        EXPECT_LT(std::abs(static_cast<int32_t>(samples.back())), 1000);
    }
    freeWaveBank(&bank);
}

TEST(GeneratedSoundFolder, ChainLinksRiseInPitch)
{
    // The voice gate's entries 0-6 are the links of a chain: each must sound higher than the
    // one before. The pitch is measured from the zero crossings of the first 50 ms.
    std::vector<uint8_t> image;
    ASSERT_TRUE(Formats::readFileBytes(resolved(kSoundSeBankPath), image));
    WaveBankRecord bank;
    ASSERT_EQ(parseWaveBank(image.data(), image.size(), &bank), kWaveBankOk);
    double previous = 0.0;
    for (int link = 0; link < 7; ++link) {
        SCOPED_TRACE("link " + std::to_string(link + 1));
        AudioWaveFormat format;
        const std::vector<int16_t> samples = entrySamples(bank, static_cast<int32_t>(Nubi::voiceSoundId(link)), image, &format);
        const uint32_t window = format.sampleRate / 20;
        ASSERT_GE(samples.size(), window);
        const std::vector<double> x(samples.begin(), samples.begin() + window);
        const double hz = dominantFrequency(x, format.sampleRate);
        EXPECT_GT(hz, previous * 1.05);
        previous = hz;
    }
    freeWaveBank(&bank);
}

TEST(GeneratedSoundFolder, MusicLoopsCleanlyWithoutClipping)
{
    for (size_t i = 0; i < std::size(kMusic); ++i) {
        const MusicCase& c = kMusic[i];
        SCOPED_TRACE(std::string("music ") + std::to_string(c.id) + ": " + c.use);
        ASSERT_EQ(c.id, static_cast<int32_t>(i)) << "the cases follow the music table";
        char name[128];
        ASSERT_TRUE(soundBgmStreamName(c.id, name, sizeof name));
        const std::string path = resolved(name);
        ASSERT_FALSE(path.empty()) << name << " is not in the build folder";
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Formats::readFileBytes(path, bytes));
        Decoded music;
        ASSERT_TRUE(decodeMusic(bytes, &music));
        const AdxHeader& h = music.header;
        EXPECT_EQ(h.channels, 2u);
        EXPECT_EQ(h.loop, c.loops);
        const uint32_t frames = static_cast<uint32_t>(music.firstPass.size() / h.channels);
        const double seconds = static_cast<double>(frames) / h.sampleRate;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);

        int clipped = 0;
        double sum = 0.0;
        for (int16_t s : music.firstPass) {
            clipped += (s >= 32767 || s <= -32767) ? 1 : 0;
            sum += static_cast<double>(s) * s;
        }
        EXPECT_EQ(clipped, 0);
        const double rms = std::sqrt(sum / static_cast<double>(music.firstPass.size())) / kFullScale;
        EXPECT_GT(dbfs(rms), -28.0);
        EXPECT_LT(dbfs(rms), -12.0);
        if (!c.loops) continue;

        // The loop is long enough to be music, and lies on whole frames of the file.
        EXPECT_GE(static_cast<double>(h.loopEnd - h.loopStart) / h.sampleRate, 10.0);
        EXPECT_EQ(h.loopStart % kAdxFrameSamples, 0u);
        EXPECT_EQ(h.loopEnd % kAdxFrameSamples, 0u);
        // No second of the loop is silent: the music never drops out while it plays.
        for (uint32_t at = h.loopStart; at + h.sampleRate <= h.loopEnd; at += h.sampleRate) {
            double part = 0.0;
            for (uint32_t i = at * 2; i < (at + h.sampleRate) * 2; ++i) part += static_cast<double>(music.firstPass[i]) * music.firstPass[i];
            EXPECT_GT(dbfs(std::sqrt(part / (2.0 * h.sampleRate)) / kFullScale), -45.0) << "second at " << at;
        }
        // The seam: the last moments before the loop end are the moments before the loop
        // start, so the jump continues the waveform. What remains is the codec's own noise,
        // far below the music; a loop cut at the wrong place would differ by the music's
        // whole level.
        const size_t n = 64 * h.channels;
        double seam = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double d = static_cast<double>(music.firstPass[h.loopEnd * 2 - n + i]) - music.firstPass[h.loopStart * 2 - n + i];
            seam += d * d;
        }
        EXPECT_LT(dbfs(std::sqrt(seam / static_cast<double>(n)) / kFullScale) - dbfs(rms), -20.0);
        // After the jump the decoder gives back the loop's start (its prediction carries
        // over the jump, and the difference it makes dies away at once).
        double after = 0.0;
        for (size_t i = 0; i < music.afterWrap.size(); ++i) {
            const double d = static_cast<double>(music.afterWrap[i]) - music.firstPass[h.loopStart * 2 + i];
            after += d * d;
        }
        EXPECT_LT(dbfs(std::sqrt(after / static_cast<double>(music.afterWrap.size())) / kFullScale) - dbfs(rms), -20.0);
    }
}

TEST(GeneratedSoundFolder, StaysSmall)
{
    const std::string se = resolved(kSoundSeBankPath);
    ASSERT_FALSE(se.empty());
    const std::filesystem::path folder = std::filesystem::path(se).parent_path().parent_path();
    uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) total += entry.file_size();
    // The whole asset root stays under 50 MB; the sound folder, with a piece of music for
    // every entry of the music table, takes at most 28 MiB of it.
    EXPECT_LT(total, 28u * 1024u * 1024u);
}

TEST(GeneratedSoundFolder, OnlyTheWaitingSoundLoopsAndItsSeamIsQuiet)
{
    const std::map<int32_t, uint64_t> recipe = loopingEffectsOfRecipe(TUMBALO_ASSETS_DIR "/sound/se/se_bank.sfx");
    ASSERT_EQ(recipe.size(), 1u) << "the waiting logo's sound is the one effect that loops";
    ASSERT_EQ(recipe.begin()->first, WaitingLogoPopup::kLoopSound);

    std::vector<uint8_t> image;
    ASSERT_TRUE(Formats::readFileBytes(resolved(kSoundSeBankPath), image));
    WaveBankRecord bank;
    ASSERT_EQ(parseWaveBank(image.data(), image.size(), &bank), kWaveBankOk);
    for (uint32_t id = 0; id < bank.entryCount; ++id) {
        SCOPED_TRACE("effect " + std::to_string(id));
        const WaveBankEntry& e = bank.entries[id];
        const auto wanted = recipe.find(static_cast<int32_t>(id));
        if (wanted == recipe.end()) {
            EXPECT_EQ(e.loopLength, 0u);
            EXPECT_EQ(e.loopStart, 0u);
            continue;
        }
        // The whole sound loops, up to its own last frame (not the padding of its last block).
        EXPECT_EQ(e.loopStart, 0u);
        EXPECT_EQ(e.loopLength, wanted->second);
        AudioWaveFormat format;
        const std::vector<int16_t> samples = entrySamples(bank, static_cast<int32_t>(id), image, &format);
        ASSERT_GE(samples.size(), e.loopLength);
        ASSERT_LE(samples.size(), e.loopLength + 1u);
        const double seconds = static_cast<double>(e.loopLength) / format.sampleRate;
        EXPECT_GE(seconds, 0.4) << "a wait's sound, not a buzz";
        EXPECT_LE(seconds, 2.0);
        // No click at the seam: both sides are at rest, and the jump from the last frame back
        // to the first is no larger than the steps inside the sound near its ends.
        const int32_t first = samples[0];
        const int32_t last = samples[e.loopLength - 1];
        EXPECT_LT(std::abs(first), 100);
        EXPECT_LT(std::abs(last), 100);
        int32_t stepNearEnds = 0;
        for (size_t i = 1; i < 48; ++i) {
            stepNearEnds = std::max(stepNearEnds, std::abs(samples[i] - samples[i - 1]));
            stepNearEnds = std::max(stepNearEnds, std::abs(samples[e.loopLength - i] - samples[e.loopLength - i - 1]));
        }
        EXPECT_LE(std::abs(first - last), std::max(stepNearEnds, 8));
        int32_t peak = 0;
        for (int16_t x : samples) peak = std::max(peak, std::abs(static_cast<int32_t>(x)));
        EXPECT_GT(dbfs(peak / kFullScale), -20.0) << "heard over the menus";
    }
    freeWaveBank(&bank);
}

} // namespace sound_folder_test
