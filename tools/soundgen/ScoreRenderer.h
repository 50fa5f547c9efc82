#pragma once

#include "Score.h"

#include <cstdint>
#include <string>
#include <vector>

// Plays a Score through FluidSynth with a General MIDI SoundFont into 16-bit stereo samples
// ready for the music encoder.
//
// A looping score is rendered once through and then on into its loop again for the tail, and
// both loop points are moved later by the tail's length: what plays after the jump is then
// what the synthesiser played there the first time, releases and reverb included. The
// reverb's slow modulation differs between the passes, so the last quarter second before
// the loop end fades into the audio before the loop start: the jump continues the waveform. Every time is a whole number of samples, and the loop points
// fall on whole 32-sample frames of the music file.

namespace SoundGen {

constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct RenderedMusic {
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples;  // interleaved left, right
    bool loop = false;
    uint32_t loopStart = 0;        // sample frames
    uint32_t loopEnd = 0;          // the file's last frame + 1 when looping
    float peak = 0.0f;             // of the samples, 0..1
};

// Samples a tick lasts at the score's tempo and rate (whole, so bars never drift).
int64_t samplesPerTick(const Score& score);

// Render `score` with the SoundFont at `soundFont`; false with a message in `error`.
bool renderScore(const Score& score, const std::string& soundFont, RenderedMusic* out, std::string* error);

} // namespace SoundGen
