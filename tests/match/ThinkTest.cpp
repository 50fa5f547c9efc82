// The computer opponent on fixed fields: parameter rows and templates, the placement walk,
// the rating, the buckets, the decision and the steering's delays and command bits.

#include "match/Think.h"

#include "rules/RuleOptions.h"
#include "rules/RuleTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace think_test {

using Nubi::ChainSimulate::NubiChainSimulateBase;
using Nubi::ChainSimulate::SimCell;
using Nubi::GameMode::ComParameterRow;
using Nubi::Think::Base;
using Nubi::Think::IThinkSource;

namespace {

constexpr int kW = 8, kH = 16;

ComParameterRow rowOf(int style, int level)
{
    ComParameterRow row;
    std::memcpy(row.bytes, Nubi::GameMode::comParameterBytes(style, level), sizeof row.bytes);
    return row;
}

NextPiece pair(int axis, int child)
{
    NextPiece p;
    p.shape = 0x200;
    p.colours[0] = axis;
    p.colours[1] = child;
    return p;
}

// A fixed field (rows given bottom-aligned, '.' empty, 1-5 colours, 'O' garbage) and pieces.
class FixedSource : public IThinkSource {
public:
    FixedSource()
    {
        record = {};
        record.flags = 0x1;  // both families set it
        record.eraseCount = 4;
        setField({});
        setChainResult({});
        pieces[0] = pair(1, 2);
        pieces[1] = pair(3, 4);
    }

    void setField(const std::vector<std::string>& rows) { fill(grid, rows); }
    void setChainResult(const std::vector<std::string>& rows) { fill(chainResult, rows); }
    static void fill(SimCell* grid, const std::vector<std::string>& rows)
    {
        for (int i = 0; i < kW * kH; ++i) {
            grid[i] = SimCell{0, 0, static_cast<uint16_t>(i)};
            const int c = i % kW, r = i / kW;
            if (c == 0 || c == kW - 1 || r == kH - 1) grid[i].kind = 20;
        }
        const int top = kH - 1 - static_cast<int>(rows.size());
        for (size_t k = 0; k < rows.size(); ++k)
            for (int c = 0; c < 6 && c < static_cast<int>(rows[k].size()); ++c) {
                const char ch = rows[k][c];
                uint8_t kind = 0;
                if (ch >= '1' && ch <= '5') kind = static_cast<uint8_t>(ch - '0');
                else if (ch == 'O') kind = 6;
                grid[(c + 1) + (top + static_cast<int>(k)) * kW].kind = kind;
            }
    }

    const RuleRecord& ruleRecord() override { return record; }
    NextPiece followingPiece(int index) override { return pieces[index & 1]; }
    int colourCount() override { return 4; }
    int nextColourId(int count, int id) override { return id % count + 1; }
    uint32_t pendingTotal() override { return pending; }
    uint32_t activeFallingTotal() override { return falling; }
    void copyField(NubiChainSimulateBase& sim) override
    {
        sim.loadCells(grid);
        sim.relinkAll(sim.getCells());
    }
    // The field after the chain now on it: given apart, as the player's chain simulator holds it.
    void copyChainResult(NubiChainSimulateBase& sim) override
    {
        sim.loadCells(chainResult);
        sim.relinkAll(sim.getCells());
        ++chainResultCopies;
    }
    bool isSpawnColumn(int column) override { return column == 3; }
    int objectCount() override { return 0; }
    int playerCount() override { return 2; }
    bool opponentsFinishable(int, int) override { return false; }
    bool classicFamily() override { return true; }

    RuleRecord record;
    NextPiece pieces[2];
    SimCell grid[kW * kH];
    SimCell chainResult[kW * kH];
    int chainResultCopies = 0;
    uint32_t pending = 0, falling = 0;
};

// A piece as an operator would report it, moved by the command bits it is given.
class FakePiece : public Base::IPieceView {
public:
    explicit FakePiece(NextPiece p) : piece(p) {}
    const NextPiece& descriptor() const override { return piece; }
    int column() const override { return col; }
    int row() const override { return rowValue; }
    int rotation() const override { return rot; }
    bool canMoveTo(int dx, int dy) override
    {
        const int c = col + dx;
        return c >= 1 && c <= 6 && (dy == 0 || rowValue + dy <= 14);
    }
    void apply(uint16_t bits)
    {
        if ((bits & 0x01) && canMoveTo(-1, 0)) --col;
        if ((bits & 0x02) && canMoveTo(1, 0)) ++col;
        if (bits & 0x20) rot = (rot + 1) & 3;
        if (bits & 0x10) rot = (rot + 3) & 3;
    }

    NextPiece piece;
    int col = 3, rowValue = 3, rot = 0;
};

} // namespace

TEST(ThinkRows, ParameterRowsDecodeTheirFields)
{
    const ComParameterRow l0 = rowOf(0, 0);
    EXPECT_EQ(l0.thinkFlags(), 0x014E);
    EXPECT_EQ(l0.blurRange(), 4000);
    EXPECT_EQ(l0.dropDelay(), 600);
    EXPECT_EQ(l0.moveDelay(), 30);
    EXPECT_EQ(l0.garbageCap(), 8);
    EXPECT_EQ(l0.delayPercent(), 100);
    const ComParameterRow l5 = rowOf(0, 5);
    EXPECT_EQ(l5.thinkFlags(), 0x1400);
    EXPECT_EQ(l5.delayA(), 20);
    EXPECT_EQ(l5.delayC(), 50);
    const ComParameterRow s2l3 = rowOf(2, 3);
    EXPECT_EQ(s2l3.blurRange(), 8);
    EXPECT_EQ(s2l3.moveDelay(), 40);
    EXPECT_EQ(rowOf(2, 9).thinkFlags(), 0xF6A0);
    EXPECT_EQ(rowOf(1, 8).candidateLimit(), 3);
    // Out-of-range styles and levels clamp instead of reading past the table.
    EXPECT_EQ(rowOf(7, 42).thinkFlags(), rowOf(2, 9).thinkFlags());
    EXPECT_EQ(rowOf(-1, -5).thinkFlags(), rowOf(0, 0).thinkFlags());
}

TEST(ThinkTemplate, TemplatesMapOneCellPerInnerCellAndMarkNegativeCells)
{
    FixedSource src;
    // Levels 8 and 9 use the default template; level 5 the character's.
    EXPECT_TRUE(rowOf(0, 9).thinkFlags() & 0x2000);
    Base plain(src, rowOf(0, 5), 1, 0, 0, kW, kH);
    // Template row r, column c goes to grid row r + 1, column c + 1 (first template: k01).
    EXPECT_EQ(plain.templateValueAt(1 + 1 * kW), 1);
    EXPECT_EQ(plain.templateValueAt(1 + 14 * kW), 28);
    EXPECT_EQ(plain.templateValueAt(3 + 14 * kW), 22);
    EXPECT_FALSE(plain.thinkFlags() & 0x800);

    Base marked(src, rowOf(0, 5), 1, 3, 0, kW, kH);  // k04 marks the bottom rows
    EXPECT_TRUE(marked.thinkFlags() & 0x800);
    EXPECT_TRUE(marked.templateMarkedAt(2 + 14 * kW));
    EXPECT_FALSE(marked.templateMarkedAt(2 + 10 * kW));
    EXPECT_EQ(marked.templateValueAt(1 + 14 * kW), 33);

    Base byDefault(src, rowOf(0, 9), 1, 3, 0, kW, kH);  // the default template marks nothing
    EXPECT_FALSE(byDefault.thinkFlags() & 0x800);
    EXPECT_EQ(byDefault.templateValueAt(4 + 14 * kW), 22);
    EXPECT_EQ(byDefault.templateValueAt(4 + 6 * kW), 8);

    Base topBit(src, rowOf(0, 9), 1, 13, Nubi::GameMode::characterStyleByte(13), kW, kH);
    EXPECT_TRUE(topBit.thinkFlags() & 0x1);
}

TEST(ThinkRating, AGroupCostsByItsTemplateValueAndSize)
{
    FixedSource src;
    ComParameterRow def = rowOf(0, 5);  // no reserve rating
    def.setThinkFlags(static_cast<uint16_t>(def.thinkFlags() | 0x2000));
    Base think(src, def, 1, 0, 0, kW, kH);
    src.setField({"1111.."});
    src.copyField(think.simulator());
    // Bottom row of the default template: 22, so v = 28 x 256 and the cost is
    // (v / 4) x 16 + v. The bottom row earns no neighbour bonus.
    EXPECT_EQ(think.shapeScore(), 10000000 - (7168 / 4 * 16 + 7168));

    src.setField({"1.....", "1....."});
    src.copyField(think.simulator());
    // A vertical pair: one group of two at row 13 (template 22), no diagonal neighbours.
    EXPECT_EQ(think.shapeScore(), 10000000 - (7168 / 4 * 4 + 7168));

    src.setField({".2....", "1....."});
    src.copyField(think.simulator());
    // Two single blobs of different colours; the upper has no same-colour diagonal below.
    EXPECT_EQ(think.shapeScore(), 10000000 - 2 * (7168 / 4 + 7168));

    src.setField({".1....", "1....."});
    src.copyField(think.simulator());
    // The same colour diagonally below earns the neighbour bonus (512 with no reserve).
    EXPECT_EQ(think.shapeScore(), 10000000 - 2 * (7168 / 4 + 7168) + 512);
}

TEST(ThinkWalk, APairTriesEveryReachableColumnAndRotationOnce)
{
    struct Case {
        NextPiece piece;
        uint32_t tried;
    };
    const Case cases[] = {
        {pair(1, 2), 22},  // columns 1-6; column 1 skips rotation 3, column 6 rotation 1
        {pair(2, 2), 11},  // a one-colour pair tries rotations 0 and 1 only
    };
    for (const Case& c : cases) {
        FixedSource src;
        src.pieces[0] = c.piece;
        Base think(src, rowOf(0, 5), 7, 1, 0, kW, kH);
        think.startThink(0);
        think.thinkToDecision();
        ASSERT_TRUE(think.hasDecision());
        EXPECT_EQ(think.placementsTried(), c.tried);
    }
}

// A three-piece walks columns 1 to 5, one unit of work a frame. Per column: each index tried
// takes a unit, each index skipped takes one, and the index past the rotation count that moves
// the walk on takes one. With the axis colour twice (c0 = c1 != c2) index 3 goes straight on to
// 4 in the same unit, and with one colour index 2 goes straight on to 3; index 4 is skipped.
// Rotations 2 and 3 (indices 3 and 4) put a blob left of the axis, which column 1 cannot
// take: one placement fewer is rated.
TEST(ThinkWalk, AThreePieceWalkSpendsOneUnitOnEachIndexItTriesOrSkips)
{
    struct Case {
        int c0, c1, c2;
        uint32_t tried;  // placements rated: indices tried in each of the 5 columns
        int frames;      // units: tried + skipped + the move on, in each of the 5 columns
    };
    const Case cases[] = {
        {1, 2, 2, 5 * 3 - 1, 5 * (3 + 1 + 1)},  // indices 1-3 tried, 4 skipped
        {1, 2, 3, 5 * 3 - 1, 5 * (3 + 1 + 1)},
        {1, 1, 2, 5 * 3 - 1, 5 * (3 + 0 + 1)},  // indices 1, 2 and 4 tried
        {2, 2, 2, 5 * 2 - 1, 5 * (2 + 1 + 1)},  // indices 1 and 3 tried, 4 skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.c0) + std::to_string(c.c1) + std::to_string(c.c2));
        FixedSource src;
        NextPiece three;
        three.shape = 0x300;
        three.colours[0] = c.c0;
        three.colours[1] = c.c1;
        three.colours[2] = c.c2;
        src.pieces[0] = three;
        Base think(src, rowOf(0, 5), 7, 1, 0, kW, kH);
        think.startThink(0);
        int frames = 0;
        while (!think.hasDecision() && frames < 1000) {
            think.step();
            ++frames;
        }
        ASSERT_TRUE(think.hasDecision());
        EXPECT_EQ(think.placementsTried(), c.tried);
        EXPECT_EQ(frames, c.frames);
    }
}

// Started with type 2 the think plans on the field its player's chain simulator has just played
// out (the field the chain now on it leaves), not on the field as it stands; type 0 takes the
// field.
TEST(ThinkWalk, TypeTwoPlansOnTheFieldTheChainLeaves)
{
    FixedSource src;
    src.setField({});
    src.setChainResult({"O....."});
    Base think(src, rowOf(0, 5), 7, 1, 0, kW, kH);
    const int bottomLeft = 1 + (kH - 2) * kW;
    think.startThink(2);
    EXPECT_EQ(src.chainResultCopies, 1);
    EXPECT_EQ(think.simulator().getCells()[bottomLeft].kind, 6);
    think.stopThink();
    think.startThink(0);
    EXPECT_EQ(think.simulator().getCells()[bottomLeft].kind, 0);
    EXPECT_EQ(src.chainResultCopies, 1);
}

TEST(ThinkWalk, ABlockedPathLimitsTheWalkAndBlockingPlacementsAreNeverStored)
{
    FixedSource src;
    // Column 2 is full up to row 2: nothing can pass to column 1.
    src.setField({".O....", ".O....", ".O....", ".O....", ".O....", ".O....", ".O....", ".O....",
                  ".O....", ".O....", ".O....", ".O....", ".O....", ".O...."});
    Base think(src, rowOf(0, 5), 7, 1, 0, kW, kH);
    think.startThink(0);
    think.thinkToDecision();
    ASSERT_TRUE(think.hasDecision());
    for (int b = 0; b < Base::kBuckets; ++b) {
        const auto& cand = think.bucket(b);
        if (!cand.position) continue;
        EXPECT_GE(cand.position % kW, 3) << "bucket " << b;
    }
    // Stacking on the spawn column's row 3 is never stored: a field whose spawn column is
    // filled to row 4 leaves no vertical placement there.
    FixedSource tall;
    tall.setField({"..O...", "..O...", "..O...", "..O...", "..O...", "..O...", "..O...", "..O...",
                   "..O...", "..O...", "..O..."});
    Base t2(tall, rowOf(0, 5), 7, 1, 0, kW, kH);
    t2.startThink(0);
    t2.thinkToDecision();
    ASSERT_TRUE(t2.hasDecision());
    EXPECT_NE(t2.bucket(0).position % kW, 3);
}

TEST(ThinkDecision, FiringPlacementsFillTheirChainBucketAndDangerFires)
{
    FixedSource src;
    // Three of colour 1 at the bottom of column 1, the field otherwise high (danger).
    src.setField({"..O...", "..O...", "..O...", "..O...", "..O...", "..O...", "..O...", "..O...",
                  "1.OOOO", "1.OOOO", "1OOOOO"});
    src.pieces[0] = pair(1, 2);
    Base think(src, rowOf(0, 9), 11, 1, 0, kW, kH);
    think.startThink(0);
    EXPECT_GE(think.getSituationMode(), 2);
    think.thinkToDecision();
    ASSERT_TRUE(think.hasDecision());
    ASSERT_TRUE(think.bucket(4).valid());
    EXPECT_EQ(think.bucket(4).chain, 1);
    // The axis (colour 1) lands in column 1 on the group, or in column 2 beside it.
    EXPECT_LE(think.bucket(4).position % kW, 2);
    think.takeDecision();
    EXPECT_EQ(think.getTarget().chain, 1);
    EXPECT_FALSE(think.hasDecision());

    // Level 0 sets firing placements aside (flag 0x10): the bucket holds it, not valid.
    Base weak(src, rowOf(0, 0), 11, 1, 0, kW, kH);
    weak.startThink(0);
    weak.thinkToDecision();
    EXPECT_FALSE(weak.bucket(4).valid());
    EXPECT_NE(weak.bucket(4).position, 0);
}

TEST(ThinkDecision, ABlazeGaugeThatGainsAnswersPendingGarbageWithTheBiggestChainAtHand)
{
    const BlazeRuleOptions saved = blazeRuleOptions;
    struct Case {
        uint8_t gain, power;
        int chain;  // the chain of the target taken
    };
    // Gain and a strong Blaze phase fire the one-link chain; otherwise the calm field keeps
    // building (pending garbage alone fires only from bucket 5 up).
    const Case cases[] = {{1, 100, 1}, {0, 100, 0}, {1, 50, 0}};
    for (const Case& k : cases) {
        blazeRuleOptions.blazeGaugeGain = k.gain;
        blazeRuleOptions.blazePowerPercent = k.power;
        FixedSource src;
        src.record.flags = 0x1 | 0x2;
        src.pending = 3;
        src.setField({"1.....", "1.....", "1....."});
        src.pieces[0] = pair(1, 2);
        Base think(src, rowOf(0, 9), 11, 1, 0, kW, kH);
        think.startThink(0);
        think.thinkToDecision();
        ASSERT_TRUE(think.hasDecision());
        ASSERT_TRUE(think.bucket(4).valid());
        think.takeDecision();
        EXPECT_EQ(think.getTarget().chain, k.chain) << int(k.gain) << " " << int(k.power);
    }
    blazeRuleOptions = saved;
}

TEST(ThinkDecision, SameRowSeedAndFieldsGiveTheSameChoices)
{
    for (int level : {0, 4, 9}) {
        FixedSource a, b;
        for (FixedSource* s : {&a, &b}) s->setField({"12....", "213...", "3214.."});
        Base t1(a, rowOf(0, level), 99, 1, 0, kW, kH);
        Base t2(b, rowOf(0, level), 99, 1, 0, kW, kH);
        for (int piece = 0; piece < 3; ++piece) {
            t1.startThink(0);
            t2.startThink(0);
            t1.thinkToDecision();
            t2.thinkToDecision();
            t1.takeDecision();
            t2.takeDecision();
            EXPECT_EQ(t1.getTarget().position, t2.getTarget().position) << level;
            EXPECT_EQ(t1.getTarget().flags, t2.getTarget().flags) << level;
            EXPECT_EQ(t1.seed, t2.seed);
        }
    }
}

TEST(ThinkDecision, LookaheadRatesPairsOfPlacements)
{
    FixedSource src;
    src.setField({"12....", "213..."});
    Base fast(src, rowOf(0, 9), 5, 1, 0, kW, kH);
    fast.startThink(0);
    fast.thinkToDecision();
    ASSERT_TRUE(fast.hasDecision());
    // Every non-blocking placement of the first piece walks the second piece's 22 too.
    EXPECT_GT(fast.placementsTried(), 22u * 10u);
    EXPECT_TRUE(fast.bucket(0).valid());
}

TEST(ThinkDecision, MarkedCellsAreFilledFirstAndDroppedWithoutDelay)
{
    FixedSource src;
    Base think(src, rowOf(0, 0), 5, 3, 0, kW, kH);  // k04: bottom four rows marked
    think.startThink(0);
    think.thinkToDecision();
    ASSERT_TRUE(think.hasDecision());
    think.takeDecision();
    const auto& t = think.getTarget();
    EXPECT_TRUE(t.flags & 0x02);
    EXPECT_EQ(t.position / kW, 14);
    EXPECT_EQ(t.position % kW, 1);
    EXPECT_EQ(think.placementsTried(), 0u);  // no rating at all

    // A marked target is steered and dropped with no delay even at level 0.
    FakePiece piece(src.pieces[0]);
    uint16_t bits = 0;
    int frames = 0;
    for (; frames < 20 && !(bits & 0x08); ++frames) {
        bits = think.steer(piece);
        piece.apply(bits);
    }
    EXPECT_TRUE(bits & 0x08);
    EXPECT_EQ(piece.col, 1);
    EXPECT_LT(frames, 6);
}

// The big single-colour piece, whose turns give it the next (clockwise) or the previous
// colour of the queue's four: the operator reports the colour it shows now.
class FakeBigPiece : public FakePiece {
public:
    FakeBigPiece(NextPiece p, int shown) : FakePiece(p), shownColour(shown) {}
    int colour() const override { return shownColour; }
    void apply(uint16_t bits)
    {
        if ((bits & 0x01) && canMoveTo(-1, 0)) --col;
        if ((bits & 0x02) && canMoveTo(1, 0)) ++col;
        if (bits & 0x20) shownColour = shownColour % 4 + 1;
        if (bits & 0x10) shownColour = (shownColour + 2) % 4 + 1;
    }
    int shownColour;
};

// The steering turns the big piece until the colour it shows is the target colour (not the
// colour it came with), then stops turning and drops it there.
TEST(ThinkSteering, TheBigPieceIsTurnedUntilItShowsTheTargetColour)
{
    FixedSource src;
    NextPiece big;
    big.shape = 0x400;
    for (int i = 0; i < 4; ++i) big.colours[i] = 2;
    src.pieces[0] = big;
    src.pieces[1] = big;
    Base think(src, rowOf(0, 9), 3, 1, 0, kW, kH);
    think.startThink(0);
    think.thinkToDecision();
    ASSERT_TRUE(think.hasDecision());
    think.takeDecision();
    const int targetColour = think.getTarget().rotationField() - 1;
    ASSERT_GE(targetColour, 1);
    ASSERT_LE(targetColour, 4);
    // The record says the target colour; the piece shows the one after it.
    NextPiece record = big;
    for (int i = 0; i < 4; ++i) record.colours[i] = static_cast<uint8_t>(targetColour);
    FakeBigPiece piece(record, targetColour % 4 + 1);
    bool dropped = false;
    int turnsAfterReached = 0;
    for (int frame = 0; frame < 60 && !dropped; ++frame) {
        const uint16_t bits = think.steer(piece);
        if (piece.shownColour == targetColour && (bits & 0x30)) ++turnsAfterReached;
        dropped = (bits & 0x08) != 0;
        piece.apply(bits);
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(piece.shownColour, targetColour) << "dropped in the colour the think chose";
    EXPECT_EQ(turnsAfterReached, 0);
    EXPECT_TRUE(think.getFinishedFlag());
}

TEST(ThinkSteering, ExtraDelayFollowsChainsStartsAndDecisions)
{
    FixedSource src;
    Base l5(src, rowOf(0, 5), 1, 1, 0, kW, kH);
    l5.setExtraDelay(2);
    EXPECT_EQ(l5.getExtraDelay(), 90);
    l5.startThink(0);
    EXPECT_EQ(l5.getExtraDelay(), 45);
    l5.thinkToDecision();
    l5.takeDecision();
    EXPECT_EQ(l5.getExtraDelay(), 44);
    l5.setExtraDelay(1);
    EXPECT_EQ(l5.getExtraDelay(), 94);
    l5.setExtraDelay(0);
    EXPECT_EQ(l5.getExtraDelay(), 94);

    Base l0(src, rowOf(0, 0), 1, 1, 0, kW, kH);  // flag 0x8: never halved
    l0.setExtraDelay(3);
    l0.startThink(0);
    EXPECT_EQ(l0.getExtraDelay(), 60);
}

TEST(ThinkSteering, LevelZeroActsEveryThirtiethFrameAndLevelNineAtOnce)
{
    FixedSource src;
    // The think picks its own target; steer until it drops and count the frames that moved.
    for (int level : {0, 9}) {
        Base think(src, rowOf(0, level), 3, 1, 0, kW, kH);
        think.startThink(0);
        think.thinkToDecision();
        think.takeDecision();
        FakePiece piece(src.pieces[0]);
        int firstAction = -1, frames = 0;
        bool dropped = false;
        for (; frames < 700; ++frames) {
            const uint16_t bits = think.steer(piece);
            if (bits && firstAction < 0) firstAction = frames;
            dropped |= (bits & 0x08) != 0;
            piece.apply(bits);
            if (level == 9 && dropped) break;
        }
        EXPECT_TRUE(think.getFinishedFlag()) << level;
        EXPECT_EQ(piece.col, think.getTarget().position % kW);
        EXPECT_EQ(piece.rot, think.getTarget().rotationField() - 1);
        if (level == 9) {
            EXPECT_TRUE(dropped);
            EXPECT_LE(frames, 6);
        } else {
            // Level 0 drops only pieces aimed at marked cells: gravity brings this one down.
            EXPECT_FALSE(dropped);
            const bool moves = think.getTarget().position % kW != 3 || think.getTarget().rotationField() != 1;
            if (moves) {
                EXPECT_GE(firstAction, 28);
            }
        }
    }
}

TEST(ThinkRandom, TheGeneratorFollowsItsRecurrence)
{
    FixedSource src;
    Base think(src, rowOf(0, 0), 12345, 1, 0, kW, kH);
    uint32_t s = 12345;
    for (int i = 0; i < 5; ++i) {
        s = s * 1566083941u + 2531011u;
        EXPECT_EQ(think.random(0), s >> 16);
    }
    s = s * 1566083941u + 2531011u;
    EXPECT_EQ(think.random(4000), (4000u * (s >> 16)) >> 16);
    EXPECT_LT(think.random(10), 10u);
}

} // namespace think_test
