// The league match standby in the menu sequence, frame by frame, against the kit's matching
// object: when the host starts and the guest follows, the ready marks, the way back, the
// countdown that is not acknowledged, the rules each side sets up with, the panels, the
// messages a hostile or broken peer could send, and the bounds of the waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "KitStandbyMatching.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/KitMatchingFace.h"
#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "lobby/InternetStandbyGreeting.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "match/InGameScene.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "menu/PopupLayer.h"
#include "online/MatchSettings.h"
#include "ranking/InternetStandbyPuzzleLeagueTask.h"
#include "ranking/LeagueStandbyMessage.h"
#include "ranking/RateUserData.h"
#include "rules/RuleOptions.h"
#include "runtime/PlayerTable.h"
#include "support/CastRect.h"
#include "support/GuideBarRect.h"
#include "support/MenuHarness.h"
#include "support/RecordingNetworkManager.h"
#include "support/ScopedNetworkManager.h"
#include "support/TempAssetRoot.h"

namespace internet_standby_puzzle_league_task_test {
namespace {

using ranking_test::KitStandbyMatching;
using Standby = InternetStandbyPuzzleLeagueTask;

constexpr int32_t kScreenLeagueStandby = 19;
constexpr int32_t kScreenLeagueWait = 17;

std::vector<uint8_t> bytesOf(const LeagueStandbyMessage& message)
{
    std::vector<uint8_t> bytes(LeagueStandbyMessage::kSize);
    message.write(bytes.data());
    return bytes;
}

LeagueStandbyMessage readyMessage(bool ready)
{
    LeagueStandbyMessage m;
    m.ready = ready ? 1 : 0;
    m.readyState = ready ? LeagueStandbyMessage::kReadyYes : LeagueStandbyMessage::kReadyNot;
    return m;
}

LeagueStandbyMessage commandMessage(uint8_t command, uint8_t rule = 0)
{
    LeagueStandbyMessage m;
    m.command = command;
    m.ruleFamily = rule;
    return m;
}

class LeagueStandbyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        fadeLevel = 0.0f;
        // The scene is not drawn here: the screen's before-draw step runs as a draw would.
        h.afterTasks = [this] {
            face.kit.update();
            for (int draw = 0; draw < drawsPerFrame; ++draw)
                if (Standby* s = screen()) s->onSceneDraw(s->scenePlayer);
        };
    }
    void TearDown() override
    {
        fadeLevel = 0.0f;
        // Every layer, cast, animation, text and picture the screen asked for is there.
        EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    }

    // The standby on side `local` with both players linked, built (the main menu gives it its
    // place, as the league wait does).
    void open(int local, bool opponentThere = true)
    {
        if (seq) {
            TaskBase::kill(seq);
            seq = nullptr;
            h.frame();
        }
        face.calls.clear();
        face.kit.sent.clear();
        face.linkBoth(local);
        face.kit.profiles[0] = ranking_test::standbyProfile(u"Host", 4, 6, 1500, 1, 2);
        face.kit.profiles[1] = ranking_test::standbyProfile(u"Guest", 4, 7, 1500, 0, 0);
        face.kit.profileReceived[local ^ 1] = opponentThere;
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h.adopt(seq);
        ASSERT_TRUE(h.runUntil([&] { return seq->currentScreen() && seq->currentScreen()->state == OutgameTask::kStateInput; }, 240));
        seq->requestScreen(kScreenLeagueStandby);
        seq->currentScreen()->state = OutgameTask::kStateLeave;
        ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 10));
    }
    // The same, waiting for input.
    void start(int local)
    {
        open(local);
        ASSERT_TRUE(h.runUntil(
            [&] {
                return screen() && screen()->standbyState == Standby::kWaiting && screen()->screenFlags == 3 &&
                       !screen()->pressPending && !screen()->panelRefresh;
            },
            400));
        face.kit.sent.clear();
    }
    Standby* screen() const { return seq ? dynamic_cast<Standby*>(seq->currentScreen()) : nullptr; }
    int other() const { return screen()->localIndex ^ 1; }
    void fromPeer(const LeagueStandbyMessage& message) { face.kit.deliver(other(), bytesOf(message)); }
    // The local player declares himself ready, and the message has gone.
    void readyUp()
    {
        h.press(OutgameTask::kButtonDecide);
        ASSERT_TRUE(h.runUntil([&] { return screen()->readyMark[screen()->localIndex] && !screen()->sendReadyRequest; }, 120));
    }
    // What the screen sent, read back.
    std::vector<LeagueStandbyMessage> sent() const
    {
        std::vector<LeagueStandbyMessage> out;
        for (const support::ScriptedMatching::SentMessage& s : face.kit.sent) {
            LeagueStandbyMessage m;
            EXPECT_TRUE(m.read(s.bytes.data(), s.bytes.size()));
            out.push_back(m);
        }
        return out;
    }
    int sentCommands(uint8_t command) const
    {
        int n = 0;
        for (const LeagueStandbyMessage& m : sent()) n += m.command == command;
        return n;
    }
    bool markLayerShown(int side) const
    {
        Flitmark::LayerHandle mark = screen()->layerLists->getLayer("mark_ok", side);
        return mark && !mark->isHidden() && popupIsCurrent(mark, "in");
    }
    int cell(const char* layerName, const char* castName) const
    {
        Flitmark::LayerHandle layer = popupFindLayer(screen()->scenePlayer, layerName);
        Flitmark::CastHandle cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
        Flitmark::ImageCast* image = cast ? Flitmark::asImageCast(cast.get()) : nullptr;
        return image ? image->cropIndex(0) : -1;
    }

    KitStandbyMatching face;
    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
    int drawsPerFrame = 1;  // how often the scene is drawn after each frame's tasks
};

// -- Starting ------------------------------------------------------------------------------

TEST_F(LeagueStandbyTest, TheSceneMovesOnceAFrameInTheScreensUpdateAndNotWhenDrawn)
{
    start(0);
    FlitmarkScenePlayer* player = screen()->scenePlayer;
    ASSERT_NE(player, nullptr);
    Flitmark::LayerHandle vs = popupFindLayer(player, "vs_panel");
    ASSERT_TRUE(vs);
    ASSERT_TRUE(popupIsCurrent(vs, "loop"));
    vs->setFrame(0.0f);
    player->enqueue();
    drawListClearHeads();
    EXPECT_FLOAT_EQ(vs->frame(), 0.0f) << "being drawn does not move the scene";
    screen()->update();
    EXPECT_GT(vs->frame(), 0.0f) << "the screen's update does";
}

// The two buttons stand in a row between the sides' panels and the guide bar: on every frame
// of the screen's coming in, at rest with READY under the cursor (its frame at its largest),
// and as the row goes for the countdown, no picture of a button that can be seen lies over a
// panel that can be seen or over the bar.
TEST_F(LeagueStandbyTest, TheButtonsKeepClearOfThePanelsAndTheGuideBar)
{
    open(0);
    const LayoutRect bar = guideBarRect(seq);
    ASSERT_TRUE(bar.valid);
    std::vector<std::string> over;
    int looked = 0;
    auto look = [&](const char* when) {
        Standby* s = screen();
        if (!s) return;
        ++looked;
        std::vector<LayoutRect> below = {bar};
        for (const char* side : {"1p", "2p"}) {
            Flitmark::LayerHandle panel = popupFindLayer(s->scenePlayer, (std::string("machiuke_panel_") + side).c_str());
            Flitmark::CastHandle plate = panel ? panel->findCast((std::string("panel_") + side).c_str())
                                               : Flitmark::CastHandle();
            ASSERT_TRUE(plate) << side;
            if (castSeen(plate)) below.push_back(castRect(plate));
        }
        for (int b = 0; b < 2; ++b)
            for (const LayoutRect& r : below)
                for (const std::string& name : seenCastsOver(s->layerLists->getLayer("button", b), r))
                    over.push_back(std::string(when) + ": " + name + " over " + (r.top == bar.top ? "the bar" : "a panel"));
    };
    for (int i = 0; i < 400 && !(screen()->standbyState == Standby::kWaiting && screen()->screenFlags == 3 &&
                                 !screen()->pressPending && !screen()->panelRefresh);
         ++i) {
        h.frame();
        look("coming in");
    }
    h.frames(30);
    look("at rest");
    readyUp();
    fromPeer(readyMessage(true));
    ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
    for (int i = 0; i < 20; ++i) {
        h.frame();
        look("going for the countdown");
    }
    EXPECT_GT(looked, 40);
    EXPECT_TRUE(over.empty()) << over.size() << " times, first " << over.front();
}

TEST_F(LeagueStandbyTest, HostStartsOnlyOnceBothMarksAreShownAndStill)
{
    start(0);
    readyUp();
    h.frames(120);
    EXPECT_EQ(screen()->standbyState, Standby::kWaiting) << "the guest is not ready";
    EXPECT_EQ(face.count("begin"), 0);

    fromPeer(readyMessage(true));
    ASSERT_TRUE(screen()->readyMark[1]);
    h.frame();
    EXPECT_EQ(face.count("begin"), 0) << "the guest's mark is still coming in";
    ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
    EXPECT_EQ(face.count("begin"), 1);
    EXPECT_EQ(sentCommands(LeagueStandbyMessage::kCommandStart), 1);
    EXPECT_TRUE(screen()->timerRunning);
    EXPECT_FALSE(screen()->startConfirmed);
}

TEST_F(LeagueStandbyTest, GuestStartsOnlyOnTheHostsCommandAndAcknowledges)
{
    start(1);
    readyUp();
    fromPeer(readyMessage(true));
    h.frames(200);
    EXPECT_EQ(screen()->standbyState, Standby::kWaiting);
    EXPECT_EQ(face.count("begin"), 0);

    fromPeer(commandMessage(LeagueStandbyMessage::kCommandStart, LeagueStandbyMessage::kRuleClassic));
    ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 10));
    EXPECT_EQ(face.count("begin"), 1);
    const std::vector<LeagueStandbyMessage> messages = sent();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m.acknowledge == 1; }), 1);
    EXPECT_TRUE(screen()->readyMark[0] && screen()->readyMark[1]);
}

TEST_F(LeagueStandbyTest, ReadyMessagesDuringTheCountdownAreIgnored)
{
    start(1);
    readyUp();
    fromPeer(readyMessage(true));
    fromPeer(commandMessage(LeagueStandbyMessage::kCommandStart));
    ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 10));
    fromPeer(readyMessage(false));
    h.frame();
    EXPECT_TRUE(screen()->readyMark[0]);
    EXPECT_TRUE(markLayerShown(0));
}

TEST_F(LeagueStandbyTest, BackWithdrawsAReadyMarkThenLeavesAndDoesNothingInTheCountdown)
{
    start(0);
    readyUp();
    face.kit.sent.clear();
    h.press(OutgameTask::kButtonBack);
    EXPECT_FALSE(screen()->readyMark[0]) << "back withdraws first";
    EXPECT_FALSE(screen()->myReady);
    ASSERT_TRUE(h.runUntil([&] { return !sent().empty(); }, 10));
    EXPECT_EQ(sent().front().readyState, LeagueStandbyMessage::kReadyNot);
    EXPECT_EQ(face.count("cancel"), 0);

    h.press(OutgameTask::kButtonBack);
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kScreenLeagueStandby; }, 200));
    EXPECT_EQ(face.count("cancel"), 1) << "leaving cancels the matching";
    EXPECT_FALSE(face.handlerSet);

    // Another screen, this time in the countdown.
    TaskBase::kill(seq);
    seq = nullptr;
    h.frame();
    face.calls.clear();
    start(0);
    readyUp();
    fromPeer(readyMessage(true));
    ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
    h.press(OutgameTask::kButtonBack);
    h.frames(10);
    EXPECT_TRUE(screen()->readyMark[0]);
    EXPECT_EQ(screen()->standbyState, Standby::kCountdown);
    EXPECT_EQ(face.count("cancel"), 0);
}

TEST_F(LeagueStandbyTest, UnacknowledgedStartStopsAfterSixTicksAndWaitsAgain)
{
    start(0);
    readyUp();
    fromPeer(readyMessage(true));
    ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
    std::vector<int32_t> shown{screen()->seconds};
    int frames = 0;
    while (screen()->timerRunning && frames < 1000) {
        h.frame();
        ++frames;
        if (screen()->timerRunning && screen()->seconds != shown.back()) shown.push_back(screen()->seconds);
    }
    // The frame the countdown began on was drawn, and ticked, already.
    EXPECT_EQ(frames + 1, 6 * 61);
    EXPECT_EQ(shown, (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
    // The host's seconds messages: 4, 3 and 2 left, sent as 5, 4 and 3.
    std::vector<uint8_t> commands;
    for (const LeagueStandbyMessage& m : sent())
        if (m.command != 0 && m.command != LeagueStandbyMessage::kCommandStart) commands.push_back(m.command);
    EXPECT_EQ(commands, (std::vector<uint8_t>{5, 4, 3}));

    ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kWaiting && !screen()->leavingMatching; }, 20));
    EXPECT_FALSE(screen()->readyMark[0]);
    EXPECT_FALSE(screen()->readyMark[1]);
    EXPECT_EQ(face.count("end sync"), 1);
    EXPECT_EQ(face.count("end match"), 1);
    EXPECT_EQ(face.count("clear"), 1);
    EXPECT_EQ(seq->topId(), kScreenLeagueStandby);
}

// The countdown ticks once in the screen's before-draw step: a second is 61 of those, so a
// frame drawn three times counts three ticks, and frames not drawn count none.
TEST_F(LeagueStandbyTest, TheCountdownTicksOnceBeforeEachDrawing)
{
    for (int draws : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << draws << " drawings a frame");
        drawsPerFrame = 1;
        start(0);
        drawsPerFrame = draws;
        readyUp();
        fromPeer(readyMessage(true));
        ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
        if (draws == 0) {
            h.frames(400);
            EXPECT_TRUE(screen()->timerRunning);
            EXPECT_EQ(screen()->seconds, 5);
            EXPECT_EQ(screen()->secondFrames, 0);
            continue;
        }
        std::vector<int32_t> shown{screen()->seconds};
        int frames = 0;
        while (screen()->timerRunning && frames < 2000) {
            h.frame();
            ++frames;
            if (screen()->timerRunning && screen()->seconds != shown.back()) shown.push_back(screen()->seconds);
        }
        // 6 x 61 ticks, the frame the countdown began on included.
        EXPECT_EQ((frames + 1) * draws, 6 * 61);
        EXPECT_EQ(shown, (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
    }
}

TEST_F(LeagueStandbyTest, TheSceneMovesOneStepAFrameHoweverOftenItIsQueued)
{
    start(0);
    // The VS panel loops once the screen has come in: an animation that always moves.
    Flitmark::LayerHandle vs = popupFindLayer(screen()->scenePlayer, "vs_panel");
    ASSERT_TRUE(vs);
    ASSERT_TRUE(popupIsCurrent(vs, "loop"));
    const auto movedOverOneFrame = [&](int queued) {
        const float before = vs->frame();
        for (int i = 0; i < queued; ++i) screen()->scenePlayer->enqueue();
        h.frame();
        float moved = vs->frame() - before;
        if (moved < 0.0f) moved += vs->endFrame() - vs->startFrame();  // wrapped round its loop
        return moved;
    };
    const float step = movedOverOneFrame(0);
    ASSERT_GT(step, 0.0f);
    for (int queued : {1, 3}) {
        SCOPED_TRACE(testing::Message() << queued << " extra queueings");
        EXPECT_NEAR(movedOverOneFrame(queued), step, 0.001f);
    }
}

TEST_F(LeagueStandbyTest, GuestSecondsFollowTheHosts)
{
    start(1);
    fromPeer(commandMessage(LeagueStandbyMessage::kCommandStart));
    ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 10));
    fromPeer(commandMessage(3 + 1));
    EXPECT_EQ(screen()->seconds, 3);
    fromPeer(commandMessage(1 + 1));
    EXPECT_EQ(screen()->seconds, 1);
}

// -- Setting the match up --------------------------------------------------------------------

TEST_F(LeagueStandbyTest, EachFamilyWritesTheLeaguesFixedBytesAndItsScreen)
{
    const uint8_t blaze[] = {0x01, 0x00, 0x78, 0x00, 0xC0, 0x00, 0x01, 0x64, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00};
    const uint8_t classic[] = {0x04, 0x01, 0x46, 0x00, 0x60, 0x00, 0x00, 0x00, 0x06, 0x00,
                               0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    static_assert(sizeof blaze == sizeof(BlazeRuleOptions) && sizeof classic == sizeof(ClassicRuleOptions));
    std::memset(&blazeRuleOptions, 0xAB, sizeof blazeRuleOptions);
    std::memset(&classicRuleOptions, 0xAB, sizeof classicRuleOptions);

    EXPECT_EQ(Standby::writeLeagueRules(true), 11);
    EXPECT_EQ(std::memcmp(&blazeRuleOptions, blaze, sizeof blaze), 0);
    EXPECT_EQ(matchSettings.rule, 0);
    EXPECT_EQ(Standby::writeLeagueRules(false), 10);
    EXPECT_EQ(std::memcmp(&classicRuleOptions, classic, sizeof classic), 0);
    EXPECT_EQ(matchSettings.rule, 1);
}

// Side, the own draw, the family in the host's start message: the screen the sequence
// goes on to.
struct RuleCase {
    int local;
    uint8_t ownDraw;
    uint8_t hostFamily;
    int32_t screenId;
};

TEST_F(LeagueStandbyTest, TheGuestPlaysByTheHostsFamily)
{
    const RuleCase cases[] = {
        {0, 1, 0, 11},                                 // the host's own Blaze
        {0, 0, 0, 10},                                 // the host's own classic
        {1, 0, LeagueStandbyMessage::kRuleBlaze, 11},  // the guest drew classic, the host Blaze
        {1, 1, LeagueStandbyMessage::kRuleClassic, 10},
        {1, 1, LeagueStandbyMessage::kRuleNone, 11},   // a host that names none: the own draw
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.local << " draw " << int(c.ownDraw) << " host " << int(c.hostFamily));
        if (seq) {
            TaskBase::kill(seq);
            seq = nullptr;
            h.frame();
        }
        face.calls.clear();
        face.ruleFlag = c.ownDraw;
        start(c.local);
        readyUp();
        fromPeer(readyMessage(true));
        if (c.local == 1) {
            fromPeer(commandMessage(LeagueStandbyMessage::kCommandStart, c.hostFamily));
        } else {
            ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
            LeagueStandbyMessage ack;
            ack.acknowledge = 1;
            fromPeer(ack);
        }
        ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kScreenLeagueStandby; }, 600));
        EXPECT_EQ(seq->topId(), c.screenId);
        EXPECT_EQ(face.count("members 2"), 1);
        EXPECT_FALSE(face.handlerSet);
    }
}

// The road on from the room: the sequence ends with the family's result, character select
// follows as the next scene with nothing put on the scene history, and the match the room set
// up is a network game that the match hands back to the lobby.
TEST_F(LeagueStandbyTest, TheStartGoesOnToCharacterSelectWithANetworkGameForTheLobby)
{
    support::RecordingNetworkManager online;
    online.phase = 1;
    online.connectionKind = NetworkManager::kConnectionInternet;
    online.connectionOpen = 1;
    support::ScopedNetworkManager installed(&online);
    for (const uint8_t draw : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(draw ? "Blaze" : "classic");
        if (seq) {
            TaskBase::kill(seq);
            seq = nullptr;
            h.frame();
        }
        sceneHistory.reset(SceneId::Title);
        h.sceneRequests.clear();
        matchSettings.matchKind = MatchKind::Ordinary;
        face.ruleFlag = draw;
        start(0);
        readyUp();
        fromPeer(readyMessage(true));
        ASSERT_TRUE(h.runUntil([&] { return screen() && screen()->standbyState == Standby::kCountdown; }, 60));
        LeagueStandbyMessage ack;
        ack.acknowledge = 1;
        fromPeer(ack);
        ASSERT_TRUE(h.runUntil([&] { return !h.sceneRequests.empty(); }, 900));
        EXPECT_EQ(seq->topId(), draw ? 11 : 10);
        EXPECT_EQ(h.sceneRequests[0].scene, SceneId::CharacterSelect);
        EXPECT_EQ(h.sceneRequests[0].history.top, 0) << "online nothing goes on the history";
        EXPECT_EQ(matchSettings.matchKind, MatchKind::Network);
        EXPECT_EQ(matchSettings.sceneKind, SceneKind::Versus);
        EXPECT_EQ(matchSettings.playerCount, 2);
        EXPECT_EQ(matchSettings.localSlot, 0);
        EXPECT_EQ(matchSettings.rule, draw ? 0 : 1);
        EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::MainMenu) << "the match is told it came from the menus";
    }
    matchSettings.matchKind = MatchKind::Ordinary;
    Nubi::Main::matchReturnSceneId = SceneId::None;
}

// -- Panels --------------------------------------------------------------------------------

TEST_F(LeagueStandbyTest, NamesOfSixteenShowWholeAndLongerOnesCut)
{
    start(0);
    const struct {
        const char16_t* name;
        const char16_t* shown;
    } rows[] = {{u"ABCDEFGHIJKLMNOP", u"ABCDEFGHIJKLMNOP"}, {u"ABCDEFGHIJKLMNOPQ", u"ABCDEFGHIJKLMNOP\u2026"}};
    for (const auto& row : rows) {
        face.kit.profiles[1] = ranking_test::standbyProfile(row.name, 4, 7, 1500, 0, 0);
        screen()->refreshPanelsFromMatching();
        EXPECT_EQ(std::u16string(screen()->userRecord[1]->getName()), std::u16string(row.shown));
    }
}

TEST_F(LeagueStandbyTest, AnEmptySidesPanelsWaitAtTheEndOfTheirWayOut)
{
    open(0, false);
    for (const char* name : {"machiuke_info_2p", "machiuke_chara_2p", "machiuke_panel_2p"}) {
        SCOPED_TRACE(name);
        Flitmark::LayerHandle panel = popupFindLayer(screen()->scenePlayer, name);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isHidden());
        EXPECT_TRUE(popupIsCurrent(panel, "out"));
        EXPECT_EQ(panel->frame(), panel->endFrame());
    }
    // The side that is there flies in from that end.
    ASSERT_TRUE(h.runUntil([&] { return screen()->present[0]; }, 60));
    Flitmark::LayerHandle own = popupFindLayer(screen()->scenePlayer, "machiuke_info_1p");
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->isHidden());
    EXPECT_TRUE(popupIsCurrent(own, "in"));
}

TEST_F(LeagueStandbyTest, TheLineQualityIconFollowsEachSidesLatency)
{
    // Latency of the peer's side: the icon's picture, -1 hidden.
    const struct {
        int latency;
        int pattern;
    } rows[] = {{0, -1}, {149999, 3}, {150000, 2}, {199999, 2}, {200000, 1}, {449999, 1}, {450000, 0}};
    start(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.latency);
        face.kit.latency[1] = row.latency;
        screen()->layoutSync = true;
        h.frame();
        Flitmark::LayerHandle icon = screen()->layerLists->getLayer("latency_icon", 1);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->isHidden(), row.pattern < 0);
        if (row.pattern >= 0) {
            Flitmark::CastHandle cast = icon->findCast("latency_icon");
            EXPECT_EQ(Flitmark::asImageCast(cast.get())->cropIndex(0), row.pattern);
        }
    }
}

TEST_F(LeagueStandbyTest, LeagueChangeShowsTheLeaguesBeforeAndAfter)
{
    start(0);
    const struct {
        uint8_t league;
        bool promoted;
        int before;
        int after;
    } rows[] = {{4, true, 10, 11}, {4, false, 12, 11}, {15, true, 0, 0}, {1, false, 14, 14}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "league " << int(row.league) << (row.promoted ? " up" : " down"));
        screen()->showLeagueRank(0, row.promoted, 15 - row.league);
        EXPECT_EQ(cell("syoukaku_koukaku_1p", "league_rank1_1p"), row.after);
        EXPECT_EQ(cell("syoukaku_koukaku_1p", "league_rank0_1p"), row.before);
    }
}

TEST_F(LeagueStandbyTest, TheLeagueChangeSoundFollowsTheLocalSide)
{
    // Local side, each side's change (0 none, 1 up, 2 down): the sound.
    const struct {
        int local;
        int32_t modes[2];
        int32_t sound;
    } rows[] = {{0, {1, 2}, 17}, {1, {1, 2}, 18}, {0, {0, 2}, 18}, {1, {1, 0}, 17}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "local " << row.local << " modes " << row.modes[0] << row.modes[1]);
        if (seq) {
            TaskBase::kill(seq);
            seq = nullptr;
            h.frame();
        }
        face.leagueModes[0] = row.modes[0];
        face.leagueModes[1] = row.modes[1];
        start(row.local);
        h.sounds.clear();
        screen()->showLeagueChanges();
        std::vector<int32_t> league;
        for (int32_t s : h.sounds)
            if (s == 17 || s == 18) league.push_back(s);
        EXPECT_EQ(league, std::vector<int32_t>{row.sound});
    }
}

TEST_F(LeagueStandbyTest, AGreetingChosenInThePickerShowsHereAndGoesToTheOther)
{
    start(1);
    h.press(OutgameTask::kButtonLeft);
    ASSERT_EQ(screen()->buttonCursor, Standby::kButtonGreeting);
    h.press(OutgameTask::kButtonDecide);
    ASSERT_TRUE(h.runUntil(
        [&] {
            auto* picker = static_cast<InternetStandbyGreeting*>(screen()->picker.get());
            return picker && picker->pickerState() == InternetStandbyGreeting::kChoose;
        },
        240));
    EXPECT_FALSE(screen()->inputEnabled) << "the picker has the input";
    face.kit.sent.clear();
    h.press(OutgameTask::kButtonDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen()->picker.get() == nullptr; }, 240));
    ASSERT_TRUE(screen()->greetingShown[1]);
    EXPECT_GE(screen()->myGreeting, 0);
    EXPECT_EQ(screen()->greetingId[1], static_cast<uint32_t>(screen()->myGreeting));
    const std::vector<LeagueStandbyMessage> messages = sent();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().greeting, static_cast<uint32_t>(screen()->myGreeting) + 1);
    ASSERT_TRUE(h.runUntil([&] { return screen()->inputEnabled && !screen()->pressPending; }, 120));
}

TEST_F(LeagueStandbyTest, ASecondGreetingRestartsTheBalloon)
{
    start(0);
    LeagueStandbyMessage greeting;
    greeting.greeting = 2 + 1;
    fromPeer(greeting);
    EXPECT_TRUE(screen()->greetingShown[1]);
    EXPECT_EQ(screen()->greetingId[1], 2u);
    h.frames(200);
    greeting.greeting = 7 + 1;
    fromPeer(greeting);
    EXPECT_EQ(screen()->greetingId[1], 7u);
    h.frames(250);
    EXPECT_TRUE(screen()->greetingShown[1]) << "the second greeting has its own 300 frames";
    h.frames(60);
    EXPECT_FALSE(screen()->balloonFrames[1].running());
    EXPECT_TRUE(popupIsCurrent(popupFindLayer(screen()->scenePlayer, "greeting_2p"), "out"));
}

// A side that has greeted keeps its greeting past the balloon's time: when its panel comes
// or goes again the balloon plays with it in place of the character panel.
TEST_F(LeagueStandbyTest, ASideKeepsItsGreetingPastTheBalloonAndItsPanelGivesWayToIt)
{
    start(0);
    LeagueStandbyMessage greeting;
    greeting.greeting = 4 + 1;
    fromPeer(greeting);
    ASSERT_TRUE(h.runUntil([&] { return !screen()->balloonFrames[1].running(); }, 400));
    EXPECT_TRUE(screen()->greetingShown[1]);
    Flitmark::LayerHandle balloon = popupFindLayer(screen()->scenePlayer, "greeting_2p");
    Flitmark::LayerHandle chara = popupFindLayer(screen()->scenePlayer, "machiuke_chara_2p");
    ASSERT_TRUE(balloon);
    ASSERT_TRUE(chara);
    h.frames(30);
    screen()->showSidePanel(1, false, false);
    EXPECT_FALSE(balloon->isHidden());
    EXPECT_TRUE(popupIsCurrent(balloon, "out"));
    EXPECT_TRUE(chara->isHidden());
    // The side that never greeted keeps its character panel.
    screen()->showSidePanel(0, true, false);
    Flitmark::LayerHandle own = popupFindLayer(screen()->scenePlayer, "machiuke_chara_1p");
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->isHidden());
}

// The rank text is entry 210 + rank of the pop-up table; rank 0 shows "-" (entry 210 is the
// last home region's name).
TEST_F(LeagueStandbyTest, TheRankShowsItsTextAndRankZeroADash)
{
    for (uint8_t rank : {uint8_t(0), uint8_t(1), uint8_t(12)}) {
        SCOPED_TRACE(int(rank));
        start(0);
        face.kit.profiles[1].rank = rank;
        screen()->refreshPanelsFromMatching();
        h.texts.clear();
        screen()->fillInfoPanel(1, true);
        const bool found = std::any_of(h.texts.begin(), h.texts.end(), [&](const MenuHarness::TextPut& t) {
            if (t.cast != "machiuke_2p_sysfont2") return false;
            return rank == 0 ? t.text == u"-" : t.row == 0 && t.column == 210 + rank;
        });
        EXPECT_TRUE(found);
        TaskBase::kill(seq);
        seq = nullptr;
        h.frame();
    }
}

TEST_F(LeagueStandbyTest, LeagueMarksFromTheMatchingAndThePeer)
{
    start(0);
    EXPECT_TRUE(screen()->leagueMarkShown[0]) << "the host's own profile has its top bit";
    EXPECT_EQ(screen()->leagueMarkType[0], 2);
    LeagueStandbyMessage mark;
    mark.leagueMark = 5 + 2;
    fromPeer(mark);
    EXPECT_TRUE(screen()->leagueMarkShown[1]);
    EXPECT_EQ(screen()->leagueMarkType[1], 5);
    mark.leagueMark = LeagueStandbyMessage::kMarkHidden;
    fromPeer(mark);
    EXPECT_FALSE(screen()->leagueMarkShown[1]);
    EXPECT_FALSE(screen()->leagueMarkPending[1]);
}

// -- Hostile messages ----------------------------------------------------------------------

// What a message could change on the screen.
struct Snapshot {
    int32_t state, seconds;
    bool marks[2], greeting[2], leagueMarks[2], confirmed;
    uint8_t hostFamily;
    bool operator==(const Snapshot& o) const
    {
        return state == o.state && seconds == o.seconds && marks[0] == o.marks[0] && marks[1] == o.marks[1] &&
               greeting[0] == o.greeting[0] && greeting[1] == o.greeting[1] && leagueMarks[0] == o.leagueMarks[0] &&
               leagueMarks[1] == o.leagueMarks[1] && confirmed == o.confirmed && hostFamily == o.hostFamily;
    }
};

TEST_F(LeagueStandbyTest, HostileMessagesChangeNothing)
{
    // Each case: the side it is built on, the sender (-1 the other side), its bytes.
    auto with = [](auto change) {
        LeagueStandbyMessage m = readyMessage(true);
        change(m);
        return bytesOf(m);
    };
    auto cut = [](size_t length) {
        std::vector<uint8_t> bytes = bytesOf(readyMessage(true));
        bytes.resize(length, 0);
        return bytes;
    };
    auto raw = [](size_t offset, uint8_t value) {
        std::vector<uint8_t> bytes = bytesOf(readyMessage(true));
        bytes[offset] = value;
        return bytes;
    };
    const struct {
        const char* name;
        int local;
        int sender;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", 1, -1, cut(0)},
        {"15 bytes", 1, -1, cut(15)},
        {"17 bytes", 1, -1, cut(17)},
        {"from the local side", 1, 1, bytesOf(readyMessage(true))},
        {"from no side", 1, 2, bytesOf(readyMessage(true))},
        {"ready state 3", 1, -1, raw(9, 3)},
        {"league mark 9", 1, -1, raw(10, 9)},
        {"seconds 200", 1, -1, raw(8, 200)},
        {"order mark 2", 1, -1, raw(12, 2)},
        {"greeting 16", 1, -1, with([](LeagueStandbyMessage& m) { m.readyState = 0; m.greeting = 16; })},
        {"start from the guest", 0, -1, bytesOf(commandMessage(LeagueStandbyMessage::kCommandStart, 2))},
        {"acknowledgement from the host", 1, -1, with([](LeagueStandbyMessage& m) { m.readyState = 0; m.acknowledge = 1; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (seq) {
            TaskBase::kill(seq);
            seq = nullptr;
            h.frame();
        }
        start(c.local);
        Standby* s = screen();
        auto snap = [&] {
            return Snapshot{s->standbyState, s->seconds, {s->readyMark[0], s->readyMark[1]},
                            {s->greetingShown[0], s->greetingShown[1]}, {s->leagueMarkShown[0], s->leagueMarkShown[1]},
                            s->startConfirmed, s->hostRuleFamily};
        };
        const Snapshot before = snap();
        face.kit.deliver(c.sender == -1 ? other() : c.sender, c.bytes);
        // A copy on the heap of exactly its length: a read past it is caught by the sanitizer.
        auto* exact = new uint8_t[c.bytes.size() + (c.bytes.empty() ? 1 : 0)];
        if (!c.bytes.empty()) std::memcpy(exact, c.bytes.data(), c.bytes.size());
        s->receive(c.sender == -1 ? other() : c.sender, exact, c.bytes.size());
        delete[] exact;
        EXPECT_TRUE(snap() == before);
        h.frame();
        EXPECT_EQ(s->standbyState, Standby::kWaiting);
    }
}

// -- Bounds --------------------------------------------------------------------------------

// Frames until the screen has left the sequence's top, at most `limit`.
int framesUntilGone(MenuHarness& h, MainMenuSeq* seq, int limit)
{
    int frames = 0;
    while (seq->topId() == kScreenLeagueStandby && frames < limit) {
        h.frame();
        ++frames;
    }
    return frames;
}

TEST_F(LeagueStandbyTest, EveryWaitOnABusyMatchingOrManagerEndsAfterItsBound)
{
    auto busyForEver = [this] {
        face.kit.script.frames = support::ScriptedBusy::kForever;
        face.kit.script.begin();
    };
    auto ack = [] {
        LeagueStandbyMessage m;
        m.acknowledge = 1;
        return m;
    };
    // Each case brings the screen to a wait and makes it last; the frames it may take to end.
    const struct {
        const char* name;
        std::function<void()> drive;
    } cases[] = {
        {"setting up", [&] { busyForEver(); open(0); }},
        {"a withdrawal to send",
         [&] {
             start(0);
             readyUp();
             busyForEver();
             h.press(OutgameTask::kButtonBack);
         }},
        {"the guest's start",
         [&] {
             start(1);
             busyForEver();
             fromPeer(commandMessage(LeagueStandbyMessage::kCommandStart));
         }},
        {"undoing a start",
         [&] {
             start(0);
             readyUp();
             fromPeer(readyMessage(true));
             ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
             ASSERT_TRUE(h.runUntil([&] { return !screen()->timerRunning; }, 400));
             busyForEver();
         }},
        {"the match's set-up",
         [&] {
             start(0);
             readyUp();
             fromPeer(readyMessage(true));
             ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
             fromPeer(ack());
             face.managerBusy = true;
             ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kMatchSetUp; }, 600));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        face.kit.script = {};
        face.managerBusy = false;
        c.drive();
        const int frames = framesUntilGone(h, seq, 4000);
        EXPECT_GE(frames, Standby::kBusyBoundFrames - 400);
        EXPECT_LE(frames, Standby::kBusyBoundFrames + 10);
        EXPECT_EQ(seq->topId(), 1) << "back to the screen before";
        EXPECT_EQ(face.count("cancel"), 1);
        EXPECT_FALSE(face.handlerSet);
    }
}

TEST_F(LeagueStandbyTest, TwentySeedsOfBothSidesDrawsEndOnOneRule)
{
    // Each side's own draw from its own generator; the host's start message carries its
    // draw to the guest, who plays by it.
    uint32_t hostState = 0x1234u, guestState = 0x9876u;
    auto draw = [](uint32_t& state) {
        state = state * 1103515245u + 12345u;
        return static_cast<uint8_t>((state >> 16) & 1u);
    };
    for (int seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE(seed);
        face.ruleFlag = draw(hostState);
        start(0);
        readyUp();
        fromPeer(readyMessage(true));
        ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
        uint8_t family = 0;
        for (const LeagueStandbyMessage& m : sent())
            if (m.command == LeagueStandbyMessage::kCommandStart) family = m.ruleFamily;
        LeagueStandbyMessage ack;
        ack.acknowledge = 1;
        fromPeer(ack);
        ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kScreenLeagueStandby; }, 600));
        const int32_t hostScreen = seq->topId();

        face.ruleFlag = draw(guestState);
        start(1);
        readyUp();
        fromPeer(readyMessage(true));
        fromPeer(commandMessage(LeagueStandbyMessage::kCommandStart, family));
        ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kScreenLeagueStandby; }, 600));
        EXPECT_EQ(seq->topId(), hostScreen);
    }
}

// The opponent the matching gave up (he left, or his link dropped) before a start is under
// way: the matching has let him go and searches no more, so a room left standing would wait
// for nobody. Whatever the player was doing, the own ready mark goes at once, the screen
// gives its place to the league wait within two seconds and that wait searches again.
TEST_F(LeagueStandbyTest, AnOpponentWhoGoesBeforeAStartSendsTheRoomBackToSearching)
{
    enum class Doing { Nothing, Ready, BothReady, Picker, Popup };
    struct Case {
        const char* what;
        int local;
        Doing doing;
        bool profilesForgotten;  // as the internet matching does once it has given the peer up
    };
    const Case cases[] = {
        {"host ready, the profiles kept", 0, Doing::Ready, false},
        {"host ready, the profiles forgotten", 0, Doing::Ready, true},
        {"guest ready, the profiles forgotten", 1, Doing::Ready, true},
        {"guest, both ready, no start yet", 1, Doing::BothReady, false},
        {"host not ready", 0, Doing::Nothing, false},
        {"guest not ready", 1, Doing::Nothing, true},
        {"host in the greeting picker", 0, Doing::Picker, false},
        {"guest reading the profile popup, ready", 1, Doing::Popup, false},
    };
    constexpr int kLeaveFrames = 120;   // two seconds: the fly-out and the change of screen
    constexpr int kSearchFrames = 120;  // the wait's coming in
    leagueRuleClassic = leagueRuleBlaze = 1;
    leagueRuleMask = 3;
    lobby_test::KitMatchingFace wait;  // what the league wait asks of the matching
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.local);
        const int own = c.local, rival = c.local ^ 1;
        ASSERT_TRUE(screen()->present[rival]);
        switch (c.doing) {
        case Doing::Nothing:
            break;
        case Doing::Ready:
            readyUp();
            break;
        case Doing::BothReady:
            readyUp();
            fromPeer(readyMessage(true));
            ASSERT_TRUE(screen()->readyMark[rival]);
            break;
        case Doing::Picker:
            h.press(OutgameTask::kButtonLeft);
            h.press(OutgameTask::kButtonDecide);
            ASSERT_TRUE(h.runUntil([&] { return screen()->picker.get() != nullptr; }, 240));
            break;
        case Doing::Popup:
            readyUp();
            h.press(OutgameTask::kButtonKey3);
            ASSERT_TRUE(h.runUntil([&] { return screen()->currentPopup() != nullptr; }, 60));
            break;
        }
        h.frames(5);
        ASSERT_EQ(screen()->standbyState, Standby::kWaiting);
        const uint32_t depth = seq->depth;
        face.calls.clear();
        face.kit.sent.clear();
        wait.calls.clear();

        face.kit.script.succeeds = false;  // the matching gave the peer up
        if (c.profilesForgotten) face.kit.profileReceived[0] = face.kit.profileReceived[1] = false;
        h.frame();
        ASSERT_NE(screen(), nullptr);
        EXPECT_FALSE(screen()->readyMark[own]) << "the own ready mark is withdrawn";
        EXPECT_FALSE(screen()->readyMark[rival]);
        EXPECT_FALSE(screen()->myReady);
        EXPECT_FALSE(markLayerShown(own));
        EXPECT_EQ(screen()->picker.get(), nullptr) << "no picker is left open";
        EXPECT_FALSE(screen()->inputEnabled) << "nothing the player presses holds the screen";

        int frames = 1;
        while (seq->topId() != kScreenLeagueWait && frames < kLeaveFrames) {
            h.frame();
            ++frames;
        }
        ASSERT_EQ(seq->topId(), kScreenLeagueWait) << "after " << frames << " frames";
        EXPECT_EQ(seq->depth, depth) << "the wait takes the room's place";
        EXPECT_EQ(seq->screenStack[0], MainMenuSeq::kScreenMainMenu) << "what lay under the room stays";
        EXPECT_FALSE(face.handlerSet);
        EXPECT_EQ(face.count("cancel"), 0) << "the matching has already let the peer go";
        EXPECT_TRUE(sent().empty()) << "nothing goes to a peer that has gone";
        ASSERT_TRUE(h.runUntil([&] { return wait.count("rule 3") > 0; }, kSearchFrames)) << "a new search";
        EXPECT_EQ(wait.calls.front(), "kind 0") << "a league search";
    }
    TaskBase::kill(seq);
    seq = nullptr;
    h.frame();
}

// Once the start is under way nothing would finish it: the screen gives the matching up and
// goes back. Once it is on its way to character select it goes on there, where the match
// meets the lost link. Neither goes back to searching.
TEST_F(LeagueStandbyTest, AnOpponentTheMatchingGaveUpInTheCountdownEndsTheScreen)
{
    const struct {
        const char* what;
        int local;
        int32_t state;      // where the loss finds the screen
        int32_t nextTop;    // the sequence's top once the screen has gone
        int cancels;
    } cases[] = {
        {"host's countdown", 0, Standby::kCountdown, MainMenuSeq::kScreenMainMenu, 1},
        {"guest's countdown", 1, Standby::kCountdown, MainMenuSeq::kScreenMainMenu, 1},
        {"on the way to character select", 0, Standby::kToMatch, Standby::kScreenClassic, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        face.ruleFlag = 0;
        start(c.local);
        face.calls.clear();
        readyUp();
        fromPeer(readyMessage(true));
        if (c.local == 1) fromPeer(commandMessage(LeagueStandbyMessage::kCommandStart));
        ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kCountdown; }, 60));
        if (c.state == Standby::kToMatch) {
            LeagueStandbyMessage ack;
            ack.acknowledge = 1;
            fromPeer(ack);
            ASSERT_TRUE(h.runUntil([&] { return screen()->standbyState == Standby::kToMatch; }, 600));
        }
        face.kit.script.succeeds = false;
        ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kScreenLeagueStandby; }, 120));
        h.frames(2);
        EXPECT_EQ(seq->topId(), c.nextTop);
        EXPECT_EQ(face.count("cancel"), c.cancels);
        EXPECT_FALSE(face.handlerSet);
    }
}

// Back withdraws the ready mark in any state but the countdown, the undoing of a failed
// start and the way back; the ready button's press toggles it in any state but the countdown.
TEST_F(LeagueStandbyTest, TheReadyMarkIsWithdrawnAndToggledOutsideTheWaitToo)
{
    struct Case {
        const char* what;
        int32_t state;
        bool timer;
        bool leaving;
        bool backWithdraws;
        bool pressToggles;
    };
    const Case cases[] = {
        {"waiting", Standby::kWaiting, false, false, true, true},
        {"guest start", Standby::kGuestStart, false, false, true, true},
        {"to the match", Standby::kToMatch, false, false, true, true},
        {"countdown state, timer stopped", Standby::kCountdown, false, false, true, false},
        {"timer running", Standby::kWaiting, true, false, false, true},
        {"undoing a start", Standby::kWaiting, false, true, false, true},
        {"leaving", Standby::kLeaving, false, false, false, true},
    };
    start(1);
    Standby* s = screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = s->standbyState;
        s->readyMark[1] = true;
        s->myReady = true;
        s->sendReadyRequest = false;
        s->standbyState = c.state;
        s->timerRunning = c.timer;
        s->leavingMatching = c.leaving;
        const int backs = h.soundCount(Standby::kSeBack);
        s->onButton(CommonMenuFMTask::kButtonKindBack, 0);
        EXPECT_EQ(!s->readyMark[1], c.backWithdraws);
        EXPECT_EQ(s->sendReadyRequest, c.backWithdraws);
        EXPECT_EQ(h.soundCount(Standby::kSeBack) - backs, c.backWithdraws ? 1 : 0);
        // The press of the ready button from a withdrawn mark.
        s->readyMark[1] = false;
        s->myReady = false;
        s->sendReadyRequest = false;
        s->buttonCursor = Standby::kButtonReady;
        s->onPressFinished("", Standby::kPressButton);
        EXPECT_EQ(s->readyMark[1], c.pressToggles);
        EXPECT_EQ(s->myReady, c.pressToggles);
        s->standbyState = before;
        s->timerRunning = false;
        s->leavingMatching = false;
        s->readyMark[1] = false;
        s->myReady = false;
        s->sendReadyRequest = false;
    }
}

// The open popup (the profile popup of the change button) follows a direction pressed by the
// player only while the screen is at rest: never in the countdown, while a failed start is
// undone, or before the screen is set up and in.
TEST_F(LeagueStandbyTest, TheOpenPopupsCursorMovesOnlyWhileTheScreenIsAtRest)
{
    static const CursorTableEntry kColumn[] = {
        {"row0", -1, 1, -1, -1, 0, 0, 0, 0, 0},
        {"row1", 0, -1, -1, -1, 0, 0, 0, 0, 0},
    };
    static const CursorTable kColumnTable = {kColumn, 2};
    struct RecordingPopup : PopupController {
        RecordingPopup() : PopupController(nullptr, &kColumnTable, 0, false) {}
        bool setCursor(int32_t at) override
        {
            moves.push_back(at);
            return true;
        }
        std::vector<int32_t> moves;
    };
    start(0);
    Standby* s = screen();
    auto* popup = new RecordingPopup();
    delete s->popups[0];
    s->popups[0] = popup;
    // Ready first: the decide of a player with the popup open would go to the popup.
    readyUp();
    h.press(OutgameTask::kButtonKey3);
    ASSERT_TRUE(h.runUntil([&] { return s->popupEntered && !popup->isAnimating(); }, 60)) << "the popup opens";
    h.frame();

    struct Case {
        const char* what;
        bool leaving;
        uint32_t flags;
        bool moves;
    };
    const Case cases[] = {
        {"at rest", false, 3, true},
        {"undoing a start", true, 3, false},
        {"not yet in", false, 1, false},
        {"not yet set up", false, 2, false},
    };
    for (const Case& c : cases) {
        popup->moves.clear();
        s->cursor = s->prevCursor = popup->cursor = 0;
        s->leavingMatching = c.leaving;
        s->screenFlags = c.flags;
        h.press(OutgameTask::kButtonDown);
        s->leavingMatching = false;
        s->screenFlags = 3;
        EXPECT_EQ(popup->moves, c.moves ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.what;
        EXPECT_EQ(popup->cursor, c.moves ? 1 : 0) << c.what;
        EXPECT_EQ(s->cursor, c.moves ? 1 : 0) << c.what;
    }

    // The real countdown: the other player gets ready while the popup is open, the host
    // starts, and a direction pressed then leaves the popup where it was.
    s->cursor = s->prevCursor = popup->cursor = 0;
    fromPeer(readyMessage(true));
    ASSERT_TRUE(h.runUntil([&] { return s->standbyState == Standby::kCountdown && s->timerRunning; }, 60));
    ASSERT_TRUE(s->currentPopup() == popup && popup->isOpen) << "the popup is still open";
    popup->moves.clear();
    h.press(OutgameTask::kButtonDown);
    EXPECT_TRUE(popup->moves.empty()) << "countdown";
    EXPECT_EQ(popup->cursor, 0);
    EXPECT_EQ(s->cursor, 0);
}

} // namespace
} // namespace internet_standby_puzzle_league_task_test

namespace internet_standby_puzzle_league_task_test {
namespace {

// Without its layout (an asset root that lacks the archive) every layer the screen waits for
// is missing: the fly-in, the marks, the button presses and the fly-out must not hold the
// screen for ever, so a player can still get ready, be counted down and go on, or leave.
TEST(LeagueStandbyWithoutLayout, MissingLayersCountAsEnded)
{
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leaving" : "starting");
        TempAssetRoot root;
        KitStandbyMatching face;
        MenuHarness h{5, 25};
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        fadeLevel = 0.0f;
        face.linkBoth(0);
        face.kit.profiles[0] = ranking_test::standbyProfile(u"Host", 4, 6, 1500, 1, 2);
        face.kit.profiles[1] = ranking_test::standbyProfile(u"Guest", 4, 7, 1500, 0, 0);
        auto* screen = new Standby(nullptr, nullptr);
        h.afterTasks = [&] {
            face.kit.update();
            screen->onSceneDraw(screen->scenePlayer);
        };
        h.adopt(screen);
        ASSERT_TRUE(h.runUntil([&] { return screen->standbyState == Standby::kWaiting && screen->screenFlags == 3 && !screen->pressPending; }, 120));
        const uint32_t button = leave ? OutgameTask::kButtonBack : OutgameTask::kButtonDecide;
        h.hold(0, button);
        h.frame();
        h.release(0, button);
        if (leave) {
            EXPECT_TRUE(h.runUntil([&] { return screen->standbyState == Standby::kDone; }, 120));
            EXPECT_EQ(face.count("cancel"), 1);
            continue;
        }
        ASSERT_TRUE(h.runUntil([&] { return screen->readyMark[0] && !screen->sendReadyRequest; }, 60));
        LeagueStandbyMessage ready = readyMessage(true);
        face.kit.deliver(1, bytesOf(ready));
        ASSERT_TRUE(h.runUntil([&] { return screen->standbyState == Standby::kCountdown; }, 60));
        LeagueStandbyMessage ack;
        ack.acknowledge = 1;
        face.kit.deliver(1, bytesOf(ack));
        EXPECT_TRUE(h.runUntil([&] { return screen->standbyState == Standby::kDone; }, 600)) << "on to the match";
    }
}

} // namespace
} // namespace internet_standby_puzzle_league_task_test
