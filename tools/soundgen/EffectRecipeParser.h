#pragma once

#include "EffectRecipe.h"

#include <string>

// Reads a wave bank's effect recipes (".sfx"). One statement a line; a word starting with
// '#' begins a comment:
//
//   entries 160                the bank holds ids 0-159; an id without an effect is empty
//   rate 48000                 sample rate of every effect (default 48000)
//   effect ID NAME             an effect; the layer lines below it make its sound
//   effect ID NAME loop        an effect whose whole sound repeats until the game stops it;
//                              its end must run on into its start without a jump (let it
//                              start and end at rest, or hold whole periods of its waves)
//   WAVE key value ...         a layer: WAVE is sine, square, triangle, saw or noise
//
// Layer keys: len S (required), at S, freq F or freq F>G (Hz or a pitch like c5 or f#6;
// sweeps from F to G; required except for noise), attack S, decay S, release S, gain G,
// duty D, vibrato RATE SEMITONES, tremolo RATE DEPTH, lowpass F or lowpass F>G.

namespace SoundGen {

// Read `text` (from `path`, named in errors); false with "path:line: what" in `error`.
bool parseEffectBank(const std::string& text, const std::string& path, EffectBank* out, std::string* error);

// The frequency of a pitch word ("a4" is 440 Hz, "c#5", "bb3") or of a number of Hz.
bool parseFrequency(const std::string& word, double* hz);

} // namespace SoundGen
