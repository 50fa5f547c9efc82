#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The font-file reader's fuzz entry (fuzz/ wraps it as a libFuzzer program): an accepted
// font has every code looked up and every glyph's cell placed, as a glyph query does.
// Answers 0; 1 when a parse let a page number through.
extern "C" int fontFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed fonts made by the project's font writer: sixteen glyphs on two pages, one, none.
std::vector<std::vector<uint8_t>> fontFuzzSeeds();
// How many inputs the reader accepted since the program started.
size_t fontFuzzAccepted();
