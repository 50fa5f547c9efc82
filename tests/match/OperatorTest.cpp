/*
 * Exercises the operator that steers a falling piece: turning with kicks, reading commands, moving
 * sideways, falling, locking and replay. The fixture deals a real piece from the queue, then
 * overwrites its cell and rotation, so each case starts from a known place on a hand-drawn field.
 * Some tests set the command bits directly and call a single stage of the frame; others fill the
 * player's input and let readCommands or a whole step() turn it into commands. step() returns true
 * on the frame in which the piece locks. Rule flags are set before the piece is placed, and the
 * axis cell (column, row) corresponds to x = column - 1 and y = row - 3.
 */
#include "PlayerHarness.h"

#include <algorithm>
#include <cmath>

#include "rules/ColorBuf.h"

namespace operator_test {

using Nubi::Operate::NubiOperateBase;
namespace Op = Nubi::Operate;

namespace {

// A think that never thinks and whose commands are none: the test overrides the commands.
class IdleThink : public Nubi::Think::IThink {
public:
    void startThink(int) override { ++starts; }
    void stopThink() override {}
    bool isThinking() const override { return false; }
    bool isBusy() const override { return false; }
    bool hasDecision() const override { return true; }
    bool getFinishedFlag() const override { return true; }
    void takeDecision() override {}
    void step() override { ++steps; }
    uint16_t commands() override { return 0; }
    uint32_t random(uint32_t) override { return 0; }
    void setChainKey(int, int, int) override {}
    void setExtraDelay(int) override {}

    uint32_t starts = 0;
    uint32_t steps = 0;
};

// These short names are combined into masks such as L | R, so that a check looks at one pair of
// opposing commands and ignores the other bits.
constexpr uint16_t L = Nubi::Input::kCommandLeft;
constexpr uint16_t R = Nubi::Input::kCommandRight;
constexpr uint16_t U = Nubi::Input::kCommandUp;
constexpr uint16_t D = Nubi::Input::kCommandDown;
constexpr uint16_t CCW = Nubi::Input::kCommandTurnLeft;
constexpr uint16_t CW = Nubi::Input::kCommandTurnRight;

// The rows of the fixtures: hidden row 2 down to row 14.
using Rows = std::vector<std::string>;
// Thirteen rows of six columns: index 0 is row 2 and index 12 is row 14, which rests on the floor.
// The other fixtures are copies of this one with cells filled in.
const Rows kEmpty(13, "......");

// A fixture with 'o' garbage at the given cells (column, row).
Rows with(std::initializer_list<std::pair<int, int>> cells)
{
    Rows rows = kEmpty;
    // Columns count from 1 and rows from 2, so the cell (3, 9) is character 2 of string 7. Nothing
    // checks the range: a cell outside columns 1-6 or rows 2-14 would write outside the strings.
    for (auto [c, r] : cells) rows[static_cast<size_t>(r - 2)][static_cast<size_t>(c - 1)] = 'o';
    return rows;
}

class Operator : public PlayerHarness {
protected:
    void SetUp() override
    {
        PlayerHarness::SetUp();
        player = addPlayer(0);
        op = player->getOperator();
        field = player->getField();
        queue = player->getNextQueue();
        startAll();
        setFlags(0);
    }

    // Replaces the whole set of flags and keeps the rest of the player's rule record. Two calls do
    // not add up, so rules that are to hold together go into one call, as in kRuleUpHardDrop |
    // stepped.
    void setFlags(uint32_t flags)
    {
        RuleRecord record = player->getRuleRecord();
        record.flags = flags;
        player->setRuleRecord(record);
    }

    // A fresh pair from the queue with its axis at a cell, in a rotation; y is the cell's
    // (the piece rests on the cell's grid line).
    void placePair(const Rows& rows, int column, int row, int rotation)
    {
        loadField(field, rows);
        queue->advance(true);
        queue->updateShift();
        // The position is written after newPiece, because that call starts the piece and these
        // assignments have to override where it put it. The kick and blocked counts that the tests
        // expect also begin with this fresh piece.
        op->newPiece();
        op->column = static_cast<uint8_t>(column);
        op->row = static_cast<uint8_t>(row);
        op->rotation = rotation;
        // The drawn angle must agree with the rotation, or the piece would start out looking half
        // turned. A quarter is 0x4000 of the 16-bit circle, so rotation 2 is drawn at 0x8000.
        op->angle = static_cast<uint16_t>(rotation * NubiOperateBase::kQuarter);
        op->x = static_cast<float>(column - 1);
        op->y = static_cast<float>(row - 3);
        op->snapToGrid();
        op->placePieces();
    }

    // Gives one frame's turn command directly, without the input, and runs both turning stages in
    // turn, because a press that rotate() finds blocked may become a half turn in quickTurn(). The
    // result is true when the rotation or the turn flags changed; a press that merely raises the
    // blocked count gives false.
    bool press(uint16_t command)
    {
        op->commands = command;
        const int before = op->rotation;
        const uint16_t flags = op->turnFlags;
        op->rotate();
        op->quickTurn();
        return op->rotation != before || op->turnFlags != flags;
    }

    // Run the drawn turn to its end.
    void finishTurn()
    {
        // Quarter and half turns are advanced by separate calls, so both run here and the caller
        // need not know which is under way. The bound of 16, twice the eight frames of a quarter
        // turn, keeps a turn that fails to end from hanging the test; callers check the outcome
        // themselves.
        for (int i = 0; i < 16 && op->isTurning(); ++i) {
            op->stepRotation();
            op->stepHalfTurn();
        }
    }

    Nubi::Player::NubiPlayer* player = nullptr;
    Nubi::Operate::NubiOperateBase* op = nullptr;
    Nubi::Field::NubiFieldBase* field = nullptr;
    Nubi::Next::IBase* queue = nullptr;
};

// One turn of a pair: the field, the axis cell and rotation before the press, the command, and the
// state after it. Rotation says where blob 1 lies seen from the axis: 0 above, 1 right, 2 below, 3
// left. A clockwise turn adds one and wraps from 3 to 0.
struct KickCase {
    const char* name;
    uint32_t flags;
    Rows rows;
    int column, row, rotation;
    uint16_t command;
    // Expected after the press.
    bool turned;
    int rotationAfter, columnAfter, rowAfter;
    // Kicks count turns made against the ground, which is not the same as being moved. A pair
    // turned upright with its axis on row 13 fits exactly, with blob 1 on row 14, and still counts
    // one, while lowering a pair under a ceiling counts none.
    int kicks;
    // Counts presses refused because both sides are closed, the count that leads to a quick turn.
    // A pair boxed in above and below is refused too but leaves this at 0.
    int blocked;
    // True for a vertical move in either direction: the table expects it for pairs raised off the
    // floor and also for pairs lowered under a ceiling.
    bool lifted;
};

// Lets the test framework print a failing case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const KickCase& c) { return out << c.name; }

class KickTable : public Operator, public ::testing::WithParamInterface<KickCase> {};

// Built from kEmpty while the program starts, so it has to stay below kEmpty in the file: globals
// of one source file are initialised in the order they are defined.
const Rows kLedgeRight = [] {
    Rows rows = kEmpty;
    for (int r = 10; r <= 14; ++r) rows[static_cast<size_t>(r - 2)][3] = 'o';  // column 4, rows 10-14
    return rows;
}();

// Two cases traced. With (5, 10) filled and the axis at (6, 10), a clockwise turn wants blob 1 in
// the wall at column 7, and the push left wants the filled column 5, so the press is refused and
// counted. On the ledge, blob 1 wants (4, 10), which is filled: without the diagonal rule the axis
// moves to column 2 and blob 1 takes (3, 10); with it the axis rises to row 9 and blob 1 takes (4,
// 9).
const KickCase kKickCases[] = {
    {"OpenFieldClockwise", 0, kEmpty, 3, 10, 0, CW, true, 1, 3, 10, 0, 0, false},
    {"OpenFieldCounterClockwise", 0, kEmpty, 3, 10, 0, CCW, true, 3, 3, 10, 0, 0, false},
    {"RightWallPushesLeft", 0, kEmpty, 6, 10, 0, CW, true, 1, 5, 10, 0, 0, false},
    {"LeftWallPushesRight", 0, kEmpty, 1, 10, 0, CCW, true, 3, 2, 10, 0, 0, false},
    {"BelowFromLeftWallPushesRight", 0, kEmpty, 1, 10, 2, CW, true, 3, 2, 10, 0, 0, false},
    {"BelowFromRightWallPushesLeft", 0, kEmpty, 6, 10, 2, CCW, true, 1, 5, 10, 0, 0, false},
    {"WallsBothSidesBlock", 0, with({{5, 10}}), 6, 10, 0, CW, false, 0, 6, 10, 0, 1, false},
    {"WallsBothSidesBlockBelow", 0, with({{2, 10}}), 1, 10, 2, CW, false, 2, 1, 10, 0, 1, false},
    {"OntoTheFloorLifts", 0, kEmpty, 3, 14, 1, CW, true, 2, 3, 13, 1, 0, true},
    {"OntoTheFloorLiftsCounterClockwise", 0, kEmpty, 3, 14, 3, CCW, true, 2, 3, 13, 1, 0, true},
    {"NextToTheFloorCountsAKick", 0, kEmpty, 3, 13, 1, CW, true, 2, 3, 13, 1, 0, false},
    {"UnderACeilingLowers", 0, with({{3, 9}}), 3, 10, 3, CW, true, 0, 3, 11, 0, 0, true},
    {"UnderACeilingLowersCounterClockwise", 0, with({{3, 9}}), 3, 10, 1, CCW, true, 0, 3, 11, 0, 0, true},
    {"BoxedInDoesNotTurnNorCount", 0, with({{3, 9}, {3, 11}}), 3, 10, 3, CW, false, 3, 3, 10, 0, 0, false},
    {"LedgeWithoutDiagonalRulePushesLeft", 0, kLedgeRight, 3, 10, 0, CW, true, 1, 2, 10, 0, 0, false},
    {"LedgeWithDiagonalRuleLifts", kRuleDiagonalLift, kLedgeRight, 3, 10, 0, CW, true, 1, 3, 9, 1, 0, true},
    {"HighLiftBarredAboveRowThree", kRuleNoHighLift, with({{3, 3}}), 3, 2, 1, CW, false, 1, 3, 2, 0, 0, false},
    {"HighLiftAllowedWithoutTheRule", 0, with({{3, 3}}), 3, 2, 1, CW, true, 2, 3, 1, 1, 0, true},
};

} // namespace

TEST_P(KickTable, PairTurnsAsTheTableSays)
{
    // The expected cells hold for both ways of falling, so each case runs twice, the second time
    // with the stepped-fall flag added to its own flags.
    for (const uint32_t stepped : {0u, static_cast<uint32_t>(kRuleSteppedFall)}) {
        const KickCase& c = GetParam();
        setFlags(c.flags | stepped);
        placePair(c.rows, c.column, c.row, c.rotation);
        const bool turned = press(c.command);
        SCOPED_TRACE(stepped ? "stepped falling" : "smooth falling");
        EXPECT_EQ(turned, c.turned);
        EXPECT_EQ(op->getRotation(), c.rotationAfter);
        EXPECT_EQ(op->getColumn(), c.columnAfter);
        EXPECT_EQ(op->getRow(), c.rowAfter);
        EXPECT_EQ(op->getKickCount(), c.kicks);
        EXPECT_EQ(op->getBlockedRotations(), c.blocked);
        EXPECT_EQ((op->getTurnFlags() & Op::kLifted) != 0, c.lifted);
        // Every blob's cell is the axis cell plus its offset, and lies inside the walls.
        for (int i = 0; i < 2; ++i) {
            // The offset table leaves out the axis, whose offset is zero, so blob 1 is entry 0 of
            // its rotation's row.
            const Op::PieceOffset o = i == 0 ? Op::PieceOffset{0, 0} : Op::kPieceOffsets[op->getRotation()][0];
            EXPECT_EQ(op->getPiece(i)->getColumn(), op->getColumn() + o.column);
            EXPECT_EQ(op->getPiece(i)->getRow(), op->getRow() + o.row);
            EXPECT_GE(op->getPiece(i)->getColumn(), 1);
            EXPECT_LE(op->getPiece(i)->getColumn(), 6);
        }
        finishTurn();
        EXPECT_FALSE(op->isTurning());
        // The lifted flag lasts as long as the drawn turn. Its check above therefore has to come
        // before finishTurn().
        EXPECT_EQ(op->getTurnFlags() & Op::kLifted, 0);
        // After the turn the axis sits on its row's grid line.
        EXPECT_FLOAT_EQ(op->getY(), static_cast<float>(op->getRow() - 3));
        // A case that fails with smooth falling stops here, so the same mismatch is not reported
        // again for stepped falling.
        if (HasFailure()) return;
    }
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(WallsAndFloor, KickTable, ::testing::ValuesIn(kKickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Operator, SecondBlockedPressMakesAQuickTurnWhereTheRuleAllows)
{
    // The pair stands in column 6 between the wall and the garbage at (5, 10). A quarter turn fits
    // on neither side, but the cell below the axis is free for a half turn.
    const Rows rows = with({{5, 10}});
    setFlags(kRuleQuickTurn);
    placePair(rows, 6, 10, 0);
    EXPECT_FALSE(press(CW));
    EXPECT_EQ(op->getBlockedRotations(), 1);
    EXPECT_TRUE(press(CW));
    EXPECT_EQ(op->getRotation(), 2);
    EXPECT_NE(op->getTurnFlags() & Op::kHalfTurnClockwise, 0);
    // The quick turn uses up the blocked presses, so another one needs two new presses.
    EXPECT_EQ(op->getBlockedRotations(), 0);
    // Piece 1 went below the axis.
    EXPECT_EQ(op->getPiece(1)->getRow(), op->getRow() + 1);
    finishTurn();
    EXPECT_EQ(op->getAngle(), 0x8000);

    // Without the rule the presses only count.
    setFlags(0);
    placePair(rows, 6, 10, 0);
    press(CW);
    EXPECT_FALSE(press(CW));
    EXPECT_EQ(op->getRotation(), 0);
    EXPECT_EQ(op->getBlockedRotations(), 2);
}

TEST_F(Operator, QuickTurnOnTheGroundLiftsThePair)
{
    setFlags(kRuleQuickTurn);
    // A one-column shaft down to the floor.
    Rows shaft = kEmpty;
    // The walls reach from row 5 to the floor, so the pair standing in column 3 cannot turn to
    // either side, nor be pushed to one.
    for (int r = 5; r <= 14; ++r) {
        shaft[static_cast<size_t>(r - 2)][1] = 'o';  // column 2
        shaft[static_cast<size_t>(r - 2)][3] = 'o';  // column 4
    }
    placePair(shaft, 3, 14, 0);
    press(CW);
    EXPECT_TRUE(press(CW));
    EXPECT_EQ(op->getRotation(), 2);
    EXPECT_NE(op->getTurnFlags() & Op::kLifted, 0) << "nothing free below the axis";
    // A half turn would put blob 1 on row 15, below the floor. The axis goes up from row 14 to 13
    // instead, blob 1 takes row 14, and the move counts as a kick. The final y of 10 is row 13
    // minus 3.
    EXPECT_EQ(op->getRow(), 13);
    EXPECT_EQ(op->getPiece(1)->getRow(), 14);
    EXPECT_EQ(op->getKickCount(), 1);
    finishTurn();
    EXPECT_FLOAT_EQ(op->getY(), 10.0f);
}

TEST_F(Operator, QuarterTurnIsDrawnOverEightFrames)
{
    placePair(kEmpty, 3, 10, 0);
    press(CW);
    std::vector<uint16_t> angles;
    // The rotation itself changes at the press; these eight steps move only the drawn angle. Each
    // adds an eighth of a quarter, 0x4000 / 8 = 0x0800, and isTurning() must stay true until the
    // eighth has been made.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(op->isTurning()) << "frame " << i;
        op->stepRotation();
        angles.push_back(op->getAngle());
    }
    EXPECT_FALSE(op->isTurning());
    EXPECT_EQ(angles.front(), 0x0800);
    EXPECT_EQ(angles.back(), 0x4000);
    // Half-way, piece 1 swings at 45 degrees between above and right.
    placePair(kEmpty, 3, 10, 0);
    press(CW);
    // Four steps of 0x0800 give 0x2000, which is 45 degrees. Blob 1 stays one cell from the axis,
    // so both distances are about 0.707, and the vertical one is negative because y grows
    // downwards.
    for (int i = 0; i < 4; ++i) op->stepRotation();
    const auto p = op->getPiece(1)->getPosition();
    EXPECT_NEAR(p.x - op->getX(), std::sqrt(0.5f), 0.01f);
    EXPECT_NEAR(p.y - op->getY(), -std::sqrt(0.5f), 0.01f);
}

TEST_F(Operator, PressDuringATurnFinishesItAndTurnsAgain)
{
    placePair(kEmpty, 3, 10, 0);
    press(CW);
    op->stepRotation();
    // The second press comes after one drawn step, at angle 0x0800. It counts as a full turn from
    // rotation 1 to 2, and the drawing must still end at exactly 0x8000 with no part of the
    // interrupted turn lost.
    press(CW);
    EXPECT_EQ(op->getRotation(), 2);
    finishTurn();
    EXPECT_EQ(op->getAngle(), 0x8000);
}

// ---------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------

TEST_F(Operator, LeftAndRightTogetherFollowTheLastPress)
{
    placePair(kEmpty, 3, 10, 0);
    Nubi::Input::NubiInputBase* in = player->getInput();
    // Right first, then left joins: left was pressed last.
    in->held = R;
    in->pressed = R;
    in->repeat = R;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (L | R), R);
    in->held = L | R;
    in->pressed = L;
    in->repeat = L;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (L | R), L);
    // Held on, no new press: the kept direction stays, even on a repeat of both.
    in->pressed = 0;
    in->repeat = L | R;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (L | R), L);

    // Left first, then right: right wins; and a new press of both keeps right.
    in->held = L | R;
    in->pressed = R;
    in->repeat = R;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (L | R), R);
    // Both directions pressed in one frame give no last press to go by, so the direction kept from
    // the frame before, right, stays.
    in->pressed = L | R;
    in->repeat = L | R;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (L | R), R);
}

TEST_F(Operator, TurnPressesCancelAndUpWinsOverDown)
{
    placePair(kEmpty, 3, 10, 0);
    Nubi::Input::NubiInputBase* in = player->getInput();
    // Opposite turns pressed in one frame cancel each other, unlike left and right, where one is
    // kept, and up and down, where up is taken.
    in->held = CW | CCW;
    in->pressed = CW | CCW;
    in->repeat = 0;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (CW | CCW), 0);
    in->held = U | D;
    in->pressed = 0;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (U | D), U);
    in->held = D;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (U | D), D);
}

TEST_F(Operator, ExtraCommandsAreTakenOnce)
{
    placePair(kEmpty, 3, 10, 0);
    // Commands added from outside join the next reading and are cleared by it. The pad is idle
    // here, so the second reading shows that nothing remains.
    op->addCommands(D);
    op->readCommands();
    EXPECT_EQ(op->getCommands() & D, D);
    op->readCommands();
    EXPECT_EQ(op->getCommands() & D, 0);
}

TEST_F(Operator, TurnPressedInTheLastEightFramesOfTheWaitTurnsTheNewPair)
{
    Nubi::Input::NubiInputBase* in = player->getInput();
    for (const int early : {7, 8, 9}) {
        placePair(kEmpty, 3, 10, 0);
        // The press `early` frames before the pair enters.
        in->pressed = CW;
        op->bufferInput();
        in->pressed = 0;
        // The call with the press counts as the first frame, so the loop adds early - 1 more. For
        // 8 that makes eight calls in all and the turn is still remembered; for 9 it has run out.
        for (int i = 1; i < early; ++i) op->bufferInput();
        // With the pad cleared, a turn in the commands can have come only from the buffer. The
        // reading empties the buffer whether or not the press was still in time.
        in->held = in->repeat = 0;
        op->readCommands();
        const bool turns = (op->getCommands() & CW) != 0;
        EXPECT_EQ(turns, early <= 8) << early << " frames early";
        EXPECT_EQ(op->getRotationBuffer(), 0) << "the buffer is used up";
    }
    // A move repeated in the window moves the pair; left wins over right.
    placePair(kEmpty, 3, 10, 0);
    in->repeat = R | L;
    op->bufferInput();
    in->repeat = 0;
    op->readCommands();
    EXPECT_EQ(op->getCommands() & (L | R), L);
}

// ---------------------------------------------------------------------------------------
// Sideways, falling, landing and lock
// ---------------------------------------------------------------------------------------

TEST_F(Operator, SidewaysMoveTakesTwoHalfCellFrames)
{
    placePair(kEmpty, 3, 10, 0);
    op->commands = R;
    op->moveSideways();
    EXPECT_EQ(op->getColumn(), 4);
    // The column changes at once while x follows in halves: from 2.0 to 2.5 in this frame and to
    // 3.0 in the next. The second command falls within the slide and starts no move; the third
    // finds the slide finished and goes on to column 5.
    EXPECT_FLOAT_EQ(op->getX(), 2.5f);
    op->commands = R;
    op->moveSideways();
    EXPECT_FLOAT_EQ(op->getX(), 3.0f);
    EXPECT_EQ(op->getColumn(), 4) << "no new move while sliding";
    op->commands = R;
    op->moveSideways();
    EXPECT_EQ(op->getColumn(), 5);
    // The wall stops it; the press still counts as used.
    placePair(kEmpty, 6, 10, 0);
    op->commands = R;
    // Cleared first, so that the bit checked below can come only from this refused move.
    op->usedCommands = 0;
    op->moveSideways();
    EXPECT_EQ(op->getColumn(), 6);
    EXPECT_EQ(op->getUsedCommands() & R, R);
}

TEST_F(Operator, SoftDropNeverSlowsThePiece)
{
    placePair(kEmpty, 3, 5, 0);
    // Soft drop falls half a cell a frame. At 0.8 the field is already faster, so the piece keeps
    // 0.8 and the down command is not marked as used; at 0.02 down raises the fall to 0.5 and is
    // marked.
    field->setFallSpeed(0.8f);
    op->commands = D;
    op->fall();
    EXPECT_FLOAT_EQ(op->fallAmount, 0.8f);
    EXPECT_EQ(op->getUsedCommands() & D, 0);
    field->setFallSpeed(0.02f);
    op->commands = D;
    op->fall();
    EXPECT_FLOAT_EQ(op->fallAmount, 0.5f);
    EXPECT_EQ(op->getUsedCommands() & D, D);
}

TEST_F(Operator, RestingPairLocksWhenTheLockTimerRunsOut)
{
    field->setFallSpeed(0.02f);
    placePair(kEmpty, 3, 14, 0);
    int frames = 0;
    bool locked = false;
    while (!locked && frames < 100) {
        locked = op->step();
        ++frames;
    }
    EXPECT_TRUE(locked);
    // The timer has to pass the delay, not just reach it, hence one frame more than the delay.
    // LockDueAfterEightKicksOrTheDelay checks the same limit directly.
    EXPECT_EQ(frames, field->getLockDelay() + 1);
    EXPECT_FALSE(op->isActive());
    EXPECT_EQ(op->getPieceCounter(), 1u);
    // The blobs went into the field at the bottom of column 3, the axis first.
    ASSERT_NE(op->placedCells[0], nullptr);
    ASSERT_NE(op->placedCells[1], nullptr);
    EXPECT_EQ(op->placedCells[0]->row, 14);
    EXPECT_EQ(op->placedCells[1]->row, 13);
}

TEST_F(Operator, SoftDropLocksOnTheFirstContactAndScores)
{
    field->setFallSpeed(0.02f);
    placePair(kEmpty, 3, 14, 0);
    player->getInput()->held = D;
    const uint32_t scoreBefore = player->getScore()->getScore();
    // The pair already stands on the floor, so with down held a single step is enough, where the
    // resting pair above needs the whole lock delay.
    EXPECT_TRUE(op->step());
    EXPECT_EQ(op->getUsedCommands() & D, D);
    EXPECT_GT(player->getScore()->getScore(), scoreBefore);
}

TEST_F(Operator, MoreThanEightKicksLockThePieceAtOnce)
{
    field->setFallSpeed(0.25f);
    placePair(kEmpty, 3, 14, 1);
    Nubi::Input::NubiInputBase* in = player->getInput();
    int frames = 0;
    bool locked = false;
    int maxTimer = 0;
    while (!locked && frames < 400) {
        // Turned up onto its end against the floor (a kick) and back down again (landing
        // once more), the pair never rests long enough for the lock timer; only the kick
        // count can end this.
        in->pressed = frames % 20 == 0 ? CW : (frames % 20 == 10 ? CCW : 0);
        in->held = in->pressed;
        locked = op->step();
        if (op->getLockTimer() > maxTimer) maxTimer = op->getLockTimer();
        ++frames;
    }
    EXPECT_TRUE(locked);
    EXPECT_GT(op->getKickCount(), NubiOperateBase::kMaxKicks);
    // A lock by timer needs the timer to go above the delay. Staying at or below it shows that the
    // kicks ended the piece.
    EXPECT_LE(maxTimer, field->getLockDelay());
    EXPECT_LT(frames, 400);
}

TEST_F(Operator, LockDueAfterEightKicksOrTheDelay)
{
    placePair(kEmpty, 3, 10, 0);
    // The state is set by hand to try the limits one at a time: eight kicks are allowed and the
    // ninth makes the lock due. A slide holds the lock back even then, so a piece cannot lock
    // between two columns.
    op->kickCount = 8;
    EXPECT_FALSE(op->isLockDue());
    op->kickCount = 9;
    EXPECT_TRUE(op->isLockDue());
    op->slideFrames = 1;
    EXPECT_FALSE(op->isLockDue()) << "never while sliding";
    op->slideFrames = 0;
    op->kickCount = 0;
    op->lockTimer = static_cast<uint16_t>(field->getLockDelay());
    EXPECT_FALSE(op->isLockDue());
    ++op->lockTimer;
    EXPECT_TRUE(op->isLockDue());
}

TEST_F(Operator, UpWithTheHardDropRuleLocksInTheSameFrameAtTheLandingPoint)
{
    for (const uint32_t stepped : {0u, static_cast<uint32_t>(kRuleSteppedFall)}) {
        setFlags(kRuleUpHardDrop | stepped);
        Rows rows = with({{3, 14}, {3, 13}, {4, 14}});
        placePair(rows, 3, 3, 1);  // lying: axis column 3, piece 1 column 4
        player->getInput()->held = U;
        const uint32_t hardDropsBefore = field->getStats().hardDrops;
        EXPECT_TRUE(op->step()) << (stepped ? "stepped" : "smooth");
        EXPECT_EQ(field->getStats().hardDrops, hardDropsBefore + 1) << "the field counts the hard drop";
        EXPECT_EQ(op->getUsedCommands() & U, U);
        ASSERT_NE(op->placedCells[0], nullptr);
        ASSERT_NE(op->placedCells[1], nullptr);
        // The pair stops where its lowest-landing blob rests: column 3 is two high, so the
        // axis rests on row 12 and its partner hangs beside it (it falls on in the field).
        EXPECT_EQ(op->placedCells[0]->column, 3);
        EXPECT_EQ(op->placedCells[0]->row, 12);
        EXPECT_EQ(op->placedCells[1]->column, 4);
        // Releases the key before the second pass, which places a new pair on a freshly loaded
        // field.
        player->getInput()->held = 0;
    }
}

TEST_F(Operator, UpWithoutTheRuleDoesNothing)
{
    setFlags(0);
    placePair(kEmpty, 3, 3, 0);
    player->getInput()->held = U;
    // Row 3 is far above the floor, so a step that returned true here could only be a hard drop.
    EXPECT_FALSE(op->step());
    EXPECT_TRUE(op->isActive());
}

TEST_F(Operator, SteppedFallingMovesWholeCells)
{
    setFlags(kRuleSteppedFall);
    field->setFallSpeed(0.25f);
    placePair(kEmpty, 3, 5, 0);
    std::vector<int> rows;
    for (int i = 0; i < 8; ++i) {
        op->step();
        rows.push_back(op->getRow());
        EXPECT_FLOAT_EQ(op->getY(), static_cast<float>(op->getRow() - 3));
    }
    // At 0.25 a frame the fall is saved up until it makes a whole cell. The first move comes on
    // the fourth step and the next on the eighth, and y stays on the grid line in between.
    EXPECT_EQ(rows, (std::vector<int>{5, 5, 5, 6, 6, 6, 6, 7}));
}

TEST_F(Operator, FastSmoothFallNeverPassesThroughTheStack)
{
    setFlags(0);
    // Without a stop, three steps of 3 cells would take y from 2 to 11, past the garbage at row
    // 10. The bottom edge of the axis blob is y + 1 and the top of row 10 is at y = 7, so the
    // piece has to end at y = 6 or above; the small margin is for rounding.
    field->setFallSpeed(3.0f);
    placePair(with({{3, 10}}), 3, 5, 0);
    op->step();
    op->step();
    op->step();
    EXPECT_LE(op->getRow(), 9);
    EXPECT_LE(op->getY() + 1.0f, 7.0f + 1e-4f) << "the axis rests on top of row 10";
}

TEST_F(Operator, ReplayPlaybackReplacesAndRecordingKeepsTheCommands)
{
    struct Port : Nubi::Replay::IReplayPort {
        // One object serves both halves of the test: playing and recording are opposites, and the
        // flag switches between them.
        bool isPlaying() const override { return playing; }
        bool isRecording() const override { return !playing; }
        uint8_t playbackCommands(int) override { return R; }
        void recordCommands(int slot, uint8_t c) override { recorded.push_back({slot, c}); }
        bool playing = true;
        std::vector<std::pair<int, int>> recorded;
    } port;
    Nubi::Replay::setReplayPort(&port);
    placePair(kEmpty, 3, 5, 0);
    player->getInput()->held = L;
    player->getInput()->repeat = L;
    op->step();
    EXPECT_EQ(op->getColumn(), 4) << "the replay's right, not the pad's left";
    port.playing = false;
    placePair(kEmpty, 3, 5, 0);
    op->step();
    // The port is a local object, so it is taken out before the test can end. It comes ahead of
    // the ASSERT because a failed ASSERT leaves the function at once.
    Nubi::Replay::setReplayPort(nullptr);
    ASSERT_EQ(port.recorded.size(), 1u);
    EXPECT_EQ(port.recorded[0].second, L);
}

// A frame the match skipped (recorded as the skipped-step value) is skipped in playback: the
// piece neither moves nor falls on it, and the next recorded byte acts on the next frame.
TEST_F(Operator, PlaybackSkipsARecordedSkippedStep)
{
    struct Port : Nubi::Replay::IReplayPort {
        bool isPlaying() const override { return true; }
        bool isRecording() const override { return false; }
        uint8_t playbackCommands(int) override { return next < bytes.size() ? bytes[next++] : 0; }
        void recordCommands(int, uint8_t) override {}
        std::vector<uint8_t> bytes;
        size_t next = 0;
    } port;
    port.bytes = {Nubi::Replay::IReplayPort::kSkippedStep, R};
    Nubi::Replay::setReplayPort(&port);
    field->setFallSpeed(0.25f);
    placePair(kEmpty, 3, 5, 0);
    const float y = op->getY();
    const float step = op->fallStep;
    EXPECT_FALSE(op->step());
    // The skipped frame still uses up its own byte. If it did not, playback would meet the same
    // byte again and the move to the right would come late.
    EXPECT_EQ(port.next, 1u) << "one byte for the skipped frame";
    EXPECT_EQ(op->getColumn(), 3);
    EXPECT_FLOAT_EQ(op->getY(), y);
    // fallStep holds the part of a cell saved up towards the next one. It has to stay as it was
    // too, or the piece would reach its next row earlier than in the recorded match.
    EXPECT_FLOAT_EQ(op->fallStep, step);
    op->step();
    Nubi::Replay::setReplayPort(nullptr);
    EXPECT_EQ(port.next, 2u);
    EXPECT_EQ(op->getColumn(), 4) << "the byte after the skip moves the piece";
}

TEST_F(Operator, FieldTakingThePieceAwayUnlistsItsBlobs)
{
    placePair(kEmpty, 3, 5, 0);
    // The step enters the blobs in the field's column lists. Making the piece inactive has to take
    // both out again, or the field would go on listing blobs that are no longer in play.
    op->step();
    EXPECT_TRUE(op->getPiece(0)->isInColumnList());
    op->setActive(false);
    EXPECT_FALSE(op->getPiece(0)->isInColumnList());
    EXPECT_FALSE(op->getPiece(1)->isInColumnList());
}

TEST_F(Operator, BigShapeCyclesItsColourInsteadOfTurning)
{
    placePair(kEmpty, 3, 10, 0);
    // The shape is changed after placing, so the queue may deal an ordinary pair. This shape
    // answers a turn by changing colour, while 0x401, used in the last test, really turns.
    op->descriptor.shape = 0x400;
    op->pieceCount = 4;
    // A colour of the match's order (the queue draws from its first colours).
    const int start = queue->colourBuffer()->colourId(1);
    for (int i = 0; i < 4; ++i) op->getPiece(i)->setKind(start);
    press(CW);
    EXPECT_EQ(op->getRotation(), 0);
    EXPECT_EQ(op->getTurnFlags() & Op::kQuarterTurnMask, 0);
    const int next = op->getPiece(0)->getKind();
    // The colours follow the order of the match's colour buffer, not the numbers of the kinds:
    // from entry 1 a clockwise press goes to entry 2, on all four blobs together.
    EXPECT_EQ(next, queue->colourBuffer()->colourId(2));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(op->getPiece(i)->getKind(), next);
    press(CCW);
    EXPECT_EQ(op->getPiece(0)->getKind(), start) << "counter-clockwise goes back";
}

TEST_F(Operator, ComputerOperatorTakesItsThinksCommands)
{
    struct Steer : IdleThink {
        uint16_t commands() override { return R; }
    } think;
    auto* com = new Nubi::Operate::Com(player, field);
    player->setOperator(com);
    player->setThink(&think);
    player->getInput()->held = L;
    com->readCommands();
    // The pad holds left and the think says right, so an exact match shows that the pad has no
    // part in the commands.
    EXPECT_EQ(com->getCommands(), R);
    // Takes out the think, which is a local object, and also tries the fallback: the pad is read
    // again, but left is held without a press or a repeat and so gives no move.
    player->setThink(nullptr);
    com->readCommands();
    EXPECT_EQ(com->getCommands() & L, 0) << "no think: the base reading (no repeat, no left)";
}

// ---------------------------------------------------------------------------------------
// Three- and four-blob shapes
// ---------------------------------------------------------------------------------------

namespace {

// The three-blob counterpart of KickCase, without rule flags or counts. Blob 1 lies as in a pair
// and blob 2 a quarter turn clockwise from it, so rotation 2 has blob 1 below the axis and blob 2
// to its left.
struct ShapeCase {
    const char* name;
    Rows rows;
    int column, row, rotation;
    uint16_t command;
    bool turned;
    int rotationAfter, columnAfter, rowAfter;
};

std::ostream& operator<<(std::ostream& out, const ShapeCase& c) { return out << c.name; }

class ThreeBlobKicks : public Operator, public ::testing::WithParamInterface<ShapeCase> {};

// Two cases traced. BlockedLeftPushesRightAndDown turns to rotation 2 at (5, 10) and wants blob 2
// in the filled (4, 10); the axis moves to column 6 on the same row, with blob 1 at (6, 11) and
// blob 2 at (5, 10). BoxedInDoesNotTurn finds the cell above filled, the push right closed by (4,
// 10) and the lowering closed by (2, 11).
const ShapeCase kThreeCases[] = {
    {"OpenFieldClockwise", kEmpty, 3, 10, 0, CW, true, 1, 3, 10},
    {"OpenFieldCounterClockwise", kEmpty, 3, 10, 0, CCW, true, 3, 3, 10},
    {"BoxedInDoesNotTurn", with({{3, 9}, {2, 11}, {4, 10}}), 3, 10, 2, CW, false, 2, 3, 10},
    {"LeftWallPushesRight", kEmpty, 1, 10, 0, CCW, true, 3, 2, 10},
    {"BlockedLeftPushesRightAndDown", with({{4, 10}}), 5, 10, 1, CW, true, 2, 6, 10},
    {"FromLyingLeftTurnsUp", kEmpty, 3, 10, 3, CW, true, 0, 3, 10},
    {"LowersUnderACeiling", with({{3, 9}}), 3, 10, 2, CW, true, 3, 3, 11},
};

} // namespace

TEST_P(ThreeBlobKicks, TurnAsTheTableSays)
{
    const ShapeCase& c = GetParam();
    placePair(c.rows, c.column, c.row, c.rotation);
    op->descriptor.shape = 0x300;
    op->pieceCount = 3;
    // placePair worked with two blobs, so the piece is snapped again now that its shape and count
    // have changed.
    op->snapToGrid();
    EXPECT_EQ(press(c.command), c.turned);
    EXPECT_EQ(op->getRotation(), c.rotationAfter);
    EXPECT_EQ(op->getColumn(), c.columnAfter);
    EXPECT_EQ(op->getRow(), c.rowAfter);
    // No blob of the turned shape sits in a wall or on a garbage blob.
    for (int i = 0; i < 3; ++i) {
        const Nubi::FieldCell* cell = field->cellAt(op->getPiece(i)->getColumn(), op->getPiece(i)->getRow());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->kind, Nubi::kKindEmpty) << "blob " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(WallsAndCeilings, ThreeBlobKicks, ::testing::ValuesIn(kThreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A shape may slide under a ledge that overlaps it by less than the slide's tolerance, so it
// meets the ledge part-way through a cell. Turned there, a lowering kick moves it down one
// row and no further: it keeps the fraction of a cell it had fallen, or it would reach the
// stack below early.
TEST_F(Operator, ThreeBlobLoweredUnderALedgeKeepsItsFractionOfACell)
{
    struct Case {
        const char* what;
        Rows rows;
        int rotation;
        // The side to start from depends on the garbage. With (2, 11) filled, an axis in column 2
        // would have blob 1 inside it, so that case comes from column 4; with (4, 11) filled, blob
        // 2 rules out column 4 in the same way.
        int startColumn;  // the shape slides from here to column 3, under the ledge at (3, 9)
        uint16_t command;
        int columnAfter;
        int rotationAfter;
    };
    // Rotation 2 has blob 1 below and blob 2 left of the axis; rotation 1 blob 1 right and
    // blob 2 below.
    const Case cases[] = {
        {"clockwise, lowered in place", with({{3, 9}}), 2, 2, CW, 3, 3},
        {"clockwise, pushed right and lowered", with({{3, 9}, {2, 11}}), 2, 4, CW, 4, 3},
        {"counter-clockwise, lowered in place", with({{3, 9}}), 1, 2, CCW, 3, 0},
        {"counter-clockwise, pushed left and lowered", with({{3, 9}, {4, 11}}), 1, 2, CCW, 2, 0},
    };
    constexpr float kFallen = 6.875f;  // under the ledge the axis overlaps row 9 by an eighth
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placePair(c.rows, c.startColumn, 10, c.rotation);
        op->descriptor.shape = 0x300;
        op->pieceCount = 3;
        op->y = kFallen;
        op->snapToGrid();
        op->placePieces();
        // One slide takes two calls of half a cell each, so after the loop the shape stands in
        // column 3 and the turn is not tried in the middle of a slide.
        op->commands = c.startColumn < 3 ? R : L;
        for (int frame = 0; frame < 2; ++frame) op->moveSideways();
        ASSERT_EQ(op->getColumn(), 3);
        ASSERT_FALSE(op->isSliding());
        ASSERT_FALSE(op->isCellFree(0, 0, -1, nullptr)) << "the ledge is right above the axis's cell";

        EXPECT_TRUE(press(c.command));
        EXPECT_EQ(op->getRotation(), c.rotationAfter);
        EXPECT_EQ(op->getColumn(), c.columnAfter);
        EXPECT_EQ(op->getRow(), 11);
        finishTurn();
        // From 6.875 the shape goes to 7.875. Snapping to the grid line of row 11 would give 8.0,
        // an eighth of a cell too low.
        EXPECT_FLOAT_EQ(op->getY(), kFallen + 1.0f) << "one row lower, the fraction kept";
        EXPECT_EQ(op->getRow(), 11);
        // Every blob sits at its offset from the lowered axis, in a free cell.
        for (int i = 0; i < 3; ++i) {
            const Op::PieceOffset o = i == 0 ? Op::PieceOffset{0, 0} : Op::kPieceOffsets[op->getRotation()][i - 1];
            EXPECT_FLOAT_EQ(op->getPiece(i)->getPosition().y, kFallen + 1.0f + o.row) << "blob " << i;
            const Nubi::FieldCell* cell = field->cellAt(op->getPiece(i)->getColumn(), op->getPiece(i)->getRow());
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->kind, Nubi::kKindEmpty) << "blob " << i;
        }
        if (HasFailure()) return;
    }
}

TEST_F(Operator, FourBlobSquareTurnsInPlace)
{
    placePair(kEmpty, 3, 10, 0);
    op->descriptor.shape = 0x401;
    op->pieceCount = 4;
    op->snapToGrid();
    // The list is sorted because turning the square changes which blob sits in which cell; only
    // the set of the four cells has to stay the same.
    auto cells = [&] {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < 4; ++i) out.push_back({op->getPiece(i)->getColumn(), op->getPiece(i)->getRow()});
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = cells();
    // Five turns clockwise and one back make four quarters in all, a full circle, with a change of
    // direction on the way. Each turn is finished before the next press, so none of them
    // interrupts another.
    for (const uint16_t command : {CW, CW, CCW, CW, CW, CW}) {
        EXPECT_TRUE(press(command));
        finishTurn();
        EXPECT_EQ(cells(), before) << "the square keeps its cells whichever way it turns";
    }
}

} // namespace operator_test
