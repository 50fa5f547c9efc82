// The my-data menu driven headless through the menu sequence (screen 4): how it comes in the
// first time and after a visit to a my-data screen, moving and deciding, back with the replay-
// list manager still busy, who owns that manager, and the reset of the menus' memory.

#include "mydata/MydataMenuTask.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupLayer.h"
#include "online/NetworkRadioManager.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include "MydataTestServices.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace mydata_menu_task_test {
namespace {

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kBack = OutgameTask::kButtonBack, kRight = 0x10, kLeft = 0x20;
constexpr int32_t kScreenMyData = 4;

void resetMemory()
{
    mydataMenuCursor = 0;
    mydataMenuFirstEntry = 1;
    radioManagerOwnedByMenu = 0;
    kansyouTabIndex = 0;
    NetworkRadioManager::destroyInstance();
}

class MydataMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        resetMemory();
        harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    }
    void TearDown() override
    {
        harness.reset();
        if (utility) ExtSaveDataUtility::destroy();
        utility = nullptr;
        resetMemory();
    }
    MenuHarness& h() const { return *harness; }
    // A save-data utility, so the manager's list request can end.
    void withSaveData()
    {
        utility = ExtSaveDataUtility::create();
        h().afterTasks = [this] { utility->update(); };
    }
    void start()
    {
        // From the main menu, as its my-data panel leads here.
        seq = mydataStartFromMainMenu(h(), kScreenMyData);
    }
    MydataMenuTask* menu() const { return seq ? dynamic_cast<MydataMenuTask*>(seq->currentScreen()) : nullptr; }
    bool runToIdle(int limit = 600)
    {
        return h().runUntil(
            [&] {
                MydataMenuTask* m = menu();
                return m && m->state == OutgameTask::kStateInput && !m->pressPending && !m->leaveRequested;
            },
            limit);
    }
    void press(uint32_t button) { h().press(button); }
    // Played, or the layer's current animation already (a layer starts on its first one).
    bool shows(const std::string& layer, const std::string& animation) const
    {
        MydataMenuTask* m = menu();
        return h().played(layer, animation) || (m && popupIsCurrent(popupFindLayer(m->scenePlayer, layer.c_str()), animation.c_str()));
    }
    int32_t helpShown() const
    {
        MydataMenuTask* m = menu();
        return m && m->helpMessage && m->helpMessage->row == 0 ? int32_t(m->helpMessage->column) : -1;
    }

    std::unique_ptr<MenuHarness> harness;
    MainMenuSeq* seq = nullptr;
    ExtSaveDataUtility* utility = nullptr;
};

// The first visit after the start and a return from the viewing screen: the cursor, the pair
// of animations the panels come in with, the help line, and the viewing screen's tab.
TEST_F(MydataMenuTest, ComesInOnThePanelDecidedLast)
{
    struct Case {
        const char* name;
        int32_t cursor;
        uint8_t firstEntry;
        const char* onPanel;
        const char* on;
        const char* off;
        int32_t help;
    } cases[] = {
        {"first entry", 0, 1, "player_panel", "in_on", "in_off", 1},
        {"back from viewing", 2, 0, "kansyou_panel", "back_in_on", "back_in_off", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mydataMenuCursor = c.cursor;
        mydataMenuFirstEntry = c.firstEntry;
        kansyouTabIndex = 3;
        start();
        h().frame();
        ASSERT_NE(menu(), nullptr);
        EXPECT_EQ(menu()->cursor, c.cursor);
        EXPECT_TRUE(shows(c.onPanel, c.on));
        for (int p = 0; p < MydataMenuTask::kPanels; ++p)
            if (p != c.cursor) { EXPECT_TRUE(shows(MydataMenuTask::panelLayer(p), c.off)) << p; }
        EXPECT_EQ(kansyouTabIndex, 0);
        ASSERT_TRUE(runToIdle());
        EXPECT_TRUE(h().played(c.onPanel, "loop_on"));
        EXPECT_EQ(helpShown(), c.help);
        EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
        ASSERT_FALSE(h().music.empty());
        EXPECT_EQ(h().music.back(), 1);
    }
}

// Left and right wrap around the four panels, each move sounds 75 and the help line follows.
TEST_F(MydataMenuTest, MovesWrapAndTheHelpFollows)
{
    start();
    ASSERT_TRUE(runToIdle());
    press(kLeft);
    ASSERT_TRUE(runToIdle());
    EXPECT_EQ(menu()->cursor, 3);
    EXPECT_EQ(helpShown(), 4);
    press(kRight);
    ASSERT_TRUE(runToIdle());
    press(kRight);
    ASSERT_TRUE(runToIdle());
    EXPECT_EQ(menu()->cursor, 1);
    EXPECT_EQ(helpShown(), 2);
    EXPECT_EQ(h().soundCount(75), 3);
}

// Decide plays "press" and then "next" and opens the panel's screen; the records panel leads
// to screen 6, and the decision is kept for the next menu.
TEST_F(MydataMenuTest, DecideOpensThePanelsScreen)
{
    start();
    ASSERT_TRUE(runToIdle());
    press(kRight);
    ASSERT_TRUE(runToIdle());
    press(kDecide);
    EXPECT_EQ(h().soundCount(72), 1);
    EXPECT_EQ(mydataMenuCursor, 1);
    EXPECT_EQ(mydataMenuFirstEntry, 0);
    ASSERT_TRUE(h().runUntil([&] { return seq->topId() == 6; }, 600));
    EXPECT_TRUE(h().played("seiseki_panel", "press"));
    EXPECT_TRUE(h().played("seiseki_panel", "next_on"));
    EXPECT_TRUE(h().played("player_panel", "next_off"));
}

// Back while the manager's list request cannot end (no save-data utility): no input is taken
// and the menu stays until the wait gives up; then the manager it made is deleted and the
// sequencer goes back.
TEST_F(MydataMenuTest, BackWaitsForTheBusyManagerAndGivesUp)
{
    start();
    ASSERT_TRUE(runToIdle());
    ASSERT_NE(NetworkRadioManager::instance(), nullptr);
    ASSERT_TRUE(NetworkRadioManager::instance()->isBusy());
    EXPECT_EQ(radioManagerOwnedByMenu, 1);
    press(kBack);
    EXPECT_EQ(h().soundCount(73), 1);
    EXPECT_TRUE(h().played("player_panel", "out_on"));
    h().frames(60);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->leaveRequested, 1);
    EXPECT_TRUE(menu()->pressPending);
    press(kRight);  // no input while waiting
    EXPECT_EQ(h().soundCount(75), 0);
    ASSERT_TRUE(h().runUntil([&] { return seq->topId() != kScreenMyData; }, MydataMenuTask::kLeaveWaitFrames + 600));
    EXPECT_EQ(NetworkRadioManager::instance(), nullptr);
    EXPECT_EQ(radioManagerOwnedByMenu, 0);
    EXPECT_EQ(mydataMenuFirstEntry, 1);
    EXPECT_EQ(mydataMenuCursor, 0);
}

// With the save data there the request ends: back leaves at once and deletes the manager the
// menu made; a manager another screen made stays, with its library mode cleared.
TEST_F(MydataMenuTest, BackDeletesOnlyAManagerTheMenuMade)
{
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "made elsewhere" : "made by the menu");
        TearDown();
        SetUp();
        withSaveData();
        NetworkRadioManager* other = foreign ? new NetworkRadioManager(nullptr, nullptr, nullptr) : nullptr;
        start();
        ASSERT_TRUE(runToIdle());
        ASSERT_TRUE(h().runUntil([] { return !NetworkRadioManager::instance()->isBusy(); }, 600));
        EXPECT_EQ(NetworkRadioManager::instance()->showAll, true);
        EXPECT_EQ(radioManagerOwnedByMenu, foreign ? 0 : 1);
        press(kBack);
        ASSERT_TRUE(h().runUntil([&] { return seq->topId() != kScreenMyData; }, 600));
        h().frames(2);
        if (foreign) {
            EXPECT_EQ(NetworkRadioManager::instance(), other);
            EXPECT_FALSE(other->showAll);
        } else {
            EXPECT_EQ(NetworkRadioManager::instance(), nullptr);
        }
    }
}

// The reset: without force only when the network manager holds a queued result; the manager
// goes only when a my-data menu made it.
TEST(InternetResetMenuStateTest, ResetsOnlyWhenForcedOrAfterAnOnlineSession)
{
    struct Case {
        const char* name;
        bool force;
        bool networkManager;
        bool queued;
        bool ownedByMenu;
        bool resets;
        bool result;
    } cases[] = {
        {"no network manager", false, false, false, true, false, false},
        {"empty result queue", false, true, false, true, false, false},
        {"queued result", false, true, true, true, true, true},
        {"queued result, manager of another screen", false, true, true, false, true, false},
        {"forced", true, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetMemory();
        support::ScriptedNetworkManager network;
        std::unique_ptr<support::ScopedNetworkManager> installed;
        if (c.networkManager) {
            installed = std::make_unique<support::ScopedNetworkManager>(&network);
            ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
            ASSERT_NE(network.results, nullptr);
            if (c.queued) network.results->push(-1, NetworkResult::kLevelHighest);
        }
        auto* manager = new NetworkRadioManager(nullptr, nullptr, nullptr);
        radioManagerOwnedByMenu = c.ownedByMenu ? 1 : 0;
        mydataMenuCursor = 2;
        mydataMenuFirstEntry = 0;
        kansyouTabIndex = 3;
        replayReturnPending = 1;
        EXPECT_EQ(internetResetMenuState(c.force), c.result);
        EXPECT_EQ(mydataMenuCursor, c.resets ? 0 : 2);
        EXPECT_EQ(mydataMenuFirstEntry, c.resets ? 1 : 0);
        EXPECT_EQ(kansyouTabIndex, c.resets ? 0 : 3);
        EXPECT_EQ(replayReturnPending, c.resets ? 0 : 1);
        EXPECT_EQ(NetworkRadioManager::instance(), c.result ? nullptr : manager);
        NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
    }
}

} // namespace
} // namespace mydata_menu_task_test
