#include "presentation/HandiDrawerTex.h"

#include "graphic/Graphic.h"
#include "presentation/PresentGfx.h"

namespace Nubi {

namespace {

// Cells of the window sheet (texels, drawn one pixel a texel at full size): the window body
// of a human's and of a computer's window, and the five level rows.
constexpr float kBodyWidth = 96.0f, kBodyHeight = 168.0f;
constexpr float kRowU = 192.0f, kRowWidth = 80.0f, kRowHeight = 24.0f;
constexpr float kStep = 0.125f;
constexpr float kScaleStep = 0.0625f;
constexpr float kRestScale = 2.0f / 3.0f;

} // namespace

HandiDrawerTex::HandiDrawerTex(TaskBase* owner, int windowIndex, ResTex* sheet, int menuMode)
    : DrawList::Obj(owner, 0), index(windowIndex), mode(menuMode), texture(sheet)
{
    layer = 10;
    // The windows stand side by side at the top left of the screen, the second 202 pixels
    // right of the first. The match draws its fields at their origins with no screen offset,
    // so the windows take none either.
    x = 64.0f + 202.0f * static_cast<float>(windowIndex & 1) - 4.0f;
    y = 115.0f - 2.0f;
}

void HandiDrawerTex::clearFocus()
{
    focusedPlayerPlusOne = 0;
    for (uint8_t& h : highlight) h = 0;
}

void HandiDrawerTex::step()
{
    if (closing) openness = openness - kStep < 0.0f ? 0.0f : openness - kStep;
    else openness = openness + kStep > 1.0f ? 1.0f : openness + kStep;
    if (focusedPlayerPlusOne) scale = scale + kScaleStep > 1.0f ? 1.0f : scale + kScaleStep;
    else scale = scale - kScaleStep < kRestScale ? kRestScale : scale - kScaleStep;
}

void HandiDrawerTex::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !texture || openness <= 0.0f) return;
    const float k = openness * scale;
    g->setBlendMode(1);
    g->setTexture(texture);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setAlpha(1.0f);
    g->pushMatrix();
    // The renderer negates y.
    g->translate(x, -y, 0.0f);
    g->scale(k, k, 1.0f);
    g->drawTexRect(-kBodyWidth / 2.0f, -kBodyHeight / 2.0f, 0.0f, computerWindow ? kBodyWidth : 0.0f, 0.0f, kBodyWidth,
                   kBodyHeight);
    for (int row = 0; row < kRows; ++row) {
        // Endless play shows only the rows its steps of two reach.
        if (mode == 3 && (row & 1)) continue;
        const float brightness = highlight[row] ? 1.0f : 0.5f;
        g->setColor(brightness, brightness, brightness);
        g->drawTexRect(-kRowWidth / 2.0f, (static_cast<float>(row) - 2.0f) * kRowSpacing - kRowHeight / 2.0f, 0.0f, kRowU,
                       kRowHeight * static_cast<float>(row), kRowWidth, kRowHeight);
    }
    g->setColor(1.0f, 1.0f, 1.0f);
    g->popMatrix(1);
}

} // namespace Nubi
