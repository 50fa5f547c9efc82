/*
 * Drives the falling, landing, resting, erasing and scattering of a field object. setState()
 * installs a member-function routine for the state and runs its entry operation; update() then
 * calls that routine once a tick, hands a removed object to the field, and otherwise derives the
 * drawing values from position, scale and the resting animations. The routines share timer, phase,
 * delay, squash and scale, whose meaning depends on the current state. Falls, landings and
 * erasures branch to a rewind variant when the speed factor is negative. The estimates at the end
 * predict durations without changing the object.
 */
#include "rules/NubiObjBase.h"

#include "rules/NubiObjPool.h"
#include "rules/IObjField.h"
#include "rules/RuleRecord.h"
#include "runtime/ParameterEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Nubi::Obj {

namespace {

// Long enough for any fall or bounce of the field; keeps a broken speed from spinning.
constexpr int kEstimateLimit = 100000;

} // namespace

// Adding d - 1 before the truncating division rounds up for whole numbers: n 5 at d 2 gives 6 / 2
// = 3 ticks.
int ticksOver(float n, float d)
{
    if (n <= 0.0f) return 0;
    if (d <= 0.0f) d = 1.0f;
    return static_cast<int>((n + d - 1.0f) / d);
}

// Works only on the values passed in, so updateLand() can run it on the object and
// framesToSettle() on copies. At d = 1 from squash 1, five ticks reach 0.5, five more reach 1.3,
// and about four steps of 0.075 bring it back to 1.
bool bounceModel(float& timer, float& squash, float d)
{
    // The tick's phase is read before the timer moves on, so the first five ticks all sink.
    bool settled = false;
    if (timer < 5.0f) {
        squash = std::max(squash - d * 0.1f, 0.5f);
    } else if (timer < 10.0f) {
        squash = std::min(squash + d * 0.16f, 1.3f);
    } else {
        squash -= d * 0.075f;
        if (squash <= 1.0f) {
            squash = 1.0f;
            settled = true;
        }
    }
    timer += d;
    return settled;
}

// Cells are numbered eight to a row, and column 1, row 3 is the drawing origin: that cell has
// index 1 + 3 * 8 = 25 and position (0, 0). The call to selectAnimations() here runs the base
// version even for a derived class, so a class wanting another choice must select again in its own
// constructor, as Wall does.
NubiObjBase::NubiObjBase(Field::IObjField* owner, int c, int r)
    : field(owner), column(static_cast<int8_t>(c)), row(static_cast<int8_t>(r)),
      cellIndex(static_cast<uint16_t>(c + r * 8))
{
    position = {static_cast<float>(c - 1), static_cast<float>(r - 3)};
    drawPosition = position;
    selectAnimations(false);
}

float NubiObjBase::speed() const { return field ? field->getSpeedFactor() : 1.0f; }

void NubiObjBase::setMarked(bool on)
{
    if (on) flags |= kFlagMarked;
    else flags &= static_cast<uint8_t>(~kFlagMarked);
}

void NubiObjBase::setVisible(bool on)
{
    if (on) flags &= static_cast<uint8_t>(~kFlagHidden);
    else flags |= kFlagHidden;
}

// ---------------------------------------------------------------------------------------
// The tick and the state machine
// ---------------------------------------------------------------------------------------

void NubiObjBase::beginFrame()
{
    float value;
    // A ratio changes only when the lookup succeeds; otherwise the object keeps the one it had.
    if (paramLookupFloat("NubiEraseSpeedRatio", &value)) eraseSpeedRatio = value;
    if (paramLookupFloat("OjamaNubiEraseSpeedRatio", &value)) ojamaEraseSpeedRatio = value;
    if (paramLookupFloat("GroundAnimSpeedRatio", &value)) groundAnimSpeedRatio = value;
    // setState() has already stored the old state in prevState, so the first tick after a change
    // only clears the flag. That leaves the transition visible for one tick before prevState
    // catches up with state.
    if (stateJustSet)
        stateJustSet = 0;
    else
        prevState = state;
}

bool NubiObjBase::update()
{
    beginFrame();
    if (stateRoutine) (this->*stateRoutine)();
    // Tested after the routine, because the routine itself may have ended in removal.
    if (state == kStateRemoved) {
        // The field may delete the object here: nothing of it is touched afterwards.
        if (field) field->deleteObject(this);
        return false;
    }
    // A landing object counts as resting too, so its squash from updateLand() is turned into a
    // scale here. animA runs before animB, so a squeezeFactor set by animB reaches the bouncing
    // scale only in the next tick. The wobble moves only the drawn x, never the position.
    if (resting) {
        if (animA) (this->*animA)();
        if (animB) (this->*animB)();
        if (field) field->computeLandingY(this);
        drawPosition = position;
        drawPosition.x += wobbleOffset;
        return true;
    }
    // The erase scale is copied directly: applyDrawScale() would turn a shrunken 0.5 into a width
    // of 1.5.
    if (state == kStateErase) {
        drawPosition.x = position.x;
        drawScale = scale;
        return true;
    }
    if (animB) (this->*animB)();
    drawPosition = position;
    applyDrawScale();
    return true;
}

void NubiObjBase::setState(int32_t newState)
{
    prevState = state;
    stateJustSet = 1;
    // Asking for the running state again does not restart it, though prevState and the flag are
    // already updated. A state without a routine, such as rest, does run its entry operation
    // again.
    if (stateRoutine && newState == state) return;
    state = newState;
    // The routine is installed before the entry operation, which may change state again.
    switch (newState) {
    case kStateRest:
        stateRoutine = nullptr;
        resting = 1;
        onEnterRest();
        break;
    case kStateLand:
        resting = 1;
        stateRoutine = &NubiObjBase::updateLand;
        onEnterLand();
        break;
    case kStateFall:
        resting = 0;
        stateRoutine = &NubiObjBase::updateFall;
        onEnterFall();
        break;
    // Only the state value changes; resting and the installed routine stay as they were.
    case kStateCarried:
        break;
    case kStateErase:
        resting = 0;
        stateRoutine = &NubiObjBase::updateErase;
        onEnterErase();
        break;
    case kStateScatter:
        resting = 0;
        stateRoutine = &NubiObjBase::updateScatter;
        onEnterScatter();
        break;
    // Removal ends up here. When onEnterLand() decides to vanish, this nested call clears the
    // routine set just before, and the outer call must not set it again.
    default:
        resting = 0;
        stateRoutine = nullptr;
        break;
    }
}

float NubiObjBase::eraseStep() { return speed() * eraseSpeedRatio; }

float NubiObjBase::groundStep() { return speed() * groundAnimSpeedRatio; }

// ---------------------------------------------------------------------------------------
// Falling
// ---------------------------------------------------------------------------------------

void NubiObjBase::onEnterFall()
{
    if (field) field->removeLinks(this);
    onFallStart();
    fallFade = 1.0f;
    if (field) {
        fallSpeed = field->initialFallSpeed();
        fallAccel = field->initialFallAccel();
    }
    timer = 0.0f;
    animTime = 0.0f;
    storeY();
    // A rewound fall keeps the old start height, since that is where rewindFall() has to stop.
    if (speed() >= 0.0f) fallStartY = position.y;
}

void NubiObjBase::updateFall()
{
    // The object leaves its cell before moving and is placed again afterwards, so the cell follows
    // the position. The support test comes last, on the new cell, and also runs while the delay is
    // still counting.
    field->removeFromCell(this);
    const float d = speed();
    if (d < 0.0f) {
        rewindFall();
        return;
    }
    if (delay > 0.0f) {
        delay -= d;
    } else {
        position.y += fallSpeed * d;
        // The speed is raised after the move and capped at 0.5, so at factor 1 an object falls at
        // most half a cell a tick once the cap applies.
        fallSpeed = std::min(fallSpeed + fallAccel * d, 0.5f);
    }
    field->placeObject(this);
    if (field->isSupported(this)) setState(kStateLand);
}

void NubiObjBase::rewindFall()
{
    const float d = speed();
    position.y += d * fallSpeed;
    if (position.y > fallStartY) {
        field->placeObject(this);
        return;
    }
    // Clamping to the start height removes any overshoot of the last step before the object is
    // settled there.
    position.y = fallStartY;
    setState(kStateRest);
    field->settleObject(this);
}

// ---------------------------------------------------------------------------------------
// Landing
// ---------------------------------------------------------------------------------------

bool NubiObjBase::vanishAboveLimit(int extraRows, bool alsoWhenHidden)
{
    // Rows count downwards, so a smaller row is higher: with a top row of 2 and no extra rows,
    // rows 0 and 1 vanish. On true the object is already in the removed state and the caller must
    // stop.
    const int limit = field ? field->getTopRow() + extraRows : extraRows;
    if (row < limit || (alsoWhenHidden && !isVisible())) {
        setState(kStateRemoved);
        return true;
    }
    return false;
}

void NubiObjBase::enterLand(float effectSize, float rewindTimer)
{
    if (vanishAboveLimit(0, true)) return;
    // Snaps the fall to the exact cell height: row 14 with the offset 3 gives y 11. This precedes
    // settling and linking.
    position.y = static_cast<float>(row - rowOffset);
    field->settleObject(this);
    field->updateLinks(this);
    if (speed() > 0.0f) {
        field->landingReaction(column, row, effectSize, landSound);
        timer = 0.0f;
    } else {
        // A rewound landing starts at the end of the bounce, and its reaction is left to
        // rewindLand().
        phase = 0;
        timer = rewindTimer;
    }
}

void NubiObjBase::onEnterLand() { enterLand(1.0f, 10.0f); }

void NubiObjBase::updateLand()
{
    const float d = groundStep();
    if (d < 0.0f) {
        rewindLand();
        return;
    }
    if (bounceModel(timer, squash, d)) setState(kStateRest);
}

void NubiObjBase::rewindLand()
{
    // Here d is negative, so adding it counts down and subtracting it grows. At d = -1 from squash
    // 1, the squash climbs to 1.3 in about four ticks, the timer jumps to 9, four ticks bring it
    // down to 0.66, and four more take it past 1, where the fall resumes.
    const float d = groundStep();
    // Phase 0 waits out the delay, then raises the landing reaction once; phase 1 keeps it from
    // repeating.
    if (phase == 0) {
        if (delay > 0.0f) {
            delay += d;
            return;
        }
        field->landingReaction(column, row, 1.0f, landSound);
        phase = 1;
    }
    if (timer >= 10.0f) {
        squash -= d * 0.075f;
        if (squash >= 1.3f) {
            squash = 1.3f;
            timer = 9.0f;
        }
        return;
    }
    timer += d;
    if (timer >= 5.0f) {
        squash = std::max(squash + d * 0.16f, 0.5f);
        return;
    }
    squash -= d * 0.1f;
    if (squash > 1.0f) {
        squash = 1.0f;
        field->removeLinks(this);
        setState(kStateFall);
    }
}

// ---------------------------------------------------------------------------------------
// Resting animations
// ---------------------------------------------------------------------------------------

void NubiObjBase::applyDrawScale()
{
    // Width makes up for height, but never drops below 1: a height of 0.5 draws 1.5 wide, while
    // 1.3 would give 0.7 and is held at 1.
    drawScale.y = scale.y * squeezeFactor;
    drawScale.x = 2.0f - drawScale.y;
    if (drawScale.x < 1.0f) drawScale.x = 1.0f;
}

void NubiObjBase::wobbleAndScale()
{
    if (wobbleAmp > 0.0f) {
        wobbleOffset = wobbleAmp * tableSine(wobblePhase) * 0.5f;
        wobbleAmp *= 240.0f / 256.0f;
        // The 16-bit phase wraps after eight steps of 8192, so the swing repeats every eight ticks
        // while the amplitude loses a sixteenth each tick. The cutoff below ends it cleanly at
        // offset 0.
        wobblePhase = static_cast<uint16_t>(wobblePhase + 8192);
        if (wobbleAmp <= 1.0f / 512.0f) {
            wobbleAmp = 0.0f;
            wobbleOffset = 0.0f;
            wobblePhase = 0;
        }
    }
    // The blow from press() and the landing squash multiply; the floor keeps the height above
    // zero.
    scale.y = std::max(bounceScale * squash, 0.02f);
    scale.x = 2.0f - scale.y;
    applyDrawScale();
}

void NubiObjBase::animateSquash()
{
    // Closes about a fifth of the gap each tick, so 0.5 becomes about 0.6. Within 0.02 of 1 it
    // snaps, because the approach alone would only creep closer.
    bounceScale += (1.0f - bounceScale) * 52.0f / 256.0f;
    const float gap = 1.0f - bounceScale;
    if (gap * gap <= 0.0004f) bounceScale = 1.0f;
    wobbleAndScale();
}

void NubiObjBase::animateSquashTwoWay()
{
    if (speed() > 0.0f) {
        animateSquash();
        // Keeping the target level with the scale gives a later rewind its starting point.
        bounceTarget = bounceScale;
        return;
    }
    if (std::fabs(bounceTarget - 1.0f) <= 1.0f / 8388608.0f) {
        bounceScale = 1.0f;
    } else {
        // With scale 1 and target 0.5, the first pass gives about 0.6 and the second about 0.28,
        // which is held at 0.5. The target then returns to 1, so the next tick restores the full
        // scale.
        for (int i = 0; i < 2; ++i) {
            bounceScale = bounceScale * 205.0f / 256.0f - 0.2f;
            if (bounceScale <= bounceTarget) {
                bounceScale = bounceTarget;
                bounceTarget = 1.0f;
            }
        }
    }
    wobbleAndScale();
}

void NubiObjBase::resetScale()
{
    scale = {1.0f, 1.0f};
    drawScale = scale;
    squeezeFactor = 1.0f;
    // The fade set to 1 by onEnterFall() runs out over about 24 ticks, regardless of the speed
    // factor.
    if (fallFade > 0.0f) fallFade = std::max(fallFade - 1.0f / 24.0f, 0.0f);
}

void NubiObjBase::stackSqueeze()
{
    if (field) field->stackSqueeze(this);
}

void NubiObjBase::selectAnimations(bool plain)
{
    // The choice is made from the field's settings at this moment; a later change takes effect
    // only when this is called again.
    if (plain)
        animA = &NubiObjBase::resetScale;
    else
        animA = field && field->restingAnimSelector() == 1 ? &NubiObjBase::animateSquashTwoWay
                                                           : &NubiObjBase::animateSquash;
    const bool stacked = field && (field->ruleFlags() & kRuleBlazeObjects);
    if (stacked)
        animB = plain ? &NubiObjBase::squeeze : &NubiObjBase::stackSqueeze;
    else
        animB = &NubiObjBase::unsqueeze;
}

void NubiObjBase::press(float amount)
{
    // In reverse play the blow goes to the target, which animateSquashTwoWay() moves the scale
    // towards.
    if (speed() > 0.0f)
        bounceScale = std::max(bounceScale - amount, 0.02f);
    else
        bounceTarget = std::max(bounceTarget - amount, 0.02f);
}

// Taking the larger amplitude keeps a weak shake from cutting a stronger one short.
void NubiObjBase::shake(float amplitude) { wobbleAmp = std::max(wobbleAmp, amplitude); }

// ---------------------------------------------------------------------------------------
// Erasing
// ---------------------------------------------------------------------------------------

void NubiObjBase::onEnterErase()
{
    sprite = eraseSprite(kind);
    if (field) field->removeLinks(this);
    // Moves the position to the object's centre, half its scale along each axis; rewindErase()
    // takes the pivot off again at the end.
    pivot = {scale.x / 2.0f, scale.y / 2.0f};
    position.x += pivot.x;
    position.y += pivot.y;
    if (speed() >= 0.0f) {
        timer = 0.0f;
        phase = 0;
    } else {
        // Reverse play enters at the values the forward erasure ends with: scale 0.5 and the timer
        // at its limit.
        phase = 1;
        scale = {0.5f, 0.5f};
        timer = delay + 12.0f;
        pivot = {scale.x / 2.0f, scale.y / 2.0f};
    }
}

void NubiObjBase::updateErase()
{
    const float d = eraseStep();
    if (d < 0.0f) {
        rewindErase();
        return;
    }
    // At step 1 without delay, 12 ticks of waiting are followed by 4 growing to 1.25 and 8
    // shrinking to 0.5, 24 in all. A delay lengthens the last part at 0.5.
    if (phase == 0) {
        timer += d;
        if (timer >= 12.0f) {
            timer = 0.0f;
            phase = 1;
        }
    } else if (timer < 4.0f) {
        timer += d;
        scale.x = std::min(scale.x + d / 16.0f, 1.25f);
    } else {
        scale.x = std::max(scale.x - d * 0.09375f, 0.5f);
        timer += d;
        if (timer >= delay + 12.0f) {
            scale.y = scale.x;
            // The pop is raised while the object is still in the erase state, before update()
            // passes it to the field for deletion.
            field->raisePop(this);
            setState(kStateRemoved);
            return;
        }
    }
    scale.y = scale.x;
    pivot = {scale.x / 2.0f, scale.y / 2.0f};
}

bool NubiObjBase::classicBlink()
{
    // The caller must advance timer; only animTime moves here, by one a call. Bit 1 of it hides
    // the object at counts 2 and 3 and shows it at 4 and 5, and the end makes it visible whatever
    // the count.
    if (phase == 0) {
        if (timer >= 6.0f) {
            timer = 0.0f;
            phase = 1;
        }
        return false;
    }
    animTime += 1.0f;
    setVisible((static_cast<int>(animTime) & 2) == 0);
    if (timer < 24.0f) return false;
    setVisible(true);
    timer = 0.0f;
    phase = 2;
    return true;
}

void NubiObjBase::rewindErase()
{
    const float d = eraseStep();
    if (phase == 1) {
        timer += d;
        if (timer >= 4.0f)
            scale.x = std::min(scale.x - d * 0.09375f, 1.25f);
        else
            scale.x = std::max(scale.x + d / 16.0f, 1.0f);
        // The scale is back at 1 by now, so the waiting part is rewound from its full 12 ticks.
        if (timer <= 0.0f) {
            phase = 0;
            timer = 12.0f;
        }
    } else {
        timer += d;
        if (timer <= 0.0f) {
            position.x -= pivot.x;
            position.y -= pivot.y;
            scale = {1.0f, 1.0f};
            pivot = {0.0f, 0.0f};
            // The link bits are added to the plain sprite number, so the object gets back the look
            // that matches its links.
            sprite = static_cast<uint16_t>(plainSprite(kind) + links);
            setState(kStateRest);
            return;
        }
    }
    scale.y = scale.x;
    pivot = {scale.x / 2.0f, scale.y / 2.0f};
}

// ---------------------------------------------------------------------------------------
// Scattering
// ---------------------------------------------------------------------------------------

void NubiObjBase::onEnterScatter()
{
    field->removeLinks(this);
    sprite = eraseSprite(kind);
    pivot = {scale.x / 2.0f, scale.y / 2.0f};
    position.x += pivot.x;
    position.y += pivot.y;
    // The draws are made one statement at a time so every peer takes them in this order.
    const int h = (field->getStoredWidth() - 2) / 2;
    const int e = field->random(2 * h);
    velocity.x = (2.0f * column - 2.0f * h - 1.0f - static_cast<float>(e - h) / 3.0f) * 0.0625f;
    const int fall = field->random(40);
    velocity.y = -static_cast<float>(fall) / 100.0f;
    const int turn = field->random(4096);
    spin = 4096 + turn;
    if (velocity.x > 0.0f) spin = -spin;
    const int rate = field->random(40);
    spinRate = static_cast<float>(rate + 20) / 10.0f;
}

void NubiObjBase::updateScatter()
{
    // These steps ignore the speed factor, so scattering is not rewound.
    position.x += velocity.x;
    position.y += velocity.y;
    velocity.y += 1.0f / 15.0f;
    scale.x = std::min(scale.x + spinRate / 50.0f, 1.2f);
    scale.y = scale.x;
    angle = static_cast<uint16_t>(angle + spin);
    rotation -= spinRate;
    const float width = static_cast<float>(field->getStoredWidth());
    const float heightCells = static_cast<float>(field->getStoredHeight());
    const bool outside = position.x < 0.0f || position.x > width - 1.0f || position.y < 0.0f ||
                         position.y > heightCells - 4.5f;
    if (!outside) return;
    // Fading happens only on ticks outside the field. From 255, eight steps of 31 leave 7 and the
    // ninth such tick removes the object; testing first keeps the byte from wrapping.
    if (alpha <= 31) {
        setState(kStateRemoved);
        return;
    }
    alpha = static_cast<uint8_t>(alpha - 31);
}

// ---------------------------------------------------------------------------------------
// Estimates
// ---------------------------------------------------------------------------------------

int NubiObjBase::framesToErase()
{
    const float d = eraseStep();
    // Phase 0 adds the rest of the wait to the whole second phase, matching updateErase(): a fresh
    // erasure at step 1 without delay gives 12 + 12 = 24.
    if (phase == 0) return (timer < 12.0f ? ticksOver(12.0f - timer, d) : 0) + ticksOver(delay + 12.0f, d);
    if (phase == 1) return ticksOver(delay + 12.0f - timer, d);
    return 0;
}

int NubiObjBase::framesToLand(float distance, float delayTicks)
{
    float d = speed();
    if (d <= 0.0f) d = 1.0f;
    float y = 0.0f;
    float v = field ? field->initialFallSpeed() : 0.5f;
    const float a = field ? field->initialFallAccel() : 0.5f;
    // Replays the steps of updateFall() on local values. At scale 1 the loop ends when y reaches
    // distance: one cell at speed 0.5 takes 2 ticks, or 5 with a delay of 3. Stopped or reversed
    // play is estimated at factor 1.
    const float goal = distance + 1.0f;
    int ticks = 0;
    while (y + scale.y < goal && ticks < kEstimateLimit) {
        ++ticks;
        if (delayTicks > 0.0f) {
            delayTicks -= d;
            continue;
        }
        y += v * d;
        v = std::min(v + a * d, 0.5f);
        // A fall that cannot move any more never lands; stop counting.
        if (v <= 0.0f) break;
    }
    return ticks;
}

int NubiObjBase::framesToSettle()
{
    float d = groundStep();
    if (d <= 0.0f) d = 1.0f;
    // An object not yet landing is estimated from the start of the bounce.
    float t = state == kStateLand ? timer : 0.0f;
    float s = squash;
    int ticks = 0;
    while (ticks < kEstimateLimit) {
        ++ticks;
        if (bounceModel(t, s, d)) break;
    }
    return ticks;
}

// ---------------------------------------------------------------------------------------
// Wall
// ---------------------------------------------------------------------------------------

Wall::Wall(Field::IObjField* owner, int c, int r) : NubiObjBase(owner, c, r)
{
    // Since Wall ignores setState(), it keeps the initial rest state and never counts as busy.
    kind = kKindWall;
    sprite = plainSprite(kKindWall);
    selectAnimations(true);
}

// ---------------------------------------------------------------------------------------
// Where objects live
// ---------------------------------------------------------------------------------------

void* NubiObjBase::operator new(size_t size) { return operator new(size, nullptr); }

// Both forms of new go through the pool's allocate, even with a null pool, so release can treat
// every object alike.
void* NubiObjBase::operator new(size_t size, NubiObjPool* pool)
{
    // The global operator new throws where the heap has no room, as it always did here.
    return NubiObjPool::allocate(pool, size, [](size_t bytes) { return ::operator new(bytes); });
}

void NubiObjBase::operator delete(void* pointer)
{
    NubiObjPool::release(pointer, [](void* block) { ::operator delete(block); });
}

// The language calls this form when a constructor throws after a pool allocation; it returns the
// memory the same way as an ordinary delete.
void NubiObjBase::operator delete(void* pointer, NubiObjPool*) { operator delete(pointer); }

} // namespace Nubi::Obj
