// soundgen: build the game's sound folder, or one file of it, from the readable sources in
// assets/sound/ (note texts for music, effect recipes for wave banks).
//
//   soundgen --source assets/sound --out build/gameAsset/sound
//   soundgen --file assets/sound/bgm/bgm07.score --output build/gameAsset/sound/bgm/bgm07.adx
//   [--soundfont FILE]   the General MIDI SoundFont for music (default: timgm6mb's)
//
// An error names the source file and line and ends the build with status 1.

#include "SoundGen.h"
#include "ScoreRenderer.h"

#include <getopt.h>

#include <cstdio>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: soundgen --source DIR --out DIR\n"
                 "       soundgen --file SOURCE --output FILE [--soundfont SF2]\n");
}

} // namespace

int main(int argc, char** argv)
{
    static const option kOptions[] = {
        {"source", required_argument, nullptr, 's'}, {"out", required_argument, nullptr, 'o'},
        {"file", required_argument, nullptr, 'f'},   {"output", required_argument, nullptr, 'O'},
        {"soundfont", required_argument, nullptr, 'F'}, {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::string source, out, file, output, soundFont = SoundGen::kDefaultSoundFont;
    for (int c; (c = getopt_long(argc, argv, "s:o:f:O:F:h", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 's': source = optarg; break;
        case 'o': out = optarg; break;
        case 'f': file = optarg; break;
        case 'O': output = optarg; break;
        case 'F': soundFont = optarg; break;
        case 'h': usage(); return 0;
        default: usage(); return 2;
        }
    }
    const bool folder = !source.empty() && !out.empty() && file.empty() && output.empty();
    const bool single = !file.empty() && !output.empty() && source.empty() && out.empty();
    if (optind != argc || folder == single) {
        usage();
        return 2;
    }
    std::string error;
    const bool ok = folder ? SoundGen::buildSoundFolder(source, out, &error)
                           : SoundGen::buildSoundFile(file, output, soundFont, &error);
    if (!ok) {
        std::fprintf(stderr, "soundgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
