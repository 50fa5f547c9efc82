#include "DdsFuzzTarget.h"

#include "graphic/DdsLoader.h"

#include "formats/DdsWriter.h"

#include <algorithm>
#include <vector>

namespace {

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

} // namespace

std::vector<std::vector<uint8_t>> ddsFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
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
    // A volume with levels: a size limit skips its top levels, whose depth is larger.
    Formats::DdsImage deep = image(28, false, 8, 8, 3);
    deep.dimension = 4;
    deep.volume = true;
    deep.depth = 8;
    deep.surfaces = {Formats::makeImage(8, 64, 1), Formats::makeImage(4, 16, 2), Formats::makeImage(2, 4, 3)};
    seeds.push_back(Formats::ddsWrite(deep));
    Formats::DdsImage array = image(77, true, 8, 8, 2);
    array.arraySize = 2;
    array.surfaces.push_back(array.surfaces[0]);
    array.surfaces.push_back(array.surfaces[1]);
    seeds.push_back(Formats::ddsWrite(array));
    return seeds;
}

extern "C" int ddsFuzzTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size < 128) return 0;
    Dds::Header header{};
    Dds::HeaderDx10 dx10{};
    bool hasDx10 = false;
    if (!Dds::readHeader(data + 4, size - 4, &header, &dx10, &hasDx10)) return 0;
    const size_t dataAt = hasDx10 ? 148 : 128;
    if (size < dataAt) return 0;
    const uint8_t* pixels = data + dataAt;
    const size_t pixelBytes = size - dataAt;

    Dds::validate(data + 4, dataAt - 4, pixels, pixelBytes);

    Dds::Description description;
    if (Dds::describe(header, hasDx10 ? &dx10 : nullptr, &description) != Dds::kOk) return 0;
    std::vector<Dds::Subresource> table(size_t(description.mipCount) * description.arraySize);
    uint32_t w = 0, h = 0, depth = 0, skipped = 0;
    const auto levelDepth = [&](uint32_t level) { return level < 32 && description.depth >> level ? description.depth >> level : 1u; };
    for (uint32_t maxSize : {0u, 4u, 1u}) {
        // Each try starts from an empty table: a shorter fill must not leave the entries of
        // the one before it behind.
        std::fill(table.begin(), table.end(), Dds::Subresource{});
        if (Dds::fillSubresources(description, maxSize, pixels, pixelBytes, table.data(), &w, &h, &depth, &skipped) != Dds::kOk)
            continue;
        // Touch the first and last byte of every level the table hands out, as an upload
        // would. The table holds the kept levels of each array slice in turn; the first kept
        // level is `skipped`, which sets its depth on a volume texture.
        volatile uint8_t sink = 0;
        const uint32_t kept = description.mipCount > skipped ? description.mipCount - skipped : 1;
        for (size_t i = 0; i < table.size() && table[i].data; ++i) {
            const Dds::Subresource& sub = table[i];
            const uint64_t bytes = sub.slicePitch * levelDepth(skipped + uint32_t(i % kept));
            if (bytes) {
                sink = sink + sub.data[0];
                sink = sink + sub.data[bytes - 1];
            }
        }
        (void)sink;
    }
    return 0;
}
