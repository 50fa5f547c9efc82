// The menu sequencer and the main menu, frame by frame: each menu scene's first screen and
// stack, the resume reasons, the two-frame screen change, the ends of the sequence (title,
// scene history, character select), the stack's bounds, and the main menu's greyed panel,
// greetings, first-visit notice, online question and back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "match/InGameScene.h"
#include "menu/ConfirmPopup.h"
#include "menu/GreetingFormat.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/MenuScreenPlaceholder.h"
#include "menu/MenuStartShortcut.h"
#include "menu/PopupController.h"
#include "menu/PopupLayer.h"
#include "online/MatchSettings.h"
#include "online/NetworkRadioManager.h"
#include "online/NetworkManager.h"
#include "platform/vyn/VynSettings.h"
#include "platform/vyn/VynTest.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/shell/SystemInit.h"
#include "setup/HitorideSelectTask.h"
#include "support/ConfirmLabels.h"
#include "support/MenuHarness.h"
#include "support/NeededSeGroups.h"
#include "support/WrittenText.h"
#include "support/ScopedCabinetFolder.h"
#include "support/ScopedNetworkManager.h"

namespace main_menu_seq_test {
namespace {

// Button bits for press(). Each is a separate bit in the mask that goes to the harness's hold()
// and release().
constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kLeft = 0x20, kDown = 0x80;
// Sound numbers to look for with count(). A test tells a refused decision from an accepted one by
// which of these was played, and how often.
constexpr int32_t kSeRefused = 33, kSeDecide = 72, kSeCancel = 73, kSeGreeting = 76;

// A network manager connected to the internet (past idle, internet, status 1).
struct ConnectedManager : NetworkManager_Win {
    // The constructor gives the connected state. Tests that need a lost connection take one field
    // back afterwards: phase to kPhaseIdle for a manager that is idle, or connectionOpen to 0 for
    // one whose connection has gone.
    ConnectedManager()
    {
        phase = 2;
        connectionKind = kConnectionInternet;
        connectionOpen = 1;
    }
};

// Builds the user record that onUserEvent() receives. At most kNameUnits - 1 units of the name are
// copied, which leaves the last place for the terminator. A guest is marked by bit 32 of extra;
// the 1 is widened to 64 bits first because shifting a 32-bit int by 32 is undefined.
UserInfo player(uint64_t id, const char16_t* name, bool guest = false)
{
    UserInfo info;
    info.userId = id;
    for (int i = 0; name[i] && i < UserInfo::kNameUnits - 1; ++i) info.name[i] = name[i];
    info.extra = guest ? (int64_t(1) << 32) : 0;
    return info;
}

// The fixture runs one sequence at a time on one harness. The sequencer and its menus keep much of
// their state in globals, so a test that changes one not covered by SetUp() or TearDown() has to
// put it back itself.
class MenuSequenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        mainMenuStartCursorRequest = 0;
        // The table is cleared before the notice bit is set, since the other order would wipe the
        // bit. With the bit missing, the first-visit notice opens and takes the input that most
        // main menu tests send; the notice test clears it on purpose.
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;
        // 3 is a marker, not a default. A start that forgets the panels leaves 0 here, so a test
        // can tell a reset from a value that was left alone.
        internetMenuLastCursor = internetMenuTransition = 3;
        Nubi::Main::matchReturnSceneId = SceneId::None;
        fadeLevel = 0.0f;
        systemTextLoad();
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the system texts are
    // freed while the harness still exists.
    void TearDown() override
    {
        systemTextFree();
        menuResumeState = MenuResumeState{};
        mainMenuStartCursorRequest = 0;
        fadeLevel = 0.0f;
    }

    // A sequence as the scene's root, in place of the one before (which is killed).
    MainMenuSeq* start(int32_t startId)
    {
        // The old sequence gets one frame after kill() so that it is gone before the next is
        // built. Two sequencers would otherwise share the global mainMenuSeq pointer and the
        // menus' global state.
        if (seq) {
            TaskBase::kill(seq);
            h.frame();
        }
        // The sequence is created without a parent and handed to the harness, which then runs it
        // with each frame.
        seq = new MainMenuSeq(nullptr, startId);
        h.adopt(seq);
        return seq;
    }
    // Copies the used part of the stack, bottom first, so the last id is the top. Places at or
    // above depth are left out because they may hold old ids.
    std::vector<int32_t> stack() const { return std::vector<int32_t>(seq->screenStack, seq->screenStack + seq->depth); }
    // Null both when no screen is current and when the current one is some other screen, so tests
    // also use it to ask whether the main menu is showing. Between the two frames of a screen
    // change it is null as well.
    MainMenuTask* mainMenu() const { return dynamic_cast<MainMenuTask*>(seq->currentScreen()); }
    // Until the main menu takes input with its panels open.
    void openMainMenu()
    {
        // A failed ASSERT in a helper returns from the helper only. The calling test goes on, so a
        // failure here can be followed by more failures or a null pointer in the test itself.
        ASSERT_NE(mainMenu(), nullptr);
        // mainMenu() is asked again on each frame instead of being kept, because the screen can be
        // replaced while waiting. Input state alone is not enough: introDone has to be set too.
        ASSERT_TRUE(h.runUntil([&] { return mainMenu() && mainMenu()->state == OutgameTask::kStateInput && mainMenu()->introDone; }, 120));
    }
    // One press takes two frames, one held and one released. The released frame lets the next
    // press of the same button count as a new one; a test that counts frames has to add both.
    void press(uint32_t bits)
    {
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }
    // Counts over the harness's whole sound log, so an expected number covers what came before the
    // last step as well.
    int count(int32_t sound) const
    {
        int n = 0;
        for (int32_t s : h.sounds) n += s == sound;
        return n;
    }
    // Looks for an animation from entry "from" onwards. To check only what a step caused, a test
    // keeps h.animations.size() before the step and passes it here; otherwise an earlier play of
    // the same animation would match.
    bool played(const std::string& layer, const std::string& animation, size_t from = 0) const
    {
        for (size_t i = from; i < h.animations.size(); ++i)
            if (h.animations[i].layer == layer && h.animations[i].animation == animation) return true;
        return false;
    }

    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
};

// -- The sequencer ----------------------------------------------------------------------------

TEST_F(MenuSequenceTest, SequencerEachMenuSceneStartsWithItsScreenAndStack)
{
    // The shown screen and the stack are checked apart because the top id does not always name the
    // screen: the club room list row has 13 on top and still expects the main menu to be showing.
    struct Row {
        int32_t scene;
        std::vector<int32_t> stack;
        bool mainMenuShown;
        // The online top menu's last panel after the start: only the sequences that open on
        // the top menu itself or on the plain main menu forget it.
        int32_t topPanelAfter;
    };
    const Row rows[] = {
        {SceneId::MainMenu, {1}, true, 0},
        {SceneId::MenuOnlineTop, {0, 1, 9}, false, 0},
        {SceneId::MenuScreen21, {0, 1, 9, 12, 17}, false, 3},
        {SceneId::MenuScreen22, {0, 1, 9, 15, 13, 18}, false, 3},
        {SceneId::MenuReplayPosting, {0, 1, 9, 24, 25}, false, 3},
        {SceneId::MenuReplayBrowser, {0, 1, 9, 24}, false, 3},
        {SceneId::MenuClubRoomList, {0, 1, 9, 13}, true, 3},
        {SceneId::MenuClubStandby, {1}, true, 3},
    };
    for (const Row& row : rows) {
        // The kill is done here and not through start() because these sequences come from
        // mainMenuSeqCreateScene(), which picks the stack from currentSceneId. The frame after the
        // kill has to pass before the global pointer is checked.
        if (seq) {
            TaskBase::kill(seq);
            h.frame();
            EXPECT_EQ(mainMenuSeq, nullptr) << "the pointer goes with the sequencer";
        }
        currentSceneId = row.scene;
        // Markers other than 0 are set again for each row, so that a reset done for one row cannot
        // pass for a reset in the next.
        clubPrevTransition = 3;
        internetMenuLastCursor = internetMenuTransition = 3;
        seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
        h.adopt(seq);
        EXPECT_EQ(stack(), row.stack) << "scene " << row.scene;
        EXPECT_EQ(clubPrevTransition, 0) << "every sequence starts the club's rule panels with their first entry";
        EXPECT_EQ(internetMenuTransition, 0) << "and the top menu's panels with theirs";
        EXPECT_EQ(internetMenuLastCursor, row.topPanelAfter) << "scene " << row.scene;
        EXPECT_EQ(mainMenu() != nullptr, row.mainMenuShown) << row.scene;
        EXPECT_EQ(mainMenuSeq, seq);
        EXPECT_EQ(seq->firstChild, seq->currentScreen()) << "the screen is the sequencer's child";
        // The static_cast holds only while each first screen in the table derives from
        // CommonMenuTask. A row whose screen does not would need another check.
        EXPECT_EQ(static_cast<CommonMenuTask*>(seq->currentScreen())->inSequencer, 1);
    }
}

TEST_F(MenuSequenceTest, SequencerResumeReasonsChooseTheFirstScreen)
{
    struct Row {
        int32_t reason;
        bool manager;
        bool connected;
        std::vector<int32_t> stack;
        uint8_t pendingAfter;  // after the first screen was built
    };
    // Reason 6 is tried three ways. Without a manager the stack is the plain {1} and the record
    // stays pending; with an idle manager it is {0, 1, 1}; with a connected one the online screens
    // are put back as {0, 1, 9, 4, 8}. The last two take the record, so pending drops to 0.
    const Row rows[] = {
        {0, false, false, {1}, 0},
        {1, false, false, {0, 1, 2}, 0},  // the select screen takes the record
        {3, false, false, {0, 1, 3}, 0},  // and so does the multi-player select
        {5, false, false, {0, 1, 4, 8}, 1},
        {6, false, false, {1}, 1},  // without a network manager nothing happens
        {6, true, false, {0, 1, 1}, 0},
        {6, true, true, {0, 1, 9, 4, 8}, 0},
    };
    for (const Row& row : rows) {
        // The manager is declared before its scoped registration, so it is destroyed after it and
        // the registered pointer stays valid for the whole row.
        ConnectedManager manager;
        if (!row.connected) manager.phase = NetworkManager::kPhaseIdle;
        support::ScopedNetworkManager scoped(row.manager ? &manager : nullptr);
        // Each row needs a fresh pending record: the rows that end with pending 0 have used theirs
        // up, and the next start would otherwise find nothing to resume.
        menuResumeState = MenuResumeState{1, row.reason, 0, 0};
        start(MainMenuSeq::kScreenMainMenu);
        EXPECT_EQ(stack(), row.stack)
            << "reason " << row.reason << (row.manager ? " with manager" : "") << (row.connected ? " connected" : "");
        EXPECT_EQ(menuResumeState.pending, row.pendingAfter) << "reason " << row.reason;
    }
}

TEST_F(MenuSequenceTest, SequencerStartingOverAfterOnlinePlayForgetsWhatTheOnlineMenusKept)
{
    // A return after online play (reason 6): while still signed in the online menus come back
    // with what they kept; once the connection is gone the sequence starts over at the main
    // menu and the online and my-data menus' memory is reset by force, with no network result
    // queued to ask for it.
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "signed in" : "connection gone");
        ConnectedManager manager;
        // Only the open flag is dropped; phase and connection kind still look connected. That
        // makes this a different case from the idle manager in the resume reason test, though the
        // stack comes out the same.
        if (!connected) manager.connectionOpen = 0;
        support::ScopedNetworkManager scoped(&manager);
        // A queued result could cause the reset by itself, and the test would then prove nothing
        // about the return. A null list counts as empty.
        ASSERT_TRUE(manager.results == nullptr || manager.results->empty());
        // Each value differs from the one a reset leaves. Most reset to 0 or false, but
        // mydataMenuFirstEntry resets to 1, so it is set to 0 here.
        clubRuleFamily = 2;
        roomSettingsSaved = true;
        mydataMenuCursor = 3;
        mydataMenuFirstEntry = 0;
        kansyouTabIndex = 1;
        kansyouSavedSoundEntry = 7;
        replayReturnPending = 1;
        replayReturnCursor = 4;
        // The object is not kept in a variable because it is reached through instance(). The flag
        // on the next line marks it as belonging to the menus, which is what lets the reset remove
        // it.
        new NetworkRadioManager(nullptr, nullptr, nullptr);
        radioManagerOwnedByMenu = 1;
        menuResumeState = MenuResumeState{1, MenuResumeState::kReasonOnline, 0, 0};
        start(MainMenuSeq::kScreenMainMenu);
        EXPECT_EQ(menuResumeState.pending, 0);
        if (connected) {
            EXPECT_EQ(stack(), (std::vector<int32_t>{0, 1, 9, 4, 8}));
            EXPECT_EQ(clubRuleFamily, 2);
            EXPECT_TRUE(roomSettingsSaved);
            EXPECT_EQ(radioManagerOwnedByMenu, 1);
            EXPECT_NE(NetworkRadioManager::instance(), nullptr);
        } else {
            EXPECT_EQ(stack(), (std::vector<int32_t>{0, 1, 1}));
            EXPECT_NE(mainMenu(), nullptr);
            EXPECT_EQ(clubRuleFamily, 0);
            EXPECT_FALSE(roomSettingsSaved);
            EXPECT_EQ(mydataMenuCursor, 0);
            EXPECT_EQ(mydataMenuFirstEntry, 1);
            EXPECT_EQ(kansyouTabIndex, 0);
            EXPECT_EQ(kansyouSavedSoundEntry, 0);
            EXPECT_EQ(replayReturnPending, 0);
            EXPECT_EQ(replayReturnCursor, 0);
            EXPECT_EQ(radioManagerOwnedByMenu, 0);
            EXPECT_EQ(NetworkRadioManager::instance(), nullptr) << "the menus' replay store goes";
        }
        // seq is cleared after the kill so that start() in the second round does not kill a task
        // that is already gone.
        TaskBase::kill(seq);
        seq = nullptr;
        h.frame();
        // In the signed-in round the manager outlives the sequence and has to be destroyed here;
        // in the other round it is already gone. The forced reset then clears the kept values, so
        // neither the next round nor a later test sees them.
        NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
        internetResetMenuState(true);
    }
}

TEST_F(MenuSequenceTest, SequencerScreenChangeTakesExactlyTwoFrames)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* old = mainMenu();
    // goToChoice() is called directly, without a button press and its animations, so the frames
    // counted below start at the request itself. It also makes the screen ready to leave, which is
    // why nothing is left waiting after the first frame.
    old->goToChoice(MainMenuTask::kPanelSingle);
    EXPECT_EQ(seq->changeRequested, 1);
    h.frame();
    EXPECT_EQ(seq->currentScreen(), nullptr) << "frame 1: the old screen is set aside and deleted";
    EXPECT_EQ(seq->leavingScreen(), nullptr);
    // The stack changes together with the new screen, not with the request: after the first frame
    // it is still {1}, and 2 is pushed on the second.
    EXPECT_EQ(seq->depth, 1u);
    h.frame();
    EXPECT_NE(dynamic_cast<HitorideSelectTask*>(seq->currentScreen()), nullptr) << "frame 2: the new screen";
    EXPECT_EQ(stack(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(seq->changeRequested, 0);
}

TEST_F(MenuSequenceTest, SequencerScreenThatHasNotLeftStaysLeavingUntilItCan)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* old = mainMenu();
    // requestScreen() asks for the change but does not put the old screen into its leave state, so
    // the old one is set aside and not deleted.
    seq->requestScreen(MainMenuSeq::kScreenSingleSelect);  // the screen stays in state 7
    h.frame();
    EXPECT_EQ(seq->leavingScreen(), old);
    h.frame();
    EXPECT_NE(dynamic_cast<HitorideSelectTask*>(seq->currentScreen()), nullptr);
    // Two screens exist at this point, the new one as current and the old one as leaving. A slow
    // old screen does not hold up the building of the new one.
    EXPECT_EQ(seq->leavingScreen(), old);
    // Once in its leave state the old screen is deleted on the next frame. After that frame "old"
    // points at nothing and must not be used.
    old->state = OutgameTask::kStateLeave;
    h.frame();
    EXPECT_EQ(seq->leavingScreen(), nullptr);
}

TEST_F(MenuSequenceTest, SequencerScreensNotBuiltYetLeadBack)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    // Screen 14 is not built yet.
    mainMenu()->state = OutgameTask::kStateLeave;
    // The screen is in its leave state already, so the change takes just the two frames that
    // follow and no old screen is left over.
    seq->requestScreen(14);
    h.frames(2);
    EXPECT_NE(dynamic_cast<MenuScreenPlaceholder*>(seq->currentScreen()), nullptr);
    EXPECT_EQ(stack(), (std::vector<int32_t>{1, 14}));
    h.frames(3);
    EXPECT_NE(mainMenu(), nullptr) << "screen 14 is not built: back to the main menu";
    EXPECT_EQ(stack(), (std::vector<int32_t>{1}));
    // The way back is a pop inside the sequence, from {1, 14} to {1}. No scene may be requested
    // for it.
    EXPECT_TRUE(h.sceneRequests.empty());
}

// A screen built while the one before it still waits to leave keeps the sound-effect groups
// it asked for: the one before empties the list when it is deleted, a frame later. Each screen
// asks for the groups its own construction names: the main menu, the select screens, the club
// room list and the league standby groups 1 and 2, the player screen group 1 alone, the rate
// ranking group 2 alone.
TEST_F(MenuSequenceTest, SequencerScreenBuiltBeforeTheOldOneGoesKeepsItsSoundEffectGroups)
{
    // "first" gets the main menu out of the way in the ordinary manner before the overlap starts.
    // For the way back, the select screen is reached first, then kScreenBack builds a new main
    // menu while the select screen is still waiting to leave.
    struct Case {
        const char* what;
        int32_t first;   // reached the ordinary way first (-1: none)
        int32_t screen;  // then asked for while the screen before stays (-1: none)
        std::vector<int32_t> groups;
    };
    // The list has six places and unused ones hold -1, so comparing whole lists also catches a
    // group too many.
    const std::vector<int32_t> oneAndTwo{1, 2, -1, -1, -1, -1};
    const Case cases[] = {
        {"single-player select", -1, MainMenuSeq::kScreenSingleSelect, oneAndTwo},
        {"multi-player select", -1, MainMenuSeq::kScreenMultiSelect, oneAndTwo},
        {"player screen", -1, 5, {1, -1, -1, -1, -1, -1}},
        {"club room list", -1, 13, oneAndTwo},
        {"league standby", -1, 19, oneAndTwo},
        {"rate ranking", -1, 26, {2, -1, -1, -1, -1, -1}},
        {"main menu, back from the single-player select", MainMenuSeq::kScreenSingleSelect,
         MenuSequencerLink::kScreenBack, oneAndTwo},
        {"player screen, the main menu gone first", 5, -1, {1, -1, -1, -1, -1, -1}},
        {"rate ranking, the main menu gone first", 26, -1, {2, -1, -1, -1, -1, -1}},
    };
    NeededSeGroups needed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is emptied before each start so that the groups found below come from this case
        // and not from the one before.
        needed.set({});
        start(MainMenuSeq::kScreenMainMenu);
        openMainMenu();
        EXPECT_EQ(needed.list(), oneAndTwo) << "the main menu on its own";
        if (c.first != -1) {
            mainMenu()->state = OutgameTask::kStateLeave;
            seq->requestScreen(c.first);
            h.frames(2);
        }
        if (c.screen != -1) {
            OutgameTask* old = seq->currentScreen();
            ASSERT_NE(old, nullptr);
            // The screen asks without entering state 0 at once: it stays set aside.
            seq->requestScreen(c.screen);
            h.frames(2);
            // Both screens must be alive here, or the case would not test the overlap. Only then
            // is the old one allowed to leave.
            ASSERT_EQ(seq->leavingScreen(), old);
            ASSERT_NE(seq->currentScreen(), nullptr);
            old->state = OutgameTask::kStateLeave;
        }
        // The old screen is deleted in these frames and empties its groups. The list is read
        // afterwards, because reading it earlier would pass even if that deletion took the new
        // screen's groups along.
        h.frames(2);
        ASSERT_NE(seq->currentScreen(), nullptr);
        ASSERT_EQ(seq->leavingScreen(), nullptr);
        EXPECT_EQ(needed.list(), c.groups);
    }
}

TEST_F(MenuSequenceTest, SequencerBackFromTheMainMenuGoesToTheTitleWithFivePushed)
{
    // A history of one entry puts top at 0. The end pushes the main menu's scene, so the request
    // should carry top 1 with the main menu at index 1.
    sceneHistory.reset(SceneId::CabinetEntry);
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    // -1 is the choice for going back and pops no screen: the main menu's way out is the title.
    mainMenu()->goToChoice(-1);
    EXPECT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 40));
    EXPECT_EQ(seq->state, MainMenuSeq::kStateEnding);
    EXPECT_EQ(fadeLevel, -16.0f);
    ASSERT_EQ(h.sceneRequests.size(), 1u);
    EXPECT_EQ(h.sceneRequests[0].scene, SceneId::Title);
    EXPECT_EQ(h.sceneRequests[0].history.top, 1);
    EXPECT_EQ(h.sceneRequests[0].history.ids[1], SceneId::MainMenu);
    // The sequence stays in its ending state after the request, so a few more frames show that it
    // does not ask again.
    h.frames(3);
    EXPECT_EQ(h.sceneRequests.size(), 1u) << "the end asks once";
}

TEST_F(MenuSequenceTest, SequencerBackThatEmptiesTheStackEndsThroughTheSceneHistory)
{
    // The history starts with two entries, Title at index 0 and Match2P at index 1. Ending through
    // it takes Match2P off as the next scene, which leaves top at 0.
    sceneHistory.reset(SceneId::Title);
    sceneHistory.push(SceneId::Match2P);
    start(18);
    openMainMenu();
    EXPECT_EQ(stack(), (std::vector<int32_t>{1}));
    // The stack holds one id, so this pop brings depth from 1 to 0. The empty stack is what ends
    // the sequence; the main menu's own back, through goToChoice(-1), goes to the title instead.
    seq->requestScreen(MenuSequencerLink::kScreenBack);
    mainMenu()->state = OutgameTask::kStateLeave;
    EXPECT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 40));
    EXPECT_EQ(seq->depth, 0u);
    EXPECT_EQ(h.sceneRequests[0].scene, SceneId::Match2P) << "the scene on top of the history, not the title";
    EXPECT_EQ(h.sceneRequests[0].history.top, 0);
}

TEST_F(MenuSequenceTest, SequencerSelectEndsLeadToCharacterSelect)
{
    // Results 10 (classic) and 11 (Blaze) both end in character select. Online, nothing goes
    // on the scene history; a network game (a standby room's) is told to come back to the
    // menus, while a single play chosen online (the cabinet's nationwide play) keeps the game
    // over its select screen asked for.
    struct Row {
        bool connected;
        int32_t result;
        int32_t matchKind;
        int32_t returnBefore;
        int32_t returnAfter;
    };
    // The third row starts with return scene 1 to show that a network game replaces a value
    // already set. The last two rows start with the game over scene and must keep it, online or
    // not, because the match kind is ordinary.
    const Row rows[] = {
        {false, MainMenuSeq::kScreenEndBlaze, MatchKind::Ordinary, SceneId::None, SceneId::None},
        {true, MainMenuSeq::kScreenEndBlaze, MatchKind::Network, SceneId::None, SceneId::MainMenu},
        {true, MainMenuSeq::kScreenEndClassic, MatchKind::Network, 1, SceneId::MainMenu},
        {true, MainMenuSeq::kScreenEndClassic, MatchKind::Ordinary, SceneId::GameOver, SceneId::GameOver},
        {false, MainMenuSeq::kScreenEndClassic, MatchKind::Ordinary, SceneId::GameOver, SceneId::GameOver},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.connected) + " " + std::to_string(row.result) + " " +
                     std::to_string(row.matchKind));
        ConnectedManager manager;
        // The manager is registered again for each row, and a null registration stands for playing
        // offline.
        support::ScopedNetworkManager scoped(row.connected ? &manager : nullptr);
        sceneHistory.reset(SceneId::Title);
        Nubi::Main::matchReturnSceneId = row.returnBefore;
        matchSettings.matchKind = row.matchKind;
        matchSettings.rule = row.result == MainMenuSeq::kScreenEndClassic ? 1 : 0;
        fadeLevel = 0.0f;
        start(MainMenuSeq::kScreenMainMenu);
        Nubi::Main::matchReturnSceneId = row.returnBefore;  // as the screen that ends the sequence left it
        // Requests from the row before are dropped, so the first entry below belongs to this row.
        h.sceneRequests.clear();
        seq->currentScreen()->state = OutgameTask::kStateLeave;
        seq->requestScreen(row.result);
        ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 40));
        EXPECT_EQ(h.sceneRequests[0].scene, SceneId::CharacterSelect);
        // The history was reset to one entry, so top 0 means nothing was added (online) and top 1
        // means the main menu went on it (offline).
        EXPECT_EQ(h.sceneRequests[0].history.top, row.connected ? 0 : 1);
        if (!row.connected) {
            EXPECT_EQ(h.sceneRequests[0].history.ids[1], SceneId::MainMenu);
        }
        EXPECT_EQ(Nubi::Main::matchReturnSceneId, row.returnAfter);
        EXPECT_EQ(matchSettings.rule, row.result == MainMenuSeq::kScreenEndClassic ? 1 : 0)
            << "the rule the room chose goes on to character select";
    }
    // SetUp() does not touch matchSettings, so the match kind is put back here for the tests that
    // follow.
    matchSettings.matchKind = MatchKind::Ordinary;
}

TEST_F(MenuSequenceTest, SequencerStackRefusesASeventeenthIdAndNeverUnderflows)
{
    start(MainMenuSeq::kScreenMainMenu);
    // The start leaves depth at 1, so 15 of these 20 pushes bring it to 16 and the last five are
    // refused. changeScreen() is called directly, with no frame in between, and the request flag
    // is set by hand each time.
    for (int i = 0; i < 20; ++i) {
        seq->changeRequested = 1;
        seq->changeScreen(21);  // an id without a screen stays on the stack
    }
    EXPECT_EQ(seq->depth, 16u);
    EXPECT_EQ(seq->screenStack[15], 21);
    // Sixteen pops empty the stack and the seventeenth meets depth 0. It must leave depth at 0 and
    // the sequencer in its ending state.
    for (int i = 0; i < 17; ++i) {
        seq->changeRequested = 1;
        seq->changeScreen(MenuSequencerLink::kScreenBack);
    }
    EXPECT_EQ(seq->depth, 0u) << "a pop at depth 0 stays at 0";
    EXPECT_EQ(seq->state, MainMenuSeq::kStateEnding);
}

TEST_F(MenuSequenceTest, SequencerWaitsForAMovingFadeToSettle)
{
    // -16 is the level the sequencer reaches when it ends, and 0 is clear. The start therefore
    // finds the picture fully faded, and the sequencer has to wait while the main menu brings the
    // level up.
    fadeLevel = -16.0f;
    start(MainMenuSeq::kScreenMainMenu);
    // The main menu fades in itself; the sequencer runs once the level stops or is clear.
    h.frame();
    EXPECT_EQ(seq->state, MainMenuSeq::kStateWaitFade);
    ASSERT_TRUE(h.runUntil([&] { return seq->state == MainMenuSeq::kStateRunning; }, 40));
    EXPECT_EQ(fadeLevel, 0.0f);
}

// -- The main menu ----------------------------------------------------------------------------

TEST_F(MenuSequenceTest, MainMenuResumedCursorOutsideTheGridStartsOnTheFirstPanel)
{
    // The record is not pending, so no resume reason plays a part; the request flag alone asks for
    // the saved cursor. 9 lies outside the panels and falls back to 0, while the 2 used further
    // down is kept.
    menuResumeState = MenuResumeState{0, 0, 9, 0};
    mainMenuStartCursorRequest = 1;
    start(MainMenuSeq::kScreenMainMenu);
    EXPECT_EQ(mainMenu()->cursor, 0);
    EXPECT_EQ(mainMenuStartCursorRequest, 0) << "the request is taken";
    EXPECT_TRUE(played("hitoride_panel", "in_on"));

    menuResumeState = MenuResumeState{0, 0, 2, 0};
    mainMenuStartCursorRequest = 1;
    start(MainMenuSeq::kScreenMainMenu);
    EXPECT_EQ(mainMenu()->cursor, 2);
    // prevCursor starts equal to cursor, so the first frame has no move to react to.
    EXPECT_EQ(mainMenu()->prevCursor, 2);
}

TEST_F(MenuSequenceTest, MainMenuGreyedPanelRefusesWithSoundThirtyThree)
{
    start(MainMenuSeq::kScreenMainMenu);
    EXPECT_TRUE(mainMenu()->multiDisabled()) << "nobody signed in";
    // In the animation names "on" and "off" tell whether the cursor is on the panel, and "_black"
    // that it is greyed. The panel comes in as off and greyed, and loops as on and greyed once the
    // cursor has moved to it.
    EXPECT_TRUE(played("minnade_panel", "in_off_black"));
    openMainMenu();
    press(kRight);
    ASSERT_EQ(mainMenu()->cursor, 1);
    press(kDecide);
    // The refusal ends with the menu taking input again. No confirm window opens and no screen
    // change is asked for, so the player can move on at once.
    ASSERT_TRUE(h.runUntil([&] { return mainMenu()->state == OutgameTask::kStateInput; }, 60));
    EXPECT_EQ(count(kSeRefused), 1);
    EXPECT_EQ(count(kSeDecide), 0);
    EXPECT_TRUE(played("minnade_panel", "loop_on_black"));
    EXPECT_EQ(seq->changeRequested, 0);
    EXPECT_EQ(seq->topId(), 1);
}

TEST_F(MenuSequenceTest, MainMenuSecondSignInUngreysThePanelOnTheNextFrame)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    h.frames(70);  // the panels settle on their loops
    MainMenuTask* menu = mainMenu();
    const UserInfo first = player(11, u"Ann"), second = player(12, u"Bo");
    menu->onUserEvent(kUserEventGotSlot, &first);
    menu->onUserEvent(kUserEventGotSlot, &first);  // the same player again counts once
    EXPECT_EQ(menu->userCount, 1u);
    menu->onUserEvent(kUserEventGotSlot, &second);
    EXPECT_EQ(menu->userCount, 2u);
    // The event only changes the count. The panel's state is worked out on the next frame, so it
    // is still greyed here although two players are counted.
    EXPECT_TRUE(menu->multiDisabled());
    // The mark leaves out what the panel played before the second sign-in, so the matches below
    // come from the two changes in the count.
    const size_t before = h.animations.size();
    h.frame();
    EXPECT_FALSE(menu->multiDisabled());
    EXPECT_TRUE(played("minnade_panel", "loop_off", before));
    menu->onUserEvent(kUserEventLostSlot, &second);
    h.frame();
    EXPECT_TRUE(menu->multiDisabled());
    EXPECT_TRUE(played("minnade_panel", "loop_off_black", before));
}

TEST_F(MenuSequenceTest, MainMenuFiveSignInsGreetFourEachForTwoSeconds)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* menu = mainMenu();
    const char16_t* names[] = {u"Ann", u"Bo", u"Cy", u"Di", u"Ed"};
    // Five players join before a single frame runs, so nobody has been greeted yet when the fifth
    // arrives. Four greetings are waiting by then and Ed's is dropped.
    for (int i = 0; i < 5; ++i) {
        const UserInfo info = player(21 + i, names[i]);
        menu->onUserEvent(kUserEventGotSlot, &info);
    }
    const UserInfo guest = player(40, u"Guest", true);
    menu->onUserEvent(kUserEventGotSlot, &guest);
    EXPECT_EQ(menu->greetings.count, 4) << "a fifth waiting greeting is dropped, a guest gets none";
    std::vector<std::u16string> shown;
    // Four greetings of 120 frames take 480 frames, and ten more leave room for the last one to
    // run out.
    for (int frame = 0; frame < 4 * 120 + 10; ++frame) {
        h.frame();
        // A text is noted only when it differs from the last one noted, so each greeting is listed
        // once however long it stays. This works because neighbouring greetings name different
        // players.
        if (menu->greetingTimer > 0 && (shown.empty() || shown.back() != menu->greetingText))
            shown.push_back(menu->greetingText);
        if (frame == 118) {
            EXPECT_EQ(shown.size(), 1u) << "one greeting for 120 frames";
        }
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Ann has joined.", u"Bo has joined.", u"Cy has joined.",
                                                   u"Di has joined."}));
    EXPECT_EQ(count(kSeGreeting), 4) << "the sound once per greeting";
    EXPECT_EQ(menu->greetings.count, 0);
}

// The user table repeats the sign-in of every present player on each of its polls. Two
// players who join are greeted once each, 120 frames apiece; the repeats greet nobody again,
// and the highlighted panel's help comes back into the message window after the greetings.
TEST_F(MenuSequenceTest, MainMenuRepeatedSignInsGreetOnceThenTheHelpShows)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* menu = mainMenu();
    const UserInfo joined[2] = {player(51, u"Ann"), player(52, u"Bo")};
    std::vector<std::u16string> shown;
    int helpFrame = -1;
    for (int frame = 0; frame < 2 * 120 + 60 && helpFrame < 0; ++frame) {
        // The events are sent on every frame to stand for the repeated polls. Greetings must
        // depend on a player being new, since a repeat can arrive while the first greeting is
        // still showing or waiting.
        for (const UserInfo& p : joined) menu->onUserEvent(kUserEventGotSlot, &p);
        h.frame();
        if (menu->greetingTimer > 0 && (shown.empty() || shown.back() != menu->greetingText))
            shown.push_back(menu->greetingText);
        // The help counts as back only when no greeting is showing, none is waiting and the
        // visible window really holds text. Without the last check an empty window between two
        // texts would end the loop too early.
        if (menu->greetingTimer == 0 && menu->greetings.count == 0 && menu->messageWindow &&
            menu->messageWindow->visible && !writtenText(menu->messageWindow).empty())
            helpFrame = frame;
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Ann has joined.", u"Bo has joined."}));
    EXPECT_EQ(count(kSeGreeting), 2) << "the sound once per player who joined";
    // Two greetings of 120 frames make 240. Frames are numbered from 0, and the bound of 238
    // leaves a small margin for the frame on which the last one ends.
    ASSERT_GE(helpFrame, 2 * 120 - 2) << "the help shows once both greetings have had their time";
    ASSERT_FALSE(h.texts.empty());
    EXPECT_EQ(h.texts.back().column, menu->cursor) << "the highlighted panel's help";
    EXPECT_EQ(menu->userCount, 2u);
}

TEST_F(MenuSequenceTest, MainMenuGreetingTakesTheNameOnlyAsItsArgument)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* menu = mainMenu();
    // The literal is split after each hex escape because an escape takes in every hex digit that
    // follows. Unsplit, the letters after "\x01" and "\xF805" would be read as part of the code
    // unit.
    const UserInfo tricky = player(31, u"%s%n\x01" u"AB\xF805" u"CDEFGHIJKLMNOP");
    menu->onUserEvent(kUserEventGotSlot, &tricky);
    // Seventeen units of the name are used, dropped ones included: four for "%s%n", one code,
    // "AB", one code and then C to K. The result therefore stops at K.
    h.frame();
    EXPECT_EQ(std::u16string(menu->greetingText), u"%s%nABCDEFGHIJK has joined.")
        << "control codes dropped, the name's own '%' kept as text";
}

TEST(GreetingFormatTest, GreetingFormatBoundsTheNameAndTheResult)
{
    char16_t out[129];
    // The cut falls after Q, the seventeenth letter. The text after the conversion is still
    // written in full.
    greetingFormat(out, 129, u"%ls has joined.", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(std::u16string(out), u"ABCDEFGHIJKLMNOPQ has joined.") << "17 units of the name";
    // "%%" becomes a single percent sign, "%d" is copied as it stands, the first "%ls" takes the
    // name and the second is copied. A format with too many conversions thus never reads a missing
    // argument.
    greetingFormat(out, 129, u"100%% %d %ls %ls", u"Ann");
    EXPECT_EQ(std::u16string(out), u"100% %d Ann %ls") << "one name, other conversions kept as text";
    const std::u16string longFormat(300, u'x');
    greetingFormat(out, 129, (longFormat + u"%ls").c_str(), u"Ann");
    EXPECT_EQ(std::u16string(out), std::u16string(128, u'x')) << "at most 128 units and a terminator";
    // A null format with a null name gives an empty string and not a crash.
    greetingFormat(out, 129, nullptr, nullptr);
    EXPECT_EQ(out[0], 0);
    char16_t tiny[4] = {u'z', u'z', u'z', u'z'};
    // With a size of 0 not even the terminator may be written, so the first unit keeps its old
    // value.
    greetingFormat(tiny, 0, u"abc", u"");
    EXPECT_EQ(tiny[0], u'z') << "no room: nothing written";
}

TEST_F(MenuSequenceTest, MainMenuSignOutOfTheShownGreetingRemovesIt)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* menu = mainMenu();
    const UserInfo a = player(51, u"Ann"), b = player(52, u"Bo");
    menu->onUserEvent(kUserEventGotSlot, &a);
    menu->onUserEvent(kUserEventGotSlot, &b);
    // This frame puts Ann's greeting on show and leaves Bo's waiting. The sign-out below thus hits
    // the greeting on screen and not one in the queue.
    h.frame();
    EXPECT_EQ(std::u16string(menu->greetingText), u"Ann has joined.");
    menu->onUserEvent(kUserEventLostSlot, &a);
    EXPECT_EQ(menu->greetings.count, 1);
    h.frames(120);
    EXPECT_EQ(std::u16string(menu->greetingText), u"Bo has joined.");
}

TEST_F(MenuSequenceTest, MainMenuNoticeOpensOncePerPlayerAndIsCommitted)
{
    // Marking the notice as shown writes player data, so this test works in a folder of its own.
    // The player is created in slot 0, and the bit that SetUp() sets is cleared so that the notice
    // opens.
    ScopedCabinetFolder folder;
    playerTableClear();
    playerSaveCreate(77, u"Rec");
    playerTable.entries[0].game.noticeBits = 0;
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* menu = mainMenu();
    EXPECT_EQ(menu->noticeOpen, 1);
    EXPECT_NE(playerTable.entries[0].game.noticeBits & MainMenuTask::kNoticeShownBit, 0u);
    ASSERT_FALSE(h.saveWrites.empty()) << "the notice bit is saved data";
    // The decoder fills a copy whose notice bit was cleared first. If the bit is set afterwards,
    // it came from the saved bytes and not from the table in memory.
    PlayerTableEntry read = playerTable.entries[0];
    read.game.noticeBits = 0;
    PlayerSaveFile::LoadReport report;
    ASSERT_TRUE(PlayerSaveFile::decodePayload(h.saveWrites.back().data(), h.saveWrites.back().size(), u"Rec", &read, &report));
    EXPECT_NE(read.game.noticeBits & MainMenuTask::kNoticeShownBit, 0u);
    // The notice takes the input until it is closed.
    h.frames(30);
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return menu->noticeOpen == 0; }, 60));
    EXPECT_EQ(menu->state, OutgameTask::kStateInput);
    EXPECT_EQ(seq->changeRequested, 0) << "closing the notice decides nothing";

    // The player table is kept between the two starts, so the second main menu finds the bit set
    // by the first.
    start(MainMenuSeq::kScreenMainMenu);
    MainMenuTask* menu2 = mainMenu();
    ASSERT_TRUE(h.runUntil([&] { return menu2->introDone; }, 120));
    EXPECT_EQ(menu2->noticeOpen, 0) << "the second visit opens no notice";
    // The save file code is shut down and the table emptied before the scoped folder ends with the
    // test, so nothing is left that still refers to it.
    PlayerSaveFile::shutdown();
    playerTableClear();
}

// The online question is answered by what its buttons say: each button's label is read from
// the label sheet's source through the button's image cell, and the player moves to the button
// that reads "No" or "Yes" before deciding. "Yes" stands on the right and the question opens on
// it; "No" keeps the main menu, "Yes" opens the online menu.
TEST_F(MenuSequenceTest, MainMenuOnlineAsksFirstThenNoStaysAndYesOpensTheOnlineMenu)
{
    const std::vector<std::string> sheet = confirmLabelSheet(__FILE__, "menu/window02_popup.narc");
    ASSERT_EQ(sheet.size(), 2u);
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* menu = mainMenu();
    auto* confirm = dynamic_cast<ConfirmPopup*>(menu->confirmPopup);
    ASSERT_NE(confirm, nullptr);
    auto label = [&](int button) { return confirmButtonLabel(*confirm, button, sheet); };
    // -1 means no button carries that label. The ASSERT below has to come before the first use,
    // because both numbers serve as indexes into the button layers.
    int yes = -1, no = -1;
    for (int i = 0; i < 2; ++i) {
        if (label(i) == "Yes") yes = i;
        if (label(i) == "No") no = i;
    }
    ASSERT_TRUE(yes >= 0 && no >= 0 && yes != no) << "labels: '" << label(0) << "', '" << label(1) << "'";

    // The panels form a grid: from panel 0, down and then right lead to the online panel, whose
    // cursor value 3 is saved when it is chosen at the end of the test.
    press(kDown);
    press(kRight);
    ASSERT_EQ(menu->cursor, MainMenuTask::kPanelOnline);
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return menu->confirmOpen == 1; }, 60));
    EXPECT_EQ(confirm->cursor, yes) << "the question opens on Yes";
    // The window is given time to finish opening, because the positions read next are those of the
    // casts as drawn.
    h.frames(30);
    float yesAt[2] = {}, noAt[2] = {};
    popupCastWorldPosition(flitFindCast(confirm->buttonLayers[yes], "window02_button_shadow"), yesAt);
    popupCastWorldPosition(flitFindCast(confirm->buttonLayers[no], "window02_button_shadow"), noAt);
    EXPECT_GT(yesAt[0], noAt[0] + 300.0f) << "Yes stands right of No";

    press(kLeft);
    ASSERT_EQ(confirm->cursor, no);
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return menu->confirmOpen == 0; }, 90));
    EXPECT_EQ(menu->state, OutgameTask::kStateInput) << "no: the menu stays";
    EXPECT_EQ(menu->onlineConfirmed, 0);
    EXPECT_EQ(seq->changeRequested, 0);

    h.frames(5);
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return menu->confirmOpen == 1; }, 60)) << "the next online decision asks again";
    h.frames(30);
    // The test does not fix where the cursor stands when the question opens a second time; it
    // moves to Yes only if it is not there already.
    if (confirm->cursor != yes) press(kRight);
    ASSERT_EQ(confirm->cursor, yes);
    press(kDecide);
    // The limit is wide because the window has to close and the main menu has to leave before the
    // two-frame screen change can finish.
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() == MainMenuSeq::kScreenOnlineTop; }, 200)) << "yes";
    EXPECT_EQ(internetMenuLastCursor, 0);
    EXPECT_EQ(internetMenuTransition, 0);
    // The main menu records where it was left, cursor 3 with a pending record, so that coming back
    // can start on the online panel again.
    EXPECT_EQ(menuResumeState.cursor, 3);
    EXPECT_EQ(menuResumeState.pending, 1);
}

// The online question's direction keys, as a player reads the window: from either button,
// the key that points at the other button moves there, and the key that points away from it
// (nothing stands that way) leaves the cursor where it is. The sides come from where the two
// buttons are drawn, not from their numbers. A player who refuses presses toward "No" and
// decides, and stays in the main menu.
TEST_F(MenuSequenceTest, MainMenuOnlineQuestionKeysMoveTowardTheButtonTheyReach)
{
    const std::vector<std::string> sheet = confirmLabelSheet(__FILE__, "menu/window02_popup.narc");
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* menu = mainMenu();
    auto* confirm = dynamic_cast<ConfirmPopup*>(menu->confirmPopup);
    ASSERT_NE(confirm, nullptr);
    press(kDown);
    press(kRight);
    ASSERT_EQ(menu->cursor, MainMenuTask::kPanelOnline);
    press(kDecide);
    // It is not enough that the question is open: its animation must have ended, since the
    // buttons' places are measured just below and decide which key is expected.
    ASSERT_TRUE(h.runUntil([&] { return menu->confirmOpen == 1 && !confirm->isAnimating(); }, 90));
    h.frames(10);

    float at[2][2] = {};
    for (int i = 0; i < 2; ++i)
        popupCastWorldPosition(flitFindCast(confirm->buttonLayers[i], "window02_button_shadow"), at[i]);
    // Without a clear distance between the buttons, left and right would be chosen from a
    // meaningless difference and the key checks would prove nothing.
    ASSERT_GT(std::abs(at[0][0] - at[1][0]), 100.0f) << "the buttons stand side by side";
    // The key pointing from button i to the other one, and the one pointing away.
    auto toward = [&](int i) { return at[1 - i][0] > at[i][0] ? kRight : kLeft; };
    // If button 0 is drawn to the right of button 1, toward(0) is left and away(0) is right, and
    // for button 1 the two are swapped.
    auto away = [&](int i) { return toward(i) == kRight ? kLeft : kRight; };

    const int opened = confirm->cursor;
    EXPECT_EQ(confirmButtonLabel(*confirm, opened, sheet), "Yes") << "the question opens on Yes";
    // The first round ends on the other button, which is where the second round starts, and the
    // second ends back on the button the question opened with. The refusal below relies on that
    // place.
    for (const int from : {opened, 1 - opened}) {
        SCOPED_TRACE(from);
        ASSERT_EQ(confirm->cursor, from);
        press(away(from));
        EXPECT_EQ(confirm->cursor, from) << "no button stands that way";
        press(toward(from));
        EXPECT_EQ(confirm->cursor, 1 - from) << "the key points at the other button";
    }

    // Refusing: toward "No", then decide.
    ASSERT_EQ(confirm->cursor, opened);
    press(toward(opened));
    ASSERT_EQ(confirmButtonLabel(*confirm, confirm->cursor, sheet), "No");
    press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return menu->confirmOpen == 0; }, 90));
    EXPECT_EQ(menu->state, OutgameTask::kStateInput) << "no: the menu stays";
    EXPECT_EQ(seq->changeRequested, 0);
}

TEST_F(MenuSequenceTest, MainMenuAtRestLaysNoTextOutAgain)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    h.frames(150);
    // messageLayouts is a running count, so the test compares two readings and does not expect a
    // fixed number. The 150 frames before it let the help settle.
    const uint32_t layouts = mainMenu()->messageLayouts;
    EXPECT_GT(layouts, 0u) << "the help text was laid out";
    h.frames(120);
    EXPECT_EQ(mainMenu()->messageLayouts, layouts) << "an unchanged text is not laid out again";
    press(kRight);
    h.frames(60);
    EXPECT_GT(mainMenu()->messageLayouts, layouts) << "a cursor move lays the new help out";
    ASSERT_FALSE(h.texts.empty());
    EXPECT_EQ(h.texts.back().cast, "sysfont");
    EXPECT_EQ(h.texts.back().column, 1) << "the multi-player panel's help";
}

TEST_F(MenuSequenceTest, MainMenuHelpTextStartsWithoutTheShadowAnEarlierTextLeft)
{
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MessageManager* window = seq->textManagers[0];
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->writer(), nullptr);
    // The window's manager is shared by every screen of the sequence: a shadow one of them
    // set must not carry over into the main menu's help.
    window->writer()->shadowColor = 0x10203040u;
    // A cursor move is needed to have the help laid out anew; a text at rest is left alone and
    // would never show whether the shadow was reset.
    press(kRight);
    h.frames(60);
    EXPECT_EQ(window->writer()->shadowColor, 0u);
    const uint16_t* codes = window->writer()->codes();
    bool found = false;
    // The shadow colour is a 32-bit value held in the two 16-bit units after its code. Testing i +
    // 2 against the count keeps both inside the buffer and cannot wrap when the buffer is very
    // short.
    for (size_t i = 0; i + 2 < window->writer()->codeCount(); ++i)
        if (codes[i] == TextCodeBuffer::kShadowColor) {
            found = true;
            EXPECT_EQ(codes[i + 1], 0u);
            EXPECT_EQ(codes[i + 2], 0u);
        }
    EXPECT_TRUE(found) << "the writer's state carries the shadow colour";
}

TEST_F(MenuSequenceTest, MainMenuBackPlaysTheLeaveOnceThenEndsTowardsTheTitle)
{
    sceneHistory.reset(SceneId::CabinetEntry);
    start(MainMenuSeq::kScreenMainMenu);
    openMainMenu();
    MainMenuTask* menu = mainMenu();
    press(kBack);
    EXPECT_EQ(menu->leaving, 1);
    // The mark is taken after the first back, whose own leave animation is expected. Only a
    // restart caused by the second press would show up behind it.
    const size_t before = h.animations.size();
    press(kBack);
    EXPECT_FALSE(played("mydata_panel", "out_off", before)) << "a second back does not restart the leave";
    EXPECT_EQ(count(kSeCancel), 1);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 120));
    EXPECT_EQ(h.sceneRequests[0].scene, SceneId::Title);
    // The top entry is compared with the plain number: 5 is the main menu's scene id, the same
    // entry that the sequencer's title test checks by name.
    EXPECT_EQ(h.sceneRequests[0].history.ids[h.sceneRequests[0].history.top], 5);
}

TEST(MenuStartSettingTest, MenuStartSettingLeadsStartUpIntoTheMainMenu)
{
    // The parser adds to this list and does not clear it. It is still empty after the two good
    // texts, holds one entry after the value 2, and is cleared by hand before the default text is
    // parsed.
    std::vector<std::string> problems;
    EXPECT_TRUE(Vyn::parseSettings("start_menu = 1\n", problems).startMenu);
    EXPECT_FALSE(Vyn::parseSettings("", problems).startMenu);
    EXPECT_TRUE(problems.empty());
    Vyn::parseSettings("start_menu = 2\n", problems);
    EXPECT_EQ(problems.size(), 1u);
    problems.clear();
    const std::string defaults = Vyn::defaultSettingsText();
    EXPECT_NE(defaults.find("start_menu = 0\n"), std::string::npos);
    EXPECT_FALSE(Vyn::parseSettings(defaults, problems).startMenu);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tumbalo_start_menu_test";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* text;
        int32_t first;
        bool testMode;
        int32_t scene;
    };
    // The shortcut replaces the first scene only when the setting is on, the operator test mode is
    // off and start-up would have shown the notice. Each of the last three rows breaks one of
    // these conditions.
    const Case cases[] = {
        {"start_menu = 1\n", SceneId::Notice, false, SceneId::MainMenu},
        {"start_menu = 0\n", SceneId::Notice, false, SceneId::Notice},
        {"start_menu = 1\n", SceneId::TestMode, true, SceneId::TestMode},  // the operator test mode keeps its scene
        {"start_menu = 1\n", SceneId::Match2P, false, SceneId::Match2P},  // a start-up match goes first
    };
    for (const Case& c : cases) {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before reset() makes the settings be read from the folder again.
        std::ofstream(dir / "cabinet_settings.txt") << c.text;
        VynTest::reset((dir.string() + "/").c_str());
        EXPECT_EQ(menuStartShortcut(c.first, c.testMode), c.scene) << c.text << c.first;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace main_menu_seq_test
