#pragma once

#include "rules/FieldCell.h"

#include <cstddef>
#include <cstdint>

// A field object: everything that occupies a cell of a playfield. The field owns its
// objects, keeps each in its cell and in a per-column list, and updates them once a tick;
// an object owns its own motion and look (where and how large it is drawn, its sprite, how
// it falls, lands, bounces, is erased or flies off a lost field). Objects are plain
// polymorphic objects, not tasks. Every timer advances by the field's speed factor, so play
// that runs backwards (a negative factor) rewinds falls, landings and erasures.

namespace Nubi::Field { class IObjField; }

namespace Nubi::Obj {

class NubiObjPool;

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

class NubiObjBase {
public:
    using Routine = void (NubiObjBase::*)();

    enum Flags : uint8_t {
        kFlagMarked = 1u << 0,
        kFlagHidden = 1u << 1,
    };

    NubiObjBase(Field::IObjField* field, int column, int row);
    virtual ~NubiObjBase() = default;

    NubiObjBase(const NubiObjBase&) = delete;
    NubiObjBase& operator=(const NubiObjBase&) = delete;

    // An object is made in a slot of its field's pool (`new (pool) Kind(...)`) when one is
    // free, else on the heap; a word in front of it names the pool, so delete gives every
    // object back where it was made.
    static void* operator new(size_t size);
    static void* operator new(size_t size, NubiObjPool* pool);
    static void operator delete(void* pointer);
    static void operator delete(void* pointer, NubiObjPool* pool);

    // One tick; false once the object has been removed (it may already be deleted then).
    virtual bool update();
    virtual void setFallDelay(float ticks) { delay = ticks; }
    virtual void setFallSpeed(float speed) { fallSpeed = speed; }
    virtual void setFallAccel(float accel) { fallAccel = accel; }
    // A blow from above: the bounce scale gives way.
    virtual void press(float amount);
    // A wobble of at least this amplitude.
    virtual void shake(float amplitude);
    virtual void setLandSound(int sound) { landSound = sound; }
    virtual void setFallStartY(float y) { fallStartY = y; }

    // Ticks until the erasure ends, at the current speed.
    virtual int framesToErase();
    // Ticks a fall over `distance` cells takes after `delayTicks` of delay.
    virtual int framesToLand(float distance, float delayTicks);
    // Ticks until the landing bounce settles.
    virtual int framesToSettle();

    NubiObjBase* getPrevInColumn() const { return prevInColumn; }
    NubiObjBase* getNextInColumn() const { return nextInColumn; }
    void setPrevInColumn(NubiObjBase* object) { prevInColumn = object; }
    void setNextInColumn(NubiObjBase* object) { nextInColumn = object; }
    void setInColumnList(bool on) { inColumnList = on ? 1 : 0; }
    bool isInColumnList() const { return inColumnList != 0; }

    int32_t getKind() const { return kind; }
    // Change state: the new state's entry operation runs and its routine is installed.
    virtual void setState(int32_t newState);
    int32_t getState() const { return state; }
    int32_t getPrevState() const { return prevState; }
    bool isBusy() const { return state != kStateRest; }
    bool isResting() const { return resting != 0; }
    // Count as resting without a state change (a piece blob laid down for the landing preview).
    void setResting(bool on) { resting = on ? 1 : 0; }
    bool isErasing() const { return state == kStateErase; }
    bool isFalling() const { return state == kStateFall || state == kStateCarried; }
    // Whether the object takes part in groups (only resting, unlocked colour blobs do).
    virtual bool canConnect() { return false; }

    void addLinks(uint8_t mask) { links |= mask; }
    void removeLinks(uint8_t mask) { links &= static_cast<uint8_t>(~mask); }
    void clearLinks() { links = 0; }
    bool hasLinks(uint8_t mask) const { return (links & mask) != 0; }
    uint8_t getLinks() const { return links; }

    bool isMarked() const { return flags & kFlagMarked; }
    void setMarked(bool on);
    virtual bool isVisible() { return !(flags & kFlagHidden); }
    void setVisible(bool on);

    // Persistent objects are only taken out of the field, never deleted by it.
    virtual bool isPersistent() { return false; }
    // Garbage, hard garbage and hard colours.
    virtual bool isOjama() { return false; }
    // Objects that lie in cells and are updated by the field (not walls, not piece blobs).
    virtual bool isFieldPiece() { return true; }

    const Vec2& getPosition() const { return position; }
    void setPosition(const Vec2& p) { position = p; }
    const Vec2& getDrawPosition() const { return drawPosition; }
    float getRotation() const { return rotation; }
    const Vec2& getScale() const { return scale; }
    const Vec2& getDrawScale() const { return drawScale; }
    uint16_t getAngle() const { return angle; }
    void setAngle(uint16_t a) { angle = a; }
    uint8_t getAlpha() const { return alpha; }
    void setAlpha(uint8_t a) { alpha = a; }
    const Vec2& getPivot() const { return pivot; }
    void setPivot(const Vec2& p) { pivot = p; }
    uint16_t getSprite() const { return sprite; }
    int getColumn() const { return column; }
    int getRow() const { return row; }
    uint16_t getCellIndex() const { return cellIndex; }
    void setColumn(int c) { column = static_cast<int8_t>(c); }
    void setRow(int r) { row = static_cast<int8_t>(r); }
    void setCellIndex(uint16_t index) { cellIndex = index; }
    void storeY() { storedY = position.y; }
    float getStoredY() const { return storedY; }
    void setLinkLock(int32_t lock) { linkLock = lock; }
    int32_t getLinkLock() const { return linkLock; }
    float getFallFade() const { return fallFade; }
    // The height the object takes in its column (its vertical scale).
    float height() const { return scale.y; }
    float getSquash() const { return squash; }
    float getSqueezeFactor() const { return squeezeFactor; }
    void setSqueezeFactor(float f) { squeezeFactor = f; }
    float getFallSpeed() const { return fallSpeed; }
    float getDelay() const { return delay; }
    int getPhase() const { return phase; }
    float getTimer() const { return timer; }

    // Operations that only the garbage family and the piece blobs fill.
    virtual void setFallPower(int) {}
    virtual void setCountOnErase(bool) {}
    virtual void joinBig(int) {}
    virtual int getJoinType() { return 0; }
    virtual void splitBig() {}
    virtual float getLandingY() { return 0.0f; }

    // Entry operations and routines of the states.
    virtual void onEnterRest() {}
    virtual void onEnterLand();
    virtual void onEnterFall();
    virtual void onEnterErase();
    virtual void onEnterScatter();
    virtual void updateRest() {}
    virtual void updateLand();
    virtual void updateFall();
    virtual void updateErase();
    virtual void updateScatter();
    virtual void rewindLand();
    virtual void rewindFall();
    virtual void rewindErase();

    // Resting animations.
    virtual void animateSquash();
    virtual void resetScale();
    virtual void animateSquashTwoWay();
    virtual void stackSqueeze();
    virtual void squeeze() { squeezeFactor = 0.98f; }
    virtual void unsqueeze() { squeezeFactor = 1.0f; }
    // Plain objects reset their scale at rest; others bounce and wobble.
    virtual void selectAnimations(bool plain);

    // The speed factor scaled for erasing, and for the landing bounce.
    virtual float eraseStep();
    virtual void beginFrame();
    virtual void onFallStart() {}
    virtual float groundStep();

    Field::IObjField* field;
    int32_t kind = kKindEmpty;
    int32_t state = kStateRest;
    int32_t prevState = kStateRest;
    uint8_t stateJustSet = 0;
    uint8_t links = 0;
    int8_t column;
    int8_t row;
    uint16_t cellIndex;
    float storedY = 0.0f;
    Vec2 position;
    Vec2 drawPosition;
    Vec2 pivot;
    Vec2 scale{1.0f, 1.0f};
    Vec2 drawScale{1.0f, 1.0f};
    uint16_t angle = 0;
    uint8_t alpha = 255;
    uint16_t sprite = 0;
    uint8_t flags = 0;
    uint8_t resting = 0;
    int32_t linkLock = 0;
    float fallFade = 0.0f;
    float rotation = 0.0f;
    int32_t rowOffset = 3;
    int32_t phase = 0;
    float delay = 0.0f;
    float timer = 0.0f;
    Routine stateRoutine = nullptr;
    Routine animA = nullptr;
    Routine animB = nullptr;
    float fallSpeed = 0.0f;
    float fallAccel = 0.0f;
    Vec2 velocity;
    int32_t spin = 0;
    float spinRate = 0.0f;
    float squash = 1.0f;
    float squeezeFactor = 1.0f;
    float bounceScale = 1.0f;
    uint16_t wobblePhase = 0;
    float wobbleAmp = 0.0f;
    float wobbleOffset = 0.0f;
    float bounceTarget = 1.0f;
    float fallStartY = 0.0f;
    float animTime = 0.0f;
    NubiObjBase* prevInColumn = nullptr;
    NubiObjBase* nextInColumn = nullptr;
    uint8_t inColumnList = 0;
    int32_t landSound = 9;
    float eraseSpeedRatio = 1.03f;
    float ojamaEraseSpeedRatio = 1.65f;
    float groundAnimSpeedRatio = 1.0f;
    // Garbage: the blob's index within its column's share of a drop; any but the first
    // lands without the drop effect.
    int32_t noDropEffect = 0;

protected:
    // The landing of the base field with a landing-effect size and the timer a rewound
    // landing starts from.
    void enterLand(float effectSize, float rewindTimer);
    // Vanish instead of landing above the field's hidden-row limit (plus `extraRows`).
    bool vanishAboveLimit(int extraRows, bool alsoWhenHidden);
    // The scale-to-draw-scale rule shared by the resting and moving steps.
    void applyDrawScale();
    // The opening of a classic erasure (phases 0 and 1): 6 ticks of waiting, then 24 ticks
    // blinking two on, two off. True in the tick the blink ends and phase 2 begins.
    bool classicBlink();
    // Wobble, then the scales from the bounce and the squash.
    void wobbleAndScale();
    // The speed factor of the field (1 when there is none).
    float speed() const;
};

// One tick of the landing bounce at step d: the squash sinks for 5 ticks, rises to 1.3 by
// tick 10, then settles back to 1. True when it has settled.
bool bounceModel(float& timer, float& squash, float d);

// n over d: the whole ticks a count of n takes at a step of d (at least 1 tick a unit when
// the step is not positive, so an estimate never divides by 0).
int ticksOver(float n, float d);

// A plain wall object inside the playing area: never moves, never updates, never falls.
class Wall : public NubiObjBase {
public:
    Wall(Field::IObjField* field, int column, int row);
    bool update() override { return true; }
    void setState(int32_t) override {}
    bool isFieldPiece() override { return false; }
};

} // namespace Nubi::Obj
