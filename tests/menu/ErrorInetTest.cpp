// The network error screen frame by frame: every error kind's message, OK button and exit
// scene with and without lives left, the way back of a match the online lobby started, the
// busy message and icon while the network settles,
// the time limit of that wait, the countdown that moves on by itself, the disconnect
// penalty a game-server answer reported, and decides while OK is off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cabinet/CabinetStartup.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Fade.h"
#include "graphic/MessageText.h"
#include "graphic/ResText.h"
#include "kesto/gs/GsMain.h"
#include "match/InGameScene.h"
#include "menu/ErrorInet.h"
#include "menu/MenuResumeState.h"
#include "menu/NetworkIndicator.h"
#include "online/ArcadePlayState.h"
#include "online/KestoManager.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "online/NetworkResult.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/NeededSeGroups.h"
#include "support/RecordingNetworkManager.h"
#include "support/ScopedCabinetFolder.h"
#include "support/ScopedNetworkManager.h"
#include "support/VynFolderFixture.h"

namespace error_inet_test {
namespace {

constexpr uint32_t kDecide = 0x1;
constexpr int32_t kSeDecide = 72;

// The messages each kind shows first and where it leaves to (-1: by lives, the transit or
// game over).
struct KindRow {
    int32_t kind;
    std::vector<int32_t> messages;  // in the order shown
    int32_t exit;
};
const KindRow kKinds[] = {
    {-1, {25, 5, 6}, SceneId::MainMenu},  // outside the table: a disconnect
    {0, {25, 5, 6}, SceneId::MainMenu},
    {1, {25}, -1},
    {2, {2, 5, 6}, SceneId::MainMenu},
    {3, {2}, -1},
    {4, {2, 5, 6}, SceneId::MainMenu},
    {5, {2}, -1},
    {6, {2}, -1},
    {7, {2}, -1},
    {8, {2}, -1},
    {9, {2}, -1},
    {10, {2}, -1},
    {11, {2}, -1},
    {12, {24}, -1},
    {13, {26}, -1},
    {14, {27}, -1},
    {15, {28}, -1},
    {16, {29}, -1},
    {17, {25, 5, 6}, SceneId::MainMenu},
};

class ErrorInetTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        if (!folderReady) {
            VynFolderFixture::SetUp();
            folderReady = true;
            display = vyn3SystemDispCreate();
            ASSERT_NE(display, nullptr);
        }
        // The frame clock the system display counts by: a 60-frame second.
        frameStartTime = 5000000;
        h.afterTasks = [] { frameStartTime += 17; };
        display->hideTimer();
        networkErrorScreenId = 0;
        networkPendingErrorCode = 0;
        arcadePlayState.cardPlayer.waitingPenalty = {};
        arcadePlayState.reset();
        menuResumeState = MenuResumeState{};
        mainMenuStartCursorRequest = 0;
        fadeLevel = 0.0f;
        matchSettings.matchKind = MatchKind::Ordinary;
        Nubi::Main::matchReturnSceneId = SceneId::None;
    }
    void TearDown() override
    {
        matchSettings.matchKind = MatchKind::Ordinary;
        Nubi::Main::matchReturnSceneId = SceneId::None;
        mainMenuStartCursorRequest = 0;
        menuResumeState = MenuResumeState{};
        fadeLevel = 0.0f;
        VynFolderFixture::TearDown();
    }

    ErrorInet* start(int32_t kind)
    {
        return open([kind] {
            networkErrorScreenId = kind;
            networkPendingErrorCode = -20;
        });
    }
    // The screen a result of the network's queue opens (the queue chooses its kind).
    ErrorInet* startAfterResult(int32_t code, int32_t level)
    {
        return open([&] { results.push(code, level); });
    }
    ErrorInet* open(const std::function<void()>& setEntryValues)
    {
        if (screen) {
            TaskBase::kill(screen);
            h.frame();
        }
        results = NetworkResult{};
        setEntryValues();
        h.sceneRequests.clear();
        h.texts.clear();
        h.sounds.clear();
        screen = new ErrorInet(nullptr);
        h.adopt(screen);
        return screen;
    }
    // The error-table messages put on the panel, in order, repeats folded.
    std::vector<int32_t> messages() const
    {
        std::vector<int32_t> out;
        for (const MenuHarness::TextPut& t : h.texts)
            if (t.cast == "tuushin_panel_sysfont" && (out.empty() || out.back() != t.column)) out.push_back(t.column);
        return out;
    }
    // Press OK whenever it takes a press, until the screen asks for a scene.
    bool pressOkUntilLeaving(int limit = 1200)
    {
        for (int i = 0; i < limit && h.sceneRequests.empty(); ++i) {
            if (screen->okEnabled && !screen->okPressed && (i & 1) == 0) h.hold(0, kDecide);
            else h.release(0, kDecide);
            h.frame();
        }
        h.release(0, kDecide);
        return !h.sceneRequests.empty();
    }

    MenuHarness h{17, 9};
    NetworkResult results;
    bool folderReady = false;
    Vyn3SystemDisp* display = nullptr;
    ErrorInet* screen = nullptr;
};

// The network error screen asks for sound-effect group 2 alone, added once, in the first
// free entry.
TEST_F(ErrorInetTest, ErrorScreenNeedsSoundEffectGroupTwoAlone)
{
    struct Case {
        const char* what;
        std::vector<int32_t> before;
        std::vector<int32_t> after;
    };
    NeededSeGroups needed;
    for (const Case& c : {Case{"an empty list", {}, {2, -1, -1, -1, -1, -1}},
                          Case{"group 2 listed already", {0, 2}, {0, 2, -1, -1, -1, -1}},
                          Case{"another group listed", {1}, {1, 2, -1, -1, -1, -1}}}) {
        SCOPED_TRACE(c.what);
        needed.set(c.before);
        start(0);
        EXPECT_EQ(needed.list(), c.after);
    }
}

TEST_F(ErrorInetTest, ErrorEveryKindShowsItsMessagesAndLeavesToItsScene)
{
    support::RecordingNetworkManager manager;
    support::ScopedNetworkManager scoped(&manager);
    for (const int32_t lives : {0, 1}) {
        for (const KindRow& row : kKinds) {
            SetUp();
            // A paid play's own match: its lives choose between the transit and game over.
            arcadePlayState.setFlag(ArcadePlayState::kPlayActive, true);
            arcadePlayState.lives = lives;
            start(row.kind);
            EXPECT_EQ(networkErrorScreenId, 0) << "the entry values are taken";
            EXPECT_EQ(networkPendingErrorCode, 0);
            ASSERT_TRUE(pressOkUntilLeaving()) << "kind " << row.kind << " lives " << lives;
            EXPECT_EQ(messages(), row.messages) << "kind " << row.kind;
            const int32_t exit = row.exit >= 0 ? row.exit : (lives > 0 ? SceneId::NetVsTransit : SceneId::GameOver);
            EXPECT_EQ(h.sceneRequests[0].scene, exit) << "kind " << row.kind << " lives " << lives;
            if (exit == SceneId::MainMenu) {
                EXPECT_EQ(mainMenuStartCursorRequest, 1) << row.kind;
                EXPECT_EQ(menuResumeState.cursor, 3) << row.kind;
                EXPECT_GE(manager.disconnectCalls, 1u) << row.kind;
            } else {
                EXPECT_EQ(manager.connectionOpen, 0) << row.kind;
            }
            EXPECT_GE(std::count(h.sounds.begin(), h.sounds.end(), kSeDecide), 1) << row.kind;
        }
    }
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

// A network match the online lobby started (the menus asked for the menu sequence back) goes
// back to the lobby while its player may play on: free play, or a paid play with lives. The
// online top menu takes the player on the connection still signed in; a connection that is
// gone leaves for the main menu's online panel, one half gone is closed first. A paid play
// without lives ends at game over, and the cabinet's own nationwide play keeps the transit.
// Outside a paid play the match is the lobby's even before the menus have marked it so: a
// peer lost while the standby room hands the match over to character select (the match set
// up as a network match, the menus' way back not yet asked for), or while it counts down (the
// match settings still those of an earlier game).
TEST_F(ErrorInetTest, ErrorLobbyMatchGoesBackToTheLobbyWhileItsPlayerPlaysOn)
{
    enum Link { kSignedIn, kGone, kHalfGone };
    struct Row {
        const char* what;
        int32_t returnScene;  // what the menus that started the match asked for
        bool paid;
        int32_t lives;
        Link link;
        int32_t kind;
        std::vector<int32_t> messages;
        int32_t exit;
        bool stillOpen;  // the connection is left as the lobby's
        int32_t matchKind = MatchKind::Network;
    };
    const Row rows[] = {
        {"nationwide, lives", SceneId::GameOver, true, 2, kSignedIn, 5, {2}, SceneId::NetVsTransit, false},
        {"nationwide, no lives", SceneId::GameOver, true, 0, kSignedIn, 5, {2}, SceneId::GameOver, false},
        {"lobby, free", SceneId::MainMenu, false, 0, kSignedIn, 5, {2}, SceneId::MenuOnlineTop, true},
        {"lobby, free, countdown", SceneId::MainMenu, false, 0, kSignedIn, 1, {25}, SceneId::MenuOnlineTop, true},
        {"lobby, free, penalty", SceneId::MainMenu, false, 0, kSignedIn, 12, {24}, SceneId::MenuOnlineTop, true},
        {"lobby, paid, lives", SceneId::MainMenu, true, 1, kSignedIn, 5, {2}, SceneId::MenuOnlineTop, true},
        {"lobby, paid, no lives", SceneId::MainMenu, true, 0, kSignedIn, 5, {2}, SceneId::GameOver, false},
        {"lobby, free, gone", SceneId::MainMenu, false, 0, kGone, 5, {2}, SceneId::MainMenu, false},
        {"lobby, paid, lives, gone", SceneId::MainMenu, true, 2, kGone, 1, {25}, SceneId::MainMenu, false},
        {"lobby, free, half gone", SceneId::MainMenu, false, 0, kHalfGone, 5, {2, 5, 6}, SceneId::MainMenu, false},
        {"lobby, free, disconnect", SceneId::MainMenu, false, 0, kSignedIn, 0, {25, 5, 6}, SceneId::MainMenu, false},
        {"lobby, free, hand-over", SceneId::None, false, 0, kSignedIn, 1, {25}, SceneId::MenuOnlineTop, true},
        {"lobby, free, countdown", SceneId::None, false, 0, kSignedIn, 1, {25}, SceneId::MenuOnlineTop, true,
         MatchKind::Ordinary},
        {"lobby, free, hand-over, gone", SceneId::None, false, 0, kGone, 1, {25}, SceneId::MainMenu, false},
        {"paid, own match, lives", SceneId::None, true, 1, kSignedIn, 1, {25}, SceneId::NetVsTransit, false},
    };
    for (const Row& row : rows) {
        SetUp();
        support::RecordingNetworkManager manager;
        support::ScopedNetworkManager scoped(&manager);
        manager.connectionKind = NetworkManager::kConnectionInternet;
        manager.phase = row.link == kGone ? NetworkManager::kPhaseIdle : NetworkManager::kPhaseRunning;
        manager.connectionOpen = row.link == kSignedIn ? 1 : 0;
        matchSettings.matchKind = row.matchKind;
        Nubi::Main::matchReturnSceneId = row.returnScene;
        arcadePlayState.setFlag(ArcadePlayState::kPlayActive, row.paid);
        arcadePlayState.lives = row.lives;
        start(row.kind);
        ASSERT_TRUE(pressOkUntilLeaving()) << row.what;
        EXPECT_EQ(messages(), row.messages) << row.what;
        EXPECT_EQ(h.sceneRequests[0].scene, row.exit) << row.what;
        if (row.exit == SceneId::MainMenu) {
            EXPECT_EQ(mainMenuStartCursorRequest, 1) << row.what;
            EXPECT_EQ(menuResumeState.cursor, 3) << row.what;
        }
        // Only a connection left standing is closed; the one the lobby goes on with is not.
        const bool closes = row.messages.size() == 3;
        EXPECT_EQ(manager.disconnectCalls > 0, closes) << row.what;
        if (!closes) {
            EXPECT_EQ(manager.connectionOpen == 1, row.stillOpen) << row.what;
        }
        TaskBase::kill(screen);
        h.frame();
        screen = nullptr;
    }
}

// A match this side ended at its third drawn game: the explanation, read from the error table
// the game loads, says that the draws ended it and what was booked (a rated match's loss, an
// unrated match's nothing), and claims no lost link and no opponent out of reach.
TEST_F(ErrorInetTest, ErrorThirdDrawSaysTheDrawsEndedTheMatchAndWhatWasBooked)
{
    support::RecordingNetworkManager manager;
    support::ScopedNetworkManager scoped(&manager);
    ResText table(nullptr);
    ASSERT_TRUE(table.load("vost/text/error/errorJapanese.mtx"));
    struct Row {
        const char* what;
        int32_t code;
        std::vector<std::u16string> says;
    };
    const Row rows[] = {
        {"rated, booked as a loss", -23, {u"Three drawn games", u"rating", u"loss"}},
        {"unrated, nothing booked", -24, {u"Three drawn games", u"No win or loss"}},
    };
    for (const Row& row : rows) {
        SetUp();
        startAfterResult(row.code, NetworkResult::kLevelCutOther);
        ASSERT_TRUE(h.runUntil([&] { return !messages().empty() && screen->errorState == 3; }, 120)) << row.what;
        const auto put = std::find_if(h.texts.rbegin(), h.texts.rend(), [](const MenuHarness::TextPut& t) {
            return t.cast == "tuushin_panel_sysfont";
        });
        char16_t words[256] = {};
        ASSERT_TRUE(MessageText::textCopyStripped(words, 256, table.message(put->row, put->column), table.textEnd()))
            << row.what;
        const std::u16string shown(words);
        for (const std::u16string& part : row.says)
            EXPECT_NE(shown.find(part), std::u16string::npos) << row.what << ": message " << put->column;
        for (const char16_t* claim : {u"reach", u"connection", u"online service", u"lost"})
            EXPECT_EQ(shown.find(claim), std::u16string::npos) << row.what << ": message " << put->column;
    }
}

// The explanation is put by its box's top-left corner with no offset of its own: the line is
// centred on the panel, which stands in the middle of the 1920-wide screen, and its middle
// lies in the panel's lower part, clear of the countdown at the top.
TEST_F(ErrorInetTest, ErrorMessageStandsCentredOnThePanel)
{
    support::RecordingNetworkManager manager;
    support::ScopedNetworkManager scoped(&manager);
    start(2);
    for (int i = 0; i < 30 && messages().empty(); ++i) h.frame();
    const auto put = std::find_if(h.texts.begin(), h.texts.end(),
                                  [](const MenuHarness::TextPut& t) { return t.cast == "tuushin_panel_sysfont"; });
    ASSERT_NE(put, h.texts.end());
    EXPECT_NEAR(put->x, 960.0f, 1.0f);
    // The panel spans 240 to 720 from the top; the countdown takes its upper fifth.
    EXPECT_GT(put->y, 440.0f);
    EXPECT_LT(put->y, 700.0f);
}

TEST_F(ErrorInetTest, ErrorKindTwoShowsItsMessageWithOkHiddenForAFrameFirst)
{
    start(2);
    ASSERT_TRUE(h.runUntil([&] { return screen->errorState == 7; }, 60));
    EXPECT_EQ(screen->okEnabled, 0);
    EXPECT_EQ(messages(), (std::vector<int32_t>{2}));
    h.frame();
    h.frame();
    EXPECT_EQ(screen->okEnabled, 1);
    EXPECT_EQ(screen->errorState, 9);
}

TEST_F(ErrorInetTest, ErrorKindOneMovesOnByItselfWhenTheCountdownRunsOut)
{
    support::RecordingNetworkManager manager;
    support::ScopedNetworkManager scoped(&manager);
    // A paid play's own match, with lives left: the transit.
    arcadePlayState.setFlag(ArcadePlayState::kPlayActive, true);
    arcadePlayState.lives = 2;
    start(1);
    ASSERT_TRUE(h.runUntil([&] { return screen->errorState == 3; }, 60));
    h.frame();
    EXPECT_TRUE(display->isTimerShown());
    EXPECT_EQ(display->shownSeconds(), 5);
    EXPECT_EQ(display->timerAnchor(), 9);
    ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 5 * 60 + 200));
    EXPECT_EQ(h.sceneRequests[0].scene, SceneId::NetVsTransit);
    EXPECT_EQ(manager.endMatchCalls, 1u);
    EXPECT_FALSE(manager.lastEndMatchResult);
}

TEST_F(ErrorInetTest, ErrorKindsThreeToElevenWaitForOkHoweverLong)
{
    start(7);
    ASSERT_TRUE(h.runUntil([&] { return screen->errorState == 5; }, 60));
    h.frames(10 * 60);
    EXPECT_TRUE(h.sceneRequests.empty()) << "the countdown is shown but not used";
    EXPECT_EQ(screen->errorState, 5);
}

TEST_F(ErrorInetTest, ErrorBusyNetworkShowsMessageTwentyOneAndTheIconUntilIdle)
{
    support::RecordingNetworkManager manager;
    manager.busy = 1;
    support::ScopedNetworkManager scoped(&manager);
    start(3);
    EXPECT_EQ(screen->startedBusy, 1);
    ASSERT_TRUE(h.runUntil([&] { return screen->errorState == 1; }, 60));
    EXPECT_EQ(messages(), (std::vector<int32_t>{21}));
    EXPECT_EQ(screen->okEnabled, 0);
    ASSERT_NE(screen->busyIcon, nullptr);
    EXPECT_EQ(screen->busyIcon->iconState, NetworkIndicator::kAppearing);
    // A decide while OK is off does nothing: no sound, no press.
    h.hold(0, kDecide);
    h.frame();
    h.release(0, kDecide);
    h.frames(30);
    EXPECT_EQ(std::count(h.sounds.begin(), h.sounds.end(), kSeDecide), 0);
    EXPECT_EQ(screen->okPressed, 0);
    EXPECT_EQ(screen->busyIcon->iconState, NetworkIndicator::kLooping);
    EXPECT_EQ(screen->errorState, 1);
    manager.busy = 0;
    h.frame();
    EXPECT_EQ(screen->busyIcon->iconState, NetworkIndicator::kDisappearing);
    EXPECT_EQ(messages(), (std::vector<int32_t>{21, 2}));
    EXPECT_EQ(screen->okEnabled, 1);
}

TEST_F(ErrorInetTest, ErrorWaitForANetworkThatStaysBusyEndsAfterSixHundredFrames)
{
    support::RecordingNetworkManager manager;
    manager.busy = 1;
    support::ScopedNetworkManager scoped(&manager);
    start(0);
    ASSERT_TRUE(h.runUntil([&] { return screen->errorState == 1; }, 60));
    h.frames(598);
    EXPECT_EQ(screen->errorState, 1);
    h.frames(2);
    EXPECT_EQ(screen->errorState, 9) << "on as if idle";
    ASSERT_TRUE(pressOkUntilLeaving(3000));
    EXPECT_EQ(h.sceneRequests[0].scene, SceneId::MainMenu);
}

TEST_F(ErrorInetTest, ErrorAppliesAWaitingPenaltyAndSavesIt)
{
    ScopedCabinetFolder folder;
    struct Row {
        uint8_t state;
        uint8_t points;
        int32_t rule;
        int32_t message;
        uint16_t rating;  // the saved rating of the play's rule
        uint8_t penaltyBit;
    };
    // The built-in rule: one point a disconnect, a penalty at one point, 32 off, not below 1000.
    const Row rows[] = {
        {1, 0, 1, 27, 1468, 0},  // classic lowered
        {2, 0, 0, 27, 1568, 0},  // Blaze lowered
        {2, 0, 1, 27, 1500, 0},  // Blaze lowered, the classic rating shown
        {3, 0, 1, 26, 1500, 0},  // an unknown state is no penalty
        {1, 254, 1, 27, 1468, 0},
        {1, 255, 1, 27, 1468, 0},  // the points stop at 255: a wrap to 0 would spare the rating
    };
    for (const Row& row : rows) {
        SetUp();
        playerTableClear();
        playerSaveCreate(77, u"Rec");
        arcadePlayState.rule = row.rule;
        arcadePlayState.lives = 1;
        arcadePlayState.cardPlayer.waitingPenalty = {1, row.state, row.points, 1500, 1600};
        const size_t writesBefore = h.saveWrites.size();
        start(12);
        ASSERT_TRUE(h.runUntil([&] { return screen->errorState == 3; }, 60));
        EXPECT_EQ(messages(), (std::vector<int32_t>{row.message})) << int(row.state);
        EXPECT_EQ(arcadePlayState.cardPlayer.waitingPenalty.waiting, 0);
        const PlayerSaveNet& net = playerTable.entries[0].net;
        EXPECT_EQ(net.rating, row.rating) << int(row.state);
        EXPECT_EQ(net.onlineFlags & 1, row.penaltyBit);
        h.frame();
        EXPECT_GT(h.saveWrites.size(), writesBefore) << "the penalty is saved data";
    }
    // With the online-service manager running (its game-server client up) and no failed
    // request, the update waits.
    SetUp();
    arcadePlayState.cardPlayer.waitingPenalty = {1, 1, 0, 1500, 1600};
    KestoManager running;
    running.gsClient = new ux::kesto::GsMain;
    KestoManager* previous = kestoManager;
    kestoManager = &running;
    start(12);
    ASSERT_TRUE(h.runUntil([&] { return screen->errorState == 3; }, 60));
    EXPECT_EQ(messages(), (std::vector<int32_t>{24}));
    EXPECT_EQ(arcadePlayState.cardPlayer.waitingPenalty.waiting, 1);
    running.saveFailed = 1;
    start(12);
    ASSERT_TRUE(h.runUntil([&] { return screen->errorState == 3; }, 60));
    EXPECT_EQ(messages(), (std::vector<int32_t>{27})) << "a failed save lets the update apply";
    EXPECT_EQ(running.saveFailed, 0) << "the flag is consumed by the test";
    kestoManager = previous;
    PlayerSaveFile::shutdown();
    playerTableClear();
}

TEST_F(ErrorInetTest, ErrorSecondOkAfterTheExitWasChosenChangesNothing)
{
    start(3);
    ASSERT_TRUE(pressOkUntilLeaving());
    const size_t requests = h.sceneRequests.size();
    const int32_t next = screen->nextScene;
    TaskHandle alive;
    alive.set(screen);
    h.hold(0, kDecide);
    h.frame();
    h.release(0, kDecide);
    h.frames(5);
    // The screen may be gone by now: its exit is read only while it lives.
    if (alive.get()) {
        EXPECT_EQ(screen->nextScene, next);
    }
    EXPECT_EQ(h.sceneRequests.size(), requests);
}

} // namespace
} // namespace error_inet_test
