/*
 * Works out the places and sheet rectangles of the four-field layout from fixed tables and
 * strides. Positions wrap modulo 4, while piece and digit numbers are clamped to the nearest valid
 * one.
 */
#include "presentation/Layout8PCells.h"

#include <algorithm>

namespace Nubi::P8P {

Vec2f Layout8PCells::fieldOrigin(int displayPosition)
{
    static constexpr Vec2f kOrigins[kPositions] = {{142, 240}, {560, 240}, {980, 240}, {1398, 240}};
    return kOrigins[displayPosition & 3];
}

Cell8P Layout8PCells::framePiece(int field, int piece)
{
    static constexpr float kV[3] = {4, 252, 264};
    static constexpr float kH[3] = {248, 12, 328};
    const int p = std::clamp(piece, 0, 2);
    // Columns are 412 apart, the 404 width plus a gap of 8: field 2 starts at u 828.
    return {4.0f + 412.0f * static_cast<float>(field & 3), kV[p], 404.0f, kH[p]};
}

Vec2f Layout8PCells::framePieceOffset(int piece)
{
    static constexpr Vec2f kOffsets[3] = {{-10, -238}, {-10, 10}, {-10, 478}};
    return kOffsets[std::clamp(piece, 0, 2)];
}

Vec2f Layout8PCells::framePieceSize(int piece)
{
    // The sides' 12-texel strip is stretched to 468, filling the gap from 10 to 478 between top
    // and bottom.
    static constexpr Vec2f kSizes[3] = {{404, 248}, {404, 468}, {404, 328}};
    return kSizes[std::clamp(piece, 0, 2)];
}

Cell8P Layout8PCells::namePlate(int displayPosition)
{
    return {664.0f, 600.0f + 52.0f * static_cast<float>(displayPosition & 3), 412.0f, 44.0f};
}

Cell8P Layout8PCells::nextWindow(int displayPosition)
{
    return {136.0f + 132.0f * static_cast<float>(displayPosition & 3), 600.0f, 124.0f, 156.0f};
}

// Digit 9 starts at u 626; 12 shows as 9.
Cell8P Layout8PCells::winDigit(int digit) { return {428.0f + 22.0f * static_cast<float>(std::clamp(digit, 0, 9)), 804.0f, 18.0f, 24.0f}; }

} // namespace Nubi::P8P
