#include "match/Operate.h"

#include "match/Player.h"
#include "rules/ColorBuf.h"
#include "rules/MatchServices.h"
#include "rules/NubiFieldBase.h"
#include "rules/PairObj.h"
#include "rules/VoiceGate.h"

#include <cmath>

// Rotation of the falling piece: the kick tables of pairs, three- and four-blob shapes, the
// quarter and half turns that draw them, and the lifts that raise a piece onto a ledge.

namespace Nubi::Operate {

namespace {

constexpr int kSoundQuickTurn = 8;
constexpr int kSoundTurn = 47;
constexpr uint16_t kHalf = 0x8000;
constexpr int kLiftFrames = 8;
constexpr float kShakeAmount = 1.0f;

} // namespace

// A sequence of cell tests of one turn attempt. The first test that finds its cell blocked
// keeps the y at which the axis would rest on the blocker: the lift target of the tables.
struct TurnProbe {
    NubiOperateBase& op;
    float firstOut = 0.0f;
    bool failed = false;

    bool free(int dx, int dy)
    {
        float out = 0.0f;
        if (op.isCellFree(0, dx, dy, &out)) return true;
        if (!failed) {
            failed = true;
            firstOut = out;
        }
        return false;
    }
};

// ---------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------

void NubiOperateBase::groundContact()
{
    ++kickCount;
    lockTimer = 1;
}

void NubiOperateBase::liftTo(float target, int alignPiece)
{
    turnFlags = static_cast<uint16_t>((turnFlags & 0x00FF & ~kLifted) | kLifted | ((alignPiece & 3) << 8));
    liftTarget = target;
    liftFrames = kLiftFrames;
}

void NubiOperateBase::stepLift()
{
    if (!(turnFlags & kLifted)) return;
    const float finalY = liftedAxisY();
    if (liftFrames > 1) {
        y += (finalY - y) / static_cast<float>(liftFrames);
        --liftFrames;
        return;
    }
    finishLift();
}

float NubiOperateBase::liftedAxisY() const
{
    const int align = (turnFlags >> 8) & 3;
    return liftTarget - (align == 0 ? 0.0f : static_cast<float>(kPieceOffsets[rotation & 3][(align - 1) % 3].row));
}

void NubiOperateBase::finishLift()
{
    if (!(turnFlags & kLifted)) return;
    y = liftedAxisY();
    turnFlags = static_cast<uint16_t>(turnFlags & 0x00FF & ~kLifted);
    liftFrames = 0;
    if (!rule(kRuleSteppedFall)) row = static_cast<uint8_t>(pieceRowOfY(y));
    setPieceCells();
}

void NubiOperateBase::finishQuarterTurn()
{
    finishLift();
    angle = static_cast<uint16_t>(rotation * kQuarter);
    turnFlags = 0;
    blockedRotations = 0;
    x = static_cast<float>(column - 1);
    placePieces();
}

void NubiOperateBase::shakeAfterTurn(bool clockwise)
{
    if (!field) return;
    const int r = rotation & 3;
    int beside;
    if (clockwise) beside = r == 0 || r == 3 ? -1 : 1;
    else beside = r == 0 || r == 1 ? 1 : -1;
    field->shakeColumn(column + beside, row, kShakeAmount);
}

// ---------------------------------------------------------------------------------------
// Rotation commands
// ---------------------------------------------------------------------------------------

void NubiOperateBase::rotate()
{
    if (isLockDue()) return;
    constexpr uint16_t kTurns = Input::kCommandTurnLeft | Input::kCommandTurnRight;
    if (turningDisabled) {
        usedCommands |= commands & kTurns;
        return;
    }
    rotationSpeed = kTurnSpeed;
    const int d = ((commands & Input::kCommandTurnRight) ? 1 : 0) - ((commands & Input::kCommandTurnLeft) ? 1 : 0);
    if (d == 0) return;
    usedCommands |= commands & kTurns;
    if (turnFlags & kHalfTurnMask) return;
    if (turnFlags & kQuarterTurnMask) finishQuarterTurn();
    if (!turnBy(d)) return;
    if (!rule(kRuleSteppedFall)) {
        shakeAfterTurn(d > 0);
    } else {
        for (int i = 0; i < pieceCount; ++i)
            if (pieces[i]) pieces[i]->resetGlint();
    }
}

bool NubiOperateBase::turnBy(int direction)
{
    if (voicesAllowed()) soundGate().playSe(kSoundTurn);
    turnFlags = static_cast<uint16_t>(turnFlags & 0x00FF & ~kLifted);
    liftTarget = 0.0f;
    liftFrames = 0;
    const bool clockwise = direction >= 0;
    switch (pieceCount) {
    case 3: clockwise ? turnThreeClockwise() : turnThreeCounterClockwise(); break;
    case 4: clockwise ? turnFourClockwise() : turnFourCounterClockwise(); break;
    default: clockwise ? turnPairClockwise() : turnPairCounterClockwise(); break;
    }
    notifyFieldTurn(direction);
    if (turnFlags & kQuarterTurnMask) rotation = (rotation + (clockwise ? 1 : 3)) & 3;
    if ((turnFlags & kLifted) && !rule(kRuleSteppedFall)) row = static_cast<uint8_t>(pieceRowOfY(liftedAxisY()));
    setPieceCells();
    return (turnFlags & (kQuarterTurnMask | kHalfTurnMask)) != 0;
}

// ---------------------------------------------------------------------------------------
// Pairs
// ---------------------------------------------------------------------------------------

bool NubiOperateBase::turnPairClockwise() { return turnPair(true); }
bool NubiOperateBase::turnPairCounterClockwise() { return turnPair(false); }

bool NubiOperateBase::turnPair(bool clockwise)
{
    // A pair's kicks are the same both ways round, mirrored: `side` is the side the partner
    // blob swings towards from the upright rotation, and turning back from lying on one
    // side is turning forward from lying on the other.
    const int side = clockwise ? 1 : -1;
    const uint16_t pushedTowards = clockwise ? kPushedRight : kPushedLeft;
    const uint16_t pushedAway = clockwise ? kPushedLeft : kPushedRight;
    int form = rotation & 3;
    if (!clockwise && (form & 1)) form ^= 2;

    TurnProbe p{*this};
    const bool highLiftBarred = rule(kRuleNoHighLift) && row < 3;
    switch (form) {
    case 0:
        if (p.free(side, 0)) break;
        if (rule(kRuleDiagonalLift) && p.firstOut + 0.25f >= y - 1.0f && !highLiftBarred && p.free(side, -1)) {
            row = static_cast<uint8_t>(row - 1);
            ++kickCount;
            liftTo(p.firstOut, 1);
            lockTimer = 1;
            break;
        }
        if (p.free(-side, 0)) {
            column = static_cast<uint8_t>(column - side);
            turnFlags |= pushedAway;
            break;
        }
        ++blockedRotations;
        return false;
    case 1:
        if (p.free(0, 1)) {
            if (!canPieceShift(0, 0, 2)) groundContact();
            break;
        }
        if (!highLiftBarred && p.free(0, -1)) {
            row = static_cast<uint8_t>(row - 1);
            ++kickCount;
            liftTo(p.firstOut, 1);
            lockTimer = 1;
            break;
        }
        return false;
    case 2:
        if (p.free(-side, 0)) break;
        if (p.free(side, 0)) {
            column = static_cast<uint8_t>(column + side);
            turnFlags |= pushedTowards;
            break;
        }
        ++blockedRotations;
        return false;
    default:
        if (p.free(0, -1)) break;
        if (p.free(0, 1)) {
            row = static_cast<uint8_t>(row + 1);
            liftTo(y, 1);
            break;
        }
        return false;
    }
    turnFlags |= clockwise ? kTurnClockwise : kTurnCounterClockwise;
    return true;
}

// ---------------------------------------------------------------------------------------
// Three-blob shapes
// ---------------------------------------------------------------------------------------

namespace {

// One kick of a three-blob turn: when every probed cell is free the shape moves by
// (column, row), may be lifted or lowered, and may touch the ground.
struct Kick {
    enum class Lift : uint8_t { None, OntoBlocker, Lowered };
    enum class Ground : uint8_t { Never, Always, UnlessShifts };
    struct Cell {
        int8_t dx = 0, dy = 0;
    };

    uint8_t probeCount = 0;
    Cell probes[2];
    int8_t column = 0;
    int8_t row = 0;
    Lift lift = Lift::None;
    // With Lift::Lowered: the blob aligned by the lowering and how many rows below the axis's
    // y before the turn it is aligned to.
    int8_t lowerBlob = 0;
    int8_t lowerRows = 0;
    Ground ground = Ground::Never;
    // With Ground::UnlessShifts: a ground contact unless the axis blob can make every shift.
    uint8_t shiftCount = 0;
    Cell shifts[2];

    constexpr Kick move(int dColumn, int dRow) const
    {
        Kick k = *this;
        k.column = static_cast<int8_t>(dColumn);
        k.row = static_cast<int8_t>(dRow);
        return k;
    }
    // Lifted onto the first blocker the turn's probes met (blob 2 aligned to it).
    constexpr Kick liftOnto() const
    {
        Kick k = *this;
        k.lift = Lift::OntoBlocker;
        return k;
    }
    // Lowered one row: `blob` is aligned to the axis's y before the turn plus `rows`, so the
    // shape keeps the fraction of a cell it had fallen (it may have slid under a ledge that
    // far) instead of dropping to the next whole row.
    constexpr Kick lowered(int blob, int rows) const
    {
        Kick k = *this;
        k.lift = Lift::Lowered;
        k.lowerBlob = static_cast<int8_t>(blob);
        k.lowerRows = static_cast<int8_t>(rows);
        return k;
    }
    constexpr Kick grounded() const
    {
        Kick k = *this;
        k.ground = Ground::Always;
        return k;
    }
    constexpr Kick groundedUnless(int dx, int dy) const
    {
        Kick k = *this;
        k.ground = Ground::UnlessShifts;
        k.shifts[k.shiftCount++] = {static_cast<int8_t>(dx), static_cast<int8_t>(dy)};
        return k;
    }
};

constexpr Kick probe(int dx, int dy)
{
    Kick k;
    k.probeCount = 1;
    k.probes[0] = {static_cast<int8_t>(dx), static_cast<int8_t>(dy)};
    return k;
}

constexpr Kick probe(int dx1, int dy1, int dx2, int dy2)
{
    Kick k = probe(dx1, dy1);
    k.probeCount = 2;
    k.probes[1] = {static_cast<int8_t>(dx2), static_cast<int8_t>(dy2)};
    return k;
}

constexpr int kKicksPerRotation = 3;

// The kicks tried in order, by direction (clockwise first) and rotation before the turn. A
// rotation with fewer kicks ends in ones that probe nothing and never match. A lowering in
// place aligns the blob that swings into the axis's old cell to the axis's y; a lowering with
// a push aligns the axis itself one row down.
constexpr Kick kThreeKicks[2][4][kKicksPerRotation] = {
    {
        {probe(1, 0).groundedUnless(0, 2).groundedUnless(1, 1), probe(1, -1).move(0, -1).liftOnto().grounded(), {}},
        {probe(-1, 0).groundedUnless(0, 2), probe(1, 1).move(1, 0).groundedUnless(1, 2),
         probe(0, -1, 1, -1).move(1, -1).liftOnto().grounded()},
        {probe(0, -1), probe(-1, 1).lowered(2, 0).grounded(),
         probe(1, 0, 1, 1).move(1, 0).lowered(0, 1).grounded()},
        {probe(1, 0).groundedUnless(1, 1), probe(-1, -1).move(-1, 0), {}},
    },
    {
        {probe(-1, 0).groundedUnless(-1, 1), probe(1, -1).move(1, 0), {}},
        {probe(0, -1), probe(1, 1).lowered(1, 0).grounded(),
         probe(-1, 0, -1, 1).move(-1, 0).lowered(0, 1).grounded()},
        {probe(1, 0).groundedUnless(0, 2), probe(-1, 1).move(-1, 0).groundedUnless(-1, 2),
         probe(0, -1, -1, -1).move(-1, -1).liftOnto().grounded()},
        {probe(0, 1).groundedUnless(0, 2).groundedUnless(-1, 1), probe(-1, -1).move(0, -1).liftOnto().grounded(), {}},
    },
};

} // namespace

bool NubiOperateBase::turnThreeClockwise() { return turnThree(true); }
bool NubiOperateBase::turnThreeCounterClockwise() { return turnThree(false); }

bool NubiOperateBase::turnThree(bool clockwise)
{
    TurnProbe p{*this};
    for (const Kick& kick : kThreeKicks[clockwise ? 0 : 1][rotation & 3]) {
        if (kick.probeCount == 0) break;
        bool free = true;
        for (int i = 0; i < kick.probeCount && free; ++i)
            free = p.free(kick.probes[i].dx, kick.probes[i].dy);
        if (!free) continue;

        column = static_cast<uint8_t>(column + kick.column);
        row = static_cast<uint8_t>(row + kick.row);
        if (kick.column > 0) turnFlags |= kPushedRight;
        if (kick.column < 0) turnFlags |= kPushedLeft;
        if (kick.lift == Kick::Lift::OntoBlocker) {
            liftTo(p.firstOut, 2);
        } else if (kick.lift == Kick::Lift::Lowered) {
            row = static_cast<uint8_t>(row + 1);
            liftTo(y + static_cast<float>(kick.lowerRows), kick.lowerBlob);
        }
        bool contact = kick.ground == Kick::Ground::Always;
        if (kick.ground == Kick::Ground::UnlessShifts) {
            for (int i = 0; i < kick.shiftCount && !contact; ++i)
                contact = !canPieceShift(0, kick.shifts[i].dx, kick.shifts[i].dy);
        }
        if (contact) groundContact();
        turnFlags |= clockwise ? kTurnClockwise : kTurnCounterClockwise;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Four-blob shapes
// ---------------------------------------------------------------------------------------

namespace {

constexpr PieceOffset kFourCorrectionClockwise[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
constexpr PieceOffset kFourCorrectionCounterClockwise[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

} // namespace

// The big single-colour shape does not turn: it cycles through the queue's colour order.
static bool cycleBigColour(NubiOperateBase& op, bool forward)
{
    Next::IBase* queue = op.player ? op.player->getNextQueue() : nullptr;
    ColorBuf::Base* buffer = queue ? queue->colourBuffer() : nullptr;
    Obj::PairObj* first = op.pieces[0];
    if (!first) return false;
    const int current = first->getKind();
    int next = current;
    if (buffer) {
        const int count = queue->getColourCount();
        next = forward ? buffer->nextColourId(count, current) : buffer->prevColourId(count, current);
    }
    for (int i = 0; i < op.pieceCount; ++i)
        if (op.pieces[i]) op.pieces[i]->setKind(next);
    return false;
}

static bool turnFour(NubiOperateBase& op, bool clockwise)
{
    if ((op.descriptor.shape & 0xF) == 0) return cycleBigColour(op, clockwise);
    // Ground contact when one of the two lowest blobs cannot go one row down.
    for (int k = 0, seen = 0; k < NubiOperateBase::kPieces && seen < 2; ++k) {
        const int n = kPlacementOrder[op.rotation & 3][k];
        if (n > op.pieceCount) continue;
        ++seen;
        if (!op.canPieceShift(n - 1, 0, 1)) {
            ++op.kickCount;
            op.lockTimer = 1;
            break;
        }
    }
    const PieceOffset c = (clockwise ? kFourCorrectionClockwise : kFourCorrectionCounterClockwise)[op.rotation & 3];
    op.turnFlags |= clockwise ? kTurnClockwise : kTurnCounterClockwise;
    op.column = static_cast<uint8_t>(op.column + c.column);
    op.x += static_cast<float>(c.column);
    op.row = static_cast<uint8_t>(op.row + c.row);
    op.y += static_cast<float>(c.row);
    return true;
}

bool NubiOperateBase::turnFourClockwise() { return turnFour(*this, true); }
bool NubiOperateBase::turnFourCounterClockwise() { return turnFour(*this, false); }

// ---------------------------------------------------------------------------------------
// Quick turn and the drawn turns
// ---------------------------------------------------------------------------------------

void NubiOperateBase::quickTurn()
{
    if (!rule(kRuleQuickTurn) || isTurning() || blockedRotations < 2 || isLockDue() || turningDisabled) return;
    uint16_t flag;
    if (commands & Input::kCommandTurnRight) flag = kHalfTurnClockwise;
    else if (commands & Input::kCommandTurnLeft) flag = kHalfTurnCounterClockwise;
    else return;
    turnFlags = static_cast<uint16_t>(turnFlags | flag);
    rotationSpeed = kTurnSpeed * 2;
    voicePlayGated(kSoundQuickTurn);
    blockedRotations = 0;
    if (rule(kRuleSteppedFall)) {
        if (rotation != 0) {
            row = static_cast<uint8_t>(row + 1);
            fallStep -= 1.0f;
            y += 1.0f;
        } else {
            if (!canMoveTo(0, 1)) groundContact();
            row = static_cast<uint8_t>(row - 1);
            fallStep += 1.0f;
            y -= 1.0f;
        }
    } else if (rotation == 0) {
        float out = 0.0f;
        if (!isCellFree(0, 0, 1, &out)) {
            liftTo(out, 1);
            groundContact();
        }
    }
    rotation = (rotation + 2) & 3;
    if ((turnFlags & kLifted) && !rule(kRuleSteppedFall)) row = static_cast<uint8_t>(pieceRowOfY(liftedAxisY()));
    setPieceCells();
    if (!rule(kRuleSteppedFall)) shakeAfterTurn(flag == kHalfTurnClockwise);
}

void NubiOperateBase::stepRotation()
{
    if (!(turnFlags & kQuarterTurnMask)) {
        // A lift outlives no turn.
        if (!(turnFlags & kHalfTurnMask)) finishLift();
        return;
    }
    const bool clockwise = (turnFlags & kTurnClockwise) != 0;
    angle = static_cast<uint16_t>(clockwise ? angle + kTurnSpeed : angle - kTurnSpeed);
    stepLift();
    if (angle % kQuarter == 0) {
        turnFlags = static_cast<uint16_t>(turnFlags & ~(kQuarterTurnMask | kPushedLeft | kPushedRight));
        finishLift();
        angle = static_cast<uint16_t>(rotation * kQuarter);
    }
    placePieces();
}

void NubiOperateBase::stepHalfTurn()
{
    if ((descriptor.shape & 0xF) >= 5) return;
    if (!(turnFlags & kHalfTurnMask)) return;
    const bool stepped = rule(kRuleSteppedFall);
    if (stepped && angle % kHalf == 0 && fallStep >= 0.5f) {
        ++halfTurnCount;
        fallStep = halfTurnCount >= -1 && halfTurnCount <= 6 ? 1.0f : 0.0f;
    }
    const bool clockwise = (turnFlags & kHalfTurnClockwise) != 0;
    angle = static_cast<uint16_t>(clockwise ? angle + 2 * kTurnSpeed : angle - 2 * kTurnSpeed);
    if (stepped) {
        fallStep += rotation == 0 ? 0.125f : -0.125f;
        if (fallStep < 0.0f) fallStep = 0.0f;
    }
    stepLift();
    if (angle % kHalf == 0) {
        turnFlags = static_cast<uint16_t>(turnFlags & ~kHalfTurnMask);
        finishLift();
        angle = static_cast<uint16_t>(rotation * kQuarter);
    }
    placePieces();
}

} // namespace Nubi::Operate
