#pragma once

#include "presentation/NubiField2P.h"

// The places and sheet cells of the 8-player layout: the field origins by display position,
// the cells of the 8-player frame sheet (entry 2 of "nubi/nubi8P/nubi8P.narc") and the
// offsets of the win boxes, name plates and marks from a field's origin.

namespace Nubi::P8P {

using P2P::Vec2f;

// A texel rectangle of the frame sheet.
struct Cell8P {
    float u, v, w, h;
};

struct Layout8PCells {
    static constexpr int kPositions = 4;

    // The origin of a display position (taken modulo 4).
    static Vec2f fieldOrigin(int displayPosition);
    // Stage frame piece (0 top, 1 sides, 2 bottom) of field i, where it is drawn from the
    // field's origin and how large.
    static Cell8P framePiece(int field, int piece);
    static Vec2f framePieceOffset(int piece);
    static Vec2f framePieceSize(int piece);
    static Cell8P namePlate(int displayPosition);
    static Cell8P winDigit(int digit);
    static constexpr Cell8P kWinBox{428, 764, 100, 36};
    static constexpr Cell8P kStarOn{536, 764, 28, 28};
    static constexpr Cell8P kStarOff{572, 764, 28, 28};
    // The back of the next-piece window of a display position (taken modulo 4) and the
    // front all of them share.
    static Cell8P nextWindow(int displayPosition);
    static constexpr Cell8P kNextWindowFront{4, 600, 124, 156};
    // The field decoration panel (of the match's decoration sheet): top, middle, bottom,
    // each drawn from the decoration offset at its place and size.
    struct Piece {
        Cell8P cell;
        Vec2f at, size;
    };
    static constexpr Piece kDecoration[3] = {
        {{4, 340, 400, 48}, {0, 0}, {380, 45}},
        {{4, 388, 400, 52}, {0, 45}, {380, 599}},
        {{4, 440, 400, 48}, {0, 644}, {380, 45}},
    };
};

// Offsets from a field's origin.
struct Layout8POffsets {
    static constexpr Vec2f kWinBox{8, -175};
    static constexpr Vec2f kOneStar{43, -171};
    static constexpr Vec2f kTwoStars[2] = {{57, -171}, {29, -171}};
    static constexpr Vec2f kManyStar{67, -171};
    // The win digits from the right: units, tens, hundreds.
    static constexpr Vec2f kWinDigits[3] = {{50, -170}, {32, -170}, {14, -170}};
    static constexpr Vec2f kResultMark{114, -173};
    static constexpr Vec2f kNamePlate{-14, 722};
    // From the field's own frame: the score's first digit, and the next-piece window from
    // the decoration offset.
    static constexpr Vec2f kScore{94, 689};
    static constexpr Vec2f kNextWindow{251, -196};
};

} // namespace Nubi::P8P
