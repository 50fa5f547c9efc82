// The rate ranking screen in the menu sequence, frame by frame, with the kit's scripted
// ranking behind the network manager's ranking manager: which lists are asked for, the tabs
// they give, the failures and the time-out, the cursor and the focus, the count of ranked
// players, the dated message, the region names, and a hostile ranking service.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Fade.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/InternetMyIconTask.h"
#include "menu/ButtonGuide.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupController.h"
#include "menu/PopupLayer.h"
#include "menu/SystemTextControl.h"
#include "platform/SysTime.h"
#include "ranking/InternetRateRankingTask.h"
#include "ranking/RateListData.h"
#include "ranking/RateRankingKit.h"
#include "ranking/RateRankingParts.h"
#include "ranking/RateUserData.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"
#include "support/TempAssetRoot.h"

namespace internet_rate_ranking_task_test {
namespace {

using namespace rate_ranking_kit;
using Task = InternetRateRankingTask;

constexpr uint32_t kDecide = 0x1;
constexpr uint32_t kBack = 0x2;
constexpr uint32_t kRight = 0x10;
constexpr uint32_t kLeft = 0x20;
constexpr uint32_t kUp = 0x40;
constexpr uint32_t kDown = 0x80;

class RateRankingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        fadeLevel = 0.0f;
        ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
        for (int i = 0; i < 10 && network.phase != NetworkManager::kPhaseRunning; ++i) network.update();
        ASSERT_EQ(network.phase, NetworkManager::kPhaseRunning);
        h.afterTasks = [this] { network.update(); };
    }
    void TearDown() override
    {
        fadeLevel = 0.0f;
        sysTimeTestClearWallClock();
    }

    void home(int prefecture, int region)
    {
        playerTable.entries[0].net.hometownPrefecture = static_cast<uint8_t>(prefecture);
        playerTable.entries[0].net.hometownRegion = static_cast<uint8_t>(region);
    }
    // The league screen's part and the kit's ranking in place of the platform's.
    void useKit(bool withBuffer = true)
    {
        if (withBuffer) buffer.handTo(network.rankingList);
        network.rankingList->ranking = &ranking;
    }
    // From the main menu to screen 26.
    void open()
    {
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h.adopt(seq);
        ASSERT_TRUE(h.runUntil([&] { return seq->currentScreen() && seq->currentScreen()->state == 7; }, 240));
        seq->requestScreen(26);
        seq->currentScreen()->state = OutgameTask::kStateLeave;
        ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 30));
    }
    Task* screen() const { return dynamic_cast<Task*>(seq->currentScreen()); }
    // Until the rows are shown and the screen takes input.
    void untilShown()
    {
        ASSERT_TRUE(h.runUntil([&] { return screen() && screen()->screenShown && screen()->inputEnabled; }, 600));
        settle();
    }
    // Until no press waits (its animation has ended).
    void settle() { ASSERT_TRUE(h.runUntil([&] { return screen() && !screen()->pressPending; }, 120)); }
    void press(uint32_t bits)
    {
        h.press(bits);
        settle();
    }
    bool popupOpen(int32_t index)
    {
        return h.runUntil(
            [&] { return screen() && screen()->openIndex == index && screen()->popupEntered && !screen()->currentPopup()->animating; },
            600);
    }
    Flitmark::LayerHandle row(int r) const { return screen()->rowLayers->getLayer("list", r); }
    int cell(const Flitmark::LayerHandle& layer, const char* cast) const
    {
        Flitmark::CastHandle c = layer ? layer->findCast(cast) : Flitmark::CastHandle();
        Flitmark::ImageCast* image = c ? Flitmark::asImageCast(c.get()) : nullptr;
        return image ? image->cropIndex(0) : -99;
    }
    bool castHidden(const char* layer, const char* cast) const
    {
        Flitmark::CastHandle c = popupFindLayer(screen()->scenePlayer, layer)->findCast(cast);
        return !c || c->isHidden();
    }
    // The highlight of row r (both images show the same).
    int highlight(int r) const
    {
        const int a = cell(row(r), "list_panel0");
        return a == cell(row(r), "list_panel1") ? a : -1;
    }
    // The last literal put on a cast.
    std::u16string lastText(const char* cast) const { return h.lastText(cast, u"<none>"); }
    // Whether button `kind` is offered, asked as the guide bar asks the screen's delegate.
    bool offered(int32_t kind) const
    {
        const ButtonGuide* guide = seq->buttonGuide();
        EXPECT_TRUE(guide && guide->delegate);
        return guide && guide->delegate && guide->delegate->isButtonAvailable(kind);
    }

    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed{&network};
    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
    ListRanking ranking;
    ListBuffer buffer;
};

// The four lists of a player from region 100: 20 nationwide, 20 around him (he is entry
// `own`), and the region's.
void serveAll(ListRanking& ranking, int region, int own = 10)
{
    ranking.serve(servedId(0, false), players(20, 1), -1, 2000000);
    ranking.serve(servedId(0, true), players(20, 41), own, 2000000);
    if (region == 0) return;
    ranking.serve(servedId(region, false), players(20, 1, region), -1, 42);
    ranking.serve(servedId(region, true), players(20, 5, region), 3, 42);
}

TEST_F(RateRankingTest, TheHomeRegionDecidesWhichListsAreAskedForAndHowManyTabsThereAre)
{
    struct Case {
        int prefecture, region;
        int32_t lastTab;
        bool noHome;
        std::vector<std::array<int32_t, 3>> calls;  // ranking id as served, first rank, count
    };
    const Case cases[] = {
        {0, 0, 1, true, {{0, 1, 20}, {kAround, 0, 20}}},
        {0, 100, 3, false, {{0, 1, 20}, {kAround, 0, 20}, {100, 1, 20}, {100 + kAround, 0, 20}}},
        {13, 0, 3, false, {{0, 1, 20}, {kAround, 0, 20}, {13, 1, 20}, {13 + kAround, 0, 20}}},
        // A code past the last region is no home region.
        {0, 183, 1, true, {{0, 1, 20}, {kAround, 0, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prefecture << "/" << c.region);
        ranking.calls.clear();
        buffer = ListBuffer{};
        home(c.prefecture, c.region);
        serveAll(ranking, c.prefecture ? c.prefecture : c.region);
        useKit();
        open();
        untilShown();
        EXPECT_EQ(screen()->lastTab, c.lastTab);
        EXPECT_EQ(screen()->noHomeRegion != 0, c.noHome);
        EXPECT_EQ(ranking.calls, c.calls);
        EXPECT_EQ(screen()->openIndex, -1) << "the waiting logo has closed";
        // Right wraps after the last tab.
        for (int32_t t = 1; t <= c.lastTab; ++t) press(kRight);
        EXPECT_EQ(screen()->tab, c.lastTab);
        press(kRight);
        EXPECT_EQ(screen()->tab, 0);
        press(kLeft);
        EXPECT_EQ(screen()->tab, c.lastTab);
        TaskBase::kill(seq);
        h.frame();
    }
}

// The waiting logo stays at least 61 frames before the rows are shown, however fast the
// lists come; a list that fails is told at once, with input on.
TEST_F(RateRankingTest, TheWaitingLogoStaysSixtyOneFramesBeforeTheRowsButAFailureIsToldAtOnce)
{
    home(0, 0);
    serveAll(ranking, 0);
    useKit();
    open();
    uint32_t opened = h.frameCount();
    ASSERT_TRUE(h.runUntil([&] { return screen()->dataReady != 0; }, 600));
    EXPECT_GE(h.frameCount() - opened, 61u);
    TaskBase::kill(seq);
    h.frame();

    buffer = ListBuffer{};
    ranking.calls.clear();
    ranking.fail(servedId(0, false));
    useKit();
    open();
    opened = h.frameCount();
    ASSERT_TRUE(h.runUntil([&] { return !ranking.calls.empty(); }, 600));
    const uint32_t asked = h.frameCount();
    // The kit answers on the manager's next poll; the notice is asked for in the frame after
    // (it opens once the waiting logo has closed).
    const auto noticeAskedFor = [&] {
        return screen()->openIndex == Task::kPopupFailed || (screen()->switchPending && screen()->switchTarget == Task::kPopupFailed);
    };
    ASSERT_TRUE(h.runUntil(noticeAskedFor, 120));
    EXPECT_LE(h.frameCount() - asked, 3u);
    EXPECT_LT(h.frameCount() - opened, 61u) << "the failure does not wait for the waiting logo's time";
    EXPECT_EQ(screen()->download, Task::kDownloadIdle);
    EXPECT_NE(screen()->inputEnabled, 0);
    EXPECT_NE(screen()->revealing, 0);
    EXPECT_EQ(screen()->dataReady, 0);
    ASSERT_TRUE(popupOpen(Task::kPopupFailed));
    EXPECT_EQ(ranking.calls.size(), 1u);
}

TEST_F(RateRankingTest, AFailedListKeepsTheListsBeforeItAndLeavesTheRowsHidden)
{
    home(0, 100);
    ranking.serve(servedId(0, false), players(20, 1), -1, 500);
    ranking.serve(servedId(0, true), players(12, 41), 3, 500);
    ranking.fail(servedId(100, false));
    useKit();
    open();
    ASSERT_TRUE(popupOpen(Task::kPopupFailed));
    EXPECT_EQ(ranking.calls.size(), 3u) << "the list after the failed one is not asked for";
    EXPECT_EQ(screen()->tabs[0].count, 20);
    EXPECT_EQ(screen()->tabs[1].count, 12);
    EXPECT_EQ(screen()->tabs[1].cursor, 1);
    EXPECT_EQ(screen()->tabs[2].count, 0);
    EXPECT_EQ(screen()->dataReady, 0);
    for (int r = 0; r < Task::kRows; ++r) EXPECT_TRUE(row(r)->isHidden()) << r;
    // Closing the notice changes nothing; back then leaves.
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen() && screen()->openIndex == -1; }, 120));
    h.frames(10);
    for (int r = 0; r < Task::kRows; ++r) EXPECT_TRUE(row(r)->isHidden()) << r;
    EXPECT_EQ(seq->topId(), 26);
    press(kBack);
    EXPECT_TRUE(h.runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; }, 240));
}

TEST_F(RateRankingTest, ThePlatformsOwnRankingObjectEndsInTheFailureNotice)
{
    home(0, 0);
    buffer.handTo(network.rankingList);
    open();
    ASSERT_TRUE(popupOpen(Task::kPopupFailed));
    EXPECT_EQ(screen()->dataReady, 0);
}

TEST_F(RateRankingTest, WithoutAListBufferTheDownloadFailsRatherThanWritingNowhere)
{
    home(0, 0);
    serveAll(ranking, 0);
    useKit(false);
    open();
    ASSERT_TRUE(popupOpen(Task::kPopupFailed));
    EXPECT_TRUE(ranking.calls.empty());
}

TEST_F(RateRankingTest, ADownloadThatStallsOpensTheTimeOutNoticeAndItsClosingLeaves)
{
    home(0, 0);
    serveAll(ranking, 0);
    ranking.stall(servedId(0, true));
    useKit();
    open();
    ASSERT_TRUE(h.runUntil([&] { return screen()->download == Task::kDownloadWait && ranking.calls.size() == 2; }, 600));
    // A minute of waiting, most of it skipped.
    screen()->frameCounter = Task::kDownloadFrames - 3;
    ASSERT_TRUE(popupOpen(Task::kPopupTooLong));
    press(kDecide);
    EXPECT_TRUE(h.runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; }, 240));
}

TEST_F(RateRankingTest, CursorMovesScrollTheFiveRowsAndUpAtTheTopTakesAFreshPress)
{
    home(0, 0);
    serveAll(ranking, 0);
    useKit();
    open();
    untilShown();
    ASSERT_TRUE(screen()->tabFocus);
    press(kDown);
    ASSERT_FALSE(screen()->tabFocus) << "down enters the list";
    const Task::Tab& t = screen()->tabs[0];
    for (int i = 0; i < 4; ++i) press(kDown);
    EXPECT_EQ(t.cursor, 4);
    EXPECT_EQ(t.top, 0);
    press(kDown);
    EXPECT_EQ(t.cursor, 5);
    EXPECT_EQ(t.top, 1);
    for (int i = 0; i < 4; ++i) press(kUp);
    EXPECT_EQ(t.cursor, 1);
    EXPECT_EQ(t.top, 1);
    // Up held: the press moves to the top, the auto-repeat does not leave the list.
    h.hold(0, kUp);
    h.frame();
    for (int i = 0; i < 40; ++i) {
        h.pulse(0, kUp);
        h.frame();
    }
    h.release(0, kUp);
    h.frame();
    settle();
    EXPECT_EQ(t.cursor, 0);
    EXPECT_EQ(t.top, 0);
    EXPECT_FALSE(screen()->tabFocus);
    press(kUp);
    EXPECT_TRUE(screen()->tabFocus) << "a fresh press does";
    // The bottom of the list.
    press(kDown);
    for (int i = 0; i < 25; ++i) press(kDown);
    EXPECT_EQ(t.cursor, 19);
    EXPECT_EQ(t.top, 15);
}

TEST_F(RateRankingTest, TheLeagueMarkTakesEachEntrysTypeWhileItsLoopRunsOn)
{
    home(0, 0);
    serveAll(ranking, 0);
    useKit();
    open();
    untilShown();
    press(kDown);
    // Places 3 and 6 carry the mark, of types 3 and 0 (the kit's players).
    const RateUserData* three = screen()->entryAt(0, 2);
    const RateUserData* six = screen()->entryAt(0, 5);
    ASSERT_TRUE(three && six);
    ASSERT_TRUE(three->hasLeagueMark() && six->hasLeagueMark());
    ASSERT_EQ(three->leagueMarkType, 3);
    ASSERT_EQ(six->leagueMarkType, 0);
    Flitmark::LayerHandle mark = popupFindLayer(screen()->scenePlayer, "league_comp");
    ASSERT_TRUE(mark);
    const auto alpha = [&](const char* cast) {
        Flitmark::CastHandle c = mark->findCast(cast);
        return c ? int(c->getColor() >> 24) : -1;
    };

    screen()->showPlayer(three);
    ASSERT_TRUE(popupIsCurrent(mark, "loop"));
    EXPECT_FALSE(mark->isHidden());
    EXPECT_EQ(alpha("league_mark3"), 255);
    EXPECT_EQ(alpha("league_mark0"), 0);
    mark->setFrame(17.0f);
    screen()->showPlayer(six);
    EXPECT_TRUE(popupIsCurrent(mark, "loop"));
    EXPECT_FLOAT_EQ(mark->frame(), 17.0f) << "the loop keeps its frame from one entry to the next";
    EXPECT_EQ(alpha("league_mark0"), 255) << "the new entry's type shows";
    EXPECT_EQ(alpha("league_mark3"), 0);
}

// The list around the player opens with him on the third row, top and cursor two entries
// above him (none above the first), also near the end of a list: the rows past its end stay
// empty rather than the list being pulled up.
TEST_F(RateRankingTest, TheListsAroundThePlayerOpenWithHimOnTheThirdRow)
{
    struct Case {
        int count, own, top;
    };
    const Case cases[] = {{20, 10, 8}, {20, 1, 0}, {20, 0, 0}, {20, 2, 0}, {20, 19, 17},
                          {20, 17, 15}, {6, 4, 2}, {6, 5, 3}, {3, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", own " + std::to_string(c.own));
        buffer = ListBuffer{};
        home(0, 0);
        ranking.serve(servedId(0, false), players(20, 1), -1, 2000000);
        ranking.serve(servedId(0, true), players(c.count, 41), c.own, 2000000);
        useKit();
        open();
        untilShown();
        ASSERT_EQ(screen()->tabs[1].count, c.count);
        ASSERT_TRUE(screen()->lists->isLocalPlayer(1, c.own));
        EXPECT_EQ(screen()->tabs[1].top, c.top);
        EXPECT_EQ(screen()->tabs[1].cursor, c.top);
        press(kRight);
        ASSERT_EQ(screen()->tab, 1);
        for (int r = 0; r < Task::kRows; ++r) {
            SCOPED_TRACE(r);
            const int entry = c.top + r;
            const SystemTextControl* name = screen()->nameTexts[r];
            ASSERT_NE(name, nullptr);
            if (entry < c.count) {
                const RateUserData* shown = screen()->lists->getEntry(1, entry);
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(name->string, shown->getName()) << "row r shows entry top + r";
            } else {
                EXPECT_EQ(name->string, nullptr) << "a row past the end of the list is empty";
            }
        }
        TaskBase::kill(seq);
        h.frame();
    }
}

TEST_F(RateRankingTest, TheLocalPlayersRowIsLitAsTheCursorWhileTheListHasTheFocusElseAsHisOwn)
{
    home(0, 0);
    serveAll(ranking, 0, 10);
    useKit();
    open();
    untilShown();
    press(kRight);  // around the player: top 8, cursor 8, he is row 2
    press(kDown);
    ASSERT_FALSE(screen()->tabFocus);
    EXPECT_EQ(highlight(0), 1) << "the cursor row, focused";
    EXPECT_EQ(highlight(2), 2);
    EXPECT_EQ(highlight(1), 0);
    press(kDown);
    press(kDown);
    EXPECT_EQ(screen()->tabs[1].cursor, 10);
    EXPECT_EQ(highlight(2), 1) << "his row holds the cursor";
    EXPECT_EQ(highlight(0), 0);
    press(kBack);
    ASSERT_TRUE(screen()->tabFocus) << "back from the list goes to the tabs";
    EXPECT_EQ(highlight(2), 2) << "the tabs have the focus: his own light again";
    // The player window follows the cursor, and a seen entry is no longer unseen.
    EXPECT_FALSE(screen()->lists->isUnseen(1, 10));
    EXPECT_TRUE(screen()->lists->isUnseen(1, 15));
    press(kBack);
    EXPECT_TRUE(h.runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; }, 240)) << "a second back leaves";
}

TEST_F(RateRankingTest, TheLeagueMarkTakesEachTypesPoseWhileItsLoopRunsOn)
{
    home(0, 0);
    serveAll(ranking, 0);
    useKit();
    open();
    untilShown();
    // Places 3 and 6 of the nationwide list carry the mark, of types 3 and 0; place 1 none.
    const RateUserData* three = screen()->lists->getEntry(0, 2);
    const RateUserData* six = screen()->lists->getEntry(0, 5);
    const RateUserData* none = screen()->lists->getEntry(0, 0);
    ASSERT_TRUE(three && six && none);
    ASSERT_TRUE(three->hasLeagueMark() && six->hasLeagueMark() && !none->hasLeagueMark());
    Flitmark::LayerHandle mark = popupFindLayer(screen()->scenePlayer, "league_comp");
    ASSERT_TRUE(mark);
    const auto alpha = [&](int type) {
        char name[16];
        std::snprintf(name, sizeof name, "league_mark%d", type);
        Flitmark::CastHandle c = mark->findCast(name);
        return c ? static_cast<int>(c->getColor() >> 24) : -1;
    };

    screen()->showPlayer(three);
    h.frames(20);
    ASSERT_FALSE(mark->isHidden());
    ASSERT_TRUE(popupIsCurrent(mark, "loop"));
    const float looped = mark->frame();
    ASSERT_GT(looped, 0.0f);
    EXPECT_EQ(alpha(3), 255);
    EXPECT_EQ(alpha(0), 0);

    screen()->showPlayer(six);
    EXPECT_TRUE(popupIsCurrent(mark, "loop"));
    EXPECT_FLOAT_EQ(mark->frame(), looped) << "the loop is not started again";
    EXPECT_EQ(alpha(0), 255);
    EXPECT_EQ(alpha(3), 0);

    screen()->showPlayer(none);
    EXPECT_TRUE(mark->isHidden());
}

TEST_F(RateRankingTest, PointerPressHoldAndReleaseMoveTheCursorAndTheTabs)
{
    home(0, 0);
    serveAll(ranking, 0);
    useKit();
    open();
    untilShown();
    Task* s = screen();
    // A row pressed while the tabs have the focus: the list takes it, the cursor goes there.
    h.sounds.clear();
    s->onListEvent(Task::kTargetRow0 + 3, Task::kPointerPress);
    EXPECT_FALSE(s->tabFocus);
    EXPECT_EQ(s->tabs[0].cursor, 3);
    EXPECT_EQ(std::count(h.sounds.begin(), h.sounds.end(), 75), 1);
    // Held onto another row: the cursor follows, the press no longer counts as a decide.
    s->onListEvent(Task::kTargetRow0 + 1, Task::kPointerHold);
    EXPECT_EQ(s->tabs[0].cursor, 1);
    EXPECT_EQ(s->pointerHeld, 0);
    s->onListEvent(Task::kTargetRow0 + 1, Task::kPointerRelease);
    EXPECT_EQ(s->pointerTarget, -1);
    EXPECT_FALSE(s->tabFocus);
    // The tab panel takes the focus back; its arrows change the tab, held ones again.
    s->onListEvent(Task::kTargetTabs, Task::kPointerPress);
    EXPECT_TRUE(s->tabFocus);
    s->onListEvent(Task::kTargetTabs, Task::kPointerCancel);
    s->onListEvent(Task::kTargetRight, Task::kPointerPress);
    EXPECT_EQ(s->tab, 1);
    s->onListEvent(Task::kTargetRight, Task::kPointerHold);
    EXPECT_EQ(s->tab, 0);
    s->onListEvent(Task::kTargetRight, Task::kPointerRelease);
    // A row pressed and released on the tab with entries: the list has it, decide does not
    // take it away.
    s->onListEvent(Task::kTargetRow0 + 2, Task::kPointerPress);
    s->onListEvent(Task::kTargetRow0 + 2, Task::kPointerRelease);
    EXPECT_FALSE(s->tabFocus);
    EXPECT_EQ(s->tabs[0].cursor, 2);
}

TEST_F(RateRankingTest, AnEmptyTabShowsNoDataRowsAndTheEmptyMessageAndRefusesTheList)
{
    home(0, 100);
    ranking.serve(servedId(0, false), players(3, 1), -1, 3);
    ranking.serve(servedId(0, true), players(0), -1, 3);
    ranking.serve(servedId(100, false), players(20, 1, 100), -1, 20);
    ranking.serve(servedId(100, true), players(20, 1, 100), 0, 20);
    useKit();
    open();
    untilShown();
    // Three entries: rows 3 and 4 without data, no down arrow even in the list.
    press(kDown);
    EXPECT_TRUE(popupIsCurrent(row(3), "loop_no_data"));
    EXPECT_TRUE(popupIsCurrent(row(4), "loop_no_data"));
    EXPECT_TRUE(castHidden("arrow_ud02", "arrow_down_panel"));
    press(kBack);
    press(kRight);
    ASSERT_EQ(screen()->tab, 1);
    for (int r = 0; r < Task::kRows; ++r) EXPECT_TRUE(popupIsCurrent(row(r), "loop_no_data")) << r;
    EXPECT_FALSE(offered(CommonMenuFMTask::kButtonKindDecide));
    EXPECT_TRUE(offered(CommonMenuFMTask::kButtonKindBack));
    press(kDecide);
    press(kDown);
    EXPECT_TRUE(screen()->tabFocus) << "neither decide nor down enters an empty list";
    const std::u16string message = lastText("sysfont0");
    EXPECT_NE(message.find(u"No player is ranked"), std::u16string::npos) << std::string(message.begin(), message.end());
    press(kRight);
    EXPECT_TRUE(offered(CommonMenuFMTask::kButtonKindDecide));
    press(kDecide);
    EXPECT_FALSE(screen()->tabFocus) << "decide on a tab with entries enters its list";
}

// The rows' icons after a tab change: a row shows no icon until its own is read (never the
// one of the entry it showed before), and every row has its own a few frames later.
TEST_F(RateRankingTest, RowIconsFollowATabChangeWithoutShowingTheOldOnes)
{
    home(0, 100);
    serveAll(ranking, 100);
    useKit();
    open();
    untilShown();
    const auto holds = [&](int r) {
        const Task::Tab& t = screen()->tabs[screen()->tab];
        const RateUserData* e = screen()->lists->getEntry(screen()->tab, t.top + r);
        const InternetMargeMyIcon* icon = screen()->icons->icon(r + 1);
        return e && icon && icon->loaded[0] == e->iconCode[1] && icon->loaded[1] == e->iconCode[0] &&
               icon->loaded[2] == e->iconCode[2];
    };
    for (int change = 0; change < 4; ++change) {
        SCOPED_TRACE(change);
        screen()->changeTab(1);
        for (int r = 0; r < Task::kRows; ++r) {
            const InternetMargeMyIcon* icon = screen()->icons->icon(r + 1);
            if (icon->visible) {
                EXPECT_TRUE(holds(r)) << "row " << r << " shows another entry's icon";
            }
        }
        h.frames(Task::kRows);
        for (int r = 0; r < Task::kRows; ++r) {
            EXPECT_TRUE(holds(r)) << r;
            EXPECT_EQ(screen()->icons->icon(r + 1)->visible, 1) << r;
        }
        settle();
    }
}

TEST_F(RateRankingTest, TheCountOfRankedPlayersShowsAtMostSixDigitsWithoutLeadingZeros)
{
    home(0, 100);
    serveAll(ranking, 100);
    useKit();
    open();
    untilShown();
    const Flitmark::LayerHandle panel = popupFindLayer(screen()->scenePlayer, "touroku_panel");
    struct Case {
        int32_t value;
        const char* digits;  // one per cast, '.' hidden
    };
    for (const Case& c : {Case{2000000, "999999"}, Case{42, "....42"}, Case{0, ".....0"}, Case{-5, ".....0"},
                          Case{123456, "123456"}}) {
        SCOPED_TRACE(c.value);
        screen()->showCount(c.value);
        for (int i = 0; i < 6; ++i) {
            const std::string name = "touroku_num" + std::to_string(i);
            if (c.digits[i] == '.') {
                EXPECT_TRUE(castHidden("touroku_panel", name.c_str())) << i;
            } else {
                EXPECT_FALSE(castHidden("touroku_panel", name.c_str())) << i;
                EXPECT_EQ(cell(panel, name.c_str()), c.digits[i] - '0') << i;
            }
        }
    }
    // The nationwide count of the service, two million, shows capped.
    press(kRight);
    EXPECT_EQ(cell(panel, "touroku_num0"), 9);
    press(kRight);
    EXPECT_TRUE(castHidden("touroku_panel", "touroku_num3"));
    EXPECT_EQ(cell(panel, "touroku_num4"), 4);
}

TEST_F(RateRankingTest, TheMessageCarriesTodaysMonthAndDay)
{
    // 9 March 2026, noon.
    sysTimeTestSetWallClock(1773057600, 0);
    home(0, 0);
    serveAll(ranking, 0);
    useKit();
    open();
    untilShown();
    const std::u16string message = lastText("sysfont0");
    EXPECT_NE(message.find(u"\u30003/\u30009"), std::u16string::npos) << std::string(message.begin(), message.end());
    EXPECT_EQ(message.find(u'\u25cb'), std::u16string::npos);
}

TEST(RateRankingDateTest, OnlyMarksWithRoomInsideTheMessageAreWritten)
{
    struct Case {
        std::u16string message;
        size_t length;  // the units the text has
        int written;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"as of \u25cb\u25cb/\u00d7\u00d7.", 0, 2, u"as of \u30003/12."},
        {u"no date", 0, 0, u"no date"},
        // A mark on the last unit has no room for two.
        {u"end \u25cb", 0, 0, u"end \u25cb"},
        {u"end \u25cb\u25cb", 5, 0, u"end \u25cb\u25cb"},
        // A mark followed by the end tag.
        {std::u16string(u"x \u00d7") + char16_t(0xF8FF) + u"yy", 0, 0, std::u16string(u"x \u00d7") + char16_t(0xF8FF) + u"yy"},
        // A mark that is a tag's argument is no mark.
        {std::u16string(u"a") + char16_t(0xF800) + u"\u25cbzz", 0, 0, std::u16string(u"a") + char16_t(0xF800) + u"\u25cbzz"},
    };
    for (const Case& c : cases) {
        std::u16string text = c.message;
        const size_t length = c.length ? c.length : text.size();
        EXPECT_EQ(rateRankingFillDate(text.data(), length, 3, 12), c.written) << std::string(text.begin(), text.end());
        EXPECT_EQ(text, c.expected);
    }
    char16_t units[2];
    for (auto [value, a, b] : {std::tuple{9, u'\u3000', u'9'}, std::tuple{10, u'1', u'0'}, std::tuple{31, u'3', u'1'},
                               std::tuple{100, u'-', u'-'}, std::tuple{-1, u'-', u'-'}}) {
        rateRankingDateUnits(value, units);
        EXPECT_EQ(units[0], a) << value;
        EXPECT_EQ(units[1], b) << value;
    }
}

TEST(RateRankingRegionTest, EachHomeRegionHasItsNamePictureAndAnythingElseTheFirstPrefecturesPicture)
{
    struct Case {
        int32_t code, picture;
    };
    for (const Case& c : {Case{13, 147}, Case{1, 135}, Case{47, 181}, Case{48, 1}, Case{99, 52}, Case{100, 0},
                          Case{101, 53}, Case{182, 134}, Case{0, 135}, Case{183, 135}, Case{-4, 135}, Case{255, 135}})
        EXPECT_EQ(rateRankingRegionPicture(c.code), c.picture) << c.code;
    // Every region has a picture of its own.
    std::vector<bool> used(kRateRankingRegionPictures, false);
    for (int32_t code = 1; code <= 182; ++code) {
        const int32_t p = rateRankingRegionPicture(code);
        ASSERT_TRUE(p >= 0 && p < 182) << code;
        EXPECT_FALSE(used[p]) << code;
        used[p] = true;
    }
}

TEST_F(RateRankingTest, TheRegionTabsShowTheHomeRegionsNameLitOrPlainByTheFocus)
{
    home(13, 0);
    serveAll(ranking, 13);
    useKit();
    open();
    untilShown();
    press(kRight);
    press(kRight);
    ASSERT_EQ(screen()->tab, 2);
    const Flitmark::LayerHandle panel = popupFindLayer(screen()->scenePlayer, "setting_panel");
    EXPECT_EQ(cell(panel, "tab_txt"), 5);
    EXPECT_EQ(cell(panel, "tab_txt1"), 147);
    EXPECT_FALSE(castHidden("setting_panel", "tab_txt1"));
    EXPECT_TRUE(castHidden("setting_panel", "tab_txt2"));
    press(kDown);
    EXPECT_EQ(cell(panel, "tab_txt"), 4);
    EXPECT_TRUE(castHidden("setting_panel", "tab_txt1"));
    EXPECT_FALSE(castHidden("setting_panel", "tab_txt2"));
    EXPECT_EQ(cell(panel, "tab_txt2"), 147);
}

// A layout that cannot be read leaves the screen without any layer: every wait on an in, out
// or reveal animation counts a missing layer as ended, so the screen still opens, shows its
// lists and leaves.
TEST_F(RateRankingTest, WithoutItsLayoutTheScreenStillOpensShowsItsListsAndLeaves)
{
    TempAssetRoot emptyRoot;
    home(0, 100);
    serveAll(ranking, 100);
    useKit();
    // On its own (the menus themselves have no layouts here either).
    auto* task = new Task(nullptr);
    h.adopt(task);
    ASSERT_EQ(task->scenePlayer, nullptr);
    ASSERT_TRUE(h.runUntil([&] { return task->screenShown && task->inputEnabled && !task->pressPending; }, 600));
    EXPECT_EQ(task->tabs[3].count, 20);
    const auto tap = [&](uint32_t bits) {
        h.press(bits);
        ASSERT_TRUE(h.runUntil([&] { return !task->pressPending; }, 120));
    };
    tap(kDown);
    tap(kDown);
    EXPECT_EQ(task->tabs[0].cursor, 1);
    tap(kBack);
    EXPECT_TRUE(task->tabFocus);
    // Alone, the screen's back fades out towards the notice scene, which ends it.
    h.sceneRequests.clear();
    h.hold(0, kBack);
    h.frame();
    h.release(0, kBack);
    EXPECT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 240)) << "the out wait ends";
}

// Every field of an entry out of its range, names full of text codes, more entries than a
// list holds and an own index past them: the screen shows it all without reading outside
// its records (the ASan build checks the reads).
TEST_F(RateRankingTest, AHostileRankingServiceIsShownWithinBounds)
{
    home(0, 100);
    std::vector<Formats::RankingEntrySpec> hostile = players(25, 1, 100);
    for (Formats::RankingEntrySpec& e : hostile) {
        e.name = std::u16string(u"\u0001\u001b[2J") + char16_t(0xF800) + char16_t(0xF8FF) + u"NAMENAMENAMENAMENAME";
        e.rank = 99;
        e.league = 99;
        e.homeRegion = 999;
        e.character = 9999;
        e.leagueMark = 1;
        e.leagueMarkType = 200;
        e.iconPicture = e.iconFrame = e.iconBackground = 255;
    }
    for (int32_t region : {0, 100})
        for (bool around : {false, true}) {
            ScriptedRanking::Answer a;
            a.entries = Formats::writeRankingEntries(hostile);
            a.ownIndex = 40;
            a.total = 0xFFFFFFF0u;
            ranking.answers[servedId(region, around)] = a;
        }
    useKit();
    open();
    untilShown();
    for (int32_t t = 0; t < Task::kTabs; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(screen()->tabs[t].count, 20);
        EXPECT_EQ(screen()->tabs[t].ranked, INT32_MAX) << "a count past int stays a large count";
        for (int32_t i = 0; i < 21; ++i) EXPECT_FALSE(screen()->lists->isLocalPlayer(t, i)) << i;
        press(kDown);
        for (int i = 0; i < 22; ++i) press(kDown);
        EXPECT_EQ(screen()->tabs[t].cursor, 19);
        const std::u16string name = screen()->lists->getEntry(t, 19)->getName();
        for (char16_t u : name) EXPECT_TRUE(u >= 0x20 && (u < 0xF800 || u > 0xF8FF)) << int(u);
        press(kBack);
        press(kRight);
    }
    // The player window: rank and league out of range show "-".
    press(kDown);
    EXPECT_EQ(lastText("danni_sysfont"), u"-");
    EXPECT_EQ(lastText("syozoku_sysfont"), u"-");
    const Flitmark::LayerHandle window = popupFindLayer(screen()->scenePlayer, "player_window");
    EXPECT_EQ(cell(window, "chara"), 0) << "a character past the table shows the first";
}

} // namespace
} // namespace internet_rate_ranking_task_test
