#include "FieldHarness.h"

#include "rules/SimCell.h"

#include <map>
#include <utility>

namespace field_piece_test {

using namespace Nubi;

namespace {

void putAt(Obj::PairObj* blob, int column, float y)
{
    blob->setColumn(column);
    blob->setRow(3 + static_cast<int>(y));
    blob->setPosition({static_cast<float>(column - 1), y});
}

class FieldPieceTest : public FieldHarness {};

// ---------------------------------------------------------------------------------------
// The operator's collision queries
// ---------------------------------------------------------------------------------------

// Column 3 holds blobs in rows 13 and 14 (its top at y 10); column 2 is empty; row 1 of
// column 5 holds a cell kind without an object; a piece blob lies in column 4, row 10.
class CollisionTest : public FieldPieceTest {
protected:
    void SetUp() override
    {
        FieldPieceTest::SetUp();
        build();
        load(bottomRows({"..R...", "..G..."}));
        field->cellAt(5, 1)->kind = kKindOjama;
        parked = std::make_unique<Obj::PairObj>(field);
        putAt(parked.get(), 4, 7.0f);
        field->setCellObject(field->cellAt(4, 10), parked.get());
        blob = std::make_unique<Obj::PairObj>(field);
    }
    void TearDown() override
    {
        field->clearCellEntry(field->cellAt(4, 10));
        FieldPieceTest::TearDown();
    }
    std::unique_ptr<Obj::PairObj> parked;
    std::unique_ptr<Obj::PairObj> blob;
};

TEST_F(CollisionTest, SideCollisionTestsTheMovedPositionWithAQuarterCellAllowance)
{
    struct Case {
        const char* name;
        int column;
        float y;
        int columnStep, rowOffset;
        bool blocked;
    };
    const Case cases[] = {
        {"beside the stack, level with the cell above it", 2, 9.0f, 1, 0, false},
        {"a quarter cell into it passes", 2, 9.25f, 1, 0, false},
        {"more than a quarter blocks", 2, 9.3f, 1, 0, true},
        {"deep beside it", 2, 10.0f, 1, 0, true},
        {"one row lower is still free", 2, 8.0f, 1, 1, false},
        {"two rows lower meets the stack", 2, 8.0f, 1, 2, true},
        {"a row higher clears it", 2, 10.0f, 1, -1, false},
        {"no step, own column: the floor passes at the edge", 2, 11.0f, 0, 0, false},
        {"no step, own column: the floor blocks past a quarter", 2, 11.3f, 0, 0, true},
        {"left wall", 1, 0.0f, -1, 0, true},
        {"right wall", 6, 0.0f, 1, 0, true},
        {"two columns past the wall", 5, 0.0f, 2, 0, true},
        {"a piece blob in a cell never blocks", 3, 7.0f, 1, 0, false},
        {"row 1 counts", 4, -2.0f, 1, 0, true},
        {"row 0 is never tested", 4, -3.0f, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putAt(blob.get(), c.column, c.y);
        EXPECT_EQ(field->testSideCollision(blob.get(), c.y, c.columnStep, c.rowOffset), c.blocked);
    }
}

TEST_F(CollisionTest, CellBlockedAnswersWhereThePieceWouldRest)
{
    struct Case {
        const char* name;
        int column;
        float y;
        int columnStep, rowStep;
        bool blocked;
        float restY;
    };
    const Case cases[] = {
        {"onto the stack top", 2, 8.0f, 1, 2, true, 9.0f},
        {"the cell above the stack is free", 2, 8.0f, 1, 1, false, -9.0f},
        {"the floor row", 2, 8.0f, 0, 4, true, 11.0f},
        {"past the floor reads the floor", 2, 8.0f, 0, 30, true, 11.0f},
        {"above the field is free", 2, 0.0f, 0, -20, false, -9.0f},
        {"outside the playing columns", 1, 0.0f, -1, 0, true, -9.0f},
        {"a piece blob's cell is free", 3, 7.0f, 1, 0, false, -9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putAt(blob.get(), c.column, c.y);
        float out = -9.0f;
        EXPECT_EQ(field->testCellBlocked(blob.get(), c.columnStep, c.rowStep, &out), c.blocked);
        EXPECT_FLOAT_EQ(out, c.restY);
    }
}

TEST_F(CollisionTest, OverlapMovesThePieceOffTheCellItSinksInto)
{
    // Column 6: a blob hangs in row 9 and another lies in row 14.
    field->setCell(6, 9, 1, kStateRest);
    field->setCell(6, 14, 2, kStateRest);
    struct Case {
        const char* name;
        int column;
        float y;
        int row;  // the blob's row when it lags behind its y (0: the row of its y)
        bool moved;
        float after;
    };
    const Case cases[] = {
        {"sunk 0.3 into the cell below: lifted on top", 6, 10.3f, 0, true, 10.0f},
        {"sunk 0.25: left alone", 6, 10.25f, 0, false, 10.25f},
        {"0.3 into the cell above: pushed under it", 6, 6.7f, 10, true, 7.0f},
        {"0.2 into the cell above: left alone", 6, 6.8f, 10, false, 6.8f},
        {"level inside its own cell: lifted on top", 6, 6.0f, 0, true, 5.0f},
        {"the lower part inside its own cell: pushed under it", 6, 6.4f, 0, true, 7.0f},
        {"in the clear", 6, 8.0f, 0, false, 8.0f},
        {"the floor lifts", 2, 11.5f, 0, true, 11.0f},
        {"a piece blob's cell is passed", 4, 7.4f, 0, false, 7.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putAt(blob.get(), c.column, c.y);
        if (c.row) blob->setRow(c.row);
        float y = c.y;
        EXPECT_EQ(field->resolveOverlap(blob.get(), &y), c.moved);
        EXPECT_FLOAT_EQ(y, c.after);
    }
}

TEST_F(CollisionTest, LandingAlignmentCentresAndSitsOnWhatIsBelow)
{
    // Above the stack of column 3: on the blob in row 13.
    putAt(blob.get(), 3, 9.6f);
    EXPECT_NEAR(field->computeLandingY(blob.get()), -0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(blob->getPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(blob->getPosition().y, 9.0f);
    // Over an empty cell of column 2: as on the floor, in the blob's own row.
    putAt(blob.get(), 2, 10.5f);
    EXPECT_FLOAT_EQ(field->computeLandingY(blob.get()), -0.5f);
    EXPECT_FLOAT_EQ(blob->getPosition().y, 10.0f);
    // On the floor.
    putAt(blob.get(), 2, 11.5f);
    EXPECT_FLOAT_EQ(field->computeLandingY(blob.get()), -0.5f);
    EXPECT_FLOAT_EQ(blob->getPosition().y, 11.0f);
}

// ---------------------------------------------------------------------------------------
// The landing preview
// ---------------------------------------------------------------------------------------

TEST_F(FieldPieceTest, LandingPreviewMarksTheGroupsThePieceWouldCompleteAndUndoesItself)
{
    using Cell = std::pair<int, int>;
    struct Case {
        const char* name;
        Layout rows;
        int first, second, column;  // a standing pair: the second blob above the first
        float y;                    // of the lower blob
        bool computer, active;
        std::vector<Cell> marked;   // field objects marked, by column and row
        bool firstMarked, secondMarked;
        float firstGuide, secondGuide;  // where the drop guide shows each blob (-1: none)
    };
    const Case cases[] = {
        {"completes a row of three", {"RRR..."}, 1, 2, 4, 2.0f, false, true, {{1, 14}, {2, 14}, {3, 14}}, true, false, 11.0f, 10.0f},
        {"both blobs in the group", {"RR...."}, 1, 1, 3, 2.0f, false, true, {{1, 14}, {2, 14}}, true, true, 11.0f, 10.0f},
        {"three are not enough", {"RR...."}, 1, 2, 3, 2.0f, false, true, {}, false, false, 11.0f, 10.0f},
        {"the upper blob completes a column",
         {"...G..", "...G..", "...G.."},
         1,
         2,
         3,
         2.0f,
         false,
         true,
         {{4, 12}, {4, 13}, {4, 14}},
         false,
         true,
         11.0f,
         10.0f},
        {"a computer's piece shows nothing", {"RRR..."}, 1, 2, 4, 2.0f, true, true, {}, false, false, -1.0f, -1.0f},
        {"no piece in play shows nothing", {"RRR..."}, 1, 2, 4, 2.0f, false, false, {}, false, false, -1.0f, -1.0f},
        // The blob's own cell is taken by a hanging blob: it is cleared for the preview,
        // the blob drops past it to the floor and the hanging blob comes back afterwards.
        {"through a blob it overlaps",
         {"......", "......", "......", "......", "......", "...Y..", "......", "......", "RRR..."},
         1,
         2,
         4,
         8.0f,
         false,
         true,
         {{1, 14}, {2, 14}, {3, 14}},
         true,
         false,
         11.0f,
         10.0f},
        // Sunk into a blob of its own colour that is linked to its neighbour: the blob takes
        // that cell, and the neighbour's link is still there afterwards.
        {"into a linked blob of its colour", {"..YY..", "...G..", "...G..", "RRRG.."}, 4, 2, 4, 8.0f, false, true, {}, false, false, 8.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        load(bottomRows(c.rows));
        player->computer = c.computer;
        Obj::PairObj* lower = op->blobs[0].get();
        Obj::PairObj* upper = op->blobs[1].get();
        lower->setKind(c.first);
        upper->setKind(c.second);
        putAt(lower, c.column, c.y);
        putAt(upper, c.column, c.y - 1.0f);
        op->active = c.active;
        const Layout before = grid();
        std::map<Cell, uint8_t> links;
        for (int col = 1; col <= 6; ++col)
            for (int r = 0; r <= 14; ++r)
                if (const Obj::NubiObjBase* o = field->cellAt(col, r)->object) links[{col, r}] = o->getLinks();

        field->placePiece();

        std::vector<Cell> marked;
        for (int col = 1; col <= 6; ++col)
            for (int r = 0; r <= 14; ++r)
                if (const Obj::NubiObjBase* o = field->cellAt(col, r)->object; o && o->isMarked()) marked.push_back({col, r});
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(lower->isMarked(), c.firstMarked);
        EXPECT_EQ(upper->isMarked(), c.secondMarked);
        EXPECT_FLOAT_EQ(lower->getGuideY(), c.firstGuide);
        EXPECT_FLOAT_EQ(upper->getGuideY(), c.secondGuide);
        // Nothing of the preview stays behind.
        EXPECT_EQ(grid(), before);
        for (const auto& [cell, bits] : links) EXPECT_EQ(field->cellAt(cell.first, cell.second)->object->getLinks(), bits);
        EXPECT_EQ(lower->getRow(), 3 + static_cast<int>(c.y));
        EXPECT_FLOAT_EQ(lower->getPosition().y, c.y);
        EXPECT_FLOAT_EQ(upper->getPosition().y, c.y - 1.0f);
        EXPECT_EQ(lower->getLinks(), 0);
        EXPECT_EQ(upper->getLinks(), 0);
        TearDown();
        SetUp();
    }
}

// The preview helps the person at this cabinet: in network play the copy of the other
// cabinet's player gets neither the drop guide nor the marks, as a computer does not.
TEST_F(FieldPieceTest, PreviewIsOnlyForAHumanPlayingAtThisCabinet)
{
    struct Case {
        const char* name;
        bool computer, remote;
        bool shown;
    };
    const Case cases[] = {
        {"a human here", false, false, true},
        {"a human on another cabinet", false, true, false},
        {"a computer", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        load(bottomRows({"RRR..."}));
        player->computer = c.computer;
        player->remote = c.remote;
        Obj::PairObj* lower = op->blobs[0].get();
        lower->setKind(1);
        op->blobs[1]->setKind(2);
        putAt(lower, 4, 8.0f);
        putAt(op->blobs[1].get(), 4, 7.0f);
        op->active = true;
        field->placePiece();
        // On the floor of column 4 the red blob completes the row of reds.
        EXPECT_FLOAT_EQ(lower->getGuideY(), c.shown ? 11.0f : -1.0f);
        EXPECT_FLOAT_EQ(op->blobs[1]->getGuideY(), c.shown ? 10.0f : -1.0f);
        EXPECT_EQ(lower->isMarked(), c.shown);
        EXPECT_EQ(field->cellAt(1, 14)->object->isMarked(), c.shown);
        op->active = false;
        TearDown();
        SetUp();
    }
}

TEST_F(FieldPieceTest, PreviewMarksLastOnlyAsLongAsThePieceStillCompletesTheGroup)
{
    build();
    field->start();
    load(bottomRows({"RRR..."}));
    runUntilIdle();
    Obj::PairObj* lower = op->blobs[0].get();
    lower->setKind(1);
    op->blobs[1]->setKind(2);
    putAt(lower, 4, 2.0f);
    putAt(op->blobs[1].get(), 4, 1.0f);
    op->active = true;
    // Held, the machines leave the piece where the test puts it.
    field->setHold(true);
    tick();
    EXPECT_TRUE(field->cellAt(1, 14)->object->isMarked());
    EXPECT_TRUE(lower->isMarked());
    // Moved a column away, the piece no longer touches the row: the marks go with the next tick.
    putAt(lower, 5, 2.0f);
    putAt(op->blobs[1].get(), 5, 1.0f);
    tick();
    EXPECT_FALSE(field->cellAt(1, 14)->object->isMarked());
    EXPECT_FALSE(lower->isMarked());
    // The drop guide follows the piece the same way: over the empty column 5 the pair would
    // stand on the floor, over column 2's blob one row higher.
    EXPECT_FLOAT_EQ(lower->getGuideY(), 11.0f);
    EXPECT_FLOAT_EQ(op->blobs[1]->getGuideY(), 10.0f);
    putAt(lower, 2, 2.0f);
    putAt(op->blobs[1].get(), 2, 1.0f);
    tick();
    EXPECT_FLOAT_EQ(lower->getGuideY(), 10.0f);
    EXPECT_FLOAT_EQ(op->blobs[1]->getGuideY(), 9.0f);
    // Raised above the field the upper blob has no place to show.
    putAt(lower, 2, -2.0f);
    putAt(op->blobs[1].get(), 2, -3.0f);
    tick();
    EXPECT_FLOAT_EQ(lower->getGuideY(), 10.0f);
    EXPECT_FLOAT_EQ(op->blobs[1]->getGuideY(), -1.0f);
    op->active = false;
}

// ---------------------------------------------------------------------------------------
// Landed piece blobs
// ---------------------------------------------------------------------------------------

TEST_F(FieldPieceTest, LandedPieceBlobsLandOrFallOnAsTheirSupportSays)
{
    struct Case {
        const char* name;
        int column;
        float y;
        bool answered;   // an object is answered
        int state;       // its state right after
        int restRow;     // where it rests in the end (0: nowhere)
    };
    // Column 1 holds a blob in row 14, column 6 is full up to the hidden row.
    const Case cases[] = {
        {"on the stack", 1, 10.0f, true, kStateLand, 13},
        {"over a gap: falls on", 2, 5.0f, true, kStateFall, 14},
        {"above the grid: falls into it", 3, -4.5f, true, kStateFall, 14},
        {"on a full column above the top row: vanishes", 6, -2.0f, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        field->start();
        Layout rows = bottomRows({"R....."});
        for (size_t r = 0; r < rows.size(); ++r) rows[r][5] = r % 2 ? 'G' : 'B';
        load(rows);
        runUntilIdle();
        const int heightBefore = field->getColumnHeight(c.column);
        Obj::PairObj* blob = op->blobs[0].get();
        blob->setKind(4);
        putAt(blob, c.column, c.y);
        Obj::NubiObjBase* object = field->addPieceBlob(blob);
        EXPECT_EQ(object != nullptr, c.answered);
        EXPECT_TRUE(field->isFieldChanged());
        if (object) {
            EXPECT_EQ(object->getState(), c.state);
            EXPECT_FLOAT_EQ(object->getPosition().y, c.y);
            const Obj::NubiObjBase* const* drawn = field->getDrawList(c.column);
            EXPECT_TRUE(std::find(drawn, drawn + field->getDrawCount(c.column), object) != drawn + field->getDrawCount(c.column));
        }
        if (c.state == kStateFall) {
            // The piece speeds: 0.0075 cells in the first tick, 0.0075 + 0.013333 in the next.
            EXPECT_FLOAT_EQ(object->getFallSpeed(), 0.0075f);
            tick();
            EXPECT_NEAR(object->getPosition().y, c.y + 0.0075f, 1e-5f);
            tick();
            EXPECT_NEAR(object->getPosition().y, c.y + 0.0075f + 0.020833f, 1e-5f);
        }
        for (int i = 0; i < 300; ++i) tick();
        if (c.restRow) {
            const FieldCell* rest = field->cellAt(c.column, c.restRow);
            EXPECT_EQ(rest->kind, 4);
            ASSERT_NE(rest->object, nullptr);
            EXPECT_EQ(rest->object->getState(), kStateRest);
            EXPECT_EQ(field->getColumnHeight(c.column), heightBefore + 1);
        } else {
            EXPECT_EQ(field->getColumnHeight(c.column), heightBefore);
            EXPECT_EQ(field->cellAt(c.column, 1)->kind, kKindEmpty);
        }
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------------------------------
// Objects above the field onto a simulator's copy
// ---------------------------------------------------------------------------------------

TEST_F(FieldPieceTest, ObjectsAboveTheFieldStackOntoTheCopy)
{
    struct Spawn {
        int column, kind;
    };
    struct Written {
        int column, row, kind;
    };
    struct Case {
        const char* name;
        Layout rows;
        std::vector<Spawn> spawns;       // bottom first within a column
        int fullColumn;                  // a column of the copy full to row 1 (0: none)
        int capacity;
        std::vector<Written> written;
        std::vector<int> indices;        // appended after the two already there
    };
    const Case cases[] = {
        {"onto each column's top",
         {"B.....", "GR...."},
         {{1, kKindOjama}, {1, 1}, {4, 4}, {5, 3}},
         0,
         16,
         {{1, 12, kKindOjama}, {1, 11, 1}, {4, 14, 4}, {5, 14, 3}},
         {1 + 11 * 8, 4 + 14 * 8, 5 + 14 * 8}},
        {"a column full to row 1 ends the pass",
         {},
         {{1, 2}, {3, 2}, {4, 2}},
         2,
         16,
         {{1, 14, 2}},
         {1 + 14 * 8}},
        {"no room in the index list", {}, {{2, 5}}, 0, 2, {{2, 14, 5}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        load(bottomRows(c.rows));
        for (const Spawn& s : c.spawns) ASSERT_NE(field->spawnFalling(s.column, s.kind, 0.0f), nullptr);
        // A piece blob above the field in column 6 is not a field object: never stacked.
        Obj::PairObj* pieceBlob = op->blobs[0].get();
        pieceBlob->setKind(1);
        putAt(pieceBlob, 6, -4.0f);
        pieceBlob->setRow(-1);
        field->insertIntoColumn(6, pieceBlob);

        ChainSimulate::SimCell copy[128];
        for (int i = 0; i < 128; ++i) {
            copy[i].kind = static_cast<uint8_t>(field->cellAtIndex(i)->kind);
            copy[i].links = 0x10;
            copy[i].index = static_cast<uint16_t>(i);
        }
        if (c.fullColumn)
            for (int r = 1; r < 15; ++r) copy[c.fullColumn + r * 8].kind = kKindOjama;
        ChainSimulate::SimCell expected[128];
        std::copy(copy, copy + 128, expected);
        for (const Written& w : c.written) expected[w.column + w.row * 8].kind = static_cast<uint8_t>(w.kind);

        uint16_t indices[16] = {7, 9};
        int32_t count = 2;
        field->stackAboveFieldObjects(copy, indices, &count, c.capacity);

        for (int i = 0; i < 128; ++i) {
            EXPECT_EQ(copy[i].kind, expected[i].kind) << "cell " << i;
            EXPECT_EQ(copy[i].links, 0x10) << "cell " << i;
        }
        std::vector<int> appended(indices + 2, indices + count);
        EXPECT_EQ(appended, c.indices);
        EXPECT_EQ(indices[0], 7);
        EXPECT_EQ(indices[1], 9);
        field->unlinkFromColumn(6, pieceBlob);
        TearDown();
        SetUp();
    }
}

} // namespace

} // namespace field_piece_test
