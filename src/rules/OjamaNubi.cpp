/*
 * Drives how garbage blobs land, fall and get erased, as handlers for the states of the shared
 * blob base. Entering a state resets timer and phase, and the matching update adds the speed to
 * timer until a threshold moves the phase on or ends in kStateRemoved. These fields are reused
 * between states: animTime holds a height while falling and a tick count while blinking. Plain
 * garbage can also be a quarter of a big blob and must be split before it falls or is erased. Hard
 * garbage and hard colours turn into another blob by leaving their cell and asking the field for a
 * new one there.
 */
#include "rules/OjamaNubi.h"

#include "rules/MatchServices.h"
#include "rules/IObjField.h"
#include "rules/PlayerInterface.h"
#include "rules/Score.h"

#include <algorithm>

namespace Nubi::Obj {

namespace {

uint8_t fadeAlpha(float timer, float length)
{
    // Halfway through a length of 20 this gives 127. The clamp matters because timer can overshoot
    // the length, and a negative value must not reach the unsigned cast.
    const float a = 255.0f - timer * 255.0f / length;
    return static_cast<uint8_t>(std::clamp(a, 0.0f, 255.0f));
}

// Two ticks shown, two hidden.
bool blinkShown(float count) { return (static_cast<int>(count) & 2) == 0; }

} // namespace

// ---------------------------------------------------------------------------------------
// The garbage family
// ---------------------------------------------------------------------------------------

OjamaBase::OjamaBase(Field::IObjField* owner, int c, int r, int ojamaKind) : NubiObjBase(owner, c, r)
{
    kind = ojamaKind;
    sprite = plainSprite(ojamaKind);
}

void OjamaBase::enterGarbageLand(int extraRows)
{
    // Classic garbage vanishes one row lower and does not test the hidden flag.
    if (!vanishAboveLimit(extraRows, extraRows == 0)) {
        position.y = static_cast<float>(row - rowOffset);
        field->settleObject(this);
        field->updateLinks(this);
        // When time stands still or runs backwards there is no landing reaction, and the timer
        // starts at 10 instead of 0.
        if (speed() > 0.0f) {
            field->landingReaction(column, row, 1.0f, landSound);
            timer = 0.0f;
        } else {
            phase = 0;
            timer = 10.0f;
        }
    }
    // The impact applies also when the blob vanished above the field.
    if (fallPower > 0) {
        field->startDamageShake(fallPower);
        field->setColumnShake(column, fallPower);
        field->requestVibration(9);
        // Cleared so that a later landing does not shake the field again with the same power.
        fallPower = 0;
    }
    // A different landing sound serves for one landing, then the default returns.
    landSound = 9;
    if (!noDropEffect && !dropEffectShown) {
        if (Effect::Base* effect = field->effects()) effect->ojamaDrop(field->playerSlot(), position.x, position.y);
        // Set even when the field has no effects object, so the effect is not tried again on a
        // later landing.
        dropEffectShown = 1;
    }
}

void OjamaBase::onEnterLand() { enterGarbageLand(0); }

void OjamaBase::updateFall()
{
    NubiObjBase::updateFall();
    // The base update may have changed the state, and streaks belong just to a blob that is still
    // falling.
    if (state == kStateFall) fallStreaks();
}

void OjamaBase::fallStreaks()
{
    if (fallPower < 128 || row < 3) return;
    // The first pass just records the height. After that, streaks appear each time y has grown by
    // at least half a row since the last ones.
    if (!streakRecorded) {
        streakRecorded = 1;
        animTime = position.y;
        return;
    }
    if (position.y - animTime < 0.5f) return;
    animTime = position.y;
    Effect::Base* effect = field->effects();
    if (!effect) return;
    for (int side = -1; side <= 1; side += 2) {
        const FieldCell* cell = field->cellAt(column + side, row);
        // A side gets a streak when its cell exists, has a kind other than empty and holds no
        // object.
        if (!cell || cell->kind == kKindEmpty || cell->object) continue;
        // The streaks hang off the row's shifted x: the left one at it, the right one just
        // beyond the blob's right edge.
        const float xOffset = field->getRowOffset(row) + (side > 0 ? 1.125f : 0.0f);
        effect->ojamaFall(field->playerSlot(), position.x, position.y, xOffset);
    }
}

void OjamaBase::countErasedBlob()
{
    Player::IPlayer* player = field->getPlayer();
    if (Score::IBase* score = player ? player->getScore() : nullptr) score->countErased(kind, 1);
}

// ---------------------------------------------------------------------------------------
// Garbage and big garbage
// ---------------------------------------------------------------------------------------

OjamaNubi::OjamaNubi(Field::IObjField* owner, int c, int r) : OjamaBase(owner, c, r, kKindOjama) {}

bool OjamaNubi::update()
{
    // A blob at rest in row 1 or a lower-numbered row does not add to the field's step count,
    // while a moving one there does.
    if (!(resting && row <= 1)) field->countStep();
    return NubiObjBase::update();
}

void OjamaNubi::onEnterFall()
{
    // Split first, so that the quarters can fall separately.
    splitBig();
    OjamaBase::onEnterFall();
}

void OjamaNubi::onEnterErase()
{
    // Must come before the count, which uses the blob's current kind: each quarter is then scored
    // as plain garbage and not as big garbage.
    splitBig();
    if (countOnErase) countErasedBlob();
    if (speed() >= 0.0f) {
        timer = 0.0f;
        phase = 0;
    } else {
        // Running backwards, the erase is entered at its end, fully faded with the timer at 20,
        // and rewindErase counts down from there.
        alpha = 0;
        timer = 20.0f;
        phase = 1;
    }
}

void OjamaNubi::updateErase()
{
    const float raw = speed();
    if (raw < 0.0f) {
        rewindErase();
        return;
    }
    // The ratio applies going forwards; rewindErase uses the bare speed. At speed and ratio 1 the
    // wait takes 16 ticks and the fade 20, so the blob is removed after 36.
    timer += raw * ojamaEraseSpeedRatio;
    if (phase == 0) {
        if (timer >= 16.0f) {
            if (popOnErase) field->raisePop(this);
            phase = 1;
            timer = 0.0f;
        }
        return;
    }
    alpha = fadeAlpha(timer, 20.0f);
    if (timer >= 20.0f) setState(kStateRemoved);
}

void OjamaNubi::rewindErase()
{
    // The forward phases in reverse: the fade counts from 20 to 0, then the wait from 16 to 0,
    // after which the blob rests again.
    timer += speed();
    if (phase == 1) {
        alpha = fadeAlpha(timer, 20.0f);
        if (timer <= 0.0f) {
            alpha = 255;
            timer = 16.0f;
            phase = 0;
        }
        return;
    }
    if (timer <= 0.0f) setState(kStateRest);
}

void OjamaNubi::joinBig(int type)
{
    // Each quarter links to the other quarters beside and below or above it.
    static constexpr uint8_t kQuarterLinks[5] = {0, kLinkRight | kLinkDown, kLinkLeft | kLinkDown,
                                                 kLinkRight | kLinkUp, kLinkLeft | kLinkUp};
    // Types 1 to 4 are the top left, top right, bottom left and bottom right quarters. Just this
    // quarter is changed, so the call is needed once for each of the four.
    if (type < 1 || type > 4) return;
    kind = kKindBigOjama;
    sprite = 164;
    joinType = type;
    links |= kQuarterLinks[type];
}

void OjamaNubi::makePlain()
{
    // Undoes joinBig for this one blob and drops all its links, including those to blobs outside
    // the big one. The kind stored in the cell is separate, and splitBig updates it.
    kind = kKindOjama;
    sprite = plainSprite(kKindOjama);
    joinType = 0;
    setVisible(true);
    squash = 1.0f;
    squeezeFactor = 1.0f;
    bounceScale = 1.0f;
    links = 0;
}

void OjamaNubi::splitBig()
{
    // Splitting also resets the join type of the quarters it finds, so when each of them later
    // falls or is erased, its own call ends here.
    if (joinType < 1 || joinType > 4) return;
    // The other three quarters lie right or left, and below or above, of this one.
    const int dx = joinType == 1 || joinType == 3 ? 1 : -1;
    const int dy = joinType <= 2 ? 1 : -1;
    // A type 4 quarter at column 3, row 5 looks at (2, 5), (3, 4) and (2, 4).
    const int others[3][2] = {{column + dx, row}, {column, row + dy}, {column + dx, row + dy}};
    for (const auto& at : others) {
        FieldCell* cell = field->cellAt(at[0], at[1]);
        // A quarter that is already gone is left alone.
        if (!cell || !cell->object || cell->object->getJoinType() == 0) continue;
        // The cast depends on a nonzero join type belonging to an OjamaNubi, which is why the join
        // type is tested first.
        static_cast<OjamaNubi*>(cell->object)->makePlain();
        cell->kind = kKindOjama;
    }
    makePlain();
    // The cell may already be empty or hold another object, whose kind must not be overwritten.
    if (FieldCell* own = field->cellAt(column, row); own && own->object == this) own->kind = kKindOjama;
}

// ---------------------------------------------------------------------------------------
// Classic garbage
// ---------------------------------------------------------------------------------------

OjamaNubiClassic::OjamaNubiClassic(Field::IObjField* owner, int c, int r) : OjamaBase(owner, c, r, kKindOjama)
{
    selectAnimations(true);
}

void OjamaNubiClassic::onEnterRest() { stateRoutine = &NubiObjBase::updateRest; }

void OjamaNubiClassic::updateRest() { sprite = static_cast<uint16_t>(field->getIdleSprite()); }

void OjamaNubiClassic::onEnterErase()
{
    if (countOnErase) countErasedBlob();
    // The blink counts on from the tick count the blob kept (its last fall streak's y).
    timer = 0.0f;
    phase = 0;
}

void OjamaNubiClassic::updateErase()
{
    timer += eraseStep();
    // Phases 0 and 1 are left to classicBlink; from phase 2 on the blob fades over 24.
    if (phase < 2) {
        classicBlink();
        return;
    }
    alpha = fadeAlpha(timer, 24.0f);
    if (timer >= 24.0f) setState(kStateRemoved);
}

int OjamaNubiClassic::framesToErase()
{
    const float d = eraseStep();
    // Adds the rest of the current phase to the full phases after it: lengths 6, 24 and 24, so 54
    // from the start at a step of 1. These lengths have to agree with the thresholds used while
    // erasing.
    switch (phase) {
    case 0: return ticksOver(6.0f - timer, d) + 2 * ticksOver(24.0f, d);
    case 1: return ticksOver(24.0f - timer, d) + ticksOver(24.0f, d);
    default: return ticksOver(24.0f - timer, d);
    }
}

// ---------------------------------------------------------------------------------------
// Hard garbage
// ---------------------------------------------------------------------------------------

HardOjama::HardOjama(Field::IObjField* owner, int c, int r) : OjamaBase(owner, c, r, kKindHardOjama)
{
    selectAnimations(true);
}

void HardOjama::setState(int32_t newState)
{
    // Handled here without the base class, so that onEnterErase runs and the hit is counted before
    // setState returns.
    if (newState == kStateErase && state == kStateErase) {
        // Erased again while erasing: another hit.
        prevState = state;
        stateJustSet = 1;
        onEnterErase();
        return;
    }
    NubiObjBase::setState(newState);
}

void HardOjama::onEnterErase()
{
    // A third hit finds the blob already being destroyed.
    if (hits >= 2) return;
    // The first hit starts the change to plain garbage, the second the destruction. Both restart
    // the timers, so a second hit at timer 30 cancels the change that was due at 36. Just the
    // second is scored here; after a single hit, the replacement blob is told to count itself when
    // erased.
    ++hits;
    if (hits == 2) {
        countErasedBlob();
        phase = 10;
    } else {
        phase = 0;
    }
    timer = 0.0f;
    animTime = 0.0f;
}

void HardOjama::updateErase()
{
    const float d = speed() * ojamaEraseSpeedRatio;
    timer += d;
    animTime += d;
    switch (phase) {
    case 0:
        // Switches sprite every two ticks: hard at 0 and 1, plain at 2 and 3.
        sprite = (static_cast<int>(animTime) / 2) & 1 ? plainSprite(kKindOjama) : plainSprite(kKindHardOjama);
        if (timer >= 36.0f) {
            // Detached first, so the new blob finds its cell free.
            field->removeFromCell(this);
            // The field may answer with no blob, but this one is removed in either case.
            if (NubiObjBase* garbage = field->setCell(column, row, kKindOjama, kStateRest))
                garbage->setCountOnErase(true);
            setState(kStateRemoved);
        }
        break;
    case 10:
        setVisible(blinkShown(animTime));
        if (timer >= 16.0f) {
            // The blink can end on a hidden tick, and the next sprite has to be seen.
            setVisible(true);
            sprite = eraseSprite(kKindHardOjama);
            phase = 11;
            timer = 0.0f;
        }
        break;
    case 11:
        if (timer >= 8.0f) {
            field->playVoice(25);
            if (Effect::Base* effect = field->effects())
                effect->hardOjamaEye(field->playerSlot(), position.x, position.y);
            setVisible(false);
            phase = 12;
            timer = 0.0f;
        }
        break;
    default:
        // The blob stays on, invisible, for 12 more ticks, which makes 36 for the whole
        // destruction at a step of 1.
        if (timer >= 12.0f) setState(kStateRemoved);
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Hard colours
// ---------------------------------------------------------------------------------------

NubiHardColor::NubiHardColor(Field::IObjField* owner, int c, int r, int hardKind)
    : OjamaBase(owner, c, r, hardKind), plainColour(hardKind - 8)
{
    selectAnimations(true);
}

void NubiHardColor::onEnterErase()
{
    timer = 0.0f;
    animTime = 0.0f;
    phase = 0;
}

void NubiHardColor::updateErase()
{
    const float d = eraseStep();
    timer += d;
    animTime += d;
    const uint16_t colourSprite = plainSprite(plainColour);
    // Alternates every two ticks between the plain colour's sprite and the one 30 further on.
    sprite = (static_cast<int>(animTime) / 2) & 1 ? static_cast<uint16_t>(colourSprite + 30) : colourSprite;
    if (timer < 36.0f) return;
    // The cell has to be given up before the plain blob is made in it. The new blob starts at
    // rest, so this hit removes the hard shell and leaves the colour, whose kind is the hard kind
    // less 8, in place.
    field->removeFromCell(this);
    field->setCell(column, row, plainColour, kStateRest);
    setState(kStateRemoved);
}

} // namespace Nubi::Obj
