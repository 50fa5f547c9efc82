// Runs the DDS loader's fuzz entry over files made by the project's writer and mutated at
// random (a fixed seed, so a failure repeats). Under the asan preset every out-of-bounds
// read or undefined step fails the run.

#include "support/DdsFuzzTarget.h"
#include "support/FuzzMutate.h"

#include "formats/DdsWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Formats::DdsImage image(uint32_t format, bool dx10, uint32_t w, uint32_t h, uint32_t mips)
{
    Formats::DdsImage out;
    out.format = format;
    out.dx10 = dx10;
    out.width = w;
    out.height = h;
    out.mipCount = mips;
    for (uint32_t level = 0; level < mips; ++level)
        out.surfaces.push_back(Formats::makeImage(w >> level ? w >> level : 1, h >> level ? h >> level : 1, 0x80402010u + level));
    return out;
}

std::vector<Bytes> corpus()
{
    std::vector<Bytes> seeds;
    seeds.push_back(Formats::ddsWrite(image(28, false, 8, 8, 4)));
    seeds.push_back(Formats::ddsWrite(image(71, false, 16, 8, 3)));
    seeds.push_back(Formats::ddsWrite(image(83, true, 8, 8, 2)));
    seeds.push_back(Formats::ddsWrite(image(68, false, 6, 4, 1)));
    Formats::DdsImage cube = image(87, false, 4, 4, 1);
    cube.cube = true;
    for (int face = 1; face < 6; ++face) cube.surfaces.push_back(cube.surfaces[0]);
    seeds.push_back(Formats::ddsWrite(cube));
    Formats::DdsImage volume = image(61, true, 4, 4, 1);
    volume.dimension = 4;
    volume.volume = true;
    volume.depth = 4;
    volume.surfaces[0] = Formats::makeImage(4, 16, 7);
    seeds.push_back(Formats::ddsWrite(volume));
    Formats::DdsImage array = image(77, true, 8, 8, 2);
    array.arraySize = 2;
    array.surfaces.push_back(array.surfaces[0]);
    array.surfaces.push_back(array.surfaces[1]);
    seeds.push_back(Formats::ddsWrite(array));
    return seeds;
}

} // namespace

TEST(DdsFuzz, MutatedFilesNeverCrashTheLoader)
{
    const std::vector<Bytes> seeds = corpus();
    std::mt19937 rng(20260318);
    for (const Bytes& s : seeds) ASSERT_EQ(ddsFuzzTestOneInput(s.data(), s.size()), 0);
    for (int round = 0; round < 6000; ++round) {
        Bytes b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, 148);
        ASSERT_EQ(ddsFuzzTestOneInput(b.data(), b.size()), 0);
    }
    ASSERT_EQ(ddsFuzzTestOneInput(nullptr, 0), 0);
}
