#include "ScreenPng.h"

#include "graphic/GraphicDevice.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

// The test programs are built without optimisation, and a 1920x1080 screen is two million
// pixels: the bytes are moved with plain pointers and memcpy, never a container call a byte,
// which at that level cost a road test a third of its processor time.

namespace {

void putBe32(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

// One chunk: length, type, data and the CRC over type and data.
bool writeChunk(FILE* file, const char* type, const uint8_t* data, size_t size)
{
    uint8_t head[8];
    putBe32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    putBe32(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head, 1, 8, file) == 8 && (size == 0 || std::fwrite(data, 1, size, file) == size) &&
           std::fwrite(tail, 1, 4, file) == 4;
}

} // namespace

// A PNG of RGBA rows, top row first (plain zlib stream, one filter byte a row).
bool screenPngWrite(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaTopDown)
{
    if (width <= 0 || height <= 0) return false;
    const size_t rowBytes = size_t(width) * 4;
    if (rgbaTopDown.size() < rowBytes * size_t(height)) return false;
    // Buffers of eight megabytes that are written whole: not cleared first (a vector's would
    // be, a byte at a time at this optimisation level).
    const size_t rawSize = size_t(height) * (rowBytes + 1);
    const std::unique_ptr<uint8_t[]> raw(new uint8_t[rawSize]);
    uint8_t* out = raw.get();
    const uint8_t* in = rgbaTopDown.data();
    for (int y = 0; y < height; ++y) {
        *out++ = 0;  // filter: none
        std::memcpy(out, in, rowBytes);
        // The screen has no alpha of its own: every pixel is shown opaque.
        for (uint8_t* alpha = out + 3; alpha < out + rowBytes; alpha += 4) *alpha = 255;
        out += rowBytes;
        in += rowBytes;
    }
    // The fastest packing: half the time of zlib's default level for files about half as
    // large again, the same picture either way.
    uLongf packedSize = compressBound(static_cast<uLong>(rawSize));
    const std::unique_ptr<uint8_t[]> packed(new uint8_t[packedSize]);
    if (compress2(packed.get(), &packedSize, raw.get(), static_cast<uLong>(rawSize), Z_BEST_SPEED) != Z_OK)
        return false;
    uint8_t header[13];
    putBe32(header, static_cast<uint32_t>(width));
    putBe32(header + 4, static_cast<uint32_t>(height));
    const uint8_t format[5] = {8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, no filter method, no interlace
    std::memcpy(header + 8, format, sizeof format);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(kSignature, 1, sizeof kSignature, file) == sizeof kSignature &&
                    writeChunk(file, "IHDR", header, sizeof header) &&
                    writeChunk(file, "IDAT", packed.get(), packedSize) && writeChunk(file, "IEND", nullptr, 0);
    return std::fclose(file) == 0 && ok;
}

std::vector<uint8_t> screenReadTopDown(int* width, int* height)
{
    uint32_t w = 0, h = 0;
    GraphicDevice::backBufferSize(&w, &h);
    const size_t rowBytes = size_t(w) * 4;
    std::vector<uint8_t> pixels(rowBytes * h);
    if (!pixels.empty()) GraphicDevice::readPixels(0, 0, int32_t(w), int32_t(h), pixels.data());
    // The driver gives the bottom row first: the rows are swapped in place.
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < h / 2; ++y) {
        uint8_t* top = pixels.data() + size_t(y) * rowBytes;
        uint8_t* bottom = pixels.data() + size_t(h - 1 - y) * rowBytes;
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    if (width) *width = int(w);
    if (height) *height = int(h);
    return pixels;
}
