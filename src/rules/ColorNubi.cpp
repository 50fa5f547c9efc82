/*
 * Runs the landing and erasure of the classic colour blob, on top of the kind and sprite that the
 * plain blob sets. Landing steps through a table of sprite offsets and only then rests, settles
 * and links the blob. Erasure goes through numbered phases: a blink, a wait that ends in the pop,
 * and two last sprites before removal. framesToErase repeats the timings of updateErase, so the
 * two must change together.
 */
#include "rules/ColorNubi.h"

#include "rules/IObjField.h"

namespace Nubi::Obj {

namespace {

constexpr uint8_t kEnd = 255;

// Offset codes 0, 1, 2 show the plain sprite, +23 and +24.
constexpr uint8_t kSequences[6][24] = {
    {1, 1, 1, 0, 2, 2, 0, 1, 1, 1, 0, 2, 2, 0, 1, 1, 0, 2, 0, 1, 1, 1, 1, kEnd},
    {1, 1, 1, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 2, kEnd},
    {1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 2, 2, 1, 0, 2, 2, 0, 2, 2, 2, 2, 2, kEnd},
    {1, 1, 1, 0, 2, 2, 0, 1, 1, 1, 0, 2, 2, 0, 1, 1, 0, 2, 0, 1, 1, 1, 1, kEnd},
    {1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 1, 0, 2, 2, 0, 2, 2, 2, 2, 2, 2, kEnd},
    {1, 1, 0, 2, 2, 2, 0, 1, 1, 0, 2, 2, 2, 0, 0, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd},
};

constexpr uint16_t kOffsetOfCode[3] = {0, 23, 24};

} // namespace

int classicSequenceOffset(int sequence, int tick)
{
    if (tick < 0 || tick >= 24) return -1;
    // Sequence numbers other than colours 2 to 5 and the glint play colour 1's.
    int table = 0;
    if (sequence >= 2 && sequence <= 5) table = sequence - 1;
    else if (sequence == ColorNubiClassic::kGlintSequence) table = 5;
    // The colour tables end at tick 23 and the glint table at tick 15. Offset 0 is a valid sprite,
    // so the end needs the separate value -1.
    const uint8_t code = kSequences[table][tick];
    return code == kEnd ? -1 : kOffsetOfCode[code];
}

ColorNubi::ColorNubi(Field::IObjField* owner, int c, int r, int colour) : NubiObjBase(owner, c, r)
{
    kind = colour;
    sprite = plainSprite(colour);
}

ColorNubiClassic::ColorNubiClassic(Field::IObjField* owner, int c, int r, int colour)
    : ColorNubi(owner, c, r, colour), animSequence(colour)
{
    selectAnimations(true);
}

void ColorNubiClassic::onEnterLand()
{
    if (vanishAboveLimit(0, false)) return;
    field->landingReaction(column, row, 1.0f, landSound);
    timer = 0.0f;
    animTime = 0.0f;
    // Not resting, so not linked, until the landing sequence has played.
    resting = 0;
    position.y = static_cast<float>(row - 3);
}

void ColorNubiClassic::updateLand()
{
    // The time advances by the ground step, so a step above 1 skips table entries and shortens the
    // landing.
    animTime += groundStep();
    const int offset = classicSequenceOffset(animSequence, static_cast<int>(animTime));
    if (offset >= 0) {
        sprite = static_cast<uint16_t>(plainSprite(kind) + offset);
        return;
    }
    sprite = plainSprite(kind);
    animSequence = kind;
    // Set before updateLinks, since canConnect refuses a blob that is not resting.
    resting = 1;
    field->settleObject(this);
    field->updateLinks(this);
    setState(kStateRest);
}

void ColorNubiClassic::onEnterErase()
{
    pivot = {scale.x / 2.0f, scale.y / 2.0f};
    position.x += pivot.x;
    position.y += pivot.y;
    // The link bits pick the joined sprite: kind 2 linked down and right gives 32 + 5 = 37.
    sprite = static_cast<uint16_t>(plainSprite(kind) + links);
    timer = 0.0f;
    phase = 0;
}

void ColorNubiClassic::updateErase()
{
    const float d = eraseStep();
    timer += d;
    if (phase < 2) {
        if (classicBlink()) {
            sprite = eraseSprite(kind);
            field->removeLinks(this);
        }
        return;
    }
    switch (phase) {
    case 2:
        if (timer >= delay + 8.0f) {
            field->raisePop(this);
            // The timer restarts here, so phase 3 lasts its own 6 units whatever the delay was.
            timer = 0.0f;
            phase = 3;
        }
        break;
    default:
        if (timer >= 6.0f) {
            setState(kStateRemoved);
            return;
        }
        // Offset 27 shows while the timer is below 3, then 28 until it reaches 6.
        sprite = static_cast<uint16_t>(plainSprite(kind) + 27 + static_cast<int>(timer / 3.0f));
        break;
    }
}

int ColorNubiClassic::framesToErase()
{
    const float d = eraseStep();
    const float rest = delay + 8.0f;
    // Each case adds the rest of its own phase to the full length of the later ones. With no
    // delay, a fresh erasure covers 6 + 24 + 8 + 6 = 44 timer units.
    switch (phase) {
    case 0: return ticksOver(6.0f - timer, d) + ticksOver(24.0f, d) + ticksOver(rest, d) + ticksOver(6.0f, d);
    case 1: return ticksOver(24.0f - timer, d) + ticksOver(rest, d) + ticksOver(6.0f, d);
    case 2: return ticksOver(rest - timer, d) + ticksOver(6.0f, d);
    case 3: return ticksOver(6.0f - timer, d);
    default: return 0;
    }
}

int ColorNubiClassic::framesToSettle() { return ticksOver(23.0f, groundStep()); }

} // namespace Nubi::Obj
