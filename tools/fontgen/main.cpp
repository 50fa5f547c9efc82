// fontgen: render installed fonts into a font archive (".narc") of bitmap fonts.
//
//   fontgen [options] <out.narc> <font.ttf> [<font.ttf> ...]
//
//   -s <pixels>      nominal size (default 24)
//   -p <texels>      page size, square (default 256)
//   -c <ranges>      codes to render, e.g. "0x20-0x7E,0x3042" (repeatable)
//   -t <file>        render every character of a UTF-8 text file (repeatable; a text-table
//                    source gives exactly the characters its messages need)
//
// Each font file becomes one font of the archive, in the order given: the game searches
// them in that order, so later fonts fill in what earlier ones lack. Each font is stored
// as its "FONTDATF" file followed by its pages, one alpha-only DDS image per page.
// Without -c or -t the printable ASCII range is rendered.

#include "FontRaster.h"

#include "formats/FontWriter.h"
#include "formats/NarcWriter.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: fontgen [-s pixels] [-p page] [-c ranges] [-t text-file] <out.narc> <font.ttf>...\n");
    return 2;
}

bool parseNumber(const char* text, int low, int high, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    FontRaster::Request request;
    std::vector<std::string> positional;
    bool codesGiven = false;
    // The options are single letters; the long form has none of its own.
    static const option kNoLongOptions[] = {{nullptr, 0, nullptr, 0}};
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, "s:p:c:t:", kNoLongOptions, nullptr)) != -1) {
        switch (c) {
        case 's':
            if (!parseNumber(optarg, 4, 255, request.pixelSize)) return usage();
            break;
        case 'p':
            if (!parseNumber(optarg, 16, 4096, request.pageSize)) return usage();
            break;
        case 'c':
            if (!FontRaster::parseRanges(optarg, request.codes)) {
                std::fprintf(stderr, "fontgen: bad code list %s\n", optarg);
                return 2;
            }
            codesGiven = true;
            break;
        case 't': {
            std::vector<uint8_t> bytes;
            if (!Formats::readFileBytes(optarg, bytes)) {
                std::fprintf(stderr, "fontgen: cannot read %s\n", optarg);
                return 1;
            }
            if (!FontRaster::codesOfText(std::string(bytes.begin(), bytes.end()), request.codes)) {
                std::fprintf(stderr, "fontgen: %s is not UTF-8\n", optarg);
                return 1;
            }
            codesGiven = true;
            break;
        }
        default: return usage();
        }
    }
    for (int i = optind; i < argc; ++i) positional.push_back(argv[i]);
    if (positional.size() < 2) return usage();
    if (!codesGiven) FontRaster::parseRanges("0x20-0x7E", request.codes);

    std::vector<Formats::FontArchiveEntry> fonts;
    for (size_t f = 1; f < positional.size(); ++f) {
        request.fontPath = positional[f];
        FontRaster::Result result;
        std::string error;
        if (!FontRaster::render(request, result, &error)) {
            std::fprintf(stderr, "fontgen: %s: %s\n", positional[f].c_str(), error.c_str());
            return 1;
        }
        Formats::FontArchiveEntry entry = FontRaster::archiveEntry(result, request.pageSize);
        std::printf("%s: %zu glyphs on %zu pages, cell %ux%u, %zu missing\n", positional[f].c_str(),
                    result.file.glyphs.size(), result.pages.size(), result.file.cellWidth, result.file.cellHeight,
                    result.missing.size());
        fonts.push_back(std::move(entry));
    }
    std::string error;
    if (!Formats::writeFileBytes(positional[0], Formats::buildFontArchive(fonts), &error)) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", error.c_str());
        return 1;
    }
    return 0;
}
