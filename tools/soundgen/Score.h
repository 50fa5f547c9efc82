#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A piece of music as the score compiler leaves it: MIDI channels with their instruments and
// the notes of the whole song in ticks, plus where the song loops. Times are in ticks of
// 1/48 of a quarter note, so that eighths, sixteenths and triplets are all whole ticks.

namespace SoundGen {

constexpr int kTicksPerQuarter = 48;
constexpr int kTicksPerWhole = 4 * kTicksPerQuarter;
constexpr int kDrumChannel = 9;  // General MIDI's percussion channel

// One MIDI channel and how it is set up before the first note.
struct ScoreInstrument {
    std::string name;
    int channel = 0;
    int program = 0;      // General MIDI program, 0-127 (the score text counts 1-128)
    int volume = 100;     // controller 7
    int pan = 64;         // controller 10, 64 is the centre
    int reverb = 40;      // controller 91
    int chorus = 0;       // controller 93
    int velocity = 96;    // the velocity of notes without their own
    double gate = 0.92;   // the part of a note's length that sounds
    int transpose = 0;    // semitones added to every note
    bool drums = false;
};

// One sounding key: it starts at `tick` and is held for `length` ticks (before the gate).
struct ScoreNote {
    int64_t tick = 0;
    int64_t length = 0;
    int instrument = 0;  // index into Score::instruments
    int key = 60;
    int velocity = 96;
};

struct Score {
    std::string path;
    double tempo = 120.0;        // quarter notes a minute
    uint32_t sampleRate = 32000;
    int64_t barTicks = kTicksPerWhole;
    double tailSeconds = 2.0;    // rendered past the end: the loop seam, or the last release
    double loudness = 0.12;      // the RMS level the rendering is brought to (before the peak limit)
    std::vector<ScoreInstrument> instruments;
    std::vector<ScoreNote> notes;  // in song order, sorted by tick
    int64_t lengthTicks = 0;       // the whole song
    bool loop = false;
    int64_t loopStartTick = 0;     // the loop runs from here to the song's end
};

} // namespace SoundGen
