/*
 * Turns sprite cells into textured quads and builds blobs, joined groups with eyes and whole
 * pieces from them. drawPieceByCode splits the piece code into kind and variant and places the
 * parts around the axis blob; the parts meet in drawCell, which builds, turns and emits one quad.
 * pieceDrawState must be filled beforehand: skin id and frame counter pick the animation frame,
 * the eye table places the eyes, and the batching flag decides whether a quad opens its own strip.
 * Piece angles run clockwise on screen, 0x10000 to a turn, while rotateOffset turns the other way,
 * so they are negated on the way to it.
 */
#include "presentation/PieceDraw.h"

#include "graphic/Graphic.h"
#include "rules/Next.h"
#include "runtime/SineTable.h"

#include <cmath>

// [SECTION] tables and rotation
// [SECTION] cell quads
// [SECTION] joined sprites
// [SECTION] whole pieces

namespace Nubi::P2P {

PieceDrawState pieceDrawState;

namespace {

struct SinCos {
    float s, c;
};

// 4096 steps, rounded to three decimals so every machine turns blobs the same way.
const SinCos* table4096()
{
    // Built on the first call. Rounding also makes quarter turns exact: entry 1024 is sine 1 and
    // cosine 0, with no tiny remainder.
    static SinCos table[4096];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 4096; ++i) {
            const double a = 2.0 * 3.14159265358979323846 * i / 4096.0;
            table[i] = {static_cast<float>(std::round(std::sin(a) * 1000.0) / 1000.0),
                        static_cast<float>(std::round(std::cos(a) * 1000.0) / 1000.0)};
        }
        made = true;
    }
    return table;
}

bool isAnimatedSkin() { return pieceDrawState.skinId == kAnimatedSkin; }

// Each of the four frames lasts eight counts: counter 8 gives 1, 31 gives 3 and 32 starts over at
// 0. Other skins stay at 0, so a frame step never moves their cells.
float animationFrame()
{
    if (!isAnimatedSkin()) return 0.0f;
    return static_cast<float>(static_cast<int>(static_cast<float>(pieceDrawState.frame) * 0.125f) & 3);
}

void emitVertex(Graphic_if& g, float x, float y, float z, float u, float v)
{
    g.texCoord(u, v);
    g.vertex(x, -y, z);
}

// The four corners (top-left, top-right, bottom-left, bottom-right) of a cell quad.
struct Quad {
    float x[4], y[4];
};

// Puts the sprite's anchor on (x, y), so that point stays fixed under scaling and turning. With x
// 100, width 64, anchor 32 and scale 2 the quad runs from 36 to 164, still centred on 100.
Quad makeQuad(float x, float y, float anchorX, float anchorY, float width, float height, float scaleX, float scaleY)
{
    // An exact scale of 1 keeps the anchor as given (the common case costs no multiply).
    constexpr float kEpsilon = 1.0f / 8388608.0f;
    if (std::fabs(scaleX - 1.0f) >= kEpsilon || std::fabs(scaleY - 1.0f) >= kEpsilon) {
        anchorX *= scaleX;
        anchorY *= scaleY;
    }
    const float left = x - anchorX, top = y - anchorY;
    const float right = left + width * scaleX, bottom = top + height * scaleY;
    return {{left, right, left, right}, {top, top, bottom, bottom}};
}

template <typename Rotate>
void turnQuad(Quad& q, float x, float y, Rotate rotate)
{
    for (int i = 0; i < 4; ++i) {
        float ox, oy;
        rotate(q.x[i] - x, q.y[i] - y, &ox, &oy);
        q.x[i] = x + ox;
        q.y[i] = y + oy;
    }
}

} // namespace

// Dropping four bits maps 65536 angle units onto 4096 entries: 0x4000 to 0x400F share entry 1024.
void sinCos4096(uint16_t angle, float* sine, float* cosine)
{
    const SinCos& e = table4096()[angle >> 4];
    *sine = e.s;
    *cosine = e.c;
}

// With y down, a positive angle turns counterclockwise on screen: (0, -1) at 0x4000 becomes (-1,
// 0). dx and dy are copies, so the outputs may be the very variables passed in, as drawJoined
// does.
void rotateOffset(float dx, float dy, uint16_t angle, float* outX, float* outY)
{
    float s, c;
    sinCos4096(angle, &s, &c);
    *outX = dx * c + dy * s;
    *outY = dy * c - dx * s;
}

// Clockwise, opposite to rotateOffset: 0 is above the axis, 0x4000 right, 0x8000 below, 0xC000
// left.
void pairChildOffset(uint16_t angle, float* x, float* y)
{
    static constexpr float kQuarter[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    if ((angle & 0x3FFF) == 0) {
        *x = kQuarter[angle >> 14][0];
        *y = kQuarter[angle >> 14][1];
        return;
    }
    float s, c;
    sinCos4096(angle, &s, &c);
    // (0, -1) turned by the angle.
    *x = s;
    *y = -c;
}

void emitTexQuad(Graphic_if& g, float x, float y, float z, float width, float height, float u, float v, float uw,
                 float vh)
{
    const float xs[4] = {x, x + width, x, x + width};
    const float ys[4] = {y, y, y + height, y + height};
    const float us[4] = {u, u + uw, u, u + uw};
    const float vs[4] = {v, v, v + vh, v + vh};
    // Corners 1 and 2 are the shared diagonal. The two triangles wind opposite ways, so both show
    // only while face culling is off.
    static constexpr int kOrder[6] = {0, 1, 2, 1, 2, 3};
    for (int k : kOrder) emitVertex(g, xs[k], ys[k], z, us[k], vs[k]);
}

// The flag makes emitCorners append triangles, so a drawCell inside the batch does not nest a
// second begin. Without the matching endQuadBatch, later quads would still be appended.
void beginQuadBatch(Graphic_if& g)
{
    g.begin(2);
    pieceDrawState.batching = true;
}

void endQuadBatch(Graphic_if& g)
{
    pieceDrawState.batching = false;
    g.end();
}

namespace {

// Four corners (top-left, top-right, bottom-left, bottom-right) as one strip of its own, or
// as two triangles of the open batch.
void emitCorners(Graphic_if& g, const float* xs, const float* ys, float z, const float* us, const float* vs)
{
    if (pieceDrawState.batching) {
        static constexpr int kOrder[6] = {0, 1, 2, 1, 2, 3};
        for (int k : kOrder) emitVertex(g, xs[k], ys[k], z, us[k], vs[k]);
        return;
    }
    g.begin(1);
    for (int i = 0; i < 4; ++i) emitVertex(g, xs[i], ys[i], z, us[i], vs[i]);
    g.end();
}

} // namespace

void drawCellStretched(Graphic_if& g, const SpriteCell* cell, float x, float y, float z, float width, float height)
{
    drawCellMirrored(g, cell, x, y, z, width, height, false);
}

// Swaps only the u coordinates; the rectangle on screen stays put. A cell at u 64, 64 wide, reads
// from 128 down to 64 when mirrored. The animation frame is not applied here.
void drawCellMirrored(Graphic_if& g, const SpriteCell* cell, float x, float y, float z, float width, float height,
                      bool mirror)
{
    if (!cell) return;
    const float u0 = mirror ? cell->u + cell->width : cell->u;
    const float u1 = mirror ? cell->u : cell->u + cell->width;
    const float xs[4] = {x, x + width, x, x + width};
    const float ys[4] = {y, y, y + height, y + height};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {cell->v, cell->v, cell->v + cell->height, cell->v + cell->height};
    emitCorners(g, xs, ys, z, us, vs);
}

// width and height are the drawn size and may differ from the cell's texel size. Frame 2 with a
// step of 72 reads 144 texels to the right of the cell.
void drawCell(Graphic_if& g, const SpriteCell* cell, float x, float y, float z, float anchorX, float anchorY,
              float width, float height, float scaleX, float scaleY, uint16_t angle, float frameStep)
{
    if (!cell) return;
    const float u = cell->u + animationFrame() * frameStep;
    Quad q = makeQuad(x, y, anchorX, anchorY, width, height, scaleX, scaleY);
    if (angle != 0) turnQuad(q, x, y, [angle](float dx, float dy, float* ox, float* oy) { rotateOffset(dx, dy, angle, ox, oy); });
    const float us[4] = {u, u + cell->width, u, u + cell->width};
    const float vs[4] = {cell->v, cell->v, cell->v + cell->height, cell->v + cell->height};
    emitCorners(g, q.x, q.y, z, us, vs);
}

void emitCellRotated(Graphic_if& g, const SpriteCell* cell, float x, float y, float z, float anchorX,
                     float anchorY, float width, float height, float scaleX, float scaleY, uint16_t angle)
{
    if (!cell) return;
    Quad q = makeQuad(x, y, anchorX, anchorY, width, height, scaleX, scaleY);
    if (angle != 0) {
        turnQuad(q, x, y, [angle](float dx, float dy, float* ox, float* oy) {
            float s, c;
            sineTable256SinCos16(angle, &s, &c);
            *ox = dx * c + dy * s;
            *oy = dy * c - dx * s;
        });
    }
    const float us[4] = {cell->u, cell->u + cell->width, cell->u, cell->u + cell->width};
    const float vs[4] = {cell->v, cell->v, cell->v + cell->height, cell->v + cell->height};
    static constexpr int kOrder[6] = {0, 1, 2, 1, 2, 3};
    for (int k : kOrder) emitVertex(g, q.x[k], q.y[k], z, us[k], vs[k]);
}

// The entry holds an x, y byte pair per quarter, in steps of four units. With equal units, the
// eyes' centre belongs at (hw + 4x, hh + 4y) on screen from the axis blob's centre. The result is
// that point turned back into the body's own frame, hence the swapped half sizes and signs;
// drawJoined turns it forward again. With hw 32, ux 1 and an x byte of -8, x is 32 - 32 = 0,
// centred on the blob.
void eyeAnchor(const int8_t* q, int quarter, float hw, float hh, float ux, float uy, float* outX, float* outY)
{
    switch (quarter & 3) {
    case 0:
        *outX = hw + 4.0f * q[0] * ux;
        *outY = hh + 4.0f * q[1] * uy;
        break;
    case 1:
        *outX = hh + 4.0f * q[3] * ux;
        *outY = -hw - 4.0f * q[2] * uy;
        break;
    case 2:
        *outX = -hw - 4.0f * q[4] * ux;
        *outY = -hh - 4.0f * q[5] * uy;
        break;
    default:
        *outX = -hh - 4.0f * q[7] * ux;
        *outY = hw + 4.0f * q[6] * uy;
        break;
    }
}

namespace {

// The anchor of a joined body (fractions of its drawn size: the centre of the blob it turns
// about) and the eye class of its entries, by the body's cell in the colour block.
struct JoinedRest {
    float anchorX, anchorY;
    int eyeClass;
};

// Cell 18 is one blob wide and two high with the axis blob at the bottom, so that blob's centre is
// 0.5 across and 0.75 down. Cell 19 has it at the lower left of two by two, hence 0.25 across.
bool joinedRest(int cellInBlock, JoinedRest* out)
{
    switch (cellInBlock) {
    case 18: *out = {0.5f, 0.75f, 0}; return true;
    case 19: *out = {0.25f, 0.75f, 1}; return true;
    case 20: *out = {0.5f, 0.75f, 2}; return true;
    default: return false;
    }
}

// Six blocks of 40 bytes: three eye classes at normal size, then three small, with eight bytes per
// colour. Small, class 1, colour 3 starts at 4 * 40 + 2 * 8 = 176. Callers must check that the
// colour is 1 to 5, or the entry falls outside the 240 bytes.
const int8_t* eyeEntry(const int8_t* eyes, bool small, int eyeClass, int colour)
{
    return eyes + ((small ? 3 : 0) + eyeClass) * 40 + (colour - 1) * 8;
}

} // namespace

bool joinedAnchor(int cellInBlock, float* fractionX, float* fractionY)
{
    JoinedRest rest;
    if (!joinedRest(cellInBlock, &rest)) return false;
    *fractionX = rest.anchorX;
    *fractionY = rest.anchorY;
    return true;
}

// Uses the normal-size entry of quarter 0. For a 64 x 120 pair, 64 x 60 eyes and bytes (-8, -8),
// the eyes add (0, -2) to the anchor (32, 90), giving (32, 88). On false the outputs are
// untouched.
bool joinedEyePoint(const int8_t* eyes, int colour, int cellInBlock, float bodyWidth, float bodyHeight,
                    float eyesWidth, float eyesHeight, float* outX, float* outY)
{
    JoinedRest rest;
    if (!eyes || colour < 1 || colour > 5 || !joinedRest(cellInBlock, &rest)) return false;
    float ex, ey;
    eyeAnchor(eyeEntry(eyes, false, rest.eyeClass, colour), 0, eyesWidth * 0.5f, eyesHeight * 0.5f, eyesWidth / 64.0f,
              eyesHeight / 60.0f, &ex, &ey);
    *outX = bodyWidth * rest.anchorX + ex;
    *outY = bodyHeight * rest.anchorY + ey;
    return true;
}

namespace {

struct JoinedForm {
    int bodyOffset;    // cell in the colour block: its anchor and eye class (joinedRest)
    float bodyStep;
    float eyeStep;
    // Added to the body's turn only; the eyes keep to the plain angle.
    uint16_t extraAngle;
    bool upsideDown;   // turned half a turn: anchored a quarter of its height from the top
};

// Draws the body turned about its axis blob at (x, y), then the eyes. Both cells are looked up
// before the first quad, so a body never appears without its eyes.
void drawJoined(Graphic_if& g, const SpriteCell* cells, int colour, float x, float y, float z, float cellW, float cellH,
                float scaleX, float scaleY, uint16_t angle, uint16_t targetAngle, bool small, const JoinedForm& form)
{
    // Only the five colours have joined sprites and eye entries.
    if (colour < 1 || colour > 5) return;
    const int block = colourCell(colour);
    const SpriteCell* body = pieceCell(cells, block + form.bodyOffset);
    const SpriteCell* eyes = pieceCell(cells, block + 17);
    JoinedRest rest;
    if (!body || !eyes || !joinedRest(form.bodyOffset, &rest)) return;
    // After the extra half turn the axis blob lies at a quarter of the height; moving the anchor
    // there keeps the sprite over the same cells.
    if (form.upsideDown) rest.anchorY = 1.0f - rest.anchorY;
    const float w = cellW / 64.0f * body->width, h = cellH / 60.0f * body->height;
    const uint16_t spriteAngle = static_cast<uint16_t>(-angle + form.extraAngle);
    drawCell(g, body, x, y, z, w * rest.anchorX, h * rest.anchorY, w, h, scaleX, scaleY, spriteAngle, form.bodyStep);

    const float we = cellW / 64.0f * eyes->width, he = cellH / 60.0f * eyes->height;
    const int8_t* entry = eyeEntry(pieceDrawState.eyes, small, rest.eyeClass, colour);
    float ax, ay, bx, by;
    eyeAnchor(entry, angle >> 14, we * 0.5f, he * 0.5f, we / 64.0f, he / 60.0f, &ax, &ay);
    eyeAnchor(entry, targetAngle >> 14, we * 0.5f, he * 0.5f, we / 64.0f, he / 60.0f, &bx, &by);
    const int t = ((targetAngle - angle) & 0x3FFF) * 256 / 16384;
    float ex = (ax + (bx - ax) * t / 256.0f) * scaleX, ey = (ay + (by - ay) * t / 256.0f) * scaleY;
    // Carries the eye point round with the body. The eyes themselves are drawn at angle 0, so they
    // stay upright throughout a turn.
    rotateOffset(ex, ey, static_cast<uint16_t>(-angle), &ex, &ey);
    drawCell(g, eyes, x + ex, y + ey, z, we * 0.5f, he * 0.5f, we, he, scaleX, scaleY, 0, form.eyeStep);
}

float stepFor(float normal, float small, bool isSmall, float cellScale)
{
    return isAnimatedSkin() ? normal : (isSmall ? small : normal) * cellScale;
}

} // namespace

void drawJoinedPair(Graphic_if& g, const SpriteCell* cells, int colour, float x, float y, float z, float cellW,
                    float cellH, float scaleX, float scaleY, uint16_t angle, uint16_t targetAngle, bool small)
{
    const float step = stepFor(72, 48, small, cellW / 64.0f);
    drawJoined(g, cells, colour, x, y, z, cellW, cellH, scaleX, scaleY, angle, targetAngle, small,
               {18, step, step, 0, false});
}

void drawJoinedTriple(Graphic_if& g, const SpriteCell* cells, int colour, float x, float y, float z, float cellW,
                      float cellH, float scaleX, float scaleY, uint16_t angle, uint16_t targetAngle, bool small)
{
    drawJoined(g, cells, colour, x, y, z, cellW, cellH, scaleX, scaleY, angle, targetAngle, small,
               {19, stepFor(144, 96, small, cellW / 64.0f), stepFor(72, 48, small, cellW / 64.0f), 0, false});
}

void drawJoinedDouble(Graphic_if& g, const SpriteCell* cells, int colour, float x, float y, float z, float cellW,
                      float cellH, float scaleX, float scaleY, uint16_t angle, uint16_t targetAngle, bool small,
                      bool second)
{
    const int skin = pieceDrawState.skinId;
    // These skins draw each half of the block with the pair's body, cell 18; the others have a
    // wide body, cell 20.
    const bool narrow = skin == 4 || skin == 10 || skin == 13;
    // The second half arrives with its angle already half a turn ahead. The extra 0x8000 cancels
    // that, so at rest its art stands unturned like the first half's.
    const bool flipped = skin == 10 && second;
    drawJoined(g, cells, colour, x, y, z, cellW, cellH, scaleX, scaleY, angle, targetAngle, small,
               {narrow ? 18 : 20, stepFor(144, 96, small, cellH / 60.0f), stepFor(72, 48, small, cellW / 64.0f),
                static_cast<uint16_t>(flipped ? 0x8000 : 0), flipped});
}

namespace {

// (x, y) is the blob's centre. The angle is fixed at 0: a single blob travels round the axis but
// its picture does not turn.
void drawSingle(Graphic_if& g, const SpriteCell* cells, int colour, float x, float y, float z, float cellW, float cellH,
                float scaleX, float scaleY)
{
    drawCell(g, pieceCell(cells, colourCell(colour)), x, y, z, cellW * 0.5f, cellH * 0.5f, cellW, cellH, scaleX, scaleY,
             0, 72.0f);
}

} // namespace

void drawPieceByCode(Graphic_if& g, const SpriteCell* cells, const NextPiece& piece, float x, float y, float z,
                     float cellW, float cellH, float sx, float sy, uint16_t angle, int targetQuarters, bool small)
{
    const int kind = static_cast<int>(piece.shape >> 8);
    const int variant = static_cast<int>(piece.shape & 0xF);
    const int c1 = piece.colours[0], c2 = piece.colours[1], c3 = piece.colours[2], c4 = piece.colours[3];
    const float cw = cellW * sx, ch = cellH * sy;
    const float cx = x + cw * 0.5f, cy = y + ch * 0.5f;
    // The cast wraps, so 5 quarters give 0x4000 and -1 gives 0xC000.
    const uint16_t target = static_cast<uint16_t>(targetQuarters * 0x4000);
    float ox, oy;
    switch (kind) {
    case 2:
        if (variant == 0 && c1 == c2) {
            drawJoinedPair(g, cells, c1, cx, cy, z, cellW, cellH, sx, sy, angle, target, small);
            return;
        }
        pairChildOffset(angle, &ox, &oy);
        drawSingle(g, cells, c1, cx, cy, z, cellW, cellH, sx, sy);
        drawSingle(g, cells, c2, cx + ox * cw, cy + oy * ch, z, cellW, cellH, sx, sy);
        return;
    case 3: {
        if (c1 == c2 && c2 == c3) {
            drawJoinedTriple(g, cells, c1, cx, cy, z, cellW, cellH, sx, sy, angle, target, small);
            return;
        }
        // Variant 0 stands the pair upright at rest with c3 to its right; any other variant lays
        // the pair to the right and puts c2 above the axis.
        const uint16_t turn = variant != 0 ? 0x4000 : 0;
        drawJoinedPair(g, cells, c1, cx, cy, z, cellW, cellH, sx, sy, static_cast<uint16_t>(angle + turn),
                       static_cast<uint16_t>(target + turn), small);
        pairChildOffset(static_cast<uint16_t>(variant == 0 ? angle + 0x4000 : angle), &ox, &oy);
        drawSingle(g, cells, variant == 0 ? c3 : c2, cx + ox * cw, cy + oy * ch, z, cellW, cellH, sx, sy);
        return;
    }
    case 4: {
        if (variant == 0) {
            // This block ignores angle and target. Its anchor goes on the axis cell's right edge,
            // a quarter cell above the top: 15 up at cellH 60 and scale 1.
            const SpriteCell* big = pieceCell(cells, colourCell(c1) + 21);
            if (!big || c1 < 1 || c1 > 5) return;
            drawCell(g, big, x + cw, y - ch * 0.25f, z, cellW, cellH, big->width * cellW / 64.0f, big->height * cellH / 60.0f, sx,
                     sy, 0, stepFor(136, 96, small, 1.0f));
            return;
        }
        // The block turns about its centre; the quarter positions are the four cell centres,
        // counted clockwise from the cell diagonal to the axis: at rest 0 is that cell, 1 the
        // axis's side neighbour, 2 the axis, 3 the blob the axis holds up. So blob 0 stands at
        // 2, blob 1 at 3, blob 3 at 0 and blob 2 at 1 in every turn.
        float kx, ky;
        // The block's centre follows the target, not the current angle, so it already stands where
        // the turn ends while the blobs swing round it. It lies right of and above the axis at
        // target 0, right of and below it at 0x4000.
        rotateOffset(cellW * 0.5f, -cellH * 0.5f, static_cast<uint16_t>(-target), &kx, &ky);
        kx += cx;
        ky += cy;
        // At angle and target 0, scale 1 and 64 x 60 cells, place 2 turns (32, -30) into (-32,
        // 30); from the centre at (cx + 32, cy - 30) that lands on the axis.
        auto quarter = [&](int q, float* px, float* py) {
            float qx, qy;
            rotateOffset(cw * 0.5f, -ch * 0.5f, static_cast<uint16_t>(-(angle + q * 0x4000)), &qx, &qy);
            *px = kx + qx;
            *py = ky + qy;
        };
        float px, py;
        switch (variant) {
        case 1: {
            const int skin = pieceDrawState.skinId;
            // Offset of a half's anchor from the block's centre. A narrow body sits half a cell to
            // the left, a wide one only a third: 32 against about 21 at cellW 64.
            const float dx = (skin == 4 || skin == 10 || skin == 13 ? -cellW / 2.0f : -cellW / 3.0f) * sx;
            const float dy = cellH / 2.0f * sy;
            rotateOffset(dx, dy, static_cast<uint16_t>(-angle), &px, &py);
            drawJoinedDouble(g, cells, c1, kx + px, ky + py, z, cellW, cellH, sx, sy, angle, target, small, false);
            // A zero c3 leaves the second half out. Otherwise the added half turn takes the same
            // offset to the opposite corner.
            if (c3 != 0) {
                const uint16_t a2 = static_cast<uint16_t>(angle + 0x8000);
                rotateOffset(dx, dy, static_cast<uint16_t>(-a2), &px, &py);
                drawJoinedDouble(g, cells, c3, kx + px, ky + py, z, cellW, cellH, sx, sy, a2,
                                 static_cast<uint16_t>(target + 0x8000), small, true);
            }
            return;
        }
        case 2:
            // The pair holds places 2 and 3; the two singles take the two that follow.
            quarter(2, &px, &py);
            drawJoinedPair(g, cells, c1, px, py, z, cellW, cellH, sx, sy, angle, target, small);
            quarter(0, &px, &py);
            drawSingle(g, cells, c4, px, py, z, cellW, cellH, sx, sy);
            quarter(1, &px, &py);
            drawSingle(g, cells, c3, px, py, z, cellW, cellH, sx, sy);
            return;
        case 3:
            // The triple holds places 2, 3 and 1 about its corner blob on the axis.
            quarter(2, &px, &py);
            drawJoinedTriple(g, cells, c1, px, py, z, cellW, cellH, sx, sy, angle, target, small);
            quarter(0, &px, &py);
            drawSingle(g, cells, c4, px, py, z, cellW, cellH, sx, sy);
            return;
        case 4: {
            // c4 comes before c3 because the loop visits places 2, 3, 0 and 1. The values 4 and 5
            // wrap to 0 and 1 when quarter casts its angle to 16 bits.
            const int colours[4] = {c1, c2, c4, c3};
            for (int i = 0; i < 4; ++i) {
                quarter(i + 2, &px, &py);
                drawSingle(g, cells, colours[i], px, py, z, cellW, cellH, sx, sy);
            }
            return;
        }
        default:
            return;
        }
    }
    default:
        // Classes other than 2 to 4 have no sprites.
        return;
    }
}

} // namespace Nubi::P2P
