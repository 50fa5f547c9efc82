// The replay battle history's data: crafted event logs become rows and columns, a log that
// claims more than its region holds is refused, and the cursor's wrap, page and scroll rules.
#include "RecordingGraphic.h"

#include "formats/ReplayWriter.h"
#include "graphic/ResTex.h"
#include "presentation/BattleHistoryTimecountDraw.h"
#include "presentation/PresentGfx.h"
#include "presentation/ReplayBattleHistory.h"
#include "presentation/ReplayBattleHistoryTask.h"
#include "runtime/TaskBase.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace replay_battle_history_test {

namespace {

using Nubi::P2P::ReplayBattleHistory;
using History = ReplayBattleHistory;

// One packed entry: frame delta, amount, kind, player, count, colours, coarse time.
uint64_t entry(uint32_t delta, uint32_t a, uint32_t kind, uint32_t player, uint32_t b = 0, uint32_t c = 0,
               uint32_t coarse = 0)
{
    return uint64_t(delta) | uint64_t(a) << 13 | uint64_t(kind) << 27 | uint64_t(player) << 30 | uint64_t(b) << 32 |
           uint64_t(c) << 39 | uint64_t(coarse) << 44;
}

// The event region of a one-game replay made by the project's replay writer.
std::vector<uint8_t> regionOf(const std::vector<uint64_t>& events)
{
    Formats::ReplaySpec spec;
    spec.header.playerCount = 2;
    Formats::ReplayGameSpec game;
    game.frames[0] = game.frames[1] = std::vector<uint8_t>(4, 0);
    game.events = events;
    spec.games.push_back(game);
    const std::vector<uint8_t> block = Formats::buildReplay(spec);
    if (block.empty()) return {};
    const auto* b = reinterpret_cast<const Nubi::Replay::ReplayBlock*>(block.data());
    const Nubi::Replay::ReplayEventRegion r = Nubi::Replay::replayEventRegion(*b, 0);
    return {b->gameArea + r.offset, b->gameArea + r.offset + r.length};
}

// Two chains of player 1, a hit on player 2, and a lone event of player 2 later on.
const std::vector<uint64_t> kLog = {
    entry(100, 5, 1, 0, 2, 0x3, 5),  // frame 100
    entry(100, 30, 4, 1),            // frame 100
    entry(50, 7, 1, 0, 3),           // frame 150
    entry(200, 0, 7, 1),             // frame 300
};

TEST(ReplayBattleHistoryData, ColumnsOfACraftedLogAndTheirSpacing)
{
    const std::vector<uint8_t> region = regionOf(kLog);
    ASSERT_FALSE(region.empty());
    History h;
    ASSERT_TRUE(h.build(region.data(), region.size(), 2));
    ASSERT_EQ(h.columns().size(), 4u);
    const int32_t frames[4] = {0, 100, 150, 300};
    // Start boxes; both players again (wide); player 1 again (wide); only player 2 after
    // player 1 (narrow).
    const int32_t xs[4] = {0, 350, 700, 875};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(h.columnFrame(c), frames[c]) << c;
        EXPECT_EQ(h.columns()[size_t(c)].x, xs[c]) << c;
    }
    EXPECT_EQ(h.rows().size(), 6u) << "four events and two start rows";
    // Rows run in time order and each player's rows are chained.
    int count = 0, last = -1;
    for (int r = h.firstRowInTime(); r >= 0; r = h.rows()[size_t(r)].next, ++count) {
        const int32_t f = h.events()[size_t(h.rows()[size_t(r)].event)].frame;
        EXPECT_GE(f, last);
        last = f;
    }
    EXPECT_EQ(count, 6);
    EXPECT_EQ(h.jumpFrame(1), 60) << "the chain's piece started 5 x 8 frames earlier";
    EXPECT_EQ(h.jumpFrame(0), 1) << "never before frame 1";
}

TEST(ReplayBattleHistoryData, LogsThatDoNotFitTheirRegionAreRefused)
{
    std::vector<uint8_t> region = regionOf(kLog);
    ASSERT_GE(region.size(), 4u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> tooMany = region;
    tooMany[tooMany.size() - 4] = 5;  // five entries claimed, four stored
    std::vector<uint8_t> wrongTag = region;
    wrongTag[wrongTag.size() - 2] = 6;
    const Case cases[] = {
        {"count beyond the region", tooMany},
        {"another tag", wrongTag},
        {"shorter than the marker", {7, 0, 0}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        History h;
        EXPECT_FALSE(h.build(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), 2));
        EXPECT_EQ(h.events().size(), 2u) << "only the start rows";
        EXPECT_EQ(h.columns().size(), 1u);
    }
}

// Every event kind's row rule, worked by hand over one log: a group (opener, chain, hits and
// its closing chain) takes the group's earliest start, sum and largest count into every linked
// row; Blaze rows and what lies inside their window; a hit with nothing before it is dropped;
// an opener followed straight by a hit becomes the group's head.
TEST(ReplayBattleHistoryData, EachKindBuildsItsRows)
{
    const std::vector<uint64_t> log = {
        entry(10, 0, 0, 0),            // 0: p0 f10 opens a group, no row of its own yet
        entry(10, 0, 2, 0, 2),         // 1: p0 f20 the opener gets its row, this one a linked row
        entry(10, 4, 3, 0, 1),         // 2: p0 f30 a hit inside the group
        entry(10, 6, 1, 0, 3),         // 3: p0 f40 closes the group: no row, the group is written
        entry(5, 9, 3, 1),             // 4: p1 f5 a hit with nothing open: ignored
        entry(10, 0, 5, 0),            // 5: p0 f50 Blaze begins
        entry(10, 3, 1, 0, 1, 0, 1),   // 6: p0 f60 a lone chain inside the window, 8 frames earlier
        entry(10, 0, 6, 0),            // 7: p0 f70 Blaze ends: no row
        entry(10, 0, 7, 0),            // 8: p0 f80 links the chain before it
        entry(10, 40, 4, 0),           // 9: p0 f90 damage taken
        entry(10, 0, 0, 1),            // 10: p1 f15 opens
        entry(5, 7, 3, 1),             // 11: p1 f20 a hit straight after it
    };
    const std::vector<uint8_t> region = regionOf(log);
    ASSERT_FALSE(region.empty());
    History h;
    ASSERT_TRUE(h.build(region.data(), region.size(), 2));
    struct Expect {
        int event;
        bool row;
        int32_t kind, frame, start, a, b;
        bool linked, inBlaze;
    };
    const Expect expected[] = {
        {0, true, 0, 10, 10, 10, 3, true, false},
        {1, true, 2, 20, 10, 10, 3, true, false},
        {2, true, 3, 30, 10, 10, 3, false, false},
        {3, false, 1, 0, 0, 0, 0, false, false},
        {4, false, 3, 0, 0, 0, 0, false, false},
        {5, true, 5, 50, 50, 0, 0, true, false},
        {6, true, 1, 60, 52, 3, 1, true, true},
        {7, false, 6, 0, 0, 0, 0, false, false},
        {8, true, 7, 80, 80, 0, 0, false, false},
        {9, true, 4, 90, 90, 40, 0, false, false},
        {10, true, 2, 15, 15, 7, 0, true, false},
        {11, true, 3, 20, 20, 7, 0, false, false},
    };
    ASSERT_GE(h.events().size(), std::size(expected));
    size_t rowsSeen = 0;
    for (const Expect& x : expected) {
        SCOPED_TRACE("event " + std::to_string(x.event));
        const History::Row* row = nullptr;
        for (const History::Row& r : h.rows())
            if (r.event == x.event) row = &r;
        ASSERT_EQ(row != nullptr, x.row);
        if (!row) continue;
        ++rowsSeen;
        const History::Event& e = h.events()[size_t(x.event)];
        EXPECT_EQ(e.kind, x.kind);
        EXPECT_EQ(e.frame, x.frame);
        EXPECT_EQ(e.start, x.start);
        EXPECT_EQ(e.a, x.a);
        EXPECT_EQ(e.b, x.b);
        EXPECT_EQ(row->linked != 0, x.linked);
        EXPECT_EQ(row->inBlaze != 0, x.inBlaze);
    }
    // Each lane also starts with its start box at frame 0, never inside a Blaze window.
    EXPECT_EQ(h.rows().size(), rowsSeen + 2);
    int starts = 0;
    for (const History::Row& r : h.rows()) {
        const History::Event& e = h.events()[size_t(r.event)];
        if (e.kind != 8) continue;
        ++starts;
        EXPECT_EQ(e.frame, 0);
        EXPECT_EQ(r.inBlaze, 0);
    }
    EXPECT_EQ(starts, 2);
}

TEST(ReplayBattleHistoryData, OpeningSelectsTheNearestColumnTheLaterOnATie)
{
    const std::vector<uint8_t> region = regionOf(kLog);
    History h;
    ASSERT_TRUE(h.build(region.data(), region.size(), 2));
    const int32_t cases[][2] = {{0, 0}, {100, 1}, {120, 1}, {125, 2}, {130, 2}, {150, 2}, {5000, 3}, {-4, 0}};
    for (const auto& c : cases) EXPECT_EQ(h.nearestColumn(c[0]), c[1]) << "frame " << c[0];
    History empty;
    EXPECT_EQ(empty.nearestColumn(10), -1) << "no column is read from an empty table";
}

TEST(ReplayBattleHistoryData, HeldKeysStopWrapNeedsARelease)
{
    const std::vector<uint8_t> region = regionOf(kLog);
    History h;
    ASSERT_TRUE(h.build(region.data(), region.size(), 2));
    h.resetCursor(2);
    bool wrapped = false;
    const uint32_t R = History::kRight, L = History::kLeft, P = History::kPageForward, B = History::kPageBack;
    struct Step {
        uint32_t direction, held;
        int cursor;
        bool wrapped;
    };
    const Step steps[] = {
        {R, R, 3, false},  // one column
        {R, R, 3, false},  // held at the end: stays
        {0, R, 3, false},  // still held: not armed
        {0, 0, 3, false},  // released: armed
        {R, R, 0, true},   // pressed again: wraps to the first
        {L, L, 0, false},  // just wrapped forward: a back move at the start needs its own release
        {0, 0, 0, false},
        {L, L, 3, true},
        {B, B, 0, false},  // a page back clamps at the first
        {P, P, 3, false},  // a page forward clamps at the last
        {P, P | B, 3, false},
        {R, R | L, 3, false},  // both held: no move
    };
    for (const Step& s : steps) {
        h.moveCursor(s.direction, s.held, &wrapped);
        EXPECT_EQ(h.cursor, s.cursor);
        EXPECT_EQ(wrapped, s.wrapped);
    }
}

TEST(ReplayBattleHistoryData, ScrollsTakeTenStepsAndTheRestLast)
{
    struct Case {
        int32_t from, to, steps, firstStep;
    };
    for (const Case& c : {Case{0, 350, 10, 35}, Case{0, 175, 11, 17}, Case{700, 350, 10, -35}}) {
        History h;
        h.startScroll(c.from, c.to);
        EXPECT_EQ(h.scrollPosition, c.from + c.firstStep);
        int steps = 1;
        while (h.scrollStep()) ++steps;
        EXPECT_EQ(steps, c.steps) << c.from << " to " << c.to;
        EXPECT_EQ(h.scrollPosition, c.to);
    }
}

class ReplayBattleHistoryTaskFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        owner = new TaskBase(1, nullptr);
        task = new Nubi::P2P::ReplayBattleHistoryTask(owner, nullptr);
        region = regionOf(kLog);
        task->clearFrom(region.data(), region.size(), 2);
    }
    void TearDown() override
    {
        taskSystemTerm();
        taskSystemInit();
    }
    void settle()
    {
        for (int i = 0; i < 40 && (task->displayState != 0 || task->nextState != 0); ++i) task->stepDisplay(nullptr);
    }

    // An empty asset root: the display steps here run on their own, without the timeline's
    // layout and its animations (the drawn timeline has its own test).
    TempAssetRoot noLayout;
    TaskBase* owner = nullptr;
    Nubi::P2P::ReplayBattleHistoryTask* task = nullptr;
    std::vector<uint8_t> region;
};

TEST_F(ReplayBattleHistoryTaskFixture, OpenMoveAndConfirmJumpsToTheChosenEvent)
{
    using Task = Nubi::P2P::ReplayBattleHistoryTask;
    task->setShown(true, 125);
    EXPECT_EQ(task->selected, 2) << "midway: the later column";
    settle();
    EXPECT_TRUE(task->shown);
    EXPECT_EQ(task->history.cursor, 2);
    // A fresh press scrolls from column 2 (x 700) to column 3 (x 875).
    task->input(History::kRight, History::kRight, History::kRight);
    EXPECT_EQ(task->selected, 3);
    EXPECT_EQ(task->displayState, Task::kScrolling);
    settle();
    EXPECT_EQ(task->history.scrollPosition, 875);
    task->input(0, 0, 0);
    task->input(History::kLeft, History::kLeft, History::kLeft);
    settle();
    task->input(0, Task::kDecide, Task::kDecide);
    settle();
    EXPECT_FALSE(task->shown);
    EXPECT_EQ(task->jumpTarget, 150);
    // Opening again at the start and confirming the start column jumps to frame 1.
    task->setShown(true, 0);
    settle();
    task->input(0, Task::kDecide, Task::kDecide);
    settle();
    EXPECT_EQ(task->jumpTarget, 1);
    // A second "shown" while shown changes nothing.
    task->setShown(true, 300);
    task->setShown(true, 0);
    EXPECT_EQ(task->selected, 3);
}

TEST_F(ReplayBattleHistoryTaskFixture, TheTimeCounterDrawsTheRunningFrameAtTheCorner)
{
    RecordingGraphic g;
    setPresentGfx(&g);
    task->timecount->texture = new ResTex(owner, 3);
    task->timecount->render(g, true, 3661);  // 01:01.01
    task->timecount->render(g, false, 99999);  // not running: the frame stays
    setPresentGfx(nullptr);
    ASSERT_EQ(g.rects.size(), 16u);
    EXPECT_EQ(task->timecount->frame, 3661);
    EXPECT_EQ(g.rects[0].x, Nubi::P2P::BattleHistoryTimecountDraw::kX);
    EXPECT_EQ(g.rects[0].u, 48.0f) << "hundredths units: 1";
    EXPECT_EQ(g.rects[7].x, Nubi::P2P::BattleHistoryTimecountDraw::kX - 34.0f * 7);
    // Without its sheet nothing is drawn.
    task->timecount->texture = nullptr;
    g.rects.clear();
    task->timecount->render(g, true, 5);
    EXPECT_TRUE(g.rects.empty());
}

} // namespace

} // namespace replay_battle_history_test
