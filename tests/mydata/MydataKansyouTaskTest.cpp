// The viewing screen (menu screen 8) driven headless through the menu sequence: the tab row
// (wrapping, one page object for tabs 0-1 and one for 2-3, input held back while a press, a
// popup or the library's block stands), the popup kinds (buttons, first highlight, the
// favourite's table, the wait's end and its limit, back without action, the follow-up
// confirmation), the sound test's value steps, and the staff roll's round trip back to the
// viewing screen.

#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_BGM_ADV_Tab.h"
#include "mydata/MydataKansyou_Popup.h"
#include "mydata/MydataKansyou_Replay_Tab.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/CommonMenuFMTask.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "runtime/SceneId.h"
#include "online/NetworkRadioManager.h"
#include "solo/AdventureStaffRoll.h"
#include "menu/PopupLayer.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/SoundSystemXAudio2.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include "MydataTestServices.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace mydata_kansyou_task_test {
namespace {

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kBack = OutgameTask::kButtonBack, kRight = 0x10,
                   kLeft = 0x20, kUp = 0x40, kDown = 0x80;
constexpr int32_t kViewingScreen = 8;
constexpr int32_t kMydataMenuScreen = 4;

// The library page recording what the screen and the popup ask of it.
class RecordingLibrary : public MydataKansyou_Replay_Tab {
public:
    using MydataKansyou_Replay_Tab::MydataKansyou_Replay_Tab;
    void open(int32_t index) override
    {
        events.push_back("open" + std::to_string(index));
        MydataKansyou_Replay_Tab::open(index);
    }
    void close() override
    {
        events.push_back("close");
        MydataKansyou_Replay_Tab::close();
    }
    bool selectedIsFavourite() const override { return favourite; }
    bool isStorageBusy() const override { return busy; }
    void startPlayback() override { ++playbacks; }
    void requestDelete() override { ++deletes; }

    std::vector<std::string> events;
    bool favourite = false;
    bool busy = false;
    int playbacks = 0, deletes = 0;
};

class KansyouTest : public ::testing::Test {
protected:
    // The main menu's sequence opened on the my-data menu with its cursor on the viewing
    // panel, and the viewing screen entered from there, as a player reaches it.
    void enterFromMydataMenu()
    {
        mydataMenuCursor = 2;  // the viewing panel
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h().adopt(seq);
        mydataOpenFromMainMenu(*seq, kMydataMenuScreen);
        ASSERT_TRUE(h().runUntil(
            [&] {
                OutgameTask* menu = seq->currentScreen();
                return menu && menu->state == OutgameTask::kStateInput &&
                       !static_cast<CommonMenuFMTask*>(menu)->pressPending;
            },
            600));
        press(kDecide);
        ASSERT_TRUE(runToIdle());
    }
    void SetUp() override
    {
        kansyouTabIndex = 0;
        kansyouSavedSoundEntry = 0;
        kansyouBackFromStaffRoll = 0;
        menuResumeState = MenuResumeState{};
        harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    }
    void TearDown() override
    {
        harness.reset();
        // A replay store that a my-data menu made outlives its screens.
        if (radioManagerOwnedByMenu) NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
        fadeLevel = 0.0f;
        kansyouTabIndex = 0;
        kansyouSavedSoundEntry = 0;
        kansyouBackFromStaffRoll = 0;
        menuResumeState = MenuResumeState{};
    }
    MenuHarness& h() const { return *harness; }

    // The viewing screen built over the main menu, as the my-data menu leaves it.
    void start(int32_t tab = 0)
    {
        kansyouTabIndex = tab;
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h().adopt(seq);
        mydataOpenFromMainMenu(*seq, kViewingScreen);
        ASSERT_TRUE(runToIdle());
    }
    MydataKansyouTask* screen() const
    {
        return seq ? dynamic_cast<MydataKansyouTask*>(seq->currentScreen()) : nullptr;
    }
    bool runToIdle(int limit = 600)
    {
        return h().runUntil(
            [&] {
                MydataKansyouTask* s = screen();
                return s && s->state == OutgameTask::kStateInput && !s->pressPending && s->introDone;
            },
            limit);
    }
    void press(uint32_t button)
    {
        h().hold(0, button);
        h().frame();
        h().release(0, button);
        h().frame();
    }
    void pressAndSettle(uint32_t button)
    {
        press(button);
        ASSERT_TRUE(runToIdle());
    }
    // A fresh left or right on a value (the first press is also the first repeat pulse).
    void change(uint32_t button)
    {
        h().pulse(0, button);
        pressAndSettle(button);
    }
    // The library replaced by a recording one (the current page too when it was the old one).
    RecordingLibrary* recordLibrary()
    {
        MydataKansyouTask* s = screen();
        const bool current = s->currentPage == s->replayTab;
        // The old page goes first: the lists and texts it shares with a new one go with it.
        delete s->replayTab;
        auto* library = new RecordingLibrary(s);
        if (current) s->currentPage = library;
        s->replayTab = library;
        return library;
    }
    int soundCount(int32_t id) const { return int(std::count(h().sounds.begin(), h().sounds.end(), id)); }
    MydataKansyou_BGM_ADV_Tab* sound() const { return screen() ? screen()->soundTab : nullptr; }
    bool shown(const Flitmark::LayerHandle& layer) const { return layer && !layer->isHidden(); }

    std::unique_ptr<MenuHarness> harness;
    MainMenuSeq* seq = nullptr;
};

// Left and right on the tab row wrap both ways; tabs 0-1 share the library page and tabs 2-3
// the sound tab, each closed and reopened with the new index on a switch between them.
TEST_F(KansyouTest, TabRowWrapsAndReopensOnePageObjectPerPair)
{
    const struct {
        int32_t from;
        uint32_t button;
        int32_t to;
        bool library;
    } cases[] = {
        {0, kLeft, 3, false}, {3, kRight, 0, true}, {0, kRight, 1, true}, {1, kRight, 2, false},
        {2, kRight, 3, false}, {3, kLeft, 2, false}, {1, kLeft, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        TearDown();
        SetUp();
        start(c.from);
        RecordingLibrary* library = recordLibrary();
        const int32_t soundPage = sound()->page;
        pressAndSettle(c.button);
        EXPECT_EQ(kansyouTabIndex, c.to);
        EXPECT_EQ(screen()->tabSelectMode, 1);
        if (c.library) {
            EXPECT_EQ(screen()->currentPage, static_cast<Mydata_TabBase*>(library));
            ASSERT_FALSE(library->events.empty());
            EXPECT_EQ(library->events.back(), "open" + std::to_string(c.to));
        } else {
            EXPECT_EQ(screen()->currentPage, static_cast<Mydata_TabBase*>(sound()));
            EXPECT_EQ(sound()->page, c.to);
            EXPECT_TRUE(c.from >= 2 || soundPage == 3 || soundPage == 2);
        }
        // The page left behind was closed: the library when it was the old page.
        const bool fromLibrary = c.from < 2;
        EXPECT_EQ(std::count(library->events.begin(), library->events.end(), "close"), fromLibrary ? 1 : 0);
        EXPECT_EQ(soundCount(75), 1) << "one cursor sound per switch";
    }
}

// Tab-row input waits while a press is pending, while the popup is open and while the
// library blocks it.
TEST_F(KansyouTest, TabRowInputIsHeldBack)
{
    const struct {
        const char* name;
        void (*hold)(MydataKansyouTask*);
    } cases[] = {
        {"press pending",
         [](MydataKansyouTask* s) {
             s->showOnpuEffect(1);  // a one-shot animation of 20 frames to wait for
             s->requestLayerPress(s->scenePlayer, "onpu_effect", 11);
         }},
        {"popup open", [](MydataKansyouTask* s) { s->pendingPopup = MydataKansyou_Popup::kKindLimit; }},
        {"input blocked", [](MydataKansyouTask* s) { s->inputBlocked = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        start(0);
        c.hold(screen());
        h().frame();
        press(kRight);
        press(kDown);
        EXPECT_EQ(kansyouTabIndex, 0);
        EXPECT_EQ(screen()->tabSelectMode, 1);
    }
}

// A popup asked for while one is open waits until that one has closed.
TEST_F(KansyouTest, PopupRequestWaitsForTheOpenOne)
{
    start(0);
    recordLibrary();
    screen()->pendingPopup = MydataKansyou_Popup::kKindLimit;
    ASSERT_TRUE(runToIdle());
    ASSERT_EQ(screen()->popupOpen, 1);
    EXPECT_EQ(screen()->popup->kind, MydataKansyou_Popup::kKindLimit);
    screen()->pendingPopup = MydataKansyou_Popup::kKindFirstFavourite;
    h().frames(30);
    EXPECT_EQ(screen()->popup->kind, MydataKansyou_Popup::kKindLimit);
    press(kDecide);
    ASSERT_TRUE(h().runUntil([&] { return screen()->popup->kind == MydataKansyou_Popup::kKindFirstFavourite; }, 300));
    EXPECT_EQ(screen()->popupOpen, 1);
    EXPECT_EQ(screen()->pendingPopup, MydataKansyouTask::kNoPopup);
}

// Each kind: its buttons shown and the first highlight; the wait has no cursor.
TEST_F(KansyouTest, PopupKindsShowTheirButtonsAndFirstHighlight)
{
    const struct {
        int32_t kind;
        std::vector<int> buttons;
        int32_t cursor;
        bool favourite;
        const CursorTable* table;
    } cases[] = {
        {0, {0, 1, 2}, 1, false, MydataKansyou_Popup::normalTable()},
        {0, {0, 1, 2}, 1, true, MydataKansyou_Popup::tableWithoutDelete()},
        {1, {3, 4}, 3, false, MydataKansyou_Popup::normalTable()},
        {2, {}, -1, false, MydataKansyou_Popup::normalTable()},
        {3, {5}, 5, false, MydataKansyou_Popup::normalTable()},
        {4, {5}, 5, false, MydataKansyou_Popup::normalTable()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.favourite ? " favourite" : ""));
        TearDown();
        SetUp();
        start(0);
        RecordingLibrary* library = recordLibrary();
        library->favourite = c.favourite;
        library->busy = true;
        screen()->pendingPopup = c.kind;
        h().frames(3);
        ASSERT_EQ(screen()->popupOpen, 1);
        EXPECT_EQ(screen()->cursor, c.cursor);
        EXPECT_EQ(screen()->cursorTable, c.table);
        for (int b = 0; b < MydataKansyou_Popup::kButtons; ++b) {
            const bool expected = std::find(c.buttons.begin(), c.buttons.end(), b) != c.buttons.end();
            EXPECT_EQ(shown(screen()->popup->buttons[b]), expected) << "button " << b;
        }
        EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
    }
}

// For a favourite, left and right move only between play and close: delete is out of reach.
TEST_F(KansyouTest, FavouriteMenuNeverReachesDelete)
{
    start(0);
    RecordingLibrary* library = recordLibrary();
    library->favourite = true;
    screen()->pendingPopup = MydataKansyou_Popup::kKindMenu;
    ASSERT_TRUE(runToIdle());
    for (uint32_t button : {kLeft, kLeft, kRight, kRight, kRight, kLeft}) {
        pressAndSettle(button);
        EXPECT_NE(screen()->cursor, 0);
    }
}

// Back closes kinds 0 and 1 without an action; decide on the menu's delete (right of play)
// opens the confirmation, whose yes asks the library to delete; play starts the playback.
TEST_F(KansyouTest, PopupActionsFollowTheChosenButton)
{
    const struct {
        const char* name;
        std::vector<uint32_t> presses;
        int playbacks, deletes;
        int32_t finalKind;  // the kind open at the end; -1 none
    } cases[] = {
        {"back on the menu", {kBack}, 0, 0, -1},
        {"close on the menu", {kLeft, kDecide}, 0, 0, -1},
        {"play", {kDecide}, 1, 0, -1},
        {"delete asks first", {kRight, kDecide}, 0, 0, 1},
        {"delete then no", {kRight, kDecide, kDecide}, 0, 0, -1},
        {"delete then yes", {kRight, kDecide, kRight, kDecide}, 0, 1, -1},
        {"delete then back", {kRight, kDecide, kRight, kBack}, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        start(0);
        RecordingLibrary* library = recordLibrary();
        screen()->pendingPopup = MydataKansyou_Popup::kKindMenu;
        ASSERT_TRUE(runToIdle());
        for (uint32_t button : c.presses) {
            press(button);
            h().runUntil([&] { return !screen()->pressPending && screen()->pendingPopup == 5; }, 300);
            h().frames(2);
        }
        h().runUntil([&] { return !screen()->pressPending; }, 300);
        h().frames(2);
        EXPECT_EQ(library->playbacks, c.playbacks);
        EXPECT_EQ(library->deletes, c.deletes);
        if (c.finalKind < 0) {
            EXPECT_EQ(screen()->popupOpen, 0);
            EXPECT_EQ(screen()->currentPage, static_cast<Mydata_TabBase*>(library));
        } else {
            EXPECT_EQ(screen()->popupOpen, 1);
            EXPECT_EQ(screen()->popup->kind, c.finalKind);
        }
    }
}

// The wait ignores decide and back and closes only once the store idles, however long the
// store works: past the 3600 frames a waiting popup elsewhere keeps to, it is still open.
TEST_F(KansyouTest, WaitClosesOnlyWhenTheStoreIdles)
{
    for (const int busyFrames : {20, 3800}) {
        SCOPED_TRACE(busyFrames);
        TearDown();
        SetUp();
        start(0);
        RecordingLibrary* library = recordLibrary();
        library->busy = true;
        screen()->pendingPopup = MydataKansyou_Popup::kKindWait;
        h().frames(200);
        press(kDecide);
        press(kBack);
        h().frames(busyFrames);
        ASSERT_EQ(screen()->popupOpen, 1) << "decide and back do nothing, and the store still works";
        library->busy = false;
        ASSERT_TRUE(h().runUntil([&] { return screen()->popupOpen == 0; }, 120));
        EXPECT_EQ(library->playbacks + library->deletes, 0);
    }
}

// The music entry steps over 46 values: a fresh right at 46 shows 1, a fresh left at 1 shows
// 46; held right from 45 stops at 46, silently, until right is released. Left and right held
// together do nothing.
TEST_F(KansyouTest, ValuesStepWrapFreshAndStopHeld)
{
    start(3);
    pressAndSettle(kDown);  // into the panel, on the music entry
    ASSERT_EQ(screen()->tabSelectMode, 0);
    MydataKansyou_BGM_ADV_Tab* tab = sound();
    const auto shown = [&](int entry) { return tab->entryValues[entry] / 2 + 1; };

    change(kLeft);
    EXPECT_EQ(shown(0), 46) << "left at 1 wraps";
    change(kRight);
    EXPECT_EQ(shown(0), 1) << "right at 46 wraps";

    tab->entryValues[0] = 2 * 44;  // shows 45
    h().sounds.clear();
    h().hold(0, kRight);
    h().pulse(0, kRight);
    h().frame();
    EXPECT_EQ(shown(0), 46);
    EXPECT_EQ(soundCount(75), 1);
    for (int i = 0; i < 4; ++i) {
        h().pulse(0, kRight);
        h().frame();
        EXPECT_EQ(shown(0), 46) << "held: stays at the end";
    }
    EXPECT_EQ(soundCount(75), 1) << "no sound while stopped at the end";
    h().release(0, kRight);
    h().frame();
    change(kRight);
    EXPECT_EQ(shown(0), 1) << "a fresh press after the release wraps";

    // Both directions together: nothing.
    h().hold(0, kRight | kLeft);
    h().pulse(0, kRight | kLeft);
    h().frame();
    h().release(0, kRight | kLeft);
    h().frame();
    EXPECT_EQ(shown(0), 1);

    // Effects: 45 values; voice characters: 24; voice numbers: 37.
    const struct {
        int entry;
        int downs;
        int lastShown;  // the value a fresh left at the first one shows
    } ranges[] = {{1, 1, 45}, {2, 1, 24}, {3, 1, 37}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.entry);
        pressAndSettle(kDown);
        ASSERT_EQ(screen()->cursor, r.entry);
        change(kLeft);
        const int value = r.entry == 2 ? tab->entryValues[2] + 1 : shown(r.entry);
        EXPECT_EQ(value, r.lastShown);
        change(kRight);
        EXPECT_EQ(r.entry == 2 ? tab->entryValues[2] + 1 : shown(r.entry), 1);
    }
    pressAndSettle(kDown);
    EXPECT_EQ(screen()->cursor, 3) << "nothing below the voice number";
}

// Up from the music entry returns to the tab row with the cursor on 0; on the staff-roll page
// up and down both return; left and right do nothing on the staff-roll entry.
TEST_F(KansyouTest, PanelFocusReturnsToTheTabRow)
{
    start(3);
    pressAndSettle(kDown);
    pressAndSettle(kUp);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(screen()->cursor, 0);
    pressAndSettle(kLeft);
    ASSERT_EQ(kansyouTabIndex, 2);
    for (uint32_t leave : {kUp, kDown}) {
        pressAndSettle(kDown);
        ASSERT_EQ(screen()->tabSelectMode, 0);
        EXPECT_EQ(screen()->cursor, 4);
        change(kRight);
        EXPECT_EQ(kansyouTabIndex, 2);
        pressAndSettle(leave);
        EXPECT_EQ(screen()->tabSelectMode, 1);
        EXPECT_EQ(screen()->cursor, 4);
    }
}

// Decide on the staff roll fades the screen to black in 16 frames, starts the roll under the
// screen, and once it has gone the menu sequence comes back: main menu, my-data menu and the
// viewing screen on page 2 with the tab row focused. The leave press never beats the fade.
TEST_F(KansyouTest, StaffRollRoundTrip)
{
    start(2);
    pressAndSettle(kDown);
    ASSERT_EQ(screen()->cursor, 4);
    h().hold(0, kDecide);
    h().frame();
    h().release(0, kDecide);
    MydataKansyouTask* viewing = screen();
    ASSERT_EQ(viewing->soundTab->staffRollPending, 1);
    EXPECT_EQ(menuResumeState.reason, MenuResumeState::kReasonViewing);
    EXPECT_EQ(kansyouBackFromStaffRoll, 1);
    // Left and right are ignored while the screen fades; the roll takes over when it is black.
    int frames = 1;
    float darkest = fadeLevel;
    h().hold(0, kLeft);
    while (!Adventure::StaffRoll::staffRollInstance && frames < 40) {
        darkest = std::min(darkest, fadeLevel);
        h().pulse(0, kLeft);
        h().frame();
        ++frames;
    }
    h().release(0, kLeft);
    ASSERT_NE(Adventure::StaffRoll::staffRollInstance, nullptr);
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(darkest, -15.0f) << "one step a frame from an unfaded screen";
    EXPECT_EQ(kansyouTabIndex, 2);
    EXPECT_EQ(viewing->staffRollStarted, 1);
    EXPECT_EQ(seq->currentScreen(), static_cast<OutgameTask*>(viewing)) << "the leave press did not win";

    h().createScenes = true;
    TaskHandle old;  // the screen before the rebuild
    old.set(viewing);
    TaskBase::kill(Adventure::StaffRoll::staffRollInstance);  // the roll ends
    ASSERT_TRUE(h().runUntil([&] { return !h().sceneRequests.empty(); }, 60));
    EXPECT_EQ(h().sceneRequests.back().scene, SceneId::MainMenu);
    EXPECT_EQ(kansyouBackFromStaffRoll, 0);
    EXPECT_EQ(kansyouSavedSoundEntry, 0);

    ASSERT_TRUE(h().runUntil(
        [&] {
            auto* s = mainMenuSeq && !old.get() ? dynamic_cast<MydataKansyouTask*>(mainMenuSeq->currentScreen())
                                                : nullptr;
            return s && s->state == OutgameTask::kStateInput;
        },
        600));
    seq = mainMenuSeq;
    EXPECT_EQ(kansyouTabIndex, 2);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(screen()->soundTab->page, 2);
    ASSERT_GE(seq->depth, 3u);
    EXPECT_EQ(seq->screenStack[seq->depth - 1], kViewingScreen);
    EXPECT_EQ(seq->screenStack[seq->depth - 2], kMydataMenuScreen);
    EXPECT_EQ(seq->screenStack[seq->depth - 3], MainMenuSeq::kScreenMainMenu);
}

// A scene change during the roll kills it with its parent: no viewing screen waits for it and
// the flag of the return stays clear.
TEST_F(KansyouTest, SceneChangeDuringTheRollLeavesNothingBehind)
{
    start(2);
    pressAndSettle(kDown);
    press(kDecide);
    ASSERT_TRUE(h().runUntil([&] { return Adventure::StaffRoll::staffRollInstance != nullptr; }, 40));
    sceneChangeRequest(SceneId::Title);
    ASSERT_TRUE(h().runUntil([&] { return Adventure::StaffRoll::staffRollInstance == nullptr; }, 60));
    h().frames(5);
    EXPECT_EQ(mainMenuSeq, nullptr);
    EXPECT_EQ(kansyouBackFromStaffRoll, 0);
    EXPECT_EQ(menuResumeState.pending, 0) << "no later menu resumes the cut-off roll";
}


// Entered from the my-data menu the screen always opens on tab 0, whatever tab it showed last.
TEST_F(KansyouTest, FromTheMydataMenuTheScreenOpensOnTabZero)
{
    kansyouTabIndex = 3;
    ASSERT_NO_FATAL_FAILURE(enterFromMydataMenu());
    EXPECT_EQ(kansyouTabIndex, 0);
    EXPECT_EQ(screen()->currentPage, static_cast<Mydata_TabBase*>(screen()->replayTab));
    mydataMenuCursor = 0;
}

// The favourite guide belongs inside a replay list: entered from the my-data menu, which holds
// the replay store, the staff-roll and sound-test tab rows show the plain guide, also when the
// screen comes back from the staff roll.
TEST_F(KansyouTest, TheStaffRollAndSoundTestTabsShowThePlainGuide)
{
    ASSERT_NO_FATAL_FAILURE(enterFromMydataMenu());
    EXPECT_EQ(screen()->guideCaption, 1) << "the tab row of the own replays";
    pressAndSettle(kLeft);
    ASSERT_EQ(kansyouTabIndex, 3);
    EXPECT_EQ(screen()->guideCaption, 1) << "the sound test's tab row";
    pressAndSettle(kLeft);
    ASSERT_EQ(kansyouTabIndex, 2);
    EXPECT_EQ(screen()->guideCaption, 1) << "the staff roll's tab row";

    pressAndSettle(kDown);
    press(kDecide);
    ASSERT_TRUE(h().runUntil([&] { return Adventure::StaffRoll::staffRollInstance != nullptr; }, 40));
    h().createScenes = true;
    TaskHandle old;
    old.set(screen());
    TaskBase::kill(Adventure::StaffRoll::staffRollInstance);
    ASSERT_TRUE(h().runUntil(
        [&] {
            auto* s = mainMenuSeq && !old.get() ? dynamic_cast<MydataKansyouTask*>(mainMenuSeq->currentScreen())
                                                : nullptr;
            return s && s->state == OutgameTask::kStateInput;
        },
        600));
    seq = mainMenuSeq;
    ASSERT_EQ(kansyouTabIndex, 2);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(screen()->guideCaption, 1) << "back from the roll on the staff roll's tab row";
    mydataMenuCursor = 0;
}

// With the online top menu on the sequencer's stack the roll asks for the online rebuild, and
// while the service stays connected the menu comes back through the online top menu.
TEST_F(KansyouTest, StaffRollFromTheOnlineMenusComesBackThroughThem)
{
    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed(&network);
    ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
    for (int frame = 0; frame < 10 && network.phase != NetworkManager::kPhaseRunning; ++frame) network.update();
    ASSERT_EQ(network.phase, NetworkManager::kPhaseRunning);

    start(2);
    // The online top menu under the my-data menu, as when the my-data menu was opened from it.
    const int32_t opened[] = {MainMenuSeq::kScreenMainMenu, MainMenuSeq::kScreenOnlineTop, kMydataMenuScreen,
                              kViewingScreen};
    std::copy(std::begin(opened), std::end(opened), seq->screenStack);
    seq->depth = 4;

    pressAndSettle(kDown);
    press(kDecide);
    EXPECT_EQ(menuResumeState.reason, MenuResumeState::kReasonOnline);
    ASSERT_TRUE(h().runUntil([&] { return Adventure::StaffRoll::staffRollInstance != nullptr; }, 40));
    h().createScenes = true;
    TaskHandle old;  // the screen before the rebuild
    old.set(screen());
    TaskBase::kill(Adventure::StaffRoll::staffRollInstance);
    ASSERT_TRUE(h().runUntil(
        [&] {
            auto* s = mainMenuSeq && !old.get() ? dynamic_cast<MydataKansyouTask*>(mainMenuSeq->currentScreen())
                                                : nullptr;
            return s && s->state == OutgameTask::kStateInput;
        },
        600));
    seq = mainMenuSeq;
    std::vector<int32_t> stack(seq->screenStack, seq->screenStack + seq->depth);
    ASSERT_GE(stack.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(stack.end() - 4, stack.end()),
              (std::vector<int32_t>{MainMenuSeq::kScreenMainMenu, MainMenuSeq::kScreenOnlineTop, kMydataMenuScreen,
                                    kViewingScreen}));
    EXPECT_EQ(kansyouTabIndex, 2);
}

// The sound test heard through the offline mixer, on the generated sound folder: what
// plays for each entry, what a cursor move stops, and the menu music around the panel.
class KansyouSoundTest : public KansyouTest {
protected:
    void SetUp() override
    {
        audioSetOfflineMode(true);
        KansyouTest::SetUp();
        soundVoicesMuted = false;
        soundSystem = new SoundSystemXAudio2();
        soundSystem->init();
    }
    void TearDown() override
    {
        KansyouTest::TearDown();
        if (soundSystem) {
            soundSystem->term();
            delete soundSystem;
            soundSystem = nullptr;
        }
        audioSetOfflineMode(false);
    }
    // Into the sound test's panel, the cursor on `entry`.
    void enterSound(int entry)
    {
        start(3);
        pressAndSettle(kDown);
        for (int i = 0; i < entry; ++i) pressAndSettle(kDown);
        ASSERT_EQ(screen()->cursor, entry);
    }
    SoundSystemXAudio2::StreamSlot& music() const { return soundSystem->streams[0]; }
    // The stream plays once its decoder has read the start and the front end's frame step has
    // given it a voice (a started one is in preparation until then).
    bool musicPlays() const
    {
        EXPECT_TRUE(AudioKit::kitTestWaitDecoded(5000));
        soundSystem->update();
        return AudioKit::PlayerGetStatus(music().player) == AudioKit::kPlayerPlaying;
    }
    // Let the decoder fill and the mixer play `frames` frames.
    uint64_t hear(uint32_t frames)
    {
        EXPECT_TRUE(AudioKit::kitTestWaitDecoded(5000));
        soundSystem->update();
        std::vector<float> out(frames * 2);
        audioMixRender(out.data(), frames);
        return AudioKit::kitTestFramesPlayed(music().player);
    }
    int32_t effectOf(int32_t serial) const
    {
        for (int v = 0; v < kSoundSeVoices; ++v)
            if (soundSystem->seVoices[v] && int32_t(soundSystem->seSerials[v]) == serial) return soundSystem->seIds[v];
        return -1;
    }
};

// Entering the panel silences the menu music; music k plays the file of id k and a second
// decide starts it again from its beginning; leaving restarts music 1 from its beginning,
// also when the stream was paused.
TEST_F(KansyouSoundTest, MusicPlaysItsIdRestartsAndTheMenuMusicComesBack)
{
    start(3);
    ASSERT_TRUE(musicPlays()) << "the menu music";
    EXPECT_EQ(music().preparedId, 1);
    pressAndSettle(kDown);
    EXPECT_FALSE(musicPlays()) << "entering the panel silences it";

    for (int i = 0; i < 4; ++i) change(kRight);
    ASSERT_EQ(sound()->musicId(), 4);
    pressAndSettle(kDecide);
    EXPECT_EQ(music().preparedId, 4);
    ASSERT_TRUE(musicPlays());
    const AudioKit::PlaybackId first = music().playbackId;
    const uint64_t played = hear(8192);
    EXPECT_GT(played, 1000u);
    EXPECT_TRUE(popupIsCurrent(popupFindLayer(screen()->scenePlayer, "onpu_effect"), "in") ||
                popupIsCurrent(popupFindLayer(screen()->scenePlayer, "onpu_effect"), "loop"));

    pressAndSettle(kDecide);
    EXPECT_NE(music().playbackId, first);
    EXPECT_LT(hear(256), played / 2) << "from its beginning again";

    AudioKit::PlayerPause(music().player, true);
    pressAndSettle(kBack);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(music().preparedId, 1);
    EXPECT_FALSE(AudioKit::PlayerIsPaused(music().player));
    ASSERT_TRUE(musicPlays()) << "the menu music again, also after a pause";
    EXPECT_LT(hear(256), played / 2) << "from its beginning";
}

// Effect entries 36-40 all play effect 58 and 41-45 effect 75; a cursor move stops the effect
// and leaves music and voice alone.
TEST_F(KansyouSoundTest, EffectsPlayTheirTableIdAndStopOnACursorMove)
{
    const struct {
        int shown;
        int32_t id;
    } cases[] = {{36, 58}, {40, 58}, {41, 75}, {45, 75}, {1, 39}, {35, 60}, {21, 5}};  // 21: entry 20
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TearDown();
        SetUp();
        enterSound(1);
        sound()->entryValues[1] = int16_t(2 * (c.shown - 1));
        pressAndSettle(kDecide);
        ASSERT_EQ(sound()->seStarted, 1);
        EXPECT_EQ(effectOf(sound()->lastSeSerial), c.id);
    }

    // A voice and a music play, then an effect, then a cursor move.
    TearDown();
    SetUp();
    enterSound(0);
    pressAndSettle(kDecide);
    pressAndSettle(kDown);
    pressAndSettle(kDown);
    pressAndSettle(kDecide);  // a voice of character 0
    const uint32_t voiceSerial = soundSystem->voiceChannels[0].serial;
    ASSERT_NE(voiceSerial, kSoundNoSerial);
    pressAndSettle(kUp);
    pressAndSettle(kDecide);
    const int32_t effect = sound()->lastSeSerial;
    ASSERT_EQ(sound()->seStarted, 1);
    ASSERT_TRUE(soundSystem->isSePlaying(effect));
    pressAndSettle(kDown);
    EXPECT_FALSE(soundSystem->isSePlaying(effect)) << "the cursor move stops the effect";
    EXPECT_TRUE(musicPlays()) << "but not the music";
    EXPECT_EQ(soundSystem->voiceChannels[0].serial, voiceSerial) << "nor the voice";
}

// Voice (c, n) plays cue (c + 1) x 1000 + n from the character's bank, loaded again after a
// change of character and after a music play (which unloads the banks).
TEST_F(KansyouSoundTest, VoicesPlayTheCueOfTheCharacterAfterABankReload)
{
    enterSound(2);
    for (int i = 0; i < 3; ++i) change(kRight);
    EXPECT_EQ(sound()->reloadVoiceBank, 1);
    pressAndSettle(kDown);
    for (int i = 0; i < 5; ++i) change(kRight);
    pressAndSettle(kDecide);
    EXPECT_EQ(soundSystem->voiceBanks[0].bankId, 3);
    EXPECT_EQ(soundSystem->voiceChannels[0].cue, 4005);
    EXPECT_NE(soundSystem->voiceChannels[0].serial, kSoundNoSerial);

    for (int i = 0; i < 3; ++i) pressAndSettle(kUp);
    ASSERT_EQ(screen()->cursor, 0);
    pressAndSettle(kDecide);  // music: the banks go
    EXPECT_EQ(soundSystem->voiceBanks[0].bankId, -1);
    for (int i = 0; i < 3; ++i) pressAndSettle(kDown);
    pressAndSettle(kDecide);
    EXPECT_EQ(soundSystem->voiceBanks[0].bankId, 3) << "loaded again";
    EXPECT_EQ(soundSystem->voiceChannels[0].cue, 4005);
    EXPECT_NE(soundSystem->voiceChannels[0].serial, kSoundNoSerial) << "heard right after the music play";
}


// Values outside the tables (a corrupted state) index nothing: decide plays nothing and the
// screen goes on.
TEST_F(KansyouSoundTest, ValuesOutsideTheTablesPlayNothing)
{
    enterSound(0);
    sound()->entryValues[0] = 2 * 60;
    sound()->entryValues[1] = 2 * 50;
    sound()->entryValues[2] = 40;
    sound()->entryValues[3] = 2 * 90;
    pressAndSettle(kDecide);
    EXPECT_FALSE(musicPlays()) << "entering the panel stopped the menu music and none was started";
    EXPECT_EQ(music().preparedId, 1);
    pressAndSettle(kDown);
    pressAndSettle(kDecide);
    EXPECT_EQ(sound()->seStarted, 0);
    pressAndSettle(kDown);
    pressAndSettle(kDecide);
    EXPECT_EQ(soundSystem->voiceChannels[0].serial, kSoundNoSerial);
    h().frames(10);
    EXPECT_EQ(screen()->state, OutgameTask::kStateInput);
}

} // namespace
} // namespace mydata_kansyou_task_test
