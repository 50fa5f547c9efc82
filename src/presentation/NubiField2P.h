#pragma once

#include "presentation/PieceCells.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;
class Graphic_if;

namespace Nubi::Player { class IPlayer; class NubiPlayerBase; }
namespace Nubi::Field { class NubiFieldBase; }

// The field task of one player of a 2-player match: it places the field on the screen,
// owns the draw objects that show it (background, pieces, next pieces, score, garbage
// warnings, chain hint), turns field cells into screen points for them and sets up the
// field's transform before each of them draws.

namespace Nubi::P2P {

class FieldBg2P;
class FieldNubi2P;
class NextNubi2P;
class Score2P;
class WarningOjama2P;
class ChainHint;

struct Vec2f {
    float x = 0.0f, y = 0.0f;
};

class NubiField2P : public TaskBase {
public:
    static constexpr float kWidth = 400.0f;
    static constexpr float kHeight = 725.0f;
    static constexpr float kColumnStart = 0.1f;

    // A field task under a parent for a player slot at a display position (task group 8).
    NubiField2P(TaskBase* parent, int playerIndex, int displayPosition);
    // Deletes the views (its work items) with the task.
    ~NubiField2P() override;

    // Once a frame: whether the slot has a player, and the field's shake and turn.
    void update() override;
    // Build the views of the match's rule.
    void createViews();
    // Where the next-piece window stands, the layout of the field's cells and where its first
    // column starts (the first step of createViews; the 8-player field has its own).
    virtual void placeViews();
    // Whether the field's background is drawn flipped (the right-hand fields).
    virtual bool flipsBackground() const { return (displayPosition & 1) != 0; }
    // Delete the background, then hide the field's chain hint.
    void destroyViews();

    int getPosition() const { return displayPosition; }
    void moveTo(float x, float y);
    Vec2f getOrigin() const { return origin; }
    void setScale(float sx, float sy) { scale = {sx, sy}; }
    Vec2f getExtraScale() const { return extraScale; }
    uint8_t getScreenSide() const { return screenSide; }
    Vec2f getOffset() const { return offset; }
    Vec2f getDecorationOffset() const { return decorationOffset; }
    // Digits of value from the divisor down (see the digit cells of the match scene); the
    // caller binds the digit texture. Negative values draw as 0.
    void drawNumber(float x, float y, float z, int value, int divisor, int row, bool showZeros,
                    const SpriteCell* cells = nullptr);
    const SpriteCell* getPieceCells() const { return pieceCells; }
    const SpriteCell* getMarkCells() const { return markCells; }
    const SpriteCell* getWarningCells() const { return warningCells; }
    ResTex* getPieceTexture() const;
    // The screen point of a field position given in cells.
    Vec2f cellToScreen(float cellX, float cellY) const;
    // A sprite of the piece atlas owned by `owner`, on this view's screen side and `layer`,
    // at the field position (cells); null when it cannot be made.
    Sprite* makePieceSprite(TaskBase* owner, float cellX, float cellY, int layer) const;
    FieldBg2P* getBackground() const { return background; }
    int getLayoutType() const { return layoutType; }
    ChainHint* getChainHint() const { return chainHint; }
    Score2P* getScore() const { return score; }
    NextNubi2P* getNext() const { return next; }
    WarningOjama2P* getWarning(int gauge) const { return gauge == 0 || gauge == 1 ? warnings[gauge] : nullptr; }
    FieldNubi2P* getPieces() const { return pieces; }
    void setTopAnchor(float x, float y) { topAnchor = {x, y}; }
    void refreshTopAnchor();
    void setLayoutType(int type);
    // The match manager's player of this slot (null when the slot has none).
    Player::IPlayer* getPlayer() const;
    Player::NubiPlayerBase* getMatchPlayer() const;
    Field::NubiFieldBase* getField() const;

    // The field transform: true (and one matrix pushed) when the field is shown and has a
    // player; the caller pops it.
    bool pushFieldTransform(float extraX, float extraY) const;
    // Push the field transform's matrix alone, the drawing state left as it is.
    void pushFieldMatrix(Graphic_if& g, float extraX, float extraY) const;
    // The simpler transform of the free objects and the score: origin, local offset and
    // local scale only. Pushes one matrix and answers true when the field is drawable.
    bool pushPlainTransform(float extraX, float extraY) const;

    bool isDrawable() const { return drawable != 0 && shown != 0; }

    int playerIndex;
    uint8_t displayPosition;
    uint8_t screenSide;
    uint8_t shown = 0;
    uint8_t drawable = 0;
    Vec2f origin;
    Vec2f scale{1.0f, 1.0f};
    Vec2f extraScale{1.0f, 1.0f};
    Vec2f turnScale{1.0f, 1.0f};
    Vec2f shake;
    Vec2f pivot{200.0f, 725.0f};
    Vec2f topAnchor;
    Vec2f nextPosition;
    Vec2f offset;
    uint16_t turnAngle = 0;
    Vec2f size{kWidth, kHeight};
    Vec2f cellSize{64.0f, 60.0f};
    Vec2f localScale{1.0f, 1.0f};
    Vec2f localOffset;
    float depth = 0.0f;
    Vec2f decorationOffset;
    int layoutType = 0;
    float columnStart = kColumnStart;

protected:
    // The views of the field (the 8-player field makes its own kinds); each may answer null.
    virtual FieldNubi2P* newPieces();
    virtual FieldBg2P* newBackground(bool blaze);
    virtual WarningOjama2P* newWarning(int gauge);
    virtual Score2P* newScore();
    virtual NextNubi2P* newNext();

private:
    const SpriteCell* pieceCells = nullptr;
    const SpriteCell* markCells = nullptr;
    const SpriteCell* warningCells = nullptr;
    FieldBg2P* background = nullptr;
    FieldNubi2P* pieces = nullptr;
    NextNubi2P* next = nullptr;
    Score2P* score = nullptr;
    ChainHint* chainHint = nullptr;
    WarningOjama2P* warnings[2] = {};
};

// The origin of a field by display position (modulo 4).
Vec2f fieldOrigin(int displayPosition);

} // namespace Nubi::P2P
