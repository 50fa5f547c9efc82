#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writers of the game's texture files: DDS images (legacy and "DX10" headers, mip levels,
// arrays, cube maps, volumes) with encoders from RGBA8 pixels into the formats the loader
// takes, BMP images, and texture packs. Each is the exact inverse of the game's reader.
namespace Formats {

// RGBA8 pixels, red first, rows top-down.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    uint8_t* at(uint32_t x, uint32_t y) { return &pixels[(size_t(y) * width + x) * 4]; }
    const uint8_t* at(uint32_t x, uint32_t y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

RgbaImage makeImage(uint32_t width, uint32_t height, uint32_t rgba = 0);

// A DDS file to write. `surfaces` holds every level of every slice, slice-major, each as
// RGBA8 pixels (a volume level holds its depth slices stacked top to bottom).
struct DdsImage {
    uint32_t format = 28;        // DXGI format code
    bool dx10 = false;           // write the extended header (else the legacy pixel format)
    uint32_t dimension = 3;      // extended header: 2 1D, 3 2D, 4 3D
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t mipCount = 1;       // the header's value (0 is written as 0 and read as 1)
    uint32_t arraySize = 1;      // slices (cube maps: cubes, six faces each)
    bool cube = false;
    bool volume = false;         // the header's volume flag (3D textures)
    // Legacy form only: the four-character code to name a format by when there are several
    // ("DXT2" for BC2 and so on); 0 takes the first one.
    uint32_t fourCc = 0;
    std::vector<RgbaImage> surfaces;
};

// The bytes of one surface of a format encoded from RGBA8 pixels (BC formats with a simple
// min/max endpoint encoder; signed formats take the bytes as signed values).
std::vector<uint8_t> ddsEncodeSurface(uint32_t format, const RgbaImage& image);
// The size in bytes the writer gives one surface of the format.
size_t ddsSurfaceBytes(uint32_t format, uint32_t width, uint32_t height);
// Whether the legacy header can name the format.
bool ddsHasLegacyForm(uint32_t format);

// The whole file: "DDS ", the header, the extended header when asked, the encoded levels.
std::vector<uint8_t> ddsWrite(const DdsImage& image);
// A file from raw surface bytes (for hand-made and broken files): headers as for `image`
// (whose surfaces are ignored) followed by `payload`.
std::vector<uint8_t> ddsWriteRaw(const DdsImage& image, const std::vector<uint8_t>& payload);

// A 1-, 4- or 8-bit BMP (palette of greys) or a 24-bit one from values per pixel (index or
// grey value), with rows padded to four bytes. `coreHeader` writes the 12-byte header with
// 16-bit sizes; a negative height stores rows top-down.
std::vector<uint8_t> bmpWrite(uint32_t width, int32_t height, uint16_t bitCount, const std::vector<uint8_t>& values,
                              bool coreHeader = false);

// The CRC name hash the texture packs use (inverted game CRC of the name's bytes).
uint32_t texturePackHash(const std::string& name);

// A texture pack: eight unread bytes, the entry count, the entries {hash, offset of the
// image from the start of its entry, size}, then the images.
struct TexturePackEntry {
    std::string name;
    std::vector<uint8_t> image;
};
std::vector<uint8_t> texturePackWrite(const std::vector<TexturePackEntry>& entries);

} // namespace Formats
