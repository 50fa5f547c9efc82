#pragma once

// Screens read back from the headless renderer and kept as PNG files for people to look at.

#include <cstdint>
#include <string>
#include <vector>

// A PNG of RGBA rows, top row first (plain zlib stream, one filter byte a row); the screen
// has no alpha of its own, so every pixel is written opaque. False when it cannot be written.
bool screenPngWrite(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaTopDown);
// The back buffer's pixels, RGBA, top row first, with its size.
std::vector<uint8_t> screenReadTopDown(int* width, int* height);
