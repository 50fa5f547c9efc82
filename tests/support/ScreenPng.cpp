#include "ScreenPng.h"

#include "graphic/GraphicDevice.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

// A PNG of RGBA rows, top row first (plain zlib stream, one filter byte a row).
bool screenPngWrite(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaTopDown)
{
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    };
    auto chunk = [&](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = &rgbaTopDown[size_t(y) * width * 4];
        // The screen has no alpha of its own: every pixel is shown opaque.
        for (int x = 0; x < width; ++x) {
            raw.insert(raw.end(), row + 4 * x, row + 4 * x + 3);
            raw.push_back(255);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    be32(header, static_cast<uint32_t>(width));
    be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && ok;
}


std::vector<uint8_t> screenReadTopDown(int* width, int* height)
{
    uint32_t w = 0, h = 0;
    GraphicDevice::backBufferSize(&w, &h);
    std::vector<uint8_t> bottomUp(size_t(w) * h * 4);
    GraphicDevice::readPixels(0, 0, int32_t(w), int32_t(h), bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (uint32_t y = 0; y < h; ++y)
        std::copy_n(&bottomUp[size_t(h - 1 - y) * w * 4], size_t(w) * 4, &topDown[size_t(y) * w * 4]);
    if (width) *width = int(w);
    if (height) *height = int(h);
    return topDown;
}
