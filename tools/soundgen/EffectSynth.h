#pragma once

#include "EffectRecipe.h"

#include <cstdint>
#include <string>
#include <vector>

// The project's small synthesiser for sound effects: it sums an effect's layers into mono
// samples. Square and saw waves are band-limited at their edges (polyBLEP) so high sweeps do
// not alias into whistles; noise comes from a fixed generator, so every build is the same.

namespace SoundGen {

// The effect's samples at `sampleRate`, as floats (full scale 1.0).
std::vector<float> synthesiseEffect(const EffectRecipe& effect, unsigned sampleRate);

// The samples as 16-bit; false with "path:line: what" when the effect would clip.
bool effectToPcm16(const std::vector<float>& samples, const std::string& path, const EffectRecipe& effect,
                   std::vector<int16_t>* out, std::string* error);

// For a looping effect: false with "path:line: what" when the step from its last sample back
// to its first is far larger than the steps beside it, which would click on every pass.
bool checkLoopSeam(const std::vector<float>& samples, const std::string& path, const EffectRecipe& effect,
                   std::string* error);

} // namespace SoundGen
