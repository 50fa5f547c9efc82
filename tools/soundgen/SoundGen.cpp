/*
 * Turns score and effect sources into finished sound files, one at a time or a whole folder at
 * once. The ending of the source name picks the path: a score is parsed, rendered and encoded,
 * while an effect bank is parsed, synthesised entry by entry and packed. The bytes stay in memory
 * until they are complete, and only then go to disk through a temporary file. A folder run first
 * lists and sorts its jobs, then lets a few threads share them through an atomic counter. Failures
 * travel back as false plus a message in the caller's error string.
 */
#include "SoundGen.h"

#include "EffectRecipeParser.h"
#include "EffectSynth.h"
#include "ScoreParser.h"
#include "ScoreRenderer.h"
#include "SourceText.h"

#include "formats/AdxWriter.h"
#include "formats/NarcWriter.h"
#include "formats/ToolOutput.h"
#include "formats/XwbWriter.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace SoundGen {

namespace {

namespace fs = std::filesystem;

constexpr const char* kScoreExtension = ".score";
constexpr const char* kEffectExtension = ".sfx";
// The music decoder's prediction filter; the writer and the game agree on it through the file.
constexpr uint32_t kMusicHighPass = 500;

bool writeWhole(const std::string& output, const std::vector<uint8_t>& bytes, std::string* error)
{
    // The temporary file is renamed over the output: never over a device, folder or link.
    if (!Formats::outputPathReplaceable(output, error)) return false;
    // The output's folder mirrors the source tree under the folder asked for.
    const std::string temporary = output + ".part";
    std::string reason;
    if (!Formats::writeFileBytesMakingFolders(temporary, bytes, &reason)) {
        *error = "cannot write " + reason;
        return false;
    }
    // The error_code overloads make a failed rename return here instead of throwing, so the
    // temporary file can be removed first.
    std::error_code ec;
    fs::rename(temporary, output, ec);
    if (ec) {
        fs::remove(temporary, ec);
        *error = "cannot put " + output + " in place";
        return false;
    }
    return true;
}

// Parsing must succeed before rendering, and bytes is assigned only after both, so a failure
// leaves the caller's buffer as it was.
bool makeMusic(const std::string& source, const std::string& text, const std::string& soundFont,
               std::vector<uint8_t>* bytes, std::string* error)
{
    Score score;
    if (!parseScore(text, source, &score, error))
        return false;
    RenderedMusic music;
    if (!renderScore(score, soundFont, &music, error))
        return false;
    *bytes = encodeMusic(music);
    return true;
}

bool makeEffects(const std::string& source, const std::string& text, std::vector<uint8_t>* bytes, std::string* error)
{
    EffectBank bank;
    if (!parseEffectBank(text, source, &bank, error))
        return false;
    XwbWriter::Bank writer;
    // Index of the next effect not yet placed. It advances only on a matching id, so the effects
    // must come in ascending id order without repeats; one out of order would block itself and all
    // after it.
    size_t next = 0;
    // Every id gets an entry, so that an entry's position equals its id. With 4 entries and
    // effects 1 and 3, entries 0 and 2 are added with empty pcm.
    for (unsigned id = 0; id < bank.entries; ++id) {
        std::vector<int16_t> pcm;
        bool loop = false;
        if (next < bank.effects.size() && bank.effects[next].id == static_cast<int>(id)) {
            const EffectRecipe& effect = bank.effects[next++];
            const std::vector<float> samples = synthesiseEffect(effect, bank.sampleRate);
            if (!effectToPcm16(samples, source, effect, &pcm, error))
                return false;
            // The seam is checked on the float samples, and only for looping effects, since others
            // never jump back to their start.
            if (effect.loop && !checkLoopSeam(samples, source, effect, error))
                return false;
            loop = effect.loop;
        }
        // Microsoft ADPCM keeps a quarter of the bytes; an id nobody plays holds no samples.
        const int entry = writer.addAdpcm(1, bank.sampleRate, pcm);
        // The loop covers the effect's own frames, not the padding of its last ADPCM block.
        if (loop)
            writer.setLoop(entry, 0, static_cast<uint32_t>(pcm.size()));
    }
    *bytes = writer.build();
    return true;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size test comes first because the unsigned subtraction would wrap for a name shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::vector<uint8_t> encodeMusic(const RenderedMusic& music)
{
    AdxWriter::Options options;
    options.channels = 2;
    options.sampleRate = music.sampleRate;
    options.highPass = kMusicHighPass;
    options.loop = music.loop;
    options.loopStart = music.loopStart;
    options.loopEnd = music.loopEnd;
    return AdxWriter::encode(music.samples, options);
}

std::string soundOutputName(const std::string& sourceName)
{
    // The 6 here and the 4 below are the lengths of the two extensions: "bgm07.score" has 11
    // characters, keeps 5 and becomes "bgm07.adx".
    if (endsWith(sourceName, kScoreExtension))
        return sourceName.substr(0, sourceName.size() - 6) + ".adx";
    if (endsWith(sourceName, kEffectExtension))
        return sourceName.substr(0, sourceName.size() - 4) + ".xwb";
    return {};
}

bool makeSoundFile(const std::string& source, const std::string& soundFont, std::vector<uint8_t>* bytes,
                   std::string* error)
{
    std::string text;
    if (!readTextFile(source, &text)) {
        *error = source + ": cannot be read";
        return false;
    }
    if (endsWith(source, kScoreExtension))
        return makeMusic(source, text, soundFont, bytes, error);
    if (endsWith(source, kEffectExtension))
        return makeEffects(source, text, bytes, error);
    *error = source + ": no generator makes anything of this file";
    return false;
}

bool buildSoundFile(const std::string& source, const std::string& output, const std::string& soundFont,
                    std::string* error)
{
    std::vector<uint8_t> bytes;
    // Refused before the music is rendered, not after.
    return Formats::outputPathReplaceable(output, error) && makeSoundFile(source, soundFont, &bytes, error) &&
           writeWhole(output, bytes, error);
}

bool buildSoundFolder(const std::string& sourceDir, const std::string& outDir, std::string* error)
{
    std::error_code ec;
    std::vector<std::pair<std::string, std::string>> jobs;
    // An error while walking ends the loop through ec and is reported after it, before any job has
    // started.
    for (fs::recursive_directory_iterator it(sourceDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        const std::string name = soundOutputName(it->path().filename().string());
        if (name.empty())
            continue;
        // For a source directly in sourceDir this is ".", which lexically_normal removes again
        // from the joined output path.
        const fs::path relative = fs::relative(it->path().parent_path(), sourceDir);
        jobs.emplace_back(it->path().string(), (fs::path(outDir) / relative / name).lexically_normal().string());
    }
    if (ec) {
        *error = sourceDir + ": cannot be read (" + ec.message() + ")";
        return false;
    }
    // Directory order is unspecified; sorting by source path makes the reported failure the same
    // on each run.
    std::sort(jobs.begin(), jobs.end());

    // The files are independent: build them side by side, report the first failure in name order.
    std::vector<std::string> errors(jobs.size());
    // Each worker writes only the slots of its own jobs, so no lock is needed. The element is char
    // because vector<bool> packs flags into shared words, where neighbouring writes would race.
    std::vector<char> failed(jobs.size(), 0);
    std::atomic<size_t> next{0};
    // hardware_concurrency may return 0, which max raises to 1; 16 cores are capped at 4.
    const unsigned workers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            // The atomic next++ hands each index to exactly one worker. A failed job does not stop
            // the others.
            for (size_t i = next++; i < jobs.size(); i = next++)
                failed[i] = !buildSoundFile(jobs[i].first, jobs[i].second, kDefaultSoundFont, &errors[i]);
        });
    }
    // All workers must be done before errors and failed are read, and before the locals they
    // capture by reference go away.
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (failed[i]) {
            *error = errors[i];
            return false;
        }
    }
    return true;
}

} // namespace SoundGen
