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

bool NubiOperateBase::turnPairClockwise()
{
    TurnProbe p{*this};
    const bool highLiftBarred = rule(kRuleNoHighLift) && row < 3;
    switch (rotation & 3) {
    case 0:
        if (p.free(1, 0)) break;
        if (rule(kRuleDiagonalLift) && p.firstOut + 0.25f >= y - 1.0f && !highLiftBarred && p.free(1, -1)) {
            row = static_cast<uint8_t>(row - 1);
            ++kickCount;
            liftTo(p.firstOut, 1);
            lockTimer = 1;
            break;
        }
        if (p.free(-1, 0)) {
            column = static_cast<uint8_t>(column - 1);
            turnFlags |= kPushedLeft;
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
        if (p.free(-1, 0)) break;
        if (p.free(1, 0)) {
            column = static_cast<uint8_t>(column + 1);
            turnFlags |= kPushedRight;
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
    turnFlags |= kTurnClockwise;
    return true;
}

bool NubiOperateBase::turnPairCounterClockwise()
{
    TurnProbe p{*this};
    const bool highLiftBarred = rule(kRuleNoHighLift) && row < 3;
    switch (rotation & 3) {
    case 0:
        if (p.free(-1, 0)) break;
        if (rule(kRuleDiagonalLift) && p.firstOut + 0.25f >= y - 1.0f && !highLiftBarred && p.free(-1, -1)) {
            row = static_cast<uint8_t>(row - 1);
            ++kickCount;
            liftTo(p.firstOut, 1);
            lockTimer = 1;
            break;
        }
        if (p.free(1, 0)) {
            column = static_cast<uint8_t>(column + 1);
            turnFlags |= kPushedRight;
            break;
        }
        ++blockedRotations;
        return false;
    case 1:
        if (p.free(0, -1)) break;
        if (p.free(0, 1)) {
            row = static_cast<uint8_t>(row + 1);
            liftTo(y, 1);
            break;
        }
        return false;
    case 2:
        if (p.free(1, 0)) break;
        if (p.free(-1, 0)) {
            column = static_cast<uint8_t>(column - 1);
            turnFlags |= kPushedLeft;
            break;
        }
        ++blockedRotations;
        return false;
    default:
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
    }
    turnFlags |= kTurnCounterClockwise;
    return true;
}

// ---------------------------------------------------------------------------------------
// Three-blob shapes
// ---------------------------------------------------------------------------------------

bool NubiOperateBase::turnThreeClockwise()
{
    TurnProbe p{*this};
    // A lowered shape lands on the row below; its axis takes that row's y.
    auto lower = [&]() {
        row = static_cast<uint8_t>(row + 1);
        liftTo(static_cast<float>(row - 3), 0);
    };
    switch (rotation & 3) {
    case 0:
        if (p.free(1, 0)) {
            if (!(canPieceShift(0, 0, 2) && canPieceShift(0, 1, 1))) groundContact();
            break;
        }
        if (p.free(1, -1)) {
            row = static_cast<uint8_t>(row - 1);
            liftTo(p.firstOut, 2);
            groundContact();
            break;
        }
        return false;
    case 1:
        if (p.free(-1, 0)) {
            if (!canPieceShift(0, 0, 2)) groundContact();
            break;
        }
        if (p.free(1, 1)) {
            column = static_cast<uint8_t>(column + 1);
            turnFlags |= kPushedRight;
            if (!canPieceShift(0, 1, 2)) groundContact();
            break;
        }
        if (p.free(0, -1) && p.free(1, -1)) {
            column = static_cast<uint8_t>(column + 1);
            row = static_cast<uint8_t>(row - 1);
            turnFlags |= kPushedRight;
            liftTo(p.firstOut, 2);
            groundContact();
            break;
        }
        return false;
    case 2:
        if (p.free(0, -1)) break;
        if (p.free(-1, 1)) {
            lower();
            groundContact();
            break;
        }
        if (p.free(1, 0) && p.free(1, 1)) {
            column = static_cast<uint8_t>(column + 1);
            turnFlags |= kPushedRight;
            lower();
            groundContact();
            break;
        }
        return false;
    default:
        if (p.free(1, 0)) {
            if (!canPieceShift(0, 1, 1)) groundContact();
            break;
        }
        if (p.free(-1, -1)) {
            column = static_cast<uint8_t>(column - 1);
            turnFlags |= kPushedLeft;
            break;
        }
        return false;
    }
    turnFlags |= kTurnClockwise;
    return true;
}

bool NubiOperateBase::turnThreeCounterClockwise()
{
    TurnProbe p{*this};
    auto lower = [&]() {
        row = static_cast<uint8_t>(row + 1);
        liftTo(static_cast<float>(row - 3), 0);
    };
    switch (rotation & 3) {
    case 0:
        if (p.free(-1, 0)) {
            if (!canPieceShift(0, -1, 1)) groundContact();
            break;
        }
        if (p.free(1, -1)) {
            column = static_cast<uint8_t>(column + 1);
            turnFlags |= kPushedRight;
            break;
        }
        return false;
    case 1:
        if (p.free(0, -1)) break;
        if (p.free(1, 1)) {
            lower();
            groundContact();
            break;
        }
        if (p.free(-1, 0) && p.free(-1, 1)) {
            column = static_cast<uint8_t>(column - 1);
            turnFlags |= kPushedLeft;
            lower();
            groundContact();
            break;
        }
        return false;
    case 2:
        if (p.free(1, 0)) {
            if (!canPieceShift(0, 0, 2)) groundContact();
            break;
        }
        if (p.free(-1, 1)) {
            column = static_cast<uint8_t>(column - 1);
            turnFlags |= kPushedLeft;
            if (!canPieceShift(0, -1, 2)) groundContact();
            break;
        }
        if (p.free(0, -1) && p.free(-1, -1)) {
            column = static_cast<uint8_t>(column - 1);
            row = static_cast<uint8_t>(row - 1);
            turnFlags |= kPushedLeft;
            liftTo(p.firstOut, 2);
            groundContact();
            break;
        }
        return false;
    default:
        if (p.free(0, 1)) {
            if (!canPieceShift(0, 0, 2)) groundContact();
            else if (!canPieceShift(0, -1, 1)) groundContact();
            break;
        }
        if (p.free(-1, -1)) {
            row = static_cast<uint8_t>(row - 1);
            liftTo(p.firstOut, 2);
            groundContact();
            break;
        }
        return false;
    }
    turnFlags |= kTurnCounterClockwise;
    return true;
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
