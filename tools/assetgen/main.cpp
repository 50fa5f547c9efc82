// assetgen: build the game's asset root from the source tree `assets/`.
//
//   assetgen --sources DIR --out DIR [--state FILE] [--stamp FILE] [--force]
//   assetgen --sources DIR --out DIR --contact-sheet FILE.png
//
//   --sources DIR        the source tree (assets/ of the repository)
//   --out DIR            the folder the game runs in: the root goes to
//                        DIR/gameAsset/ps4/gameAsset/, the sound folder to DIR/gameAsset/sound/
//   --state FILE         hashes of the last build: outputs whose inputs did not change are
//                        left alone
//   --stamp FILE         touched after a successful build (for the build system)
//   --force              build every output again
//   --contact-sheet FILE draw every texture of the root on one labelled PNG sheet
//
// A generator error stops the run with "source-file:line: reason" and status 1.

#include "AssetBuilder.h"
#include "ContactSheet.h"

#include "formats/NarcWriter.h"
#include "formats/ToolOutput.h"

#include <getopt.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: assetgen --sources DIR --out DIR [--state FILE] [--stamp FILE] [--force] "
                 "[--contact-sheet FILE.png]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    enum Option { kSources = 1, kOut, kState, kStamp, kForce, kContactSheet, kHelp };
    static const option options[] = {
        {"sources", required_argument, nullptr, kSources},
        {"out", required_argument, nullptr, kOut},
        {"state", required_argument, nullptr, kState},
        {"stamp", required_argument, nullptr, kStamp},
        {"force", no_argument, nullptr, kForce},
        {"contact-sheet", required_argument, nullptr, kContactSheet},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };
    AssetBuilder::Options build;
    std::string out, stamp, sheet;
    for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
        switch (c) {
        case kSources: build.sources = optarg; break;
        case kOut: out = optarg; break;
        case kState: build.statePath = optarg; break;
        case kStamp: stamp = optarg; break;
        case kForce: build.force = true; break;
        case kContactSheet: sheet = optarg; break;
        default: return usage();
        }
    }
    if (optind != argc || build.sources.empty() || out.empty()) return usage();
    build.root = out + "/gameAsset/ps4/gameAsset";
    build.keepTextures = !sheet.empty();

    const auto start = std::chrono::steady_clock::now();
    AssetBuilder builder(build);
    if (!builder.run()) {
        std::fprintf(stderr, "%s\n", builder.error().c_str());
        return 1;
    }
    std::string error;
    if (!sheet.empty() && !ContactSheet::write(builder.textures(), sheet, &error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    if (!stamp.empty() && !Formats::writeFileBytes(stamp, {}, &error)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("assetgen: %d made, %d unchanged in %.2f s\n", builder.built(), builder.skipped(), seconds);
    return Formats::finishStdout("assetgen") ? 0 : 1;
}
