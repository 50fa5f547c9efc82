#pragma once

#include "Score.h"

#include <string>

// Compiles the music's note text (".score") into a Score. The text, one statement a line;
// a word starting with '#' begins a comment that runs to the end of the line:
//
//   tempo 132                      quarter notes a minute
//   rate 32000                     sample rate of the rendered file (default 32000)
//   meter 4/4                      bar length: 3/4, 4/4, 6/8 ... (default 4/4)
//   tail 2                         seconds rendered past the end (loop seam, last release)
//   loudness 0.12                  RMS level the rendering is brought to (peaks stay below -1 dB)
//   instrument NAME program P [volume V] [pan P] [reverb R] [chorus C] [velocity V]
//              [gate G] [transpose T]            a General MIDI program (1-128)
//   instrument NAME drums [volume V] ...         the General MIDI percussion channel
//                                  (reverb and chorus are sends, 0-127; a score where no
//                                  instrument sends to one renders without that unit)
//   section NAME                   the lines up to the next section are its parts
//   NAME  notes ...                one part of the section for instrument NAME; a second
//                                  line of the same instrument goes on where the first ended
//   song A B loop C D              the order of the sections; the song loops from the word
//                                  "loop" to its end (no "loop": the music plays once)
//
// Notes: a pitch and an optional length, e.g. "e5/8", "f#4/4.", "bb3/2", "c4+e4+g4/1" (a chord),
// "r/4" (rest), "_/8" (holds the notes before), "v80" (velocity from here on), a trailing
// "!" accents a note. Lengths: /1 /2 /4 /8 /16 /32, triplets /3 /6 /12 /24, a dot adds half;
// a note without a length takes the one before it on the line. Drum parts name their
// sounds: kick snare rim clap hat phat ohat crash ride splash tomlo tommid tomhi shaker
// tamb cowbell clave block. "|" marks a bar line: the notes between two bar lines must fill a
// bar exactly. Every part of a section must be as long as the others and whole bars long.
// C4 is middle C (MIDI key 60).

namespace SoundGen {

// Compile `text` (read from `path`, named in errors); false with "path:line: what" in
// `error`.
bool parseScore(const std::string& text, const std::string& path, Score* out, std::string* error);

} // namespace SoundGen
