#pragma once

#include <cstdint>

// Graphics services that start-up and shut-down call, in their least working form until
// the fonts exist.

// [SECTION] Fonts and texts

// The shared default font, made on first use.
struct DefaultFont {
    int32_t glyphCount = 0;
};
DefaultFont* fontGetDefault();
