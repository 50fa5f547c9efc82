/*
 * Draws one row of garbage icons above a field and slides it between two rest places. draw() reads
 * the icon codes, scale and slide progress from the gauge picked by gaugeIndex, blends place,
 * depth and grey by that progress, then passes the codes to drawIcon(). Icon sizes should change
 * through setIconSize(), which keeps rowWidth in step.
 */
#include "presentation/WarningOjama2P.h"

#include "graphic/Graphic.h"
#include "match/Player.h"
#include "presentation/FieldBg2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"
#include "rules/OjamaGauge.h"

#include <algorithm>

namespace Nubi::P2P {

namespace {
constexpr Vec2f kAnchors[2][2] = {{{0, 0}, {-32, -30}}, {{0, 0}, {32, -30}}};
constexpr float kDepths[2] = {0.0f, 8.0f};
} // namespace

// A gauge number other than 1 becomes 0, which keeps gaugeIndex within the two-entry anchor and
// depth tables.
WarningOjama2P::WarningOjama2P(NubiField2P* field, int gauge)
    : DrawList::Obj(field, field->getScreenSide()), owner(field), gaugeIndex(gauge == 1 ? 1 : 0)
{
    layer = kLayer;
}

void WarningOjama2P::setIconSize(float width, float height)
{
    iconWidth = width;
    iconHeight = height;
    rowWidth = 6.0f * width;
}

const Vec2f* WarningOjama2P::getAnchors() const { return kAnchors[owner->displayPosition & 1]; }

OjamaGauge::NubiOjamaGaugeBase* WarningOjama2P::getGauge() const
{
    Player::IPlayer* player = owner->getPlayer();
    return player ? player->getGauge(gaugeIndex) : nullptr;
}

int WarningOjama2P::greyLevel(int gauge, float t)
{
    const float level = gauge == 0 ? t : 1.0f - t;
    return static_cast<int>((1.0f - level) * 15.0f + 16.0f);
}

void WarningOjama2P::draw()
{
    Graphic_if* gp = presentGfx();
    OjamaGauge::NubiOjamaGaugeBase* gauge = getGauge();
    if (!gp || !gauge || !nubi2PScene) return;
    Graphic_if& g = *gp;
    const int32_t* icons = gauge->getIcons();
    const float k = gauge->getDisplayScale();
    // The rows trade places with the gauge's twelve-frame slide: each row moves and fades
    // along with its own gauge's slide counter.
    const float t = std::clamp(gauge->slideProgress(), 0.0f, 1.0f);
    const Vec2f* anchors = getAnchors();
    const Vec2f& a = anchors[gaugeIndex];
    const Vec2f& b = anchors[1 - gaugeIndex];
    // Half an icon is added here because drawIcon() takes half an icon off again.
    const float ex = owner->size.x * owner->scale.x * 0.5f + iconWidth * 0.5f - rowWidth * 0.5f * k + a.x + (b.x - a.x) * t;
    const float ey = a.y + (b.y - a.y) * t;
    // The pause test comes first, so no matrix is pushed when it fails; past this line popMatrix()
    // has to be reached.
    if (!nubi2PScene->isDisplayPauseOff() || !owner->pushPlainTransform(ex, ey)) return;
    const int grey = greyLevel(gaugeIndex, t);
    setColour555(g, static_cast<uint16_t>(grey | grey << 5 | grey << 10));
    const float z = kDepths[gaugeIndex] + (kDepths[1 - gaugeIndex] - kDepths[gaugeIndex]) * t;
    g.setTexture(owner->getPieceTexture());
    // No garbage on its way: nothing to draw, and no empty draw either.
    if (icons[0] != 0) {
        beginQuadBatch(g);
        for (int i = 0; i < kMaxIcons && icons[i] != 0; ++i) {
            const int code = icons[i];
            if (code == 7) drawIcon(g, code, singleX + i * (k * iconWidth + singleSpacing), singleY, z);
            else drawIcon(g, code, posX + i * k * iconWidth, posY, z);
        }
        endQuadBatch(g);
    }
    g.setColor(1.0f, 1.0f, 1.0f);
    g.popMatrix(1);
}

void WarningOjama2P::drawIcon(Graphic_if& g, int code, float x, float y, float z)
{
    // Codes outside 1..7 have no icon.
    if (code < 1 || code > 7) return;
    const SpriteCell* cell = cellAt(owner->getWarningCells(), kWarningCellCount, code - 1);
    if (!cell) return;
    x -= iconWidth * 0.5f;
    // Code 1 keeps its cell's proportion to a 64 by 60 icon: a cell 80 wide at icon width 32 is
    // drawn 40 wide.
    if (code == 1) drawCellStretched(g, cell, x, y, z, cell->width * iconWidth / 64.0f, cell->height * iconHeight / 60.0f);
    else drawCellStretched(g, cell, x, y, z, iconWidth, iconHeight);
}

} // namespace Nubi::P2P
