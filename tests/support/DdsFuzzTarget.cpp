#include "DdsFuzzTarget.h"

#include "graphic/DdsLoader.h"

#include <vector>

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
    for (uint32_t maxSize : {0u, 4u, 1u}) {
        if (Dds::fillSubresources(description, maxSize, pixels, pixelBytes, table.data(), &w, &h, &depth, &skipped) != Dds::kOk)
            continue;
        // Touch the first and last byte of every level the table hands out, as an upload would.
        volatile uint8_t sink = 0;
        uint32_t level = 0;
        for (const Dds::Subresource& sub : table) {
            if (!sub.data) break;
            const uint32_t levelDepth = description.depth >> level ? description.depth >> level : 1;
            const uint64_t bytes = sub.slicePitch * levelDepth;
            if (bytes) {
                sink = sink + sub.data[0];
                sink = sink + sub.data[bytes - 1];
            }
            level = (level + 1) % (description.mipCount - skipped ? description.mipCount - skipped : 1);
        }
        (void)sink;
    }
    return 0;
}
