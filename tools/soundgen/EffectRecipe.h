#pragma once

#include <string>
#include <vector>

// A sound effect as the recipe text describes it: layers of simple waves summed, each with
// its own start, length, pitch sweep, envelope and filter.

namespace SoundGen {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct EffectLayer {
    Wave wave = Wave::Sine;
    double at = 0.0;          // seconds from the effect's start
    double length = 0.0;      // seconds
    double freqStart = 440.0; // Hz; the pitch sweeps exponentially to freqEnd over the length
    double freqEnd = 440.0;
    double attack = 0.002;    // seconds of linear rise
    double decay = 0.0;       // seconds to fall to 1/e (0: no decay)
    double release = 0.005;   // seconds of linear fall at the end
    double gain = 0.5;
    double duty = 0.5;        // square waves
    double vibratoRate = 0.0, vibratoDepth = 0.0;  // Hz, semitones
    double tremoloRate = 0.0, tremoloDepth = 0.0;  // Hz, 0..1
    double lowpassStart = 0.0, lowpassEnd = 0.0;   // Hz; 0 leaves the layer unfiltered
    int line = 0;
};

struct EffectRecipe {
    int id = 0;
    std::string name;
    bool loop = false;  // the whole sound repeats until the game stops it
    int line = 0;
    std::vector<EffectLayer> layers;
};

struct EffectBank {
    std::string path;
    unsigned entries = 0;      // ids 0 .. entries - 1
    unsigned sampleRate = 48000;
    std::vector<EffectRecipe> effects;  // by id order
};

} // namespace SoundGen
