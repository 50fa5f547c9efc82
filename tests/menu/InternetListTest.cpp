// The list widget of the online screens and the list-owning menu base: rows appearing one
// after another, the cursor moving and scrolling, presses and their notification, row texts,
// the owner's list events with their sounds, and the info panel showing a room's rules from
// its twelve-byte rule block on the family's position casts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetListDelegater.h"
#include "menu/InternetListFilterBlock.h"
#include "menu/InternetListObject.h"
#include "menu/InternetListOwnerBase.h"
#include "menu/RoomRuleTable.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/MenuLayoutJson.h"

namespace internet_list_test {
namespace {

// The list as a screen subclasses it: what it is told is recorded; data index 2 is flagged.
class RecordingList : public InternetListObject {
public:
    using InternetListObject::InternetListObject;
    // The row indexes the array unchecked, so it must stay within 0 to kMaxRows - 1. The scrolling
    // test compares these counts to prove that the rows were refilled.
    void refreshRow(int32_t row) override { ++refreshes[row]; }
    // With three or more items, row 2 of an unscrolled list is the flagged one, which gives the
    // panel pattern its third state beside the cursor row and plain rows.
    bool isRowFlagged(int32_t dataIndex) override { return dataIndex == 2; }
    void setCellText(int32_t dataIndex, int32_t column, const char16_t* text) override
    {
        // A null text is stored as a marker. Building a string from a null pointer is undefined,
        // and the marker keeps null distinct from the empty text that the refill is expected to
        // send.
        cellTexts.push_back({dataIndex, column, text ? std::u16string(text) : u"<null>"});
    }
    void setCellValue(int32_t dataIndex, int32_t column, int32_t value) override
    {
        cellValues.push_back({dataIndex, column, value});
    }
    // Every call is kept, repeats included, so a test can tell one notification per count change
    // from one per setItemCount call.
    void onEmptyChanged(bool empty) override { emptyCalls.push_back(empty); }
    struct Text {
        int32_t dataIndex, column;
        std::u16string text;
    };
    struct Value {
        int32_t dataIndex, column, value;
    };
    std::vector<Text> cellTexts;
    std::vector<Value> cellValues;
    std::vector<bool> emptyCalls;
    int refreshes[kMaxRows] = {};
};

class RecordingDelegate : public InternetListDelegater {
public:
    void onListDecide(int32_t row) override { decides.push_back(row); }
    // Moves arrive as data indices, not rows: with five rows, scroll 1 and cursor 4, the entry is
    // 5.
    void onListCursorMoved(int32_t dataIndex) override { moves.push_back(dataIndex); }
    std::vector<int32_t> decides;
    std::vector<int32_t> moves;
};

// The list-owning base as a screen builds on it: it owns the scene player, the layer cache
// with 20 row copies and the info slots' copies, and a list of the given rows.
class ListScreen : public InternetListOwnerBase {
public:
    // The order matters: the scene player needs the project, the cache copies layers out of the
    // scene player, and the binding loop takes its rows from the cache.
    ListScreen(int32_t rows) : InternetListOwnerBase(nullptr)
    {
        noButtonGuide = 1;
        project = MenuHarness::projectFromJson(menuJsonInternetListLayout(), this);
        scenePlayer = new FlitmarkScenePlayer(this, project, nullptr);
        layerCache = new InternetFlitmarkExt(5);
        // The rows and the four slot forms below make five lists, the number the cache is built
        // with. All kMaxRows row copies are made whatever the list's height, so copies past the
        // bound rows stay free for tests.
        layerCache->addList(scenePlayer, "list", InternetListObject::kMaxRows, nullptr);
        for (const char* form : {"info_panel_num0", "info_panel_num00", "info_panel_num000", "info_panel_txt"})
            layerCache->addList(scenePlayer, form, kInfoSlots, nullptr);
        auto* rowList = new RecordingList(this, rows);
        // Both pointers name one object: the base class works through list, while the tests read
        // the recorded calls through recording.
        list = rowList;
        recording = rowList;
        // The list starts with as many items as rows, so each row can be bound here; bindRow
        // refuses rows past the item count. A test's smaller count is set afterwards, which is how
        // empty rows come to have layers. The loop uses visibleRows because a request for 25 rows
        // is cut to 20.
        for (int32_t i = 0; i < rowList->visibleRows; ++i) bindRow(i);
    }
    // The handles are locals because the list's bindRow takes them over and leaves the caller's
    // empty. A missing row layer gives empty cast handles instead of a null access.
    void bindRow(int32_t i)
    {
        Flitmark::LayerHandle row = layerCache->getLayer("list", i);
        Flitmark::CastHandle a = row ? row->findCast("anchor_a") : Flitmark::CastHandle();
        Flitmark::CastHandle b = row ? row->findCast("anchor_b") : Flitmark::CastHandle();
        list->bindRow(i, row, a, b);
    }
    // The list runs in the screen's frame, as the lobby screens run it.
    void update() override
    {
        InternetListOwnerBase::update();
        // The frames are copied between the two updates, so they are the values on which the list
        // decides in this frame whether the next row may start. Copied after list->update(), they
        // could already include its changes. A row without a layer gets -1.
        for (int32_t i = 0; i < list->visibleRows; ++i)
            framesBefore[i] = list->rowLayers[i] ? list->rowLayers[i]->frame() : -1.0f;
        list->update();
    }
    // Tests switch this off to check that a refusing screen drops row events and extra buttons
    // alike.
    bool canAcceptListEvent() override { return acceptEvents; }
    // The index counts from the first position after the rows: with five rows, event 5 arrives as
    // 0 and event 7 as 2.
    void onExtraButton(int32_t index) override { extraButtons.push_back(index); }
    // The pointer itself is kept, so a test can check that the filter's own part was handed over
    // and not a copy.
    void applyFilter(uint8_t* part) override { filterParts.push_back(part); }

    RecordingList* recording = nullptr;
    float framesBefore[InternetListObject::kMaxRows] = {};  // each row's frame as the list saw it
    bool acceptEvents = true;
    std::vector<int32_t> extraButtons;
    std::vector<uint8_t*> filterParts;
};

// A missing layer gives -100, a number no test expects, so the comparison fails instead of the
// test stopping on a null handle.
int32_t cropOf(const Flitmark::LayerHandle& layer, const char* cast)
{
    return layer ? menuCastImage(layer->findCast(cast)) : -100;
}

class InternetListTest : public ::testing::Test {
protected:
    // The delegate is attached before the item count is set. Setting the count may place the
    // cursor but reports no move, so a test starts with an empty move list.
    void make(int32_t rows, int32_t items)
    {
        screen = new ListScreen(rows);
        h.adopt(screen);
        list = screen->recording;
        list->delegate = &delegate;
        list->setItemCount(items);
    }
    // Frames until the rows have appeared and the refill that follows has run.
    void settle()
    {
        // Both conditions are needed. The progress reaches -2 when the in or out run is over, but
        // a press made during that run can still be pending then.
        ASSERT_TRUE(h.runUntil([&] { return list->inOutProgress == -2 && list->pendingAction == -1; }, 400));
    }
    // Frames until nothing is pending.
    void idle() { ASSERT_TRUE(h.runUntil([&] { return list->pendingAction == -1; }, 100)); }

    MenuHarness h;
    ListScreen* screen = nullptr;
    RecordingList* list = nullptr;
    RecordingDelegate delegate;
};

// -- Rows and their animations ------------------------------------------------------------------

TEST_F(InternetListTest, ListThreeItemsInFiveRowsBlankTheEmptyRows)
{
    // Rows 3 and 4 have layers but no items, so they must take the empty-row animations and be
    // blanked.
    make(5, 3);
    settle();
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[0]), "in_on") << "the cursor row of an active list";
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[1]), "in_off");
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[2]), "in_off");
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[3]), "in_no_replay") << "variant 2 by default";
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[4]), "in_no_replay");
    // The refill blanks data indices 3 and 4 in the list's three columns (0 the row text, 1
    // and 2 cells); what a subclass keeps past them stays.
    std::vector<std::vector<int32_t>> texts, values;
    for (const auto& t : list->cellTexts) {
        // An empty string is wanted, not null, which the recorder would have stored as "<null>".
        EXPECT_EQ(t.text, u"");
        texts.push_back({t.dataIndex, t.column});
    }
    for (const auto& v : list->cellValues) values.push_back({v.dataIndex, v.column, v.value});
    const std::vector<std::vector<int32_t>> wantTexts = {{3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1}, {4, 2}};
    EXPECT_EQ(texts, wantTexts);
    const std::vector<std::vector<int32_t>> wantValues = {{3, 0, -1}, {3, 1, -1}, {3, 2, -1},
                                                          {4, 0, -1}, {4, 1, -1}, {4, 2, -1}};
    // Comparing the whole sequence also proves that the blanking ran once, row by row and column
    // by column; a second refill would leave twelve entries instead of six.
    EXPECT_EQ(values, wantValues);
    // Panels: the cursor row shows pattern 1, the flagged item 2, the others and the empty
    // rows 0.
    const int32_t wantPattern[5] = {1, 0, 2, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cropOf(list->rowLayers[i], "list_panel0"), wantPattern[i]) << "row " << i;
        EXPECT_EQ(cropOf(list->rowLayers[i], "list_panel1"), wantPattern[i]) << "row " << i;
    }
    EXPECT_FALSE(list->animating);
}

TEST_F(InternetListTest, ListEmptyRowVariantsPickTheirNames)
{
    // The in name is checked after the rows have come in, the loop name after a cursor move has
    // switched the empty row over. Variants 3 and 4 share their names.
    struct Case {
        int32_t variant;
        const char* in;
        const char* loop;
    };
    const Case cases[] = {{0, "in_on", "loop_on"},       {1, "in_off", "loop_off"},
                          {2, "in_no_replay", "loop_no_replay"}, {3, "in_no_date", "loop_no_date"},
                          {4, "in_no_date", "loop_no_date"}};
    // Two items give the cursor somewhere to move, and row 3 is always empty, so one screen serves
    // every variant.
    make(4, 2);
    for (const Case& c : cases) {
        list->emptyRowVariant = c.variant;
        // The variant is set before the rows are played in again, because the animation name is
        // picked when a row starts.
        list->playInOut(true);
        settle();
        EXPECT_EQ(menuLayerAnimation(list->rowLayers[3]), c.in) << "variant " << c.variant;
        // Moving between rows 0 and 1 also changes empty row 3, from its in animation to its loop.
        list->setCursor(1, true);
        EXPECT_EQ(menuLayerAnimation(list->rowLayers[3]), c.loop) << "variant " << c.variant;
        EXPECT_EQ(menuLayerAnimation(list->rowLayers[1]), "on");
        idle();
        // The cursor goes back to row 0 so that the next variant's setCursor(1) is a real move
        // again.
        list->setCursor(0, true);
        idle();
    }
}

TEST_F(InternetListTest, ListRowsAppearOnlyOnceThePreviousRowIsPastFrameTwo)
{
    make(5, 5);
    list->playInOut(true);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(list->rowLayers[i]->isHidden());
    // Counts the leading rows that are visible. Rows come in from the top, so it is also the index
    // of the next row to appear.
    int started = 0;
    for (int frame = 0; frame < 200 && started < 5; ++frame) {
        h.frame();
        // The frame of the last started row is the one the list saw in this update, not the one it
        // has after it. Before any row has started there is no such row, and 0 stands in.
        const float previousFrame = started > 0 ? screen->framesBefore[started - 1] : 0.0f;
        int now = 0;
        while (now < 5 && !list->rowLayers[now]->isHidden()) ++now;
        ASSERT_LE(now, started + 1) << "one row a frame at most";
        // Both directions are checked: a new row needs its predecessor past frame 2, and when no
        // row appears the predecessor must still be at 2 or less. A list that merely started rows
        // too late would fail the second check.
        if (now > started && started > 0) {
            EXPECT_GT(previousFrame, 2.0f) << "row " << started;
        } else if (now == started && started > 0 && started < 5) {
            EXPECT_LE(previousFrame, 2.0f) << "row " << started;
        }
        started = now;
    }
    EXPECT_EQ(started, 5);
}

TEST_F(InternetListTest, ListRowStartsAfterThePreviousStoodAtFrameZeroThreeFrames)
{
    // Pausing row 0 keeps it from ever passing frame 2, so only the count of frames spent at 0 can
    // release row 1.
    make(3, 3);
    list->playInOut(true);
    // Row 0 is frozen at frame 0 (its layer does not advance).
    list->rowLayers[0]->paused = true;
    // This frame shows row 0 and is not counted. The next two are counted but too few, and the
    // fourth call makes the third counted frame, in which row 1 appears.
    h.frame();
    ASSERT_FALSE(list->rowLayers[0]->isHidden());
    ASSERT_EQ(list->rowLayers[0]->frame(), 0.0f);
    h.frame();
    h.frame();
    EXPECT_TRUE(list->rowLayers[1]->isHidden()) << "two frames at 0 are not enough";
    h.frame();
    EXPECT_FALSE(list->rowLayers[1]->isHidden()) << "the third frame at 0 lets the next row go";
}

TEST_F(InternetListTest, ListOutPlaysTheOutNamesAndInComesBack)
{
    make(3, 2);
    settle();
    list->playInOut(false);
    settle();
    EXPECT_FALSE(list->active);
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[0]), "out_off") << "the cursor shows only while active";
    // Row 2 has no item, so it plays out under the default variant's name whatever the cursor
    // setting is.
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[2]), "out_no_replay");
    list->cursorShownWhileInactive = true;
    // The list is already out, but the names are chosen when the run starts, so the flag shows
    // only after another run.
    list->playInOut(false);
    settle();
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[0]), "out_on");
    list->playInOut(true);
    settle();
    EXPECT_TRUE(list->active);
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[0]), "in_on");
}

// -- Cursor and scrolling -----------------------------------------------------------------------

TEST_F(InternetListTest, ListScrollsAtTheEdgesAndStopsAtTheEnds)
{
    // Five rows over eight items let the cursor run from 0 to 4 and the scroll from 0 to 3, the 8
    // - 5 items that do not fit.
    make(5, 8);
    settle();
    // True does not mean that the cursor moved: it also comes back for a refused move. False comes
    // back for a scroll, an unknown direction and kClear, so callers must read cursor and scroll
    // to see what happened.
    EXPECT_TRUE(list->moveCursor(InternetListObject::kUp)) << "the top of the list: refused";
    EXPECT_EQ(list->cursor, 0);
    EXPECT_EQ(list->scroll, 0);
    EXPECT_TRUE(delegate.moves.empty());
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(list->moveCursor(InternetListObject::kDown));
        EXPECT_EQ(list->cursor, i);
        EXPECT_EQ(menuLayerAnimation(list->rowLayers[i]), "on");
        // The row that played "on" plays "off"; the first row still shows its in animation.
        EXPECT_EQ(menuLayerAnimation(list->rowLayers[i - 1]), i == 1 ? "loop_off" : "off") << "the previous cursor row";
        idle();
    }
    // Refreshes are compared because every row holds an item here, so a refill sends no blanking
    // texts to count.
    const int refreshesBefore = list->refreshes[0];
    EXPECT_FALSE(list->moveCursor(InternetListObject::kDown)) << "a move that scrolls";
    EXPECT_EQ(list->scroll, 1);
    EXPECT_EQ(list->cursor, 4);
    EXPECT_GT(list->refreshes[0], refreshesBefore) << "the rows are refilled";
    EXPECT_EQ(list->pendingAction, -1) << "no cursor animation for a scroll";
    // No idle() is needed between these calls, since a scroll leaves nothing pending. Together
    // with the first scroll they bring it to 3.
    EXPECT_FALSE(list->moveCursor(InternetListObject::kDown));
    EXPECT_FALSE(list->moveCursor(InternetListObject::kDown));
    EXPECT_EQ(list->scroll, 3);
    EXPECT_EQ(list->scroll + list->cursor, 7) << "the last item";
    // Copied before the refused move, so the comparison shows that it added no entry.
    const std::vector<int32_t> moves = delegate.moves;
    EXPECT_TRUE(list->moveCursor(InternetListObject::kDown)) << "past the last item: refused";
    EXPECT_EQ(list->scroll, 3);
    EXPECT_EQ(list->cursor, 4);
    EXPECT_EQ(delegate.moves, moves) << "a refused move tells nobody";
    // Entries 1 to 4 come from the cursor moving inside the window and 5 to 7 from scrolling; both
    // kinds are reported as scroll + cursor.
    EXPECT_EQ(delegate.moves, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    // Back up: inside the window, then scrolling up at its top.
    for (int i = 0; i < 4; ++i) {
        // The scroll stays at 3 while the cursor climbs from 4 to 0. Only the next step up
        // scrolls, to 2.
        EXPECT_TRUE(list->moveCursor(InternetListObject::kUp));
        idle();
    }
    EXPECT_EQ(list->cursor, 0);
    EXPECT_FALSE(list->moveCursor(InternetListObject::kUp));
    EXPECT_EQ(list->scroll, 2);
    EXPECT_EQ(list->cursor, 0);
    EXPECT_FALSE(list->moveCursor(7)) << "an unknown direction";
    EXPECT_FALSE(list->moveCursor(InternetListObject::kClear));
    EXPECT_EQ(list->cursor, -1);
}

TEST_F(InternetListTest, ListWalksEveryItemInFiveAndTwentyRows)
{
    struct Case {
        int32_t rows, items;
    };
    // For both heights: no items, fewer items than rows, and far more items than rows.
    const Case cases[] = {{5, 0}, {5, 3}, {5, 1000}, {20, 0}, {20, 3}, {20, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.items) + " items");
        // The last round's list belonged to a screen that has been killed, so its pointer is
        // dropped before a new screen is built.
        list = nullptr;
        screen = new ListScreen(c.rows);
        h.adopt(screen);
        list = screen->recording;
        // One delegate serves all the cases, so its moves are cleared before the walk is counted.
        list->delegate = &delegate;
        list->setItemCount(c.items);
        settle();
        for (int32_t i = 0; i < c.rows; ++i)
            EXPECT_EQ(menuLayerAnimation(list->rowLayers[i]), i >= c.items ? "in_no_replay" : i == 0 ? "in_on" : "in_off")
                << "row " << i;
        // Down to the last item: every move lands one item further, scrolling once the
        // cursor is on the last row.
        delegate.moves.clear();
        int32_t scrolls = 0;
        for (int32_t i = 1; i < c.items; ++i) {
            // A false result marks a scroll. With 5 rows and 1000 items, the 999 moves are 4
            // inside the window and 995 scrolls.
            if (!list->moveCursor(InternetListObject::kDown)) ++scrolls;
            ASSERT_EQ(list->scroll + list->cursor, i);
        }
        const int32_t last = c.items > 0 ? c.items - 1 : -1;
        EXPECT_EQ(scrolls, c.items > c.rows ? c.items - c.rows : 0);
        EXPECT_EQ(static_cast<int32_t>(delegate.moves.size()), c.items > 0 ? c.items - 1 : 0);
        if (last >= 0) {
            EXPECT_EQ(delegate.moves.back(), last);
        }
        EXPECT_TRUE(list->moveCursor(InternetListObject::kDown)) << "past the last: refused";
        // Without items the scroll is 0 and the cursor -1, so the sum stays -1 after the refused
        // move.
        EXPECT_EQ(list->scroll + list->cursor, c.items > 0 ? last : -1);
        // And back to the top.
        for (int32_t i = 1; i < c.items; ++i) list->moveCursor(InternetListObject::kUp);
        EXPECT_EQ(list->scroll, 0);
        EXPECT_EQ(list->cursor, c.items > 0 ? 0 : -1);
        // The last upward moves leave a cursor animation pending, and a press is refused until it
        // is over. Without this wait the next check would fail for lists with items.
        idle();
        EXPECT_EQ(list->pressCursor(), c.items > 0);
        TaskBase::kill(screen);
        // The killed screen is given a frame before the next round builds another on the same
        // harness.
        h.frame();
    }
}

TEST_F(InternetListTest, ListOfNoItemsHasNoCursorAndNoPress)
{
    make(5, 0);
    EXPECT_EQ(list->cursor, -1);
    EXPECT_EQ(list->emptyCalls, (std::vector<bool>{true}));
    settle();
    EXPECT_FALSE(list->pressCursor());
    // Refused moves return true on an empty list as well, and the cursor stays at -1.
    EXPECT_TRUE(list->moveCursor(InternetListObject::kDown));
    EXPECT_EQ(list->cursor, -1);
    EXPECT_TRUE(delegate.moves.empty());
    list->setItemCount(-4);
    EXPECT_EQ(list->itemCount, 0) << "a negative count is 0";
    list->setItemCount(2);
    // Going from no items to some puts the cursor on row 0 without a call to setCursor.
    EXPECT_EQ(list->cursor, 0);
    // The empty state is reported for each setItemCount call, not only when it changes: 0, then -4
    // taken as 0, then 2.
    EXPECT_EQ(list->emptyCalls, (std::vector<bool>{true, true, false}));
}

TEST_F(InternetListTest, ListCursorPastTheLastItemIsClamped)
{
    struct Case {
        int32_t items, scroll, asked, want;
    };
    // The result is capped by the last row and by the last item in view, items - 1 - scroll. Ten
    // items at scroll 0 give 4, the last of five rows; at scroll 7 they give 10 - 1 - 7 = 2. A
    // negative request gives -1, no cursor.
    const Case cases[] = {{3, 0, 7, 2}, {3, 0, 3, 2}, {3, 0, 2, 2}, {10, 0, 9, 4}, {10, 7, 4, 2}, {3, 0, -6, -1}};
    make(5, 3);
    for (const Case& c : cases) {
        list->setItemCount(c.items);
        // Written straight into the field after the count is set, so the clamp works with this
        // case's scroll.
        list->scroll = c.scroll;
        list->setCursor(c.asked, false);
        EXPECT_EQ(list->cursor, c.want) << c.items << " items, scroll " << c.scroll << ", asked " << c.asked;
    }
}

// -- Presses ------------------------------------------------------------------------------------

TEST_F(InternetListTest, ListPressWaitsForItsAnimationAndRefusesAnother)
{
    make(5, 4);
    settle();
    // Without this flag a press still plays but the delegate is not told, as the second half of
    // the test shows.
    list->decideNotification = true;
    ASSERT_TRUE(list->moveCursor(InternetListObject::kDown));
    EXPECT_FALSE(list->pressCursor()) << "the cursor animation is still pending";
    idle();
    ASSERT_TRUE(list->pressCursor());
    EXPECT_EQ(menuLayerAnimation(list->rowLayers[1]), "press");
    EXPECT_FALSE(list->pressCursor()) << "one press at a time";
    // One frame is shorter than the press animation, so a decide recorded by now would have been
    // sent at the press and not at its end.
    h.frame();
    EXPECT_TRUE(delegate.decides.empty()) << "not before the press has played";
    idle();
    EXPECT_EQ(delegate.decides, (std::vector<int32_t>{1}));
    // Without decide notification, and without a delegate, a press tells nobody.
    list->decideNotification = false;
    // The press is still accepted and animated; only the notification is left out.
    ASSERT_TRUE(list->pressCursor());
    idle();
    EXPECT_EQ(delegate.decides.size(), 1u);
    list->decideNotification = true;
    list->delegate = nullptr;
    ASSERT_TRUE(list->pressCursor());
    idle();
    // Moving the cursor must also cope with no delegate, since a move normally reports its data
    // index.
    EXPECT_TRUE(list->moveCursor(InternetListObject::kDown));
    EXPECT_EQ(delegate.decides.size(), 1u);
}

TEST_F(InternetListTest, ListPressWhileTheRowsComeInIsNotLost)
{
    // The fourth item leaves row 4 empty. The refill then sends blanking texts for it, and these
    // are what the last check counts.
    make(5, 4);
    list->decideNotification = true;
    // Pressed late in the last row's in animation (8 frames), so the press (6 frames) is
    // still pending when the rows are done.
    ASSERT_TRUE(h.runUntil([&] { return list->inOutProgress == 5 && list->rowLayers[4]->frame() >= 6.0f; }, 200));
    // Row 4 has at most two frames of its in animation left, so the six-frame press outlasts the
    // run. The list must then finish both the press and the refill.
    ASSERT_TRUE(list->pressCursor());
    const size_t textsBefore = list->cellTexts.size();
    settle();
    EXPECT_EQ(delegate.decides, (std::vector<int32_t>{0}));
    EXPECT_GT(list->cellTexts.size(), textsBefore) << "and the rows were still refilled";
}

// -- Construction and binding faults ------------------------------------------------------------

TEST_F(InternetListTest, ListClampsRowsAndRefusesRowsOutsideThePanels)
{
    make(25, 25);
    EXPECT_EQ(list->visibleRows, InternetListObject::kMaxRows);
    // Built directly, without rows bound or a count set, to check the constructor alone: the
    // starting item count follows the clamped row count.
    const InternetListObject big(screen, 25);
    EXPECT_EQ(big.visibleRows, InternetListObject::kMaxRows);
    EXPECT_EQ(big.itemCount, InternetListObject::kMaxRows);
    const InternetListObject none(screen, -3);
    EXPECT_EQ(none.visibleRows, 0);
    EXPECT_EQ(none.cursor, -1);

    // Row 20 of 25 items: past the panels, refused; the handle is consumed and let go.
    Flitmark::LayerHandle extra = screen->scenePlayer->findLayer("info_panel");
    // The count includes the reference held by extra. Later again holds one in its place, so equal
    // counts mean the list kept none; a kept layer would make it one higher.
    const int32_t references = extra->refCount();
    Flitmark::CastHandle a, b;
    // Index 20 is below the 25 items, so the item check alone would let it through; the limit of
    // 20 rows has to refuse it.
    list->bindRow(20, extra, a, b);
    EXPECT_FALSE(extra);
    const Flitmark::LayerHandle again = screen->scenePlayer->findLayer("info_panel");
    EXPECT_EQ(again->refCount(), references) << "no reference kept by the list";
    // An update after the refused binding must still run through.
    list->update();
}

TEST_F(InternetListTest, ListBindRowPutsAnchorAOnAnchorB)
{
    make(3, 3);
    for (int i = 0; i < 3; ++i) {
        const Flitmark::Vec2 a = menuCastWorld(list->anchorsA[i]);
        const Flitmark::Vec2 b = menuCastWorld(list->anchorsB[i]);
        EXPECT_FLOAT_EQ(a.x, b.x);
        EXPECT_FLOAT_EQ(a.y, b.y);
        // Guards the comparison above: if both casts read as the origin, they would match without
        // any anchor having been moved.
        EXPECT_NE(b.x, 0.0f);
    }
    // A second list is used so that the screen's own bindings stay as they are. It has five rows
    // but two items, so row 3 is inside the window and still refused.
    RecordingList small(screen, 5);
    small.setItemCount(2);
    // The screen's list has bound copies 0 to 2 only, so copy 3 is free in the cache.
    Flitmark::LayerHandle row = screen->layerCache->getLayer("list", 3);
    Flitmark::CastHandle a = row->findCast("anchor_a"), b = row->findCast("anchor_b");
    small.bindRow(3, row, a, b);
    EXPECT_FALSE(small.rowLayers[3]) << "row 3 is past the items";
    EXPECT_EQ(small.refreshes[3], 0);
}

// -- Row texts ----------------------------------------------------------------------------------

TEST_F(InternetListTest, ListPlacesCellTextsOnTheirRowCasts)
{
    make(20, 20);
    settle();
    // Only what is placed from here on should be counted, not what the set-up placed.
    h.texts.clear();
    // Texts and messages go on the first ten rows; a row of 10 or more keeps its box but is
    // never placed.
    for (int32_t row : {1, 9, 10, 12, 19}) {
        // This call creates the cell's message box even with null texts, and it does so for rows
        // 10 and up too; only the placing stops at row 9.
        list->setRowText(row, 2, nullptr, nullptr);
        ASSERT_NE(list->cellMessages[row][2], nullptr) << row;
        list->placeCellString(u"room", row, 2, "date_txt");
        list->placeCellMessage(3, 4, row, 2, "date_txt");
    }
    ASSERT_EQ(h.texts.size(), 4u) << "rows 1 and 9, a string and a message each";
    for (size_t i = 0; i < h.texts.size(); ++i) {
        EXPECT_EQ(h.texts[i].cast, "date_txt");
        // Each row records its string first and its message second, so even entries are the
        // strings. The message entries carry an empty text.
        EXPECT_EQ(h.texts[i].text, i % 2 == 0 ? u"room" : u"");
    }
    // Column 0 is kept in rowTexts rather than in a message box, and the limit of ten rows holds
    // there as well.
    list->placeCellString(u"name", 10, 0, "name_txt");
    EXPECT_EQ(list->rowTexts[10].string, nullptr) << "row 10's text control stays empty";
    MessageManager* box = list->cellMessages[1][2];
    list->setRowText(1, 2, nullptr, nullptr);
    EXPECT_EQ(list->cellMessages[1][2], box) << "a cell keeps its one message box";
    // Cells outside the arrays are ignored.
    list->setRowText(1, 4, nullptr, nullptr);
    // Column 4 and rows -1, 20 and 25 lie outside the arrays; setting, placing and clearing must
    // each check this for themselves, since the calls share no common entry here.
    list->setRowText(20, 1, nullptr, nullptr);
    list->placeCellString(u"x", 1, 4, "date_txt");
    list->placeCellString(u"x", -1, 1, "date_txt");
    list->clearCell(25, 1);
    EXPECT_EQ(h.texts.size(), 4u);
    list->placeCellString(u"name", 3, 0, "name_txt");
    ASSERT_NE(list->rowTexts[3].string, nullptr);
    EXPECT_EQ(std::u16string(list->rowTexts[3].string), u"name");
    // Clearing column 0 resets the string pointer to null, the same state a row that was never
    // placed has.
    list->clearCell(3, 0);
    EXPECT_EQ(list->rowTexts[3].string, nullptr);
}

// -- The owner's list events --------------------------------------------------------------------

TEST_F(InternetListTest, ListOwnerEventsMoveAndPressWithTheirSounds)
{
    make(5, 3);
    settle();
    h.sounds.clear();
    screen->onListEvent(0, InternetListOwnerBase::kEventCursorOver);
    EXPECT_TRUE(h.sounds.empty()) << "the cursor row already: no sound";
    screen->onListEvent(2, InternetListOwnerBase::kEventCursorOver);
    EXPECT_EQ(list->cursor, 2);
    EXPECT_EQ(h.sounds, (std::vector<int32_t>{75}));
    // The flag tells the two kinds of event apart: both move the cursor and play the same sound,
    // but only kEventPointerOver sets it.
    EXPECT_FALSE(screen->pointerMoved);
    h.frames(10);
    screen->onListEvent(3, InternetListOwnerBase::kEventPointerOver);
    EXPECT_EQ(list->cursor, 2) << "row 3 shows no item";
    screen->onListEvent(1, InternetListOwnerBase::kEventPointerOver);
    EXPECT_EQ(list->cursor, 1);
    EXPECT_TRUE(screen->pointerMoved);
    EXPECT_EQ(h.sounds, (std::vector<int32_t>{75, 75}));
    // The cursor animation has to end first. It would otherwise still be pending at the next check
    // and would block the press that follows.
    h.frames(10);
    screen->onListEvent(0, InternetListOwnerBase::kEventDecide);
    EXPECT_EQ(list->pendingAction, -1) << "a decide on another row does nothing";
    screen->onListEvent(1, InternetListOwnerBase::kEventDecide);
    EXPECT_EQ(list->pendingAction, InternetListObject::kActionDecide);
    EXPECT_EQ(h.sounds, (std::vector<int32_t>{75, 75, 72}));
    screen->onListEvent(1, InternetListOwnerBase::kEventDecide);
    EXPECT_EQ(h.sounds.size(), 3u) << "a refused press is silent";
    // Decides past the rows are the screen's extra buttons.
    screen->onListEvent(5, InternetListOwnerBase::kEventDecide);
    // Buttons are numbered from the row count: 5 - 5 = 0 and 7 - 5 = 2. The cursor event on
    // position 6 adds nothing, because only decides reach the buttons.
    screen->onListEvent(7, InternetListOwnerBase::kEventDecide);
    screen->onListEvent(6, InternetListOwnerBase::kEventCursorOver);
    EXPECT_EQ(screen->extraButtons, (std::vector<int32_t>{0, 2}));
    // Long enough for the press to end, so that the -1 checked below is due to the disabled decide
    // and not to a press refused as a second one.
    h.frames(20);
    screen->decideEnabled = false;
    screen->onListEvent(1, InternetListOwnerBase::kEventDecide);
    EXPECT_EQ(list->pendingAction, -1);
    // Switched back on so that only canAcceptListEvent can stop the next events. Position 9 would
    // otherwise arrive as button 4.
    screen->decideEnabled = true;
    screen->acceptEvents = false;
    screen->onListEvent(0, InternetListOwnerBase::kEventCursorOver);
    screen->onListEvent(9, InternetListOwnerBase::kEventDecide);
    EXPECT_EQ(list->cursor, 1);
    EXPECT_EQ(screen->extraButtons.size(), 2u);
}

TEST_F(InternetListTest, ListOwnerCursorEventOnAScrolledListStaysOnItems)
{
    // Seven items in five rows: six moves down are four cursor moves and two scrolls, ending at
    // scroll 2 with the cursor on row 4.
    make(5, 7);
    settle();
    for (int i = 0; i < 6; ++i) {
        list->moveCursor(InternetListObject::kDown);
        h.frames(8);
    }
    ASSERT_EQ(list->scroll, 2);
    screen->onListEvent(4, InternetListOwnerBase::kEventCursorOver);
    EXPECT_EQ(list->cursor, 4) << "data index 6, the last item";
    screen->onListEvent(3, InternetListOwnerBase::kEventCursorOver);
    EXPECT_EQ(list->cursor, 3);
    list->setItemCount(4);
    // Forces a scroll that leaves items only in rows 0 and 1, data indices 2 and 3. An event on
    // row 3 must be tested against scroll + row, not against the row alone.
    list->scroll = 2;
    list->setCursor(0, false);
    screen->onListEvent(3, InternetListOwnerBase::kEventCursorOver);
    EXPECT_EQ(list->cursor, 0) << "row 3 is data index 5 of 4 items";
}

// -- Room rule table (least form) ---------------------------------------------------------------

TEST(InternetListRoomRuleTest, RoomRuleCountsAndKinds)
{
    struct Count {
        int32_t family, kind, want;
    };
    // Family 1 has its own counts; 5 and -1 count like family 0. Kind 1 gives the 8 and 7 slots
    // that the panel tests find shown, and kind 7 the full row counts 9 and 8.
    const Count counts[] = {{1, 1, 8}, {0, 1, 7}, {1, 3, 5}, {0, 3, 4}, {1, 2, 4}, {0, 2, 4},
                            {1, 7, 9}, {0, 7, 8}, {5, 1, 7}, {-1, 3, 4}};
    for (const Count& c : counts)
        EXPECT_EQ(roomRuleCountRows(c.family, c.kind), c.want) << c.family << "/" << c.kind;
    // Sets up shared tables that the row count, the row kinds and the panel read, so it has to run
    // before any of them is used. Without custom rules, each row gets kind 3.
    roomRuleSetupRows(1, false);
    EXPECT_EQ(roomRuleRowCount, 9);
    const int32_t* kinds = roomRuleRowKinds();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(kinds[i], 3) << i;
    roomRuleSetupRows(1, true);
    const std::vector<int32_t> custom(roomRuleRowKinds(), roomRuleRowKinds() + 9);
    EXPECT_EQ(custom, (std::vector<int32_t>{3, 2, 3, 3, 1, 2, 3, 3, 2}));
    // The family patches.
    EXPECT_EQ(roomRuleTable[12].defaultValue, 192);
    EXPECT_EQ(roomRuleTable[5].defaultValue, 120);
    EXPECT_EQ(roomRuleTable[8].maximum, 200);
    EXPECT_EQ(roomRuleTable[13].minimum, 1);
    // The entries are patched in place, so going back to family 0 must restore what family 1
    // changed: entry 12 from 192 to 96, entry 5 from 120 to 70 and entry 8 from 200 to 100.
    roomRuleSetupRows(0, true);
    EXPECT_EQ(roomRuleRowCount, 8);
    EXPECT_EQ(roomRuleTable[12].defaultValue, 96);
    EXPECT_EQ(roomRuleTable[5].defaultValue, 70);
    EXPECT_EQ(roomRuleTable[8].maximum, 100);
    EXPECT_EQ(roomRuleRows[7].entry, 6);
}

// -- The info panel -----------------------------------------------------------------------------

class InternetListPanelTest : public InternetListTest {
protected:
    // What slot g shows: -1 hidden, else the form and the images of its value casts (ones,
    // tens, hundreds or the text image).
    struct Shown {
        int32_t form;
        std::vector<int32_t> images;
        bool operator==(const Shown& o) const { return form == o.form && images == o.images; }
    };
    Shown shown(int32_t g) const
    {
        // Indexed by form: 0 one digit, 1 two digits, 2 three digits, 3 text. The lowest digit
        // comes first, so 150 reads as {0, 5, 1}; null entries fill up the shorter forms.
        static const char* const kValues[4][3] = {{"rule_num0a", nullptr, nullptr},
                                                  {"rule_num00a", "rule_num00b", nullptr},
                                                  {"rule_num000a", "rule_num000b", "rule_num000c"},
                                                  {"rule_txt1", nullptr, nullptr}};
        const InfoRuleSlot& slot = screen->infoSlots[g];
        Shown s{-1, {}};
        for (int f = 0; f < 4; ++f) {
            if (!slot.formLayers[f] || slot.formLayers[f]->isHidden()) continue;
            // Catches a slot that switches form without hiding the former one. It is an EXPECT
            // because a fatal assertion cannot be used in a function that returns a value.
            EXPECT_EQ(s.form, -1) << "slot " << g << " shows one form only";
            s.form = f;
            for (const char* name : kValues[f])
                if (name) s.images.push_back(cropOf(slot.formLayers[f], name));
        }
        return s;
    }
    // Where slot g's shown form is placed.
    Flitmark::Vec2 placed(int32_t g) const
    {
        // Reads the slot's current form, so call it only for slots that show something.
        const InfoRuleSlot& slot = screen->infoSlots[g];
        return menuCastWorld(slot.formCasts[slot.form]);
    }
    Flitmark::Vec2 position(const std::string& name) const
    {
        // The layer is used without a check, so the layout must contain info_panel.
        return menuCastWorld(screen->scenePlayer->findLayer("info_panel")->findCast(name.c_str()));
    }
};

TEST_F(InternetListPanelTest, ListPanelSlotShowsOneTwoOrThreeDigitsOrText)
{
    make(3, 3);
    roomRuleSetupRows(0, true);
    screen->buildInfoPanel(0);
    // The same slot goes through all the cases without being rebuilt, so each value must also undo
    // the form left by the one before.
    InfoRuleSlot& slot = screen->infoSlots[1];
    struct Case {
        int32_t value;
        bool textAllowed, textShowsValue;
        Shown want;
    };
    // 9 and 10, and 99 and 100, are the edges where the form changes. With text allowed,
    // textShowsValue picks the image by value; without it the fixed image 11 appears, even for -1.
    // In the other cases -1 hides the slot.
    const Case cases[] = {
        {7, false, false, {0, {7}}},           {42, false, false, {1, {2, 4}}}, {150, false, false, {2, {0, 5, 1}}},
        {9, false, false, {0, {9}}},           {10, false, false, {1, {0, 1}}}, {99, false, false, {1, {9, 9}}},
        {100, false, false, {2, {0, 0, 1}}},   {3, true, true, {3, {3}}},       {3, true, false, {3, {11}}},
        {-1, false, false, {-1, {}}},          {-1, true, true, {-1, {}}},      {-1, true, false, {3, {11}}},
    };
    for (const Case& c : cases) {
        slot.textFormAllowed = c.textAllowed;
        slot.textShowsValue = c.textShowsValue;
        slot.setVisible(true);
        slot.setValue(c.value);
        EXPECT_EQ(shown(1), c.want) << "value " << c.value << " text " << c.textAllowed << c.textShowsValue;
    }
    slot.setValue(42);
    slot.setVisible(false);
    EXPECT_EQ(shown(1).form, -1) << "an invisible slot shows nothing";
}

TEST_F(InternetListPanelTest, ListPanelShowsAClassicRoomOnTheNubiPositions)
{
    make(3, 3);
    // Classic block: rule 9 (row 0) at byte 5, rule 0 at 4, rule 1 at 0, rule 10 at 1,
    // rule 3 16-bit at 6, rule 4 at 2, rule 5 16-bit at 8, rule 6 at 3.
    uint8_t block[12] = {};
    // A stored number counts from the start of a rule's chain of entries. The text entry takes one
    // step and the rest is added to the next entry's minimum, so 5 becomes 5 - 1 = 4 and then 2 +
    // 4.
    block[5] = 5;    // rule 9: past its text entry, 2 + 4 = 6
    block[4] = 41;   // rule 0: 1 + 41 = 42
    block[1] = 1;    // rule 10: 1 (text)
    // The low byte comes first: 129 here and 0 in byte 7 read as 129.
    block[6] = 129;  // rule 3: past its text entry, 0 + 128 = 128
    block[2] = 0;    // rule 4: its text entry (3)
    // The number adds plain units, not steps: 140 is added as it is, although the entry's step is
    // 10.
    block[8] = 140;  // rule 5: 10 + 140 = 150
    block[3] = 5;    // rule 6: 2 + 5 = 7 > 6, no further entry: the maximum 6
    screen->showRuleTexts(block, 0, false);
    // Family 0 has eight rows, of which row 2 is not listed, so seven slots are filled and slots 7
    // and 8 stay hidden.
    EXPECT_EQ(screen->shownRuleCount, 7);
    EXPECT_EQ(screen->filter->ruleFamily, 0);
    // Listed rows 0, 1, 3, 4, 5, 6, 7 (row 2, the style rule, is not listed).
    const Shown want[9] = {{0, {6}}, {1, {2, 4}}, {3, {1}},  {2, {8, 2, 1}}, {3, {3}},
                           {2, {0, 5, 1}}, {0, {6}}, {-1, {}}, {-1, {}}};
    for (int g = 0; g < 9; ++g) EXPECT_EQ(shown(g), want[g]) << "slot " << g;
    for (int g = 0; g < 7; ++g) {
        const Flitmark::Vec2 at = placed(g);
        const Flitmark::Vec2 pos = position("pos_info_nubi2_" + std::to_string(g));
        EXPECT_FLOAT_EQ(at.x, pos.x) << g;
        EXPECT_FLOAT_EQ(at.y, pos.y) << g;
    }
    // Each slot's rule name shows its rule id.
    const int32_t ruleIds[7] = {9, 0, 10, 3, 4, 5, 6};
    static const char* const kRuleNames[4] = {"rule_txt0a", "rule_txt00a", "rule_txt000a", "rule_txt0"};
    // All four forms are checked, hidden ones too, so each form already carries the right rule
    // name whichever one the value selects.
    for (int g = 0; g < 7; ++g)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(cropOf(screen->infoSlots[g].formLayers[f], kRuleNames[f]), ruleIds[g]) << g << "/" << f;
    // The display records: {minimum, shown, maximum, step} of the entry each row ended on.
    const RoomRuleItem& r0 = screen->filter->records[0];
    EXPECT_EQ((std::vector<int32_t>{r0.minimum, r0.value, r0.maximum, r0.step}), (std::vector<int32_t>{2, 6, 99, 1}));
    const RoomRuleItem& r4 = screen->filter->records[4];
    EXPECT_EQ((std::vector<int32_t>{r4.minimum, r4.value, r4.maximum, r4.step}), (std::vector<int32_t>{0, 128, 256, 1}));
    const RoomRuleItem& r6 = screen->filter->records[6];
    EXPECT_EQ((std::vector<int32_t>{r6.minimum, r6.value, r6.maximum, r6.step}), (std::vector<int32_t>{10, 150, 990, 10}));
    ASSERT_EQ(screen->filterParts.size(), 1u);
    EXPECT_EQ(screen->filterParts[0], screen->filter->filterPart);
}

TEST_F(InternetListPanelTest, ListPanelDefaultRulesShowTheFixedTextImage)
{
    make(3, 3);
    uint8_t block[12] = {};
    // Would show 42 on slot 1 if the block were read; with default rules every listed slot shows
    // the fixed image instead.
    block[4] = 41;
    screen->showRuleTexts(block, 0, true);
    for (int g = 0; g < 7; ++g) EXPECT_EQ(shown(g), (Shown{3, {11}})) << "slot " << g;
    EXPECT_EQ(shown(7).form, -1);
}

TEST_F(InternetListPanelTest, ListPanelShowsABlazeRoomOnTheBlazePositions)
{
    make(3, 3);
    // Blaze rows: 9 (byte 6), 0 (5), 1 (0, unlisted), 10 (1), 7 (3), 8 (4), 3 (16-bit 8),
    // 4 (2), 5 (16-bit 10).
    uint8_t block[12] = {};
    // The rules sit at other bytes than in the classic block, so the family must be known before a
    // block is read.
    block[6] = 0;     // rule 9 text: 3
    block[5] = 255;   // rule 0: 1 + 255 past 100, no further entry: 100
    block[1] = 0;     // rule 10: 0 (text)
    block[3] = 2;     // rule 7: 2
    block[4] = 100;   // rule 8: 100
    block[8] = 0xFF;  // rule 3: 0xFFFF, past the text entry and past 256: 256
    block[9] = 0xFF;
    block[2] = 20;    // rule 4: 20 - 1 = 19 into entry 13 (1 to 20): 20
    block[10] = 0xFF; // rule 5: 0xFFFF past 990: 990
    block[11] = 0xFF;
    screen->showRuleTexts(block, 1, false);
    // Nine rows less the unlisted row 2 make eight slots, and only slot 8 stays hidden.
    EXPECT_EQ(screen->shownRuleCount, 8);
    EXPECT_EQ(screen->filter->ruleFamily, 1);
    const Shown want[9] = {{3, {3}}, {2, {0, 0, 1}}, {3, {0}}, {0, {2}}, {2, {0, 0, 1}},
                           {2, {6, 5, 2}}, {1, {0, 2}}, {2, {0, 9, 9}}, {-1, {}}};
    for (int g = 0; g < 9; ++g) EXPECT_EQ(shown(g), want[g]) << "slot " << g;
    for (int g = 0; g < 8; ++g) {
        const Flitmark::Vec2 at = placed(g);
        const Flitmark::Vec2 pos = position("pos_info_blaze_" + std::to_string(g));
        EXPECT_FLOAT_EQ(at.x, pos.x) << g;
        EXPECT_FLOAT_EQ(at.y, pos.y) << g;
    }
    // A zero block: every rule at the start of its chain.
    const uint8_t zeros[12] = {};
    // Shown over the full values from before, so slots must also change form on the way back, such
    // as slot 1 from three digits to one.
    screen->showRuleTexts(zeros, 1, false);
    // Where a chain begins with a text entry the slot shows its text image; the others show their
    // minimum, down to 10 for the last rule.
    const Shown atMinimum[8] = {{3, {3}}, {0, {1}}, {3, {0}}, {0, {0}}, {0, {0}}, {3, {3}}, {3, {3}}, {1, {0, 1}}};
    for (int g = 0; g < 8; ++g) EXPECT_EQ(shown(g), atMinimum[g]) << "slot " << g;
    // A family other than 0 and 1 is classic; no block reads as zeros.
    screen->showRuleTexts(nullptr, 7, false);
    EXPECT_EQ(screen->filter->ruleFamily, 0);
    EXPECT_EQ(screen->shownRuleCount, 7);
    screen->hideRuleTexts();
    for (int g = 0; g < 9; ++g) EXPECT_EQ(shown(g).form, -1);
}

TEST_F(InternetListPanelTest, ListPanelFillShowsTheRecordsOfTheListedRows)
{
    make(3, 3);
    roomRuleSetupRows(1, true);
    screen->buildInfoPanel(1);
    // Slot 2 shows row 3 (row 2 is not listed): its record, not row 2's.
    screen->filter->records[2].value = 7;
    screen->filter->records[3].value = 1;
    screen->filter->records[1].value = 42;
    screen->fillInfoPanel(screen->filter);
    EXPECT_EQ(shown(1), (Shown{1, {2, 4}}));
    EXPECT_EQ(shown(2), (Shown{3, {1}}));
    EXPECT_EQ(shown(8).form, -1);
}

TEST_F(InternetListTest, ListOwnerFilterBlockStartsFromTheProfile)
{
    // The table is global, so the flags are saved here and put back as soon as the screen exists.
    // The later checks therefore also show that the filter holds its own values.
    const uint32_t saved = playerTable.entries[0].game.profileFlags2;
    // Places 5 from bit 7, 200 from bit 15 and 77 from bit 23. Bit 0 is set as well and must not
    // show up in any of the three parts.
    playerTable.entries[0].game.profileFlags2 = (5u << 7) | (200u << 15) | (77u << 23) | 1u;
    make(3, 3);
    playerTable.entries[0].game.profileFlags2 = saved;
    const InternetListFilterBlock& f = *screen->filter;
    EXPECT_EQ(f.name[0], u'-');
    EXPECT_EQ(f.name[1], 0);
    // The lowest of the three parts is expected twice, here and in profileParts[0].
    EXPECT_EQ(f.value5, 5);
    EXPECT_EQ(f.profileParts[0], 5);
    EXPECT_EQ(f.profileParts[1], 200);
    EXPECT_EQ(f.profileParts[2], 77);
    EXPECT_EQ(f.ruleFamily, 0);
    EXPECT_EQ(std::string(screen->arrowCastNames[1]), "tab_arrow_right_shadow");
}

} // namespace
} // namespace internet_list_test
