/*
 * Lays out and draws a vertical streak of copies of one texture cell. The fill call computes the
 * whole table once; each draw that gets its transform then ages the entries and slides them, so
 * the animation advances per draw call. The active flag tells the owner when no entry is left
 * alive.
 */
#include "presentation/NubiFallEffDraw.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceCells.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P2P {

NubiFallEffDraw::NubiFallEffDraw(TaskBase* owner, NubiField2P* fieldView)
    : DrawList::Obj(owner, fieldView ? fieldView->getScreenSide() : 0), view(fieldView)
{
}

// Kinds 9 to 13 and 14 to 18 both map to 1 to 5, so 10 and 15 both give 2; other kinds pass
// through.
int NubiFallEffDraw::colourOf(int kind)
{
    if (kind >= 9 && kind <= 13) return kind - 8;
    if (kind >= 14 && kind <= 18) return kind - 13;
    return kind;
}

void NubiFallEffDraw::fill(int kind, float column, float row, float startRow, int fadeFrames)
{
    colourKind = colourOf(kind);
    count = 0;
    active = 0;
    if (!view || fadeFrames <= 0) return;
    if (startRow < 0.0f) startRow = 0.0f;
    const float length = (row - startRow) * 2.0f;
    // A negative length (a piece that rose) draws nothing, like a short one.
    const int n = length < 1.0f ? 0 : (length > static_cast<float>(kMaxLength) ? kMaxLength : static_cast<int>(length));
    if (n == 0) return;
    const float cw = view->cellSize.x, ch = view->cellSize.y;
    x = cw * column;
    const float c = (row - 1.0f) * ch;
    // For row 5, start row 2 and 60-pixel cells, n is 6, c is 240 and step is 20, so the sixth
    // copy gets offset -120, the distance back to the start row.
    const float step = (c - ch * startRow) / static_cast<float>(n);
    const uint8_t life = static_cast<uint8_t>(fadeFrames > 255 ? 255 : fadeFrames);
    // The copies continue past the start row until they have faded out; the first faded one
    // is kept, the table's end stops the longest streak.
    for (int i = 0; i < kEntries; ++i) {
        Entry& e = entries[i];
        e.life = life;
        e.baseY = c - 4.0f;
        e.offset = -static_cast<float>(i + 1) * step;
        // Taking this off once per draw brings the offset to 0 after fadeFrames draws.
        e.slideStep = e.offset / static_cast<float>(fadeFrames);
        const float a = 232.0f - static_cast<float>(i) * 224.0f / static_cast<float>(n);
        e.alpha = static_cast<uint8_t>(a < 0.0f ? 0.0f : a);
        ++count;
        if (e.alpha <= 7) break;
    }
    active = 1;
    layer = kLayer;
}

void NubiFallEffDraw::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !view || !view->pushFieldTransform(1.0f, 0.0f)) return;
    ResTex* texture = view->getPieceTexture();
    const SpriteCell* cell = cellAt(view->getPieceCells(), kPieceCellCount, colourCell(colourKind) + 31);
    // Cleared first and set again by a living entry; a missing texture or cell leaves it 0, which
    // ends the streak.
    active = 0;
    if (texture && cell && cell->width > 0.0f) {
        g->setTexture(texture);
        g->setBlendMode(1);
        const float w = view->cellSize.x;
        const float h = cell->height * w / cell->width;
        // Going backwards paints the far, faint copies first and the near, stronger ones over
        // them.
        for (int i = count - 1; i >= 0; --i) {
            Entry& e = entries[i];
            if (e.life == 0) continue;
            --e.life;
            active = 1;
            if (e.alpha >= 8) {
                g->setAlpha(static_cast<float>(e.alpha) / 255.0f);
                const float top = e.baseY + e.offset;
                g->drawTexRectCorners(x, top, x + w, top + h, 0.0f, cell->u, cell->v, cell->width, cell->height);
            }
            e.offset -= e.slideStep;
        }
        g->setAlpha(1.0f);
    }
    g->popMatrix(1);
}

} // namespace Nubi::P2P
