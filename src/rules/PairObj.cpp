/*
 * Places the blobs of a steered piece and picks their sprites. A glint runs from startGlint
 * through animateSprite, which adds the offset from pairGlintOffset to the kind's plain sprite. A
 * finished glint stays active, so it holds off the axis blink until resetGlint or place clears it.
 */
#include "rules/PairObj.h"

#include "rules/MatchContext.h"

namespace Nubi::Obj {

namespace {

constexpr uint8_t kEnd = 255;
constexpr uint8_t kGlint[PairObj::kGlintFrames] = {1, 1, 0, 2, 2, 2, 0, 1, 1, 0, 2, 2, 2, 0, 0,
                                                   kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd, kEnd};
constexpr uint16_t kOffsetOfCode[3] = {0, 23, 24};

uint32_t matchFrame() { return matchContext() ? matchContext()->getFrameCounter() : 0; }

} // namespace

int pairGlintOffset(int frame)
{
    // Frame 3 has code 2 and gives 24; frame 15 is the first end mark and gives -1.
    if (frame < 0 || frame >= PairObj::kGlintFrames || kGlint[frame] == kEnd) return -1;
    return kOffsetOfCode[kGlint[frame]];
}

PairObj::PairObj(Field::IObjField* owner) : NubiObjBase(owner, 0, 0) {}

void PairObj::rememberCell()
{
    prevColumn = column;
    prevRow = row;
}

void PairObj::place(int newKind, float x, float y)
{
    kind = newKind;
    position = {x, y};
    sprite = plainSprite(newKind);
    storedY = y;
    fallFade = 1.0f;
    // The cast drops the fraction after the shift: x 2.0 and y -0.5 give column 3 and row 2.
    column = static_cast<int8_t>(static_cast<int>(x + 1.0f));
    row = static_cast<int8_t>(static_cast<int>(y + 3.0f));
    setState(kStateFall);
    // Needs the new column and row, so that the previous cell starts equal to the current one.
    rememberCell();
    glintActive = 0;
    glintDone = 0;
    glintFrame = 0;
    sprite = plainSprite(newKind);
    setVisible(false);
    landingY = -1.0f;
    guideY = -1.0f;
    moveOk = 1;
}

void PairObj::startGlint()
{
    if (glintActive) return;
    glintActive = 1;
    glintFrame = 0;
}

void PairObj::setGlintFrame(int n)
{
    glintActive = 1;
    glintDone = 0;
    glintFrame = n;
    sprite = plainSprite(kind);
    const int offset = pairGlintOffset(n);
    if (offset >= 0)
        sprite = static_cast<uint16_t>(sprite + offset);
    else
        glintDone = 1;
}

void PairObj::animateSprite(bool isAxis)
{
    if (glintActive) {
        sprite = plainSprite(kind);
        if (glintDone) return;
        // Counts before the lookup, so a glint from startGlint shows frame 1 first.
        ++glintFrame;
        const int offset = pairGlintOffset(glintFrame);
        if (offset >= 0)
            sprite = static_cast<uint16_t>(sprite + offset);
        else
            glintDone = 1;
        return;
    }
    // Match frames 0 to 7 show the plain sprite, 8 to 15 the one at offset 25.
    if (!isAxis) return;
    // The axis blob blinks with a period of 16 frames.
    sprite = static_cast<uint16_t>(plainSprite(kind) + ((matchFrame() & 8) ? 25 : 0));
}

void PairObj::resetGlint()
{
    glintActive = 0;
    glintDone = 0;
    glintFrame = 0;
    sprite = plainSprite(kind);
}

void PairObj::setKind(int newKind)
{
    kind = newKind;
    sprite = plainSprite(newKind);
}

} // namespace Nubi::Obj
