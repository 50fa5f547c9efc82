#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds the game's sound folder ("gameAsset/sound/") from its readable sources:
//   - "NAME.score" note texts (ScoreParser.h) become "NAME.adx" music, rendered through
//     FluidSynth with the General MIDI SoundFont and looped where the score loops;
//   - "NAME.sfx" effect recipes (EffectRecipeParser.h) become "NAME.xwb" wave banks of mono
//     Microsoft ADPCM entries, one per id; a looping effect's entry loops over its whole sound.
// Each output lands at the same relative place as its source ("bgm/bgm07.score" becomes
// "bgm/bgm07.adx"). A file is written under a temporary name and renamed when whole, so a
// failed build never leaves half a file behind.

namespace SoundGen {

// Build every source below `sourceDir` into `outDir`; false with the first error
// ("file:line: what") in `error`.
bool buildSoundFolder(const std::string& sourceDir, const std::string& outDir, std::string* error);

// The bytes of one source file's output, with the SoundFont at `soundFont` for music.
bool makeSoundFile(const std::string& source, const std::string& soundFont, std::vector<uint8_t>* bytes,
                   std::string* error);

// Build one source file into `output`, with the SoundFont at `soundFont` for music.
bool buildSoundFile(const std::string& source, const std::string& output, const std::string& soundFont,
                    std::string* error);

struct RenderedMusic;

// The ".adx" file of rendered music, looped where it loops.
std::vector<uint8_t> encodeMusic(const RenderedMusic& music);

// The output name of a source file name ("x.score" -> "x.adx"); empty when it is no source.
std::string soundOutputName(const std::string& sourceName);

} // namespace SoundGen
