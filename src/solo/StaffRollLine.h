#pragma once

#include <cstdint>

// One credit line of the staff roll, read from its written form: "@@" centres it, "##"
// right-aligns it, anything else is left-aligned; after that prefix, text that is empty or
// starts with a tab is a plain line, other text a heading. "[" with a digit 1-9 is a
// picture line (1 the logo, 2 the thank-you picture). An empty line only takes up height.
struct StaffRollLine {
    enum Align : uint8_t { kLeft = 0, kCentre = 1, kRight = 2 };
    static constexpr uint32_t kPlainColour = 0xFFFFFFFFu;
    static constexpr uint32_t kHeadingColour = 0xFFDD33FFu;
    static constexpr uint32_t kHeadingOutline = 0x993300CCu;
    static constexpr float kPlainX = 1090.0f;
    static constexpr float kHeadingX = 1030.0f;

    uint8_t align = kLeft;
    bool heading = false;
    bool empty = false;
    int32_t picture = 0;          // 0 none, else the digit
    const char16_t* text = nullptr;  // what is shown: the line without its leading '@', '#' and tabs

    // Read a NUL-terminated line (null reads as an empty line).
    static StaffRollLine parse(const char16_t* line);
};
