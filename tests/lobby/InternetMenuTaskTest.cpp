// The online top menu driven headless through the menu sequence (screen 9) and as scene 19,
// with the online test kit in place of the online service: the road in (connect, home
// region, one-time notice), the panels, the sign-in check, back with its question, the
// failures and the waits that must end.

#include "lobby/InternetMenuPopupConnectInternet.h"
#include "lobby/InternetMenuPopupDisconnectMainMenu.h"
#include "lobby/InternetMenuPopupShussinchiMainMenu.h"
#include "lobby/InternetMenuTask.h"
#include "ranking/NubinubiBSTask.h"
#include "graphic/Fade.h"
#include "match/InGameScene.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupLayer.h"
#include "graphic/Flitmark/Layer.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/shell/SceneTable.h"
#include "runtime/PlayerSaveFile.h"
#include "support/MenuHarness.h"
#include "support/ScopedCabinetFolder.h"
#include "support/ScopedNetworkManager.h"
#include "support/GameServerStandIn.h"
#include "support/KestoTestKeys.h"
#include "platform/vyn/VynTest.h"
#include "online/KestoManager.h"
#include "support/ScriptedBusy.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace internet_menu_task_test {
namespace {

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kBack = OutgameTask::kButtonBack, kRight = 0x10, kLeft = 0x20,
                   kDown = 0x80;
constexpr uint32_t kNoticeBit = 1u << 4, kHomeBit = 1u << 8;
constexpr int32_t kScreenBack = 31;

// One run of the menu: the kit's service installed and a harness (destroyed first, so the
// screen goes while the service it knows is still there).
struct World {
    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed{&network};
    MenuHarness harness{SceneId::MenuOnlineTop, SceneId::MainMenu};
};

class TopMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<World>();
        seq = nullptr;
        scene = nullptr;
        opened.clear();
        std::memset(&playerTable, 0, sizeof playerTable);
        internetMenuLastCursor = 0;
        internetMenuTransition = 0;
        clubRuleFamily = 0;
        roomSettingsSaved = true;
        Nubi::Main::matchReturnSceneId = SceneId::None;
        fadeLevel = 0.0f;
        systemTextLoad();
        // The frame loop updates the network manager once a frame.
        h().afterTasks = [this] { net().update(); };
    }
    void TearDown() override
    {
        if (world) world->harness.afterTasks = nullptr;
        world.reset();
        systemTextFree();
        fadeLevel = 0.0f;
    }
    // A fresh run for the next case of a table.
    void fresh()
    {
        TearDown();
        SetUp();
    }
    MenuHarness& h() const { return world->harness; }
    support::ScriptedNetworkManager& net() const { return world->network; }

    // The kit's service already connected and running, as after an earlier visit.
    void connectFirst()
    {
        ASSERT_TRUE(net().connect(NetworkManager::kConnectionInternet));
        for (int frame = 0; frame < 10 && net().phase != NetworkManager::kPhaseRunning; ++frame) net().update();
        ASSERT_EQ(net().phase, NetworkManager::kPhaseRunning);
    }

    void startInSequence()
    {
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenOnlineTop);
        h().adopt(seq);
    }
    InternetMenuTask* menu() const
    {
        if (!seq) return scene;
        return dynamic_cast<InternetMenuTask*>(seq->currentScreen());
    }
    // Frames until the menu takes buttons (no popup, input on, nothing pending); records the
    // popups opened on the way.
    bool runToIdle(int limit = 2400)
    {
        return h().runUntil(
            [&] {
                notePopup();
                InternetMenuTask* m = menu();
                return m && m->state == OutgameTask::kStateInput && m->openIndex < 0 && m->inputEnabled &&
                       !m->pressPending && m->authStep.state == InternetAuthStep::kIdle;
            },
            limit);
    }
    // A sequence opens the top menu on its first panel; the player walks to `panel` with the
    // shortest presses the panel grid allows.
    void moveCursorTo(int32_t panel)
    {
        static const std::vector<uint32_t> roads[InternetMenuTask::kPanels] = {
            {}, {kRight}, {kDown}, {kDown, kRight}, {kLeft}};
        ASSERT_EQ(menu()->cursor, 0);
        for (uint32_t key : roads[panel]) {
            press(key);
            ASSERT_TRUE(h().runUntil([&] { return !menu()->pressPending; }, 120));
        }
        ASSERT_EQ(menu()->cursor, panel);
    }
    // From the idle top menu with the cursor on the station: into the broadcast-station
    // browser, which finds no lists on this service; its error popup, once closed, goes back
    // and a new top menu comes in. This is how the menu comes to remember a panel.
    void visitStationAndComeBack()
    {
        ASSERT_EQ(menu()->cursor, InternetMenuTask::kPanelStation);
        press(kDecide);
        EXPECT_TRUE(h().runUntil([&] { return h().played("nubinubibs_panel", "next_on"); }, 120));
        ASSERT_TRUE(h().runUntil(
            [&] {
                auto* station = dynamic_cast<NubinubiBSTask*>(seq->currentScreen());
                return station && station->openIndex == NubinubiBSTask::kPopupError && station->popupEntered;
            },
            900));
        h().frames(30);
        h().animations.clear();
        press(kDecide);
        ASSERT_TRUE(h().runUntil([&] { return seq->topId() == MainMenuSeq::kScreenOnlineTop && menu(); }, 600));
    }
    void notePopup()
    {
        InternetMenuTask* m = menu();
        if (m && m->openIndex >= 0 && (opened.empty() || opened.back() != m->openIndex)) opened.push_back(m->openIndex);
    }
    // Frames until popup `index` is open and takes input.
    bool runToPopup(int32_t index, int limit = 600)
    {
        return h().runUntil(
            [&] {
                notePopup();
                InternetMenuTask* m = menu();
                return m && m->openIndex == index && m->popupEntered && !m->currentPopup()->animating;
            },
            limit);
    }
    void press(uint32_t button)
    {
        h().hold(0, button);
        h().frame();
        notePopup();
        h().release(0, button);
        h().frame();
        notePopup();
    }
    // Close the popups on the road in the way a player does: SUBMIT on the home region,
    // decide on a notice.
    void answerRoadPopups(int limit = 2400)
    {
        for (int step = 0; step < 6; ++step) {
            h().runUntil(
                [&] {
                    notePopup();
                    InternetMenuTask* m = menu();
                    if (!m) return false;
                    if (m->openIndex < 0)
                        return m->state == OutgameTask::kStateInput && m->inputEnabled && !m->pressPending;
                    return m->popupEntered && m->openIndex != InternetMenuTask::kPopupConnect &&
                           !m->currentPopup()->animating;
                },
                limit);
            InternetMenuTask* m = menu();
            if (!m || m->openIndex < 0) return;
            if (m->openIndex == InternetMenuTask::kPopupHomeRegion) press(kDown);
            press(kDecide);
        }
    }
    // From here on every object of the connection stays busy after its next operation: a
    // stop never finishes.
    void neverFinish()
    {
        if (auto* auth = net().scriptedAuthentication()) auth->script.frames = support::ScriptedBusy::kForever;
        if (auto* matching = net().scriptedMatching()) matching->script.frames = support::ScriptedBusy::kForever;
        if (auto* store = net().scriptedDataStore()) store->script.frames = support::ScriptedBusy::kForever;
    }
    bool soundPlayed(int32_t id) const { return std::count(h().sounds.begin(), h().sounds.end(), id) > 0; }

    std::unique_ptr<World> world;
    MainMenuSeq* seq = nullptr;
    InternetMenuTask* scene = nullptr;
    std::vector<int32_t> opened;
};

// The road in, by what the player's data and the service say: which popups open in turn,
// whether the notice bit ends set, and whether the menu then takes buttons.
TEST_F(TopMenuTest, RoadInOpensThePopupsTheVisitNeeds)
{
    struct Case {
        const char* name;
        bool connected;
        bool homeKnown;
        bool noticeSeen;
        std::vector<int32_t> popups;
    } cases[] = {
        {"first visit", false, false, false, {0, 1, 3}},
        {"home region known", false, true, false, {0, 3}},
        {"returning player", false, true, true, {0}},
        {"no region, notice seen", false, false, true, {0, 1}},
        // Nothing closes, so the notice waits for the next connection.
        {"already connected", true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ScopedCabinetFolder folder;
        playerTableClear();
        playerSaveCreate(7, u"Top");
        if (c.connected) connectFirst();
        playerTable.entries[0].game.profileFlags = c.homeKnown ? kHomeBit : 0;
        playerTable.entries[0].game.noticeBits = c.noticeSeen ? kNoticeBit : 0;
        startInSequence();
        answerRoadPopups();
        ASSERT_TRUE(runToIdle());
        EXPECT_EQ(opened, c.popups);
        const bool noticeShown = std::count(c.popups.begin(), c.popups.end(), 3) > 0;
        EXPECT_EQ((playerTable.entries[0].game.noticeBits & kNoticeBit) != 0, c.noticeSeen || noticeShown);
        // What changed reaches the save writer: the notice once shown, the region chosen.
        if (noticeShown || (!c.homeKnown && !c.connected)) {
            ASSERT_FALSE(h().saveWrites.empty());
            PlayerTableEntry saved{};
            PlayerSaveFile::LoadReport report;
            ASSERT_TRUE(PlayerSaveFile::decodePayload(h().saveWrites.back().data(), h().saveWrites.back().size(),
                                                      u"Top", &saved, &report));
            EXPECT_EQ((saved.game.noticeBits & kNoticeBit) != 0, c.noticeSeen || noticeShown);
            EXPECT_NE(saved.game.profileFlags & kHomeBit, 0u);
        }
        EXPECT_EQ(net().phase, NetworkManager::kPhaseRunning);
        EXPECT_TRUE(net().isInternetConnection());
        EXPECT_EQ(seq->topId(), MainMenuSeq::kScreenOnlineTop);
        // A chosen region is marked, so the next connection does not ask again.
        if (!c.homeKnown && !c.connected) {
            EXPECT_NE(playerTable.entries[0].game.profileFlags & kHomeBit, 0u);
        }
        EXPECT_FALSE(roomSettingsSaved);
        EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
        world.reset();
        PlayerSaveFile::shutdown();
    }
}

// A refused authentication disconnects fully and the menu goes back to the main menu with
// its memory reset; no error screen.
TEST_F(TopMenuTest, FailedConnectionLeavesBackwards)
{
    net().authenticationScript.succeeds = false;
    // What an earlier visit left: the new visit forgets it.
    internetMenuLastCursor = 3;
    internetMenuTransition = 3;
    playerTable.entries[0].game.noticeBits = kNoticeBit;
    startInSequence();
    ASSERT_TRUE(h().runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; }, 1200));
    EXPECT_TRUE(net().isIdle());
    EXPECT_GE(net().disconnectCalls, 1u);
    EXPECT_EQ(internetMenuLastCursor, 0);
    EXPECT_EQ(internetMenuTransition, 0);
    EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::MainMenu);
}

// With no online service running (nothing listens where the game server should be) the
// platform's sign-in is refused: the connection ends and the menu goes back to the main menu,
// without the home-region window of a first visit ever opening.
TEST_F(TopMenuTest, WithoutTheOnlineServiceTheSignInIsRefusedAndTheMainMenuComesBack)
{
    ScopedCabinetFolder folder;
    standin::GameServerStandIn absent{standInKeys(defaultTitleConfig())};
    ASSERT_TRUE(absent.start());
    const uint16_t port = absent.port();
    absent.stop();
    std::ofstream(folder.folder() + "cabinet_settings.txt") << "game_server_port = " << port << "\n";
    VynTest::reset(folder.folder().c_str());
    KestoManager manager;
    manager.update();
    ASSERT_NE(manager.gsClient, nullptr);
    kestoManager = &manager;
    net().platformAuthentication = true;
    playerTableClear();
    playerSaveCreate(7, u"Top");  // a first visit: no home region, no notice seen
    startInSequence();
    const bool back = h().runUntil(
        [&] {
            notePopup();
            manager.update();
            return seq->topId() == MainMenuSeq::kScreenMainMenu;
        },
        3000);
    kestoManager = nullptr;
    ASSERT_TRUE(back);
    EXPECT_EQ(opened, std::vector<int32_t>{0}) << "only the connecting logo opened";
    EXPECT_TRUE(net().isIdle());
    EXPECT_GE(net().disconnectCalls, 1u);
    EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::MainMenu);
    world.reset();
}

// The sign-in at the lab's game server (the stand-in, answering as the lab does) on a first
// visit: connected, the home region chosen and the notice seen, every store of the way holds
// the platform user's own data under the platform user's name, so a restart finds it as theirs.
TEST_F(TopMenuTest, TheLabsSignInKeepsThePlatformUsersSaveAsTheirs)
{
    ScopedCabinetFolder folder;
    standin::GameServerStandIn server{standInKeys(defaultTitleConfig())};
    ASSERT_TRUE(server.start());
    std::ofstream(folder.folder() + "cabinet_settings.txt") << "game_server_port = " << server.port() << "\n";
    VynTest::reset(folder.folder().c_str());
    KestoManager manager;
    manager.update();
    ASSERT_NE(manager.gsClient, nullptr);
    kestoManager = &manager;
    // The frame loop updates the manager once a frame. Its requests take real time at the
    // stand-in, while the harness runs frames as fast as it can: while one is on its way the
    // frames keep the game's pace, so that the connect popup's 3600-frame wait lasts its
    // minute and the slow answer of a loaded machine still comes within it.
    h().afterTasks = [&] {
        net().update();
        manager.update();
        for (int slot = 0; slot < KestoManager::kRequestSlots; ++slot) {
            if (manager.slotFree(slot)) continue;
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            break;
        }
    };
    net().platformAuthentication = true;
    playerTableClear();
    playerSaveCreate(7, u"Top");
    playerTable.entries[0].game.trophyDates[5] = 0x600DDA7Eu;
    playerTable.entries[0].net.ratedWins = 77;
    startInSequence();
    answerRoadPopups();
    const bool idle = runToIdle();
    h().afterTasks = [this] { net().update(); };
    kestoManager = nullptr;
    ASSERT_TRUE(idle);
    EXPECT_EQ(opened, (std::vector<int32_t>{0, 1, 3})) << "connected, then the region and the notice";
    EXPECT_TRUE(net().isInternetConnection());
    EXPECT_EQ(std::u16string(playerTable.entries[0].firstName), u"Top");
    ASSERT_FALSE(h().saveWrites.empty());
    for (const std::vector<uint8_t>& payload : h().saveWrites) {
        PlayerTableEntry saved{};
        ASSERT_TRUE(PlayerSaveFile::decodePayload(payload.data(), payload.size(), u"Top", &saved, nullptr))
            << "a store held another player's data";
        EXPECT_EQ(saved.game.trophyDates[5], 0x600DDA7Eu);
        EXPECT_EQ(saved.net.ratedWins, 77);
    }
    world.reset();
    server.stop();
}

// Back asks; "no" (and back on the question) keeps the menu and the connection, "yes"
// disconnects and goes back.
TEST_F(TopMenuTest, BackAsksAndOnlyYesDisconnects)
{
    playerTable.entries[0].game.profileFlags = kHomeBit;
    playerTable.entries[0].game.noticeBits = kNoticeBit;
    startInSequence();
    answerRoadPopups();
    ASSERT_TRUE(runToIdle());
    // A visit to the station and back leaves the menu remembering its panel.
    moveCursorTo(InternetMenuTask::kPanelStation);
    visitStationAndComeBack();
    ASSERT_TRUE(runToIdle());
    ASSERT_EQ(menu()->cursor, InternetMenuTask::kPanelStation);
    ASSERT_EQ(internetMenuLastCursor, InternetMenuTask::kPanelStation);

    struct Answer {
        const char* name;
        std::vector<uint32_t> keys;
    } stays[] = {{"no", {kDecide}}, {"back", {kBack}}};
    for (const Answer& answer : stays) {
        SCOPED_TRACE(answer.name);
        h().sounds.clear();
        press(kBack);
        ASSERT_TRUE(runToPopup(InternetMenuTask::kPopupDisconnect));
        for (uint32_t key : answer.keys) press(key);
        ASSERT_TRUE(runToIdle());
        EXPECT_EQ(menu()->cursor, InternetMenuTask::kPanelStation);
        EXPECT_EQ(seq->topId(), MainMenuSeq::kScreenOnlineTop);
        EXPECT_EQ(net().phase, NetworkManager::kPhaseRunning);
        EXPECT_TRUE(soundPlayed(73));
    }

    press(kBack);
    ASSERT_TRUE(runToPopup(InternetMenuTask::kPopupDisconnect));
    press(kRight);  // onto "yes"
    // A move after answering does nothing: answer first, then try to move.
    press(kDecide);
    auto* question = static_cast<InternetMenuPopupDisconnectMainMenu*>(menu()->popups[InternetMenuTask::kPopupDisconnect]);
    EXPECT_FALSE(question->setCursor(0));
    ASSERT_TRUE(h().runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; }, 600));
    EXPECT_TRUE(net().isIdle());
    EXPECT_EQ(internetMenuLastCursor, 0);
    EXPECT_EQ(internetMenuTransition, 0);
}

// Decide on each panel: where it leads, what the statics hold, whether the sign-in runs.
TEST_F(TopMenuTest, PanelsLeadWhereTheyShould)
{
    struct Case {
        int32_t panel;
        bool sessionValid;
        int32_t screen;  // -1: the menu stays
        int32_t family;
    } cases[] = {
        {0, true, 12, 0}, {1, true, 15, 1}, {1, false, -1, 0}, {2, true, -1, 0},
        {2, false, -1, 0}, {3, true, 4, 0}, {4, true, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << " valid " << c.sessionValid);
        fresh();
        connectFirst();
        net().scriptedAuthentication()->sessionValid = c.sessionValid;
        const uint32_t checksBefore = net().scriptedAuthentication()->sessionChecks;
        playerTable.entries[0].game.noticeBits = kNoticeBit;
        startInSequence();
        ASSERT_TRUE(runToIdle());
        moveCursorTo(c.panel);
        h().sounds.clear();
        press(kDecide);
        EXPECT_TRUE(soundPlayed(72));
        const bool signIn = c.panel == 1 || c.panel == 2;
        if (c.screen >= 0) {
            ASSERT_TRUE(h().runUntil([&] { return seq->topId() == c.screen; }, 600));
            EXPECT_EQ(internetMenuLastCursor, c.panel);
            EXPECT_EQ(internetMenuTransition, 3);
        } else {
            ASSERT_TRUE(runToIdle(600));
            EXPECT_EQ(seq->topId(), MainMenuSeq::kScreenOnlineTop);
            EXPECT_EQ(menu()->cursor, c.panel);
        }
        EXPECT_EQ(net().scriptedAuthentication()->sessionChecks - checksBefore, signIn ? 1u : 0u);
        EXPECT_EQ(clubRuleFamily, c.family);
    }
}

// A decide right after a cursor move leaves as soon as the decided panel's press and the
// panels' going-out have played: the others' resting loop ("loop_off", restarted by the move)
// shows nothing that must be seen to its end. The layouts make "press" 10 frames and
// "next_on" 16; the sequencer's change and the press hook add a few.
TEST_F(TopMenuTest, DecideAfterAMoveWaitsOnlyForPressAndGoingOut)
{
    constexpr uint32_t kPressFrames = 10, kNextOnFrames = 16, kChangeFrames = 6;
    connectFirst();
    playerTable.entries[0].game.noticeBits = kNoticeBit;
    startInSequence();
    ASSERT_TRUE(runToIdle());
    moveCursorTo(InternetMenuTask::kPanelStation);
    press(kRight);
    ASSERT_EQ(menu()->cursor, 0);
    ASSERT_TRUE(h().runUntil([&] { return !menu()->pressPending; }, 120));
    const uint32_t decided = h().frameCount();
    press(kDecide);
    ASSERT_TRUE(h().runUntil([&] { return seq->topId() == 12; }, 600));
    const uint32_t frames = h().frameCount() - decided;
    EXPECT_TRUE(h().played("puzzleleague_panel", "next_on"));
    EXPECT_GE(frames, kPressFrames + kNextOnFrames);
    EXPECT_LE(frames, kPressFrames + kNextOnFrames + kChangeFrames);
}

// The screen's press is done only when all five panels have ended their animations, a
// looping one after its first pass (the layout's resting loops are 10 frames).
TEST_F(TopMenuTest, APressWaitsForEveryPanelALoopForOnePass)
{
    constexpr int kLoopFrames = 10;
    connectFirst();
    playerTable.entries[0].game.noticeBits = kNoticeBit;
    startInSequence();
    ASSERT_TRUE(runToIdle());
    ASSERT_TRUE(h().runUntil([&] { return menu()->isPressAnimationDone(); }, 120)) << "the panels come to rest";
    Flitmark::LayerHandle panel = popupFindLayer(menu()->player, InternetMenuTask::panelLayer(InternetMenuTask::kPanelStation));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(popupPlay(panel, "loop_off"));
    ASSERT_TRUE(panel->loop);
    EXPECT_FALSE(menu()->isPressAnimationDone());
    int frames = 0;
    while (!menu()->isPressAnimationDone() && frames < 4 * kLoopFrames) {
        h().frame();
        ++frames;
    }
    EXPECT_GE(frames, kLoopFrames - 2) << "held for the loop's pass";
    EXPECT_LE(frames, kLoopFrames + 2);
}

// Coming back from a screen the menu led to: the panels play the "back in" pair on the panel
// left from; the main menu's start forgets it.
TEST_F(TopMenuTest, ComingBackPlaysBackInOnThePanelLeftFrom)
{
    connectFirst();
    playerTable.entries[0].game.noticeBits = kNoticeBit;
    startInSequence();
    ASSERT_TRUE(runToIdle());
    // A fresh visit comes in with the first panel lit ("in_on" is a layer's first pose, so it
    // may not be played again), the others unlit.
    EXPECT_FALSE(h().played("puzzleleague_panel", "in_off"));
    EXPECT_TRUE(h().played("nubinubibs_panel", "in_off"));
    moveCursorTo(InternetMenuTask::kPanelStation);
    visitStationAndComeBack();
    ASSERT_TRUE(h().runUntil([&] { return h().played("nubinubibs_panel", "back_in_on"); }, 600));
    EXPECT_TRUE(h().played("club_panel", "back_in_off"));
    ASSERT_TRUE(runToIdle());
    EXPECT_EQ(menu()->cursor, 4);
}

// Cursor moves follow the panel table on fresh presses and light the new panel.
TEST_F(TopMenuTest, CursorFollowsThePanelTable)
{
    connectFirst();
    playerTable.entries[0].game.noticeBits = kNoticeBit;
    startInSequence();
    ASSERT_TRUE(runToIdle());
    struct Move {
        uint32_t key;
        int32_t to;
    } moves[] = {{kRight, 1}, {kRight, 4}, {kDown, 3}, {kDown, 1}, {0x40, 3}, {0x20, 2}, {0x20, 4}, {kRight, 0}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.to);
        h().sounds.clear();
        press(m.key);
        EXPECT_EQ(menu()->cursor, m.to);
        EXPECT_TRUE(soundPlayed(75));
        EXPECT_TRUE(h().runUntil([&] { return !menu()->pressPending; }, 120));
        EXPECT_EQ(menu()->shownMessage, InternetMenuTask::panelMessage(m.to));
    }
}

// Run as scene 19 outside the sequencer: a panel that leads on fades out towards scene 1.
TEST_F(TopMenuTest, RunAsSceneNineteenFadesOutToSceneOne)
{
    connectFirst();
    playerTable.entries[0].game.noticeBits = kNoticeBit;
    TaskBase* root = sceneTable[19].factory(nullptr);
    scene = dynamic_cast<InternetMenuTask*>(root);
    ASSERT_NE(scene, nullptr) << "scene 19 makes the online top menu";
    h().adopt(root);
    ASSERT_TRUE(runToIdle());
    press(kDecide);
    ASSERT_TRUE(h().runUntil([&] { return !h().sceneRequests.empty(); }, 600));
    EXPECT_EQ(h().sceneRequests.front().scene, SceneId::Notice);
}

// The connect popup's time-out: a service that never stops being busy gives result 2 after
// 3600 frames, the time-out notice, a disconnect that is given up after its bound, and the
// way back.
TEST_F(TopMenuTest, ConnectTimeOutShowsTheNoticeAndLeaves)
{
    net().authenticationScript.frames = support::ScriptedBusy::kForever;
    playerTable.entries[0].game.noticeBits = kNoticeBit;
    startInSequence();
    ASSERT_TRUE(runToPopup(InternetMenuTask::kPopupTimeout, 3600 + 600));
    EXPECT_EQ(opened, (std::vector<int32_t>{0, 4}));
    press(kDecide);
    ASSERT_TRUE(h().runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; },
                           InternetMenuTask::kDisconnectWaitFrames + 600));
    EXPECT_GE(net().disconnectCalls, 1u);
}

// Every wait has an end: the kit's never-idle objects in each waiting state reach the
// failure path on a frame budget.
TEST_F(TopMenuTest, StallsEndInTheFailurePath)
{
    // The sign-in check that never answers: the menu turns input back on and stays.
    {
        SCOPED_TRACE("sign-in check");
        connectFirst();
        playerTable.entries[0].game.noticeBits = kNoticeBit;
        startInSequence();
        ASSERT_TRUE(runToIdle());
        moveCursorTo(InternetMenuTask::kPanelKakunin);
        net().scriptedAuthentication()->script.frames = support::ScriptedBusy::kForever;
        press(kDecide);
        ASSERT_TRUE(h().runUntil([&] { return menu()->authStep.state == InternetAuthStep::kChecking; }, 120));
        ASSERT_TRUE(runToIdle(InternetAuthStep::kCheckFrames + 300));
        EXPECT_EQ(seq->topId(), MainMenuSeq::kScreenOnlineTop);
    }
    // A refused check is tried for 300 frames, then fails.
    {
        SCOPED_TRACE("refused check");
        fresh();
        connectFirst();
        net().scriptedAuthentication()->refuseSessionChecks = -1;
        playerTable.entries[0].game.noticeBits = kNoticeBit;
        startInSequence();
        ASSERT_TRUE(runToIdle());
        moveCursorTo(InternetMenuTask::kPanelClub);
        press(kDecide);
        ASSERT_TRUE(runToIdle(InternetAuthStep::kRetryFrames + 200));
        EXPECT_GT(net().scriptedAuthentication()->sessionChecks, 250u);
        EXPECT_EQ(seq->topId(), MainMenuSeq::kScreenOnlineTop);
    }
    // The disconnect after a failed authentication that never ends: result -1 after 3600
    // frames all the same, and the menu goes back.
    {
        SCOPED_TRACE("disconnect after a failure");
        fresh();
        net().authenticationScript.succeeds = false;
        playerTable.entries[0].game.noticeBits = kNoticeBit;
        startInSequence();
        ASSERT_TRUE(h().runUntil(
            [&] {
                auto* connect =
                    menu() ? static_cast<InternetMenuPopupConnectInternet*>(menu()->popups[0]) : nullptr;
                return connect && connect->state == InternetMenuPopupConnectInternet::kDisconnect;
            },
            600));
        // From here on the service never finishes stopping.
        neverFinish();
        ASSERT_TRUE(h().runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; },
                               InternetMenuPopupConnectInternet::kTimeoutFrames + 600));
    }
    // "Yes" to disconnecting with a service that never finishes stopping.
    {
        SCOPED_TRACE("disconnect question");
        fresh();
        connectFirst();
        playerTable.entries[0].game.noticeBits = kNoticeBit;
        startInSequence();
        ASSERT_TRUE(runToIdle());
        neverFinish();
        press(kBack);
        ASSERT_TRUE(runToPopup(InternetMenuTask::kPopupDisconnect));
        press(kRight);
        press(kDecide);
        ASSERT_TRUE(h().runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; },
                               InternetMenuPopupDisconnectMainMenu::kWaitFrames + 600));
    }
}

} // namespace
} // namespace internet_menu_task_test
