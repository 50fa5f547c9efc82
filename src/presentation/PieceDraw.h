#pragma once

#include "presentation/PieceCells.h"

#include <cstdint>

class Graphic_if;
struct NextPiece;

// The free functions that draw blobs and whole pieces from the piece-skin atlas: one quad of
// a cell (plain, stretched, mirrored, or scaled and turned about an anchor), the joined
// sprites of same-coloured groups with their eyes, and a whole piece from its code. They
// draw with the texture the caller bound; y is given downwards and negated for the renderer.

namespace Nubi::P2P {

// What every piece drawer shares: the skin id of the drawers (skin 8 animates its frames),
// the match scene's frame counter and the eye table of the match.
struct PieceDrawState {
    int skinId = 0;
    uint32_t frame = 0;
    int8_t eyes[240] = {};
    // Set while the caller holds a triangle batch open: the quads go into it as two
    // triangles each instead of one draw each.
    bool batching = false;
};
extern PieceDrawState pieceDrawState;

constexpr int kAnimatedSkin = 8;

// Sine and cosine of a 16-bit angle from the 4096-step table (three decimals).
void sinCos4096(uint16_t angle, float* sine, float* cosine);
// (dx, dy) turned by an angle: (dx cos a + dy sin a, dy cos a - dx sin a), 4096-step table.
void rotateOffset(float dx, float dy, uint16_t angle, float* outX, float* outY);
// The offset in cells of blob 1 of a pair from its axis blob at an angle (whole quarter
// turns exact, other angles the upward offset turned).
void pairChildOffset(uint16_t angle, float* x, float* y);

// A textured rectangle (screen pixels, y down; texels u, v, width, height) as two triangles
// into the batch the caller began.
void emitTexQuad(Graphic_if& g, float x, float y, float z, float width, float height, float u, float v, float uw,
                 float vh);
// Open and close a triangle batch for the quads drawn between (one draw for all of them).
void beginQuadBatch(Graphic_if& g);
void endQuadBatch(Graphic_if& g);

// A cell of the piece table by number; null outside the table.
inline const SpriteCell* pieceCell(const SpriteCell* cells, int index) { return cellAt(cells, kPieceCellCount, index); }

void drawCellStretched(Graphic_if& g, const SpriteCell* cell, float x, float y, float z, float width, float height);
void drawCellMirrored(Graphic_if& g, const SpriteCell* cell, float x, float y, float z, float width, float height,
                      bool mirror);
void drawCell(Graphic_if& g, const SpriteCell* cell, float x, float y, float z, float anchorX, float anchorY,
              float width, float height, float scaleX, float scaleY, uint16_t angle, float frameStep);
// The same quad as two triangles into a triangle batch the caller began (interpolated
// rotation, no frame step).
void emitCellRotated(Graphic_if& g, const SpriteCell* cell, float x, float y, float z, float anchorX,
                     float anchorY, float width, float height, float scaleX, float scaleY, uint16_t angle);

// The eye anchor of one quarter turn from an eye entry of eight signed bytes.
void eyeAnchor(const int8_t* entry, int quarter, float halfWidth, float halfHeight, float unitX, float unitY,
               float* outX, float* outY);
// The anchor of a joined body, the centre of the blob it turns about, as fractions of its
// size: `cellInBlock` 18, 19 or 20 as below; false for any other cell.
bool joinedAnchor(int cellInBlock, float* fractionX, float* fractionY);
// Where the centre of the eyes of a joined sprite lands at rest, in texels from the top-left
// of its body cell (drawn at its own size): `cellInBlock` 18 (pair, and the narrow double),
// 19 (triple) or 20 (wide double), colour 1-5, the eyes cell `eyesWidth` x `eyesHeight`.
// False for any other cell or colour. The skin painter puts the eyed blob there.
bool joinedEyePoint(const int8_t* eyes, int colour, int cellInBlock, float bodyWidth, float bodyHeight,
                    float eyesWidth, float eyesHeight, float* outX, float* outY);

void drawJoinedPair(Graphic_if& g, const SpriteCell* cells, int colour, float x, float y, float z, float cellW,
                    float cellH, float scaleX, float scaleY, uint16_t angle, uint16_t targetAngle, bool small);
void drawJoinedTriple(Graphic_if& g, const SpriteCell* cells, int colour, float x, float y, float z, float cellW,
                      float cellH, float scaleX, float scaleY, uint16_t angle, uint16_t targetAngle, bool small);
void drawJoinedDouble(Graphic_if& g, const SpriteCell* cells, int colour, float x, float y, float z, float cellW,
                      float cellH, float scaleX, float scaleY, uint16_t angle, uint16_t targetAngle, bool small,
                      bool second);
// A whole piece whose axis cell has its top-left at (x, y).
void drawPieceByCode(Graphic_if& g, const SpriteCell* cells, const NextPiece& piece, float x, float y, float z,
                     float cellW, float cellH, float scaleX, float scaleY, uint16_t angle, int targetQuarters,
                     bool small);

} // namespace Nubi::P2P
