/*
 * Runs one player's falling piece from its spawn until its blobs become part of the field. Each
 * step() takes the blobs out of the field's column lists, builds a command word from keys, buffers
 * or a replay, then turns, slides and drops the piece and checks for contact. An unlocked piece is
 * put back into the lists, while lock() hands the blobs to the field and ends the piece. The axis
 * is held twice, as a cell (column, row) and as a float position (x, y); at rest x is column - 1
 * and y is row - 3. The commands acted on are gathered in usedCommands and recorded, so a replay
 * can feed them back in place of the keys.
 */
#include "match/Operate.h"

#include "match/MatchLinks.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "rules/MatchServices.h"
#include "rules/NubiFieldBase.h"
#include "rules/PairObj.h"
#include "rules/Score.h"
#include "rules/VoiceGate.h"
#include "runtime/SineTable.h"

#include <cmath>

namespace Nubi::Operate {

// Indexed by rotation, then by piece number minus one. Rows grow downwards, so {0, -1} is the blob
// above the axis. Each line is the one before it turned a quarter clockwise: (column, row) becomes
// (-row, column), so {0, -1} becomes {1, 0}.
const PieceOffset kPieceOffsets[4][3] = {
    {{0, -1}, {1, 0}, {1, -1}},
    {{1, 0}, {0, 1}, {1, 1}},
    {{0, 1}, {-1, 0}, {-1, 1}},
    {{-1, 0}, {0, -1}, {-1, -1}},
};

// Piece numbers counted from 1 (1 = axis), the bottom row before the top row for each rotation. In
// rotation 1 pieces 3 and 4 lie one row below pieces 1 and 2, so they come first. Changing the
// order would put an upper blob into a column before the one it rests on.
const uint8_t kPlacementOrder[4][4] = {{1, 3, 2, 4}, {3, 4, 1, 2}, {4, 2, 3, 1}, {2, 1, 4, 3}};

namespace {

constexpr int kSoundMove = 7;
constexpr int kPadEventHardDrop = 9;
// The stepped fall's fall step while the piece rests: just short of a whole cell, so the
// next frame's fall reaches the cell again and reports the contact anew.
constexpr float kRestingFallStep = 0.99975586f;
// Float noise allowed when a position is compared with a cell boundary.
constexpr float kEpsilon = 1.0f / 1024.0f;

// Column and row offset of piece i (0 = axis) for a rotation state.
PieceOffset offsetOf(int rotation, int index)
{
    if (index <= 0) return {0, 0};
    // The mask and the modulo keep both indices inside the table whatever is passed in.
    return kPieceOffsets[rotation & 3][(index - 1) % 3];
}

// Whether a cell stops a falling piece: walls, the floor and field objects, never the
// piece's own blobs.
bool isSolidCell(const FieldCell* cell)
{
    // No cell at that place counts as solid, so a piece cannot leave the grid.
    if (!cell) return true;
    return cell->kind != kKindEmpty && !(cell->object && cell->object->isPersistent());
}

} // namespace

// A blob that has begun to enter a cell already counts as in it: y = 0 gives row 3, y = 0.25 gives
// row 4. A spawn height of -0.5 still gives row 3, and the epsilon keeps 1.0005 in row 4 instead
// of tipping it into row 5.
int pieceRowOfY(float y) { return 3 + static_cast<int>(std::ceil(y - kEpsilon)); }

// ---------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------

NubiOperateBase::NubiOperateBase(Player::NubiPlayerBase* owner, Field::NubiFieldBase* playerField)
    : WorkClass(owner), player(owner), field(playerField)
{
    // The full set of blobs is created once and reused by each new piece; pieceCount says how many
    // of them the current piece uses.
    for (Obj::PairObj*& piece : pieces) {
        piece = new Obj::PairObj(playerField);
        if (!piece) continue;
        piece->setLandingY(-1.0f);
        piece->setMoveOk(true);
    }
}

NubiOperateBase::~NubiOperateBase()
{
    // The field goes first: it is a task of a later update group under the player, so it
    // is deleted before the player's Work items and releases the blobs from its lists
    // itself. The field is not touched here.
    for (Obj::PairObj*& piece : pieces) {
        delete piece;
        piece = nullptr;
    }
}

Obj::PairObj* NubiOperateBase::getPiece(int index)
{
    // Blobs beyond the current piece's size exist but are reported as null.
    return index >= 0 && index < pieceCount && index < kPieces ? pieces[index] : nullptr;
}

int NubiOperateBase::getPieceSource(int index) const
{
    // Unlike getPiece(), this checks the array bounds alone, so it also answers for blobs the
    // current piece does not use.
    return index >= 0 && index < kPieces ? pieceSources[index] : 0;
}

void NubiOperateBase::setActive(bool on)
{
    // A field that takes the piece away (a loss, a reload) must not keep its blobs listed.
    if (!on) unsnap();
    active = on ? 1 : 0;
}

void NubiOperateBase::resume()
{
    // The menu's decide key is a turn key in most layouts: were it read as a new press on the
    // first frame back, closing the pause would turn the piece.
    if (Input::NubiInputBase* in = player ? player->getInput() : nullptr) in->resume();
}

bool NubiOperateBase::rule(uint32_t flag) const { return player && (player->getRuleRecord().flags & flag) != 0; }

uint16_t NubiOperateBase::inputHeld() const
{
    const Input::NubiInputBase* in = player ? player->getInput() : nullptr;
    return in ? in->getHeld() : 0;
}

uint16_t NubiOperateBase::inputPressed() const
{
    const Input::NubiInputBase* in = player ? player->getInput() : nullptr;
    return in ? in->getPressed() : 0;
}

uint16_t NubiOperateBase::inputRepeat() const
{
    const Input::NubiInputBase* in = player ? player->getInput() : nullptr;
    return in ? in->getRepeat() : 0;
}

bool NubiOperateBase::voicesAllowed() const { return voiceIsEnabled(); }

void NubiOperateBase::getPosition(float* outX, float* outY) const
{
    if (outX) *outX = shownX;
    if (outY) *outY = shownY;
}

// ---------------------------------------------------------------------------------------
// A new piece
// ---------------------------------------------------------------------------------------

void NubiOperateBase::bufferInput()
{
    // The sign of a buffer is its direction and its size the calls it has left. Both run towards
    // zero, so a press stored as 8 is still 1 after seven more calls and gone after the eighth.
    if (rotationBuffer > 0) --rotationBuffer;
    else if (rotationBuffer < 0) ++rotationBuffer;
    if (moveBuffer > 0) --moveBuffer;
    else if (moveBuffer < 0) ++moveBuffer;
    // This blocks new turn presses, while sideways input below is still buffered.
    if (!turningDisabled) {
        const uint16_t pressed = inputPressed();
        if (pressed & Input::kCommandTurnRight) rotationBuffer = 8;
        if (pressed & Input::kCommandTurnLeft) rotationBuffer = -8;
    }
    // Key repeat is read here instead of fresh presses, so a held direction keeps renewing its
    // buffer. If both directions arrive together, left is written last and wins.
    const uint16_t repeat = inputRepeat();
    if (repeat & Input::kCommandRight) moveBuffer = 8;
    if (repeat & Input::kCommandLeft) moveBuffer = -8;
}

// Takes the queue's current piece and resets the state that belongs to a single piece. The input
// buffers are left alone, because the first readCommands() of the new piece is to use them.
void NubiOperateBase::newPiece()
{
    Next::IBase* queue = player ? player->getNextQueue() : nullptr;
    // Without a queue the previous descriptor is used again.
    if (queue) descriptor = queue->currentPiece();
    // The high byte of the shape is the number of blobs: 0x0300 gives 3.
    int count = static_cast<int>(descriptor.shape >> 8);
    // A shape code outside the three sizes is taken as a pair rather than read past the
    // piece arrays.
    if (count < 2 || count > 4) count = 2;
    pieceCount = static_cast<uint8_t>(count);
    active = 1;

    angle = 0;
    rotation = 0;
    column = 3;
    row = 3;
    x = static_cast<float>(column - 1);
    y = static_cast<float>(row - 3);
    // The smooth fall starts half a cell higher, at y = -0.5, which still lies in row 3. The
    // stepped fall keeps whole cells in y and gets the same half cell through shownY below.
    if (!rule(kRuleSteppedFall)) y -= 0.5f;
    // Colours are stored for the unused blobs too, so nothing of the previous piece remains in
    // them.
    for (int i = 0; i < kPieces; ++i) {
        pieceSources[i] = descriptor.colours[i];
        if (!pieces[i]) continue;
        const PieceOffset o = offsetOf(0, i);
        pieces[i]->place(descriptor.colours[i], x + o.column, y + o.row);
        pieces[i]->setColumn(column + o.column);
        pieces[i]->setRow(pieceRowOfY(y + o.row));
    }
    slideFrames = 0;
    kickCount = 0;
    lockTimer = 0;
    slideStep = 0.0f;
    landed = 0;
    halfTurnCount = 0;
    turnFlags = 0;
    fallStep = 0.0f;
    blockedRotations = 0;
    rotationSpeed = 0;
    snapped = 0;
    hardDropped = 0;
    previousX = x;
    previousY = y;
    shownX = x;
    shownY = rule(kRuleSteppedFall) ? y - 0.5f : y;
}

// ---------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------

void NubiOperateBase::readCommands()
{
    const uint16_t held = inputHeld();
    const uint16_t repeat = inputRepeat();
    const uint16_t pressed = inputPressed();
    // Commands injected from outside count for one read and are then cleared.
    uint16_t c = extraCommands;
    extraCommands = 0;
    uint16_t keep = held;

    if (repeat & Input::kCommandLeft) c |= Input::kCommandLeft;
    if (repeat & Input::kCommandRight) c |= Input::kCommandRight;

    constexpr uint16_t kBoth = Input::kCommandLeft | Input::kCommandRight;
    // With both directions held, one must win or they would cancel out. A fresh press wins, right
    // before left; otherwise the direction that won last frame goes on.
    if ((held & kBoth) == kBoth) {
        uint16_t winner;
        if (pressed & Input::kCommandRight) winner = Input::kCommandRight;
        else if (pressed & Input::kCommandLeft) winner = Input::kCommandLeft;
        else winner = (previousHeld & Input::kCommandLeft) && !(previousHeld & Input::kCommandRight)
                          ? Input::kCommandLeft
                          : Input::kCommandRight;
        c = static_cast<uint16_t>(c & ~(kBoth & ~winner));
        // Only the winner is remembered as held. If left is held and right is pressed, right is
        // kept, so on the next frame, with no new press, right wins again.
        keep = static_cast<uint16_t>((held & ~kBoth) | winner);
    }
    previousHeld = keep;

    if (held & Input::kCommandDown) c |= Input::kCommandDown;
    // For shapes whose low four bits are below 5 a held Up counts on each frame; for the others Up
    // needs a new press.
    const bool upNow = (descriptor.shape & 0xF) < 5 ? (held & Input::kCommandUp) : (pressed & Input::kCommandUp);
    if (upNow) c |= Input::kCommandUp;
    // Up beats Down when both are held, so a hard drop is not mixed with a soft drop.
    if ((held & Input::kCommandUp) && (held & Input::kCommandDown) && (c & Input::kCommandUp))
        c = static_cast<uint16_t>(c & ~Input::kCommandDown);

    const bool ccw = pressed & Input::kCommandTurnLeft;
    const bool cw = pressed & Input::kCommandTurnRight;
    // Both turn keys pressed on the same frame cancel each other.
    if (ccw != cw) c |= ccw ? Input::kCommandTurnLeft : Input::kCommandTurnRight;

    if (allowsExtraCommands()) c |= pressed & (Input::kCommandExtraA | Input::kCommandExtraB);

    constexpr uint16_t kTurns = Input::kCommandTurnLeft | Input::kCommandTurnRight;
    // A buffered turn is used only when this frame brings none of its own.
    if (!(c & kTurns)) {
        if (rotationBuffer > 0) c |= Input::kCommandTurnRight;
        else if (rotationBuffer < 0) c |= Input::kCommandTurnLeft;
    }
    // Cleared whether used or not, so an old press cannot act on a later frame.
    rotationBuffer = 0;
    if (!(c & kBoth)) {
        if (moveBuffer > 0) c |= Input::kCommandRight;
        else if (moveBuffer < 0) c |= Input::kCommandLeft;
    }
    moveBuffer = 0;
    commands = c;
}

void NubiOperateBase::recordUsedCommands()
{
    // What is recorded is the low byte of the commands that were acted on, not the raw keys.
    Replay::IReplayPort* port = Replay::replayPort();
    if (port && port->isRecording() && player) port->recordCommands(player->getSlot(), static_cast<uint8_t>(usedCommands));
}

// ---------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------

bool NubiOperateBase::step()
{
    // One frame of the piece. The result is true only on the frame the piece locks; an inactive
    // piece or a missing field gives false.
    usedCommands = 0;
    if (player) field = player->getField();
    if (!field || !active) return false;
    // In playback the frame's byte is taken first: a frame the match skipped (a peer's wait
    // byte) is skipped here before anything moves.
    Replay::IReplayPort* port = Replay::replayPort();
    const bool playing = port && port->isPlaying() && player;
    const uint8_t played = playing ? port->playbackCommands(player->getSlot()) : 0;
    // Leaving here, before unsnap(), keeps the blobs listed in the field exactly as the last frame
    // left them.
    if (playing && played == Replay::IReplayPort::kSkippedStep) return false;
    previousX = x;
    previousY = y;
    // The blobs must leave the column lists before they move: unlinking looks a blob up by its
    // current column, and a changed column would point it at the wrong list.
    unsnap();
    for (int i = 0; i < pieceCount; ++i)
        if (pieces[i]) pieces[i]->rememberCell();

    // This runs in playback too, so buffers and injected commands are used up as in live play
    // before the recorded byte replaces the result.
    readCommands();
    if (playing) commands = played;

    const bool locked = stepMove();
    if (rule(kRuleSteppedFall)) {
        y = std::trunc(y);
        placePieces();
    }
    // A locked piece has already been handed to the field, so it must not be put back into the
    // column lists below.
    if (locked) {
        showFallEffects();
        recordUsedCommands();
        return true;
    }
    // Once no slide or turn is under way, x is pulled back to its column, which removes any offset
    // left by the movement.
    if (!isSliding() && !isTurning() && x != static_cast<float>(column - 1)) {
        x = static_cast<float>(column - 1);
        placePieces();
    }
    snapIntoField();
    showFallEffects();
    shownX = x;
    shownY = y;
    // The stepped fall is drawn in half cells: with y = 4, a fallStep of 0.3 shows 3.5 and one of
    // 0.7 shows 4.
    if (rule(kRuleSteppedFall) && fallStep < 0.5f) shownY -= 0.5f;
    recordUsedCommands();
    return false;
}

bool NubiOperateBase::stepMove()
{
    // The order matters. Sideways movement can remove Down from the commands, which must happen
    // before fall() and checkLanding() read it, and the landing check needs the cells as fall()
    // left them.
    rotate();
    quickTurn();
    stepRotation();
    stepHalfTurn();
    moveSideways();
    fall();
    const bool locked = checkLanding();
    if (rule(kRuleSteppedFall) && !locked)
        for (int i = 0; i < pieceCount; ++i)
            if (pieces[i]) pieces[i]->animateSprite(i == 0);
    return locked;
}

// ---------------------------------------------------------------------------------------
// Positions and cells
// ---------------------------------------------------------------------------------------

float NubiOperateBase::pieceY(int index) const { return y + offsetOf(rotation, index).row; }

void NubiOperateBase::setPieceCells()
{
    // Updates the cells alone; the drawn positions follow separately in placePieces(), so a slide
    // can reach its new column at once while x catches up.
    for (int i = 0; i < pieceCount; ++i) {
        if (!pieces[i]) continue;
        const PieceOffset o = offsetOf(rotation, i);
        pieces[i]->setColumn(column + o.column);
        pieces[i]->setRow(row + o.row);
    }
}

void NubiOperateBase::snapToGrid() { setPieceCells(); }

void NubiOperateBase::placePieces()
{
    const bool turning = (turnFlags & (kQuarterTurnMask | kHalfTurnMask)) != 0;
    float s = 0.0f;
    float c = 1.0f;
    if (turning) sineTable256SinCos16(angle, &s, &c);
    for (int i = 0; i < pieceCount; ++i) {
        if (!pieces[i]) continue;
        float dx;
        float dy;
        if (turning) {
            // The piece swings around the axis: its rest offset turned by the drawn angle.
            const PieceOffset o = offsetOf(0, i);
            // With rows growing downwards this turns clockwise. The blob above the axis, (0, -1),
            // at a quarter turn (s = 1, c = 0) lands on (1, 0), the same place as the table entry
            // for rotation 1.
            dx = o.column * c - o.row * s;
            dy = o.column * s + o.row * c;
        } else {
            const PieceOffset o = offsetOf(rotation, i);
            dx = o.column;
            dy = o.row;
        }
        pieces[i]->setPosition({x + dx, y + dy});
    }
}

void NubiOperateBase::snapIntoField()
{
    if (!field || snapped) return;
    // Lower blobs go in first, following kPlacementOrder.
    for (int k = 0; k < kPieces; ++k) {
        const int n = kPlacementOrder[rotation & 3][k];
        if (n > pieceCount || !pieces[n - 1]) continue;
        Obj::PairObj* piece = pieces[n - 1];
        // Blobs outside columns 1 to width - 2 are not listed; with a stored width of 8 that
        // leaves columns 1 to 6.
        if (piece->getColumn() < 1 || piece->getColumn() >= field->getStoredWidth() - 1) continue;
        field->insertIntoColumn(piece->getColumn(), piece);
    }
    snapped = 1;
}

void NubiOperateBase::unsnap()
{
    if (!field) return;
    // Each blob's own list state decides here, not the snapped flag or pieceCount, so a second
    // call finds nothing to unlink.
    for (int k = 0; k < kPieces; ++k) {
        const int n = kPlacementOrder[rotation & 3][k];
        Obj::PairObj* piece = pieces[n - 1];
        if (piece && piece->isInColumnList()) field->unlinkFromColumn(piece->getColumn(), piece);
    }
    snapped = 0;
}

// ---------------------------------------------------------------------------------------
// Collision queries
// ---------------------------------------------------------------------------------------

bool NubiOperateBase::canPieceShift(int index, int dx, int dy)
{
    if (!field || index < 0 || index >= pieceCount || !pieces[index]) return false;
    // Tests from the blob's exact height, unlike isCellFree(), which passes no height to the
    // field. In both, a bad index or a missing field means "no".
    return !field->testSideCollision(pieces[index], pieceY(index), dx, dy);
}

bool NubiOperateBase::isCellFree(int index, int dx, int dy, float* out)
{
    if (!field || index < 0 || index >= pieceCount || !pieces[index]) return false;
    return !field->testCellBlocked(pieces[index], dx, dy, out);
}

bool NubiOperateBase::canMoveTo(int dx, int dy)
{
    if (!field) return false;
    // The move flags are cleared first and set again only when the whole piece fits, so a single
    // blocked blob leaves them false for the entire piece.
    for (int i = 0; i < pieceCount; ++i)
        if (pieces[i]) pieces[i]->setMoveOk(false);
    float raise = 0.0f;
    if (turnFlags & kLifted) {
        // Bits 8 and 9 of turnFlags name the blob being lined up with liftTarget. If it is still
        // 0.25 below the target, the side test is made 0.25 higher, as if the lift were complete.
        const int align = (turnFlags >> 8) & 3;
        const float d = pieceY(align) - liftTarget;
        if (d > 0.0f) raise = d;
    }
    for (int i = 0; i < pieceCount; ++i) {
        if (!pieces[i]) continue;
        const bool blocked = rule(kRuleSteppedFall) ? field->testCellBlocked(pieces[i], dx, dy, nullptr)
                                                    : field->testSideCollision(pieces[i], pieceY(i) - raise, dx, dy);
        if (blocked) return false;
    }
    for (int i = 0; i < pieceCount; ++i)
        if (pieces[i]) pieces[i]->setMoveOk(true);
    return true;
}

// ---------------------------------------------------------------------------------------
// Sideways
// ---------------------------------------------------------------------------------------

bool NubiOperateBase::isLockDue() const
{
    // A sliding piece is not due, so a slide can finish first. Otherwise too many separate
    // contacts or too long a rest will do; with a delay of 32 the timer must reach 33.
    if (isSliding()) return false;
    const int delay = field ? field->getLockDelay() : 32;
    return kickCount > kMaxKicks || lockTimer > delay;
}

void NubiOperateBase::moveSideways()
{
    if (!isSliding() && !isLockDue()) {
        const bool left = commands & Input::kCommandLeft;
        const bool right = commands & Input::kCommandRight;
        const int d = right && !left ? 1 : (left && !right ? -1 : 0);
        if (d != 0) {
            // The direction is noted even if the move then turns out to be blocked.
            usedCommands |= commands & (Input::kCommandLeft | Input::kCommandRight);
            if (canMoveTo(d, 0)) {
                // A piece that steps sideways does not soft drop or lock through Down on the same
                // frame.
                commands = static_cast<uint16_t>(commands & ~Input::kCommandDown);
                // The cell changes at once while x follows over two frames: from column 3 to 4, x
                // goes 2, 2.5, 3. The first half step is taken further down in this same call.
                column = static_cast<uint8_t>(column + d);
                blockedRotations = 0;
                voicePlayGated(kSoundMove);
                slideFrames = 2;
                slideStep = static_cast<float>(d) * 0.5f;
                snapToGrid();
                for (int i = 0; i < pieceCount; ++i)
                    if (pieces[i]) pieces[i]->storeY();
            }
        }
    }
    if (isSliding()) {
        commands = static_cast<uint16_t>(commands & ~Input::kCommandDown);
        --slideFrames;
        x += slideStep;
        placePieces();
    }
}

// ---------------------------------------------------------------------------------------
// Falling
// ---------------------------------------------------------------------------------------

void NubiOperateBase::fall()
{
    if (turnFlags & kLifted) return;
    fallAmount = field ? field->getFallSpeed() : 0.0f;
    const bool stepped = rule(kRuleSteppedFall);
    const float before = y;
    bool softDrop = false;
    // Down matters only while it is faster than the natural fall; otherwise the field's speed
    // stands and no soft drop points are due.
    if ((commands & Input::kCommandDown) && softDropSpeed() > fallAmount) {
        usedCommands |= Input::kCommandDown;
        fallAmount = softDropSpeed();
        softDrop = true;
    }
    bool hardDrop = false;
    if (rule(kRuleUpHardDrop) && (commands & Input::kCommandUp) && field) {
        usedCommands |= Input::kCommandUp;
        field->placePieceSimple();
        // The drop is the smallest gap between a blob and its landing height, since the first blob
        // to touch stops the piece: gaps of 5 and 3 give 3. A negative gap becomes 0, so a hard
        // drop cannot raise the piece.
        float amount = static_cast<float>(field->getStoredHeight());
        for (int i = 0; i < pieceCount; ++i) {
            if (!pieces[i]) continue;
            const float d = pieces[i]->getLandingY() - pieceY(i);
            if (d < amount) amount = d;
        }
        fallAmount = amount < 0.0f ? 0.0f : amount;
        hardDrop = true;
        hardDropped = 1;
    }

    if (stepped) {
        // Fractions add up until a whole cell is reached: 0.75 plus 0.5 moves one row and leaves
        // 0.25.
        fallStep += fallAmount;
        int rows = 0;
        while (fallStep >= 1.0f) {
            // The cells are not updated until the loop ends, so the distance tested grows with the
            // rows already passed. When blocked, fallStep is set to exactly 1, the value
            // checkLanding() takes as contact.
            if (!canMoveTo(0, rows + 1)) {
                fallStep = 1.0f;
                break;
            }
            ++rows;
            fallStep -= 1.0f;
        }
        row = static_cast<uint8_t>(row + rows);
        y += static_cast<float>(rows);
        setPieceCells();
    } else if (fallAmount >= 1.0f && !hardDrop) {
        // A fast fall moves cell by cell so that it never passes through the stack.
        const int whole = static_cast<int>(fallAmount);
        int moved = 0;
        while (moved < whole && canMoveTo(0, 1)) {
            y += 1.0f;
            row = static_cast<uint8_t>(row + 1);
            // Needed inside the loop, because the next canMoveTo(0, 1) tests from the cells set
            // here.
            setPieceCells();
            ++moved;
        }
        // The fraction is added only if each whole cell was free: a fall of 2.5 moves two cells
        // and then 0.5, but stops flush if the second is blocked.
        if (moved == whole) y += fallAmount - static_cast<float>(whole);
    } else {
        y += fallAmount;
    }
    if (!stepped) {
        row = static_cast<uint8_t>(pieceRowOfY(y));
        setPieceCells();
    }

    // Gives one point when the rounded height changes, for example from 1.4 to 1.6, however many
    // rows were passed on this frame. A piece that has already touched down earns none here.
    if (softDrop && softDropScoring && !landed && std::lround(y) > std::lround(before))
        if (Score::IBase* score = player ? player->getScore() : nullptr) score->addScore(1, true);
    placePieces();
}

bool NubiOperateBase::checkLanding()
{
    if (!field || (turnFlags & kLifted)) return false;
    const bool stepped = rule(kRuleSteppedFall);
    bool contact = false;
    bool axisContact = false;
    if (stepped) {
        for (int i = 0; i < pieceCount; ++i) {
            if (!pieces[i]) continue;
            const int c = pieces[i]->getColumn();
            const int r = pieces[i]->getRow();
            // The upper blob of a vertical pair rests on its partner, not on the field.
            int partner = -1;
            for (int j = 0; j < pieceCount; ++j)
                if (j != i && pieces[j] && pieces[j]->getColumn() == c && pieces[j]->getRow() == r + 1) partner = j;
            if (partner >= 0) continue;
            int upper = -1;
            for (int j = 0; j < pieceCount; ++j)
                if (j != i && pieces[j] && pieces[j]->getColumn() == c && pieces[j]->getRow() == r - 1) upper = j;
            // Open space below stops the glint of this blob and of the one resting on it.
            if (!isSolidCell(field->cellAt(c, r + 1))) {
                pieces[i]->resetGlint();
                if (upper >= 0) pieces[upper]->resetGlint();
                continue;
            }
            if (fallStep >= 0.5f) {
                pieces[i]->startGlint();
                if (upper >= 0) pieces[upper]->startGlint();
            }
            if (fallStep >= 1.0f) {
                contact = true;
                // The axis counts as supported when it touches down itself or sits on the blob
                // that does.
                if (i == 0 || upper == 0) axisContact = true;
            }
        }
        if (contact) fallStep = kRestingFallStep;
    } else {
        float lift = 0.0f;
        for (int i = 0; i < pieceCount; ++i) {
            if (!pieces[i]) continue;
            const float py = pieceY(i);
            const float top = std::floor(py + kEpsilon);
            const FieldCell* below = field->cellAt(pieces[i]->getColumn(), 3 + static_cast<int>(top) + 1);
            if (!isSolidCell(below)) continue;
            contact = true;
            if (i == 0) axisContact = true;
            const float overlap = py - top;
            // The deepest overlap wins, so lifting by it frees the other blobs as well. A blob at
            // 4.3 above a solid cell overlaps by 0.3, and the piece goes back up to 4.0.
            if (overlap > lift) lift = overlap;
        }
        if (contact) {
            y -= lift;
            // Removes float residue so that the row worked out next is exact.
            if (std::fabs(y - std::round(y)) < kEpsilon) y = std::round(y);
            row = static_cast<uint8_t>(pieceRowOfY(y));
            setPieceCells();
        }
    }

    if (!contact) {
        // Leaving the ground restarts the rest timer but not kickCount, so repeated lifting still
        // adds up towards the lock.
        lockTimer = 0;
    } else {
        landed = 1;
        placePieces();
        // Down locks a resting piece at once, but not while it is still turning or sliding.
        if (!isTurning() && !isSliding() && ((commands & Input::kCommandDown) || isLockDue())) {
            // Down is recorded even when the lock delay, not the key, ended the piece.
            usedCommands |= Input::kCommandDown;
            lock();
            if (softDropScoring)
                if (Score::IBase* score = player ? player->getScore() : nullptr) score->addScore(1, true);
            return true;
        }
        // A timer at 0 means this contact is a new one, so it counts as another touch.
        if (lockTimer == 0) ++kickCount;
        // During a turn the timer runs only if the axis is supported, so a swinging outer blob
        // that brushes the stack does not use up the delay.
        if (!isTurning() || axisContact) ++lockTimer;
    }

    // A hard drop locks without asking for a contact or a finished turn; lock() settles a turn
    // still under way.
    if (rule(kRuleUpHardDrop) && (commands & Input::kCommandUp)) {
        usedCommands |= Input::kCommandUp;
        if (player) player->padEvent(kPadEventHardDrop);
        field->countHardDrop();
        lock();
        return true;
    }
    // The counters may have passed their limits just above: with a delay of 32, a timer going from
    // 32 to 33 locks on this frame instead of the next.
    if (isLockDue() && !isTurning() && !isSliding()) {
        lock();
        return true;
    }
    return false;
}

void NubiOperateBase::lock()
{
    if (isTurning()) {
        // A hard drop may end a turn early: the blobs go down where the turn was heading.
        turnFlags = 0;
        // Angle and x are set to their resting values for the target rotation, because
        // placePieces() below draws from them.
        angle = static_cast<uint16_t>(rotation * kQuarter);
        x = static_cast<float>(column - 1);
    }
    if (rule(kRuleSteppedFall))
        for (int i = 0; i < pieceCount; ++i)
            if (pieces[i] && !pieces[i]->isGlintDone()) pieces[i]->startGlint();
    // Unlinking comes before the cells are set again, since it relies on the column under which
    // each blob was listed.
    unsnap();
    setPieceCells();
    placePieces();
    ++pieceCounter;
    active = 0;
    for (FieldCell*& cell : placedCells) cell = nullptr;
    // Without a field the piece still ends, but nothing is placed and the placed cells stay null.
    if (!field) return;
    // The lower blobs are handed over first, so an upper one finds its partner already in the
    // column.
    for (int k = 0; k < kPieces; ++k) {
        const int n = kPlacementOrder[rotation & 3][k];
        if (n > pieceCount || !pieces[n - 1]) continue;
        Obj::NubiObjBase* object = field->addPieceBlob(pieces[n - 1]);
        // Stored by piece number, not by placement order; a blob the field returned no object for
        // leaves null.
        placedCells[n - 1] = object ? field->cellAt(object->getColumn(), object->getRow()) : nullptr;
    }
}

void NubiOperateBase::showFallEffects()
{
    if (turnFlags & kHalfTurnMask) return;
    // Trails are shown only for falls of more than one cell a frame and for hard drops.
    if (!(fallAmount > 1.0f || hardDropped)) return;
    if (!player) return;
    for (int i = 0; i < pieceCount; ++i) {
        if (!pieces[i]) continue;
        if (pieces[i]->getRow() > pieces[i]->getPrevRow()) showPieceFall(player->getSlot(), i, pieces[i]->getPosition().x);
    }
}

void NubiOperateBase::showPieceFall(int slotNumber, int piece, float pieceX)
{
    Effect::Base* effects = managerInstance ? managerInstance->getEffectDispatcher() : nullptr;
    Obj::PairObj* blob = pieces[piece];
    if (!effects || !blob) return;
    // The trail runs from where the blob stood before this frame's drop down to where it is
    // now; it fades over 8 frames.
    const float y = blob->getPosition().y;
    // With y = 7, row 10 now and row 6 before, the trail starts at 7 - 4 = 3.
    const float startRow = y - static_cast<float>(blob->getRow() - blob->getPrevRow());
    effects->fall(slotNumber, blob->getKind(), pieceX, y, startRow, 8);
}

void NubiOperateBase::notifyFieldTurn(int direction) { lastTurnDirection = static_cast<int8_t>(direction); }

// ---------------------------------------------------------------------------------------
// The computer operator
// ---------------------------------------------------------------------------------------

void Com::readCommands()
{
    Think::IThink* think = player ? player->getThink() : nullptr;
    // A computer player without a thinker is driven by the ordinary input path.
    if (!think) {
        NubiOperateBase::readCommands();
        return;
    }
    // The thinker's commands replace the keys and buffers, while injected commands are still
    // merged in and used once.
    commands = static_cast<uint16_t>(think->commands() | extraCommands);
    extraCommands = 0;
}

float Com::softDropSpeed() const { return kSoftDropSpeed; }

} // namespace Nubi::Operate
