#pragma once

#include <cstdint>

// Graphics services that start-up and shut-down call, in their least working form until
// the texture memory, fonts and text tables exist.

// [SECTION] Texture memory

namespace VramNodePool {
// Make the pool of texture-memory nodes (2048).
void reset(int nodes);
int nodeCount();
} // namespace VramNodePool

// Construct the three texture-memory heaps.
void vramInit();

namespace VramHeap {
// Release the texture memory no texture references any more, in all three heaps.
void releaseUnreferenced();
} // namespace VramHeap

// [SECTION] Fonts and texts

// The shared default font, made on first use.
struct DefaultFont {
    int32_t glyphCount = 0;
};
DefaultFont* fontGetDefault();

// A text table of numbered messages (wide text with the text writer's control codes).
class ResText {
public:
    // Load a table from its language-resolved path; null when it cannot be read.
    static ResText* load(const char* path);
    ~ResText();

    int32_t messageCount() const { return count_; }
    // Message `index`; null when the table has no such message.
    const char16_t* message(int32_t index) const;

private:
    int32_t count_ = 0;
    const char16_t* const* messages_ = nullptr;
};
