#include "ScoreRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace SoundGen {

namespace {

// FluidSynth mixes in blocks of this many samples; events act on block boundaries, so the
// loop's length is kept a whole number of blocks and both passes hear the same timing.
constexpr int64_t kSynthBlock = 64;
// The music file's frames hold 32 samples; loop points on frame boundaries decode cleanly.
static_assert(kSynthBlock % 32 == 0);

// Milliseconds over which the end of the loop fades into what came before its start.
constexpr int64_t kSeamFade = 250;

enum class EventKind { NoteOff, NoteOn };

struct Event {
    int64_t sample;
    EventKind kind;
    int channel;
    int key;
    int velocity;
};

struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};

// FluidSynth reports on stderr by itself; the generator reports its own errors instead.
void silenceFluidLog()
{
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
}

void addNote(std::vector<Event>& events, const Score& score, const ScoreNote& note, int64_t offsetTicks, int64_t spt)
{
    const ScoreInstrument& in = score.instruments[static_cast<size_t>(note.instrument)];
    const int64_t on = (note.tick + offsetTicks) * spt;
    const int64_t held = std::max<int64_t>(1, std::llround(static_cast<double>(note.length * spt) * in.gate));
    events.push_back({on, EventKind::NoteOn, in.channel, note.key, note.velocity});
    events.push_back({on + held, EventKind::NoteOff, in.channel, note.key, 0});
}

} // namespace

int64_t samplesPerTick(const Score& score)
{
    // The nearest whole number that keeps the loop a whole number of synthesiser blocks and
    // its start on a frame of the music file (in 4/4 every whole number does).
    const double exact = static_cast<double>(score.sampleRate) * 60.0 / (score.tempo * kTicksPerQuarter);
    const int64_t nearest = std::max<int64_t>(1, std::llround(exact));
    const int64_t loopTicks = score.lengthTicks - score.loopStartTick;
    for (int64_t step = 0; step < kSynthBlock; ++step) {
        for (int64_t spt : {nearest - step, nearest + step}) {
            if (spt >= 1 && (loopTicks * spt) % kSynthBlock == 0 && (score.loopStartTick * spt) % 32 == 0)
                return spt;
        }
    }
    return nearest;
}

bool renderScore(const Score& score, const std::string& soundFont, RenderedMusic* out, std::string* error)
{
    silenceFluidLog();
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) {
        *error = "FluidSynth cannot start";
        return false;
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", static_cast<double>(score.sampleRate));
    fluid_settings_setnum(settings.get(), "synth.gain", 0.5);
    fluid_settings_setint(settings.get(), "synth.polyphony", 128);
    fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
    fluid_settings_setint(settings.get(), "synth.threadsafe-api", 0);
    // The SoundFont's instruments carry sends of their own: a score that gives no instrument
    // any reverb (or chorus) is rendered without that unit at all, as it asks.
    bool reverb = false, chorus = false;
    for (const ScoreInstrument& in : score.instruments) {
        reverb = reverb || in.reverb > 0;
        chorus = chorus || in.chorus > 0;
    }
    fluid_settings_setint(settings.get(), "synth.reverb.active", reverb ? 1 : 0);
    fluid_settings_setint(settings.get(), "synth.chorus.active", chorus ? 1 : 0);
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) {
        *error = "FluidSynth cannot make a synthesiser";
        return false;
    }
    if (fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        *error = "the SoundFont " + soundFont + " cannot be loaded";
        return false;
    }

    fluid_synth_t* s = synth.get();
    for (const ScoreInstrument& in : score.instruments) {
        if (!in.drums)
            fluid_synth_program_change(s, in.channel, in.program);
        fluid_synth_cc(s, in.channel, 7, in.volume);
        fluid_synth_cc(s, in.channel, 10, in.pan);
        fluid_synth_cc(s, in.channel, 91, in.reverb);
        fluid_synth_cc(s, in.channel, 93, in.chorus);
    }

    const int64_t spt = samplesPerTick(score);
    const int64_t tail = (std::llround(score.tailSeconds * score.sampleRate) + kSynthBlock - 1) / kSynthBlock * kSynthBlock;
    const int64_t songEnd = score.lengthTicks * spt;
    int64_t total = songEnd + tail;
    std::vector<Event> events;
    events.reserve(score.notes.size() * 3);
    for (const ScoreNote& note : score.notes) addNote(events, score, note, 0, spt);
    if (score.loop) {
        const int64_t loopTicks = score.lengthTicks - score.loopStartTick;
        if (loopTicks * spt <= tail) {
            *error = score.path + ": the loop is shorter than the tail; lengthen the loop or shorten the tail";
            return false;
        }
        // The loop again, for as long as the tail runs into it.
        for (const ScoreNote& note : score.notes) {
            if (note.tick >= score.loopStartTick && (note.tick + loopTicks) * spt < total)
                addNote(events, score, note, loopTicks, spt);
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.sample != b.sample ? a.sample < b.sample : a.kind < b.kind;  // offs before ons
    });
    if (total > static_cast<int64_t>(UINT32_MAX / 2)) {
        *error = score.path + ": the music is too long";
        return false;
    }

    std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));
    int64_t at = 0;
    size_t next = 0;
    while (at < total) {
        while (next < events.size() && events[next].sample <= at) {
            const Event& e = events[next++];
            if (e.kind == EventKind::NoteOn)
                fluid_synth_noteon(s, e.channel, e.key, e.velocity);
            else
                fluid_synth_noteoff(s, e.channel, e.key);
        }
        int64_t until = next < events.size() ? std::min(events[next].sample, total) : total;
        // Whole blocks, so every event lands on the block boundary it belongs to.
        until = std::min(total, std::max(at + kSynthBlock, until));
        const int count = static_cast<int>(until - at);
        if (fluid_synth_write_float(s, count, left.data() + at, 0, 1, right.data() + at, 0, 1) != FLUID_OK) {
            *error = score.path + ": FluidSynth failed to render";
            return false;
        }
        at = until;
    }

    if (score.loop) {
        // FluidSynth's reverb and chorus sweep their delays slowly, so the second pass is
        // not sample for sample the first: the last moments before the loop end fade over
        // into what preceded the loop start, and the jump lands on the very next sample.
        const int64_t loopStart = score.loopStartTick * spt + tail;
        const int64_t loopEnd = songEnd + tail;
        const int64_t fade = std::min({kSeamFade * score.sampleRate / 1000, loopEnd - loopStart, loopStart});
        for (int64_t i = 0; i < fade; ++i) {
            const float w = static_cast<float>(i + 1) / static_cast<float>(fade);
            const int64_t at = loopEnd - fade + i;
            const int64_t from = loopStart - fade + i;
            left[at] = left[at] * (1.0f - w) + left[from] * w;
            right[at] = right[at] * (1.0f - w) + right[from] * w;
        }
    }

    // Bring the music to its loudness, with its peaks kept below -1 dB.
    double sum = 0.0;
    float peak = 0.0f;
    for (int64_t i = 0; i < total; ++i) {
        sum += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    const double rms = std::sqrt(sum / (2.0 * static_cast<double>(total)));
    if (rms <= 0.0 || peak <= 0.0f) {
        *error = score.path + ": the music renders as silence";
        return false;
    }
    const double gain = std::min(score.loudness / rms, 0.89 / peak);
    out->sampleRate = score.sampleRate;
    out->samples.resize(static_cast<size_t>(total) * 2);
    float outPeak = 0.0f;
    for (int64_t i = 0; i < total; ++i) {
        const double l = std::clamp(left[i] * gain, -1.0, 1.0);
        const double r = std::clamp(right[i] * gain, -1.0, 1.0);
        out->samples[2 * i] = static_cast<int16_t>(std::lround(l * 32767.0));
        out->samples[2 * i + 1] = static_cast<int16_t>(std::lround(r * 32767.0));
        outPeak = std::max({outPeak, static_cast<float>(std::fabs(l)), static_cast<float>(std::fabs(r))});
    }
    out->peak = outPeak;
    out->loop = score.loop;
    out->loopStart = score.loop ? static_cast<uint32_t>(score.loopStartTick * spt + tail) : 0;
    out->loopEnd = score.loop ? static_cast<uint32_t>(songEnd + tail) : 0;
    return true;
}

} // namespace SoundGen
