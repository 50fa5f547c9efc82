/*
 * Places one player's field on the screen and gives the objects that draw it their shared
 * geometry. createViews runs after construction and makes the views for the match's rule; update
 * then refreshes visibility, shake and turn from the match field, and pushFieldMatrix turns that
 * state into a matrix. A true answer from pushFieldTransform or pushPlainTransform means one
 * matrix is pushed that the caller must pop; false means none was. cellToScreen gives plain screen
 * points that leave shake and turn out.
 */
#include "presentation/NubiField2P.h"

#include "graphic/Graphic.h"
#include "graphic/Sprite.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/ChainHint.h"
#include "presentation/FieldBg2P.h"
#include "presentation/FieldBgBlaze2P.h"
#include "presentation/FieldNubi2P.h"
#include "presentation/NextNubi2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"
#include "presentation/Score2P.h"
#include "presentation/WarningOjama2P.h"
#include "rules/BlazeField.h"
#include "rules/NubiFieldBase.h"

// [SECTION] construction and views
// [SECTION] per-frame refresh
// [SECTION] transforms and digits

namespace Nubi::P2P {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

Vec2f fieldOrigin(int displayPosition)
{
    // Both fields are 400 wide and symmetric about the screen centre x = 960.
    static constexpr Vec2f kOrigins[4] = {{272, 159}, {1248, 159}, {272, 159}, {1248, 159}};
    return kOrigins[displayPosition & 3];
}

NubiField2P::NubiField2P(TaskBase* parent, int player, int position)
    : TaskBase(8, parent),
      playerIndex(player),
      displayPosition(static_cast<uint8_t>(position)),
      screenSide(static_cast<uint8_t>((position / 2) & 1)),
      origin(fieldOrigin(position))
{
    topAnchor = {origin.x + 200.0f, origin.y - 2.0f};
    setLayoutType(0);
}

NubiField2P::~NubiField2P() = default;

void NubiField2P::placeViews()
{
    const bool odd = (displayPosition & 1) != 0;
    // At scale 1 the window stands at x = 714 for an even position and at 1920 - 810 = 1110 for an
    // odd one, so the scale has to be set before this runs.
    nextPosition = {odd ? 1920.0f - (scale.x * 714.0f + 96.0f) : scale.x * 714.0f, scale.y * 582.0f};
    setLayoutType(0);
    columnStart = kColumnStart;
}

// Must not be called from this class's constructor: placeViews and the factory methods are
// virtual, and from there they would not reach a derived field's overrides. Rules other than 0 and
// 1 get their placement but no views.
void NubiField2P::createViews()
{
    placeViews();
    const int rule = nubi2PScene ? nubi2PScene->getRule() : matchSettings.rule;
    if (rule != 0 && rule != 1) return;
    const bool blaze = rule == 0;
    pieces = newPieces();
    if (pieces) pieces->setGuide(blaze);
    background = newBackground(blaze);
    warnings[0] = newWarning(0);
    if (blaze) warnings[1] = newWarning(1);
    score = newScore();
    chainHint = new ChainHint(this);
    next = newNext();
    if (background && flipsBackground()) background->flipX = 1;
    if (blaze)
        if (BlazeMode2P* mode = blazeMode2P()) mode->addField(this);
    refreshTopAnchor();
}

FieldNubi2P* NubiField2P::newPieces() { return new FieldNubi2P(this); }
FieldBg2P* NubiField2P::newBackground(bool blaze) { return blaze ? new FieldBgBlaze2P(this) : new FieldBg2P(this); }
WarningOjama2P* NubiField2P::newWarning(int gauge) { return new WarningOjama2P(this, gauge); }
Score2P* NubiField2P::newScore() { return new Score2P(this); }
NextNubi2P* NubiField2P::newNext() { return new NextNubi2P(this); }

void NubiField2P::destroyViews()
{
    // Of the views, just the background is deleted here; clearing the pointer keeps getBackground
    // from returning a dead object.
    delete background;
    background = nullptr;
    if (Field::NubiFieldBase* field = getField()) field->hideChainHint();
}

void NubiField2P::moveTo(float x, float y)
{
    // The shift is measured from the old origin, so the origin is overwritten last. The top anchor
    // stays where it was until refreshTopAnchor runs.
    nextPosition.x += x - origin.x;
    nextPosition.y += y - origin.y;
    origin = {x, y};
}

void NubiField2P::setLayoutType(int type)
{
    static constexpr Vec2f kCells[3] = {{64, 60}, {128, 120}, {40, 40}};
    // An unknown type falls back to 0. The piece table below depends on the skin at the time of
    // the call, so a skin change needs another call to take effect here.
    layoutType = type >= 0 && type <= 2 ? type : 0;
    cellSize = kCells[layoutType];
    // The animated skin has a table of its own: its cells keep their four frames side by side.
    if (pieceDrawState.skinId == kAnimatedSkin) pieceCells = pieceCellsAnimated();
    else pieceCells = layoutType == 1 ? pieceCellsDouble() : pieceCellsNormal();
    markCells = layoutType == 1 ? markCellsDouble() : markCellsNormal();
    warningCells = warningCellsNormal();
}

void NubiField2P::refreshTopAnchor()
{
    topAnchor = {origin.x + localOffset.x + localScale.x * scale.x * size.x * 0.5f, origin.y + localOffset.y - 2.0f};
}

Player::IPlayer* NubiField2P::getPlayer() const
{
    Manager* manager = nubi2PScene ? nubi2PScene->getManager() : nullptr;
    return manager ? manager->getPlayer(playerIndex) : nullptr;
}

Player::NubiPlayerBase* NubiField2P::getMatchPlayer() const
{
    Manager* manager = nubi2PScene ? nubi2PScene->getManager() : nullptr;
    return manager ? manager->getMatchPlayer(playerIndex) : nullptr;
}

Field::NubiFieldBase* NubiField2P::getField() const
{
    Player::NubiPlayerBase* player = getMatchPlayer();
    return player ? player->getFieldConst() : nullptr;
}

ResTex* NubiField2P::getPieceTexture() const { return nubi2PScene ? nubi2PScene->getPieceTexture() : nullptr; }

void NubiField2P::update()
{
    drawable = 1;
    Field::NubiFieldBase* field = getField();
    if (!getPlayer() || !field) {
        drawable = 0;
        return;
    }
    shown = field->isVisible() ? 1 : 0;
    // The field's shake is a sideways offset in cells; its tilt (the damped swing of a field
    // that takes garbage, and the lean of a collapsing one) turns the view about the middle
    // of its bottom edge.
    shake = {field->getFieldShakeOffset() * cellSize.x * scale.x, 0.0f};
    pivot = {size.x * 0.5f, size.y};
    // A Blaze field turns over like a card at the start and the end of its Blaze phase: the
    // turn about the upright axis narrows the field to its cosine (from the table the blobs
    // turn with) and widens it again from the back quarter.
    uint16_t flip = 0;
    // The cast gives null for any other kind of field, which leaves the flip at 0.
    if (const auto* rush = dynamic_cast<const Field::RushField*>(field)) flip = rush->turnAngle;
    float sine = 0.0f, cosine = 1.0f;
    sinCos4096(flip, &sine, &cosine);
    turnScale = {cosine, 1.0f};
    turnAngle = static_cast<uint16_t>(field->getTilt());
}

// At scale 1 with no offsets, cell (2, 3) of a field at (272, 159) with 64 by 60 cells gives (400,
// 339). The cell distance takes both scales, while offset takes localScale alone.
Vec2f NubiField2P::cellToScreen(float cellX, float cellY) const
{
    return {localScale.x * offset.x + origin.x + localOffset.x + localScale.x * scale.x * (cellX * cellSize.x),
            localScale.y * offset.y + origin.y + localOffset.y + localScale.y * scale.y * (cellY * cellSize.y)};
}

Sprite* NubiField2P::makePieceSprite(TaskBase* owner, float cellX, float cellY, int layer) const
{
    Sprite* sprite = new Sprite(owner, getPieceTexture());
    if (!sprite) return nullptr;
    const Vec2f p = cellToScreen(cellX, cellY);
    sprite->mode = getScreenSide();
    sprite->layer = layer;
    sprite->position = {p.x, p.y};
    return sprite;
}

bool NubiField2P::pushFieldTransform(float ex, float ey) const
{
    Graphic_if* g = presentGfx();
    if (!g || !isDrawable()) return false;
    // Resets state that an earlier drawer may have left, so the caller starts from blend mode 1,
    // full alpha and white.
    g->setBlendMode(1);
    g->setAlpha(1.0f);
    g->setColor(1.0f, 1.0f, 1.0f);
    pushFieldMatrix(*g, ex, ey);
    return true;
}

void NubiField2P::pushFieldMatrix(Graphic_if& g, float ex, float ey) const
{
    g.pushMatrix();
    // ex and ey are added as they are, before the scaling below; pushPlainTransform multiplies its
    // own by localScale.
    g.translate(origin.x + shake.x + localScale.x * offset.x + ex + localOffset.x,
                -(origin.y + shake.y + localScale.y * offset.y + ey + localOffset.y), depth);
    g.scale(localScale.x * scale.x, localScale.y * scale.y, 1.0f);
    if (turnAngle != 0 || turnScale.x != 1.0f || turnScale.y != 1.0f) {
        // Moving to the pivot and back around the turn keeps that point fixed. A full turn is
        // 65536 units, so 16384 is 90 degrees.
        g.translate(pivot.x, -pivot.y, 0.0f);
        g.rotateZ(-static_cast<float>(turnAngle) * kPi / 32768.0f);
        g.scale(turnScale.x, turnScale.y, 1.0f);
        g.translate(-pivot.x, pivot.y, 0.0f);
    }
}

bool NubiField2P::pushPlainTransform(float ex, float ey) const
{
    Graphic_if* g = presentGfx();
    if (!g || !isDrawable()) return false;
    g->pushMatrix();
    g->translate(origin.x + localOffset.x + localScale.x * ex, -(origin.y + localOffset.y + localScale.y * ey), depth);
    g->scale(localScale.x, localScale.y, 1.0f);
    return true;
}

void NubiField2P::drawNumber(float x, float y, float z, int value, int divisor, int row, bool showZeros,
                             const SpriteCell* cells)
{
    Graphic_if* g = presentGfx();
    if (!cells) cells = nubi2PScene ? nubi2PScene->getDigitCells() : digitCells2P();
    if (!g || !cells || row < 0 || row >= 7) return;
    if (value < 0) value = 0;
    // Each column advances by the width of the row's digit 0, drawn or skipped, so numbers of
    // different length end at the same place.
    const float width = cells[row * 16].width;
    beginQuadBatch(*g);
    while (divisor > 0) {
        int q = value / divisor;
        value %= divisor;
        // A value too large for the divisor shows a 9 first: 1234 from divisor 100 has q = 12 and
        // draws 934.
        if (q > 9) q = 9;
        // With showZeros off, 105 from divisor 1000 skips the leading zero, then draws 1, which
        // turns showZeros on for the inner 0. The divisor 1 case makes a value of 0 draw one
        // digit.
        if (q != 0 || showZeros || divisor == 1) {
            const SpriteCell& c = cells[row * 16 + q];
            emitTexQuad(*g, x, y, z, c.width, c.height, c.u, c.v, c.width, c.height);
            showZeros = true;
        }
        x += width;
        divisor /= 10;
    }
    endQuadBatch(*g);
}

} // namespace Nubi::P2P
