/*
 * Draws shapes and colours along two positions, shapeIndex and colourPos, and builds pieces from
 * them. makePiece takes one shape and then one to four colours, so its draws decide what later
 * pieces get. Override lists replace the buffer or the shape list but move the same positions.
 * After reset has filled the first two following pieces, advance makes the third and starts the
 * shift, and updateShift ends it by moving the first into play.
 */
#include "rules/Next.h"

#include "rules/ColorBuf.h"
#include "rules/MatchContext.h"
#include "rules/PlayerInterface.h"
#include "runtime/Memory.h"

namespace Nubi::Next {

Base::Base(TaskBase* owner, Player::IPlayer* owningPlayer)
    : WorkClass(owner), player(owningPlayer), buffer(matchContext() ? matchContext()->getColourBuffer(0) : nullptr)
{
    for (uint32_t& shape : shapes)
        shape = 0x201;
}

void Base::setShapeList(const uint32_t* shapes16)
{
    if (!shapes16) return;
    for (int i = 0; i < kShapeCount; ++i)
        shapes[i] = shapes16[i];
}

void Base::setColourCount(int n)
{
    // The clamp comes before the narrowing to a byte: 260 becomes 5, where the bare cast would
    // give 4.
    colourCount = static_cast<uint8_t>(n < 1 ? 1 : (n > 5 ? 5 : n));
}

void Base::setColourBuffer(ColorBuf::Base* newBuffer)
{
    // colourPos is kept, so drawing goes on from the same position in the new buffer.
    if (newBuffer) buffer = newBuffer;
}

Normal::Normal(TaskBase* owner, Player::IPlayer* owningPlayer) : Base(owner, owningPlayer) {}

Normal::~Normal()
{
    freeColourOverride();
    freeShapeOverride();
}

void Normal::freeColourOverride()
{
    memFree(colourOverride);
    colourOverride = nullptr;
    colourOverrideCount = 0;
}

void Normal::freeShapeOverride()
{
    memFree(shapeOverride);
    shapeOverride = nullptr;
    shapeOverrideCount = 0;
}

int Normal::drawColour()
{
    if (colourOverride) {
        // A list set while the walk stood beyond its length is read from its start.
        if (colourPos >= colourOverrideCount) colourPos = 0;
        const int id = colourOverride[colourPos];
        ++colourPos;
        if (colourPos >= colourOverrideCount) {
            // The walk does not resume where the list took over: the next draw reads the buffer
            // from position 0.
            freeColourOverride();
            colourPos = 0;
        }
        return id;
    }
    if (!buffer) return 1;
    const int id = buffer->colourAt(colourCount, colourPos);
    ++colourPos;
    if (renewBuffer && colourPos >= 256) {
        buffer->generateAll(true);
        colourPos = static_cast<uint16_t>(colourPos - 256);
    }
    return id;
}

uint32_t Normal::drawShape()
{
    if (shapeOverride) {
        const int n = shapeOverrideCount;
        if (shapeIndex >= n) shapeIndex = 0;
        const uint32_t shape = shapeOverride[shapeIndex];
        ++shapeIndex;
        // A list of sixteen or more repeats until it is replaced. A list of three read from index
        // 0 is freed on its third draw, and the family's list goes on at entry 3.
        if (n >= kShapeCount) {
            shapeIndex = static_cast<uint8_t>(shapeIndex % n);
        } else if (shapeIndex >= n) {
            // A short list is used once; the walk goes on in the family's list from there.
            freeShapeOverride();
            shapeIndex = static_cast<uint8_t>(shapeIndex % kShapeCount);
        }
        return shape;
    }
    // Ending a long override can leave the index past the family's list: 20 reads entry 4.
    const uint32_t shape = shapes[shapeIndex % kShapeCount];
    shapeIndex = static_cast<uint8_t>((shapeIndex + 1) % kShapeCount);
    return shape;
}

int Normal::makeDifferent(int id, const int* forbidden, int forbiddenCount) const
{
    if (!buffer) return id;
    // With fewer colours in play than the piece needs different ones, no colour satisfies
    // every rule; after one walk round the colour order the drawn colour is kept.
    for (int step = 0; step < ColorBuf::kColourIds; ++step) {
        // Each new candidate is tested against the whole forbidden list, since leaving one
        // forbidden colour may land on another.
        bool clash = false;
        for (int i = 0; i < forbiddenCount; ++i)
            clash |= forbidden[i] == id;
        if (!clash) break;
        id = buffer->nextColourId(colourCount, id);
    }
    return id;
}

void Normal::makePiece(NextPiece& out)
{
    out = NextPiece{};
    out.shape = drawShape();
    const int c = drawColour();
    // The branches below overwrite only the cells that differ, so 0x400 keeps one colour
    // throughout and costs a single colour draw.
    for (int32_t& colour : out.colours)
        colour = c;

    const uint32_t blobs = out.shape >> 8;
    const uint32_t form = out.shape & 0xFF;
    if (blobs == 2) {
        out.colours[1] = drawColour();
    } else if (blobs == 3) {
        if (form == 0x00) {
            const int d = drawColour();
            out.colours[2] = d;
            out.colours[3] = d;
        } else if (form == 0x01) {
            const int d = drawColour();
            out.colours[1] = d;
            out.colours[3] = d;
        }
    } else if (blobs == 4) {
        if (form == 0x01) {
            const int notC[] = {c};
            const int d = makeDifferent(drawColour(), notC, 1);
            out.colours[2] = d;
            out.colours[3] = d;
        } else if (form == 0x02) {
            const int notC[] = {c};
            const int d = makeDifferent(drawColour(), notC, 1);
            const int notCD[] = {c, d};
            const int e = makeDifferent(drawColour(), notCD, 2);
            out.colours[2] = d;
            out.colours[3] = e;
        } else if (form == 0x03) {
            const int notC[] = {c};
            out.colours[3] = makeDifferent(drawColour(), notC, 1);
        } else if (form == 0x04) {
            // Only c against d and e, and f against d and e, must differ: colours 1, 2, 2, 1 pass.
            const int notC[] = {c};
            const int d = makeDifferent(drawColour(), notC, 1);
            const int e = makeDifferent(drawColour(), notC, 1);
            const int notDE[] = {d, e};
            const int f = makeDifferent(drawColour(), notDE, 2);
            out.colours[1] = d;
            out.colours[2] = e;
            out.colours[3] = f;
        }
    }
}

void Normal::setFollowing(int index, const NextPiece& piece)
{
    if (index >= 0 && index < kFollowing) following[index] = piece;
}

void Normal::setColourOverride(int count, const int32_t* list)
{
    // The old list goes first, so a rejected count, a null list or a failed allocation leaves the
    // buffer in use. colourPos is not reset.
    freeColourOverride();
    if (count <= 0 || !list) return;
    colourOverride = static_cast<int32_t*>(memAlloc(sizeof(int32_t) * count, kHeapThreadDefault, 4, 0));
    if (!colourOverride) return;
    for (int i = 0; i < count; ++i)
        colourOverride[i] = list[i];
    colourOverrideCount = count;
}

void Normal::setShapeOverride(int count, const uint32_t* list)
{
    freeShapeOverride();
    if (count <= 0 || !list) return;
    shapeOverride = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t) * count, kHeapThreadDefault, 4, 0));
    if (!shapeOverride) return;
    for (int i = 0; i < count; ++i)
        shapeOverride[i] = list[i];
    shapeOverrideCount = count;
}

void Normal::reset()
{
    // A running shift is dropped without moving any piece up; current and following[2] stay as
    // they were.
    shifting = 0;
    shiftProgress = 0.0f;
    makePiece(following[0]);
    makePiece(following[1]);
}

void Normal::advance(bool skipAnimation)
{
    shifting = 1;
    shiftStart = player ? static_cast<float>(player->getFrame()) : 0.0f;
    // Starting one full duration early makes the shift already due: at frame 100 with 10 shift
    // frames it starts at 90.
    if (skipAnimation && player) shiftStart -= player->shiftFrames();
    shiftProgress = 0.0f;
    // The previous shift must have ended, or this overwrites a third piece that has not moved up
    // yet.
    makePiece(following[2]);
}

void Normal::updateShift()
{
    if (shifting != 1) return;
    const float d = player ? player->shiftFrames() : 0.0f;
    const float t = player ? static_cast<float>(player->getFrame()) : 0.0f;
    // A start at 100 with 10 shift frames gives 0.4 at frame 104 and ends at 110. Without a player
    // the duration is 0, so the first call ends the shift.
    if (d > 0.0f && t < shiftStart + d) {
        shiftProgress = (t - shiftStart) / d;
        return;
    }
    shiftProgress = 0.0f;
    // Copying from the front saves each piece before its slot is overwritten. The field's
    // startPiece waits until shifting is cleared here.
    current = following[0];
    following[0] = following[1];
    following[1] = following[2];
    shifting = 0;
}

const NextPiece& Normal::followingPiece(int index) const
{
    return following[index < 0 ? 0 : (index >= kFollowing ? kFollowing - 1 : index)];
}

void Normal::restartAt(uint32_t newColourPos, uint32_t newShapeIndex)
{
    // Both positions must be set before reset, which draws from them at once. Shape index 18 wraps
    // to 2.
    colourPos = static_cast<uint16_t>(newColourPos);
    shapeIndex = static_cast<uint8_t>(newShapeIndex % kShapeCount);
    reset();
}

} // namespace Nubi::Next
