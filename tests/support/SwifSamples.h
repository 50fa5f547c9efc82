#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/SwifWriter.h"

// Layouts for the UI library tests, made with the project's own layout writer.

// A cast of kind `flags` (the record's cast kind bits and flags) with nothing else set.
swif::Cast swifCast(const std::string& name, uint32_t id, uint32_t flags = 0);

// An image cast at (x, y), w × h, with the image's own flags.
swif::Cast swifImageCast(const std::string& name, uint32_t id, float x, float y, float w, float h,
                         uint32_t imageFlags = 0);

// A 3 × 3 slice cast ("panel", id 1) of the given size whose corners are fixed at 16 × 16
// (fixed totals 32): the middle row and column take the rest.
swif::Cast swifNinePanel(float width, float height);

// Two scenes ("title" with its own cameras and three layers holding casts of every kind,
// animations and tracks; "result" on the project camera), two texture lists.
swif::Layout richSampleLayout();

// A layout file whose bytes stay at one address (the reader relocates in place) and whose
// fields tests can read and patch by file offset.
struct SwifFile {
    explicit SwifFile(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    uint32_t u32(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    uint64_t u64(size_t at) const
    {
        uint64_t v;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    }
    void put32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void put16(size_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
    void put64(size_t at, uint64_t v) { std::memcpy(bytes.data() + at, &v, 8); }

    // Offsets in a file as written (before relocation).
    size_t relocTable() const { return u32(20); }
    size_t chunk(uint32_t tag) const;
    size_t project() const { return chunk(swif::tag("SWPR")) + u32(chunk(swif::tag("SWPR")) + 8); }
    size_t scene(size_t index) const { return u64(project() + 0x10) + 72 * index; }
    size_t layer(size_t sceneIndex, size_t index) const { return u64(scene(sceneIndex) + 0x18) + 72 * index; }
    size_t cast(size_t sceneIndex, size_t layerIndex, size_t index) const
    {
        return u64(layer(sceneIndex, layerIndex) + 0x18) + 40 * index;
    }

    std::vector<uint8_t> bytes;
};
