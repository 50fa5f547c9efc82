// The single-player select inside the menu sequence, frame by frame: the opening and its
// countdown, panel moves, the rule hints, decisions by button and by the countdown, the
// single play written for each rule, the card player's records copied with their caps, and
// the resume on the remembered panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "online/ArcadePlayState.h"
#include "cabinet/CabinetStartup.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/InGameScene.h"
#include "online/MatchSettings.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "graphic/TextCodeBuffer.h"
#include "graphic/TextWriter.h"
#include "menu/ButtonGuide.h"
#include "menu/MainMenuSeq.h"
#include "menu/TextCastParameter.h"
#include "menu/MenuResumeState.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/SceneId.h"
#include "setup/HitorideSelectTask.h"
#include "setup/RuleResetRequest.h"
#include "runtime/shell/FrameLoop.h"
#include "support/MenuHarness.h"
#include "support/WrittenText.h"
#include "support/VynFolderFixture.h"

namespace hitoride_select_test {
namespace {

constexpr uint32_t kDecide = 0x1, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80, kKey3 = 0x800;
constexpr int32_t kSeRefused = 33, kSeDecide = 72, kSeCancel = 73, kSeCursor = 75;

class HitorideSelectTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        if (!folderReady) {
            VynFolderFixture::SetUp();
            folderReady = true;
        }
        // The frame clock the system display counts by: a 60-frame second.
        frameStartTime = 5000000;
        h.afterTasks = [] { frameStartTime += 17; };
        menuResumeState = MenuResumeState{};
        std::memset(&matchSettings, 0, sizeof matchSettings);
        std::memset(&playerTable, 0, sizeof playerTable);
        arcadePlayState.reset();
        ruleResetRequest = 0;
        fadeLevel = -16.0f;
        presenceStatus.setKind(0);
        if (display) display->hideTimer();
    }
    void TearDown() override
    {
        menuResumeState = MenuResumeState{};
        fadeLevel = 0.0f;
        VynFolderFixture::TearDown();
    }

    // The sequence of scene 5 with the screen asked for by the resume record (or start id 2);
    // the tests call it through ASSERT_NO_FATAL_FAILURE, so a screen without its layout stops
    // the test before anything reads the layout.
    void start(int32_t startId = MainMenuSeq::kScreenSingleSelect)
    {
        fadeLevel = -16.0f;
        if (!display) display = vyn3SystemDispCreate();
        ASSERT_NE(display, nullptr);
        seq = new MainMenuSeq(nullptr, startId);
        h.adopt(seq);
        screen = dynamic_cast<HitorideSelectTask*>(seq->currentScreen());
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->scenePlayer, nullptr) << "the screen's layout did not load";
    }
    // Until the panels take input.
    void open()
    {
        ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput && screen->openingDone; }, 120));
    }
    void press(uint32_t bits)
    {
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }
    int count(int32_t id) const
    {
        int n = 0;
        for (int32_t s : h.sounds) n += s == id;
        return n;
    }
    bool played(const std::string& layer, const std::string& animation) const
    {
        for (const MenuHarness::AnimationPlay& p : h.animations)
            if (p.layer == layer && p.animation == animation) return true;
        return false;
    }
    // Frames until the sequence asks for its next scene.
    bool runToSceneChange(int limit = 400)
    {
        return h.runUntil([&] { return !h.sceneRequests.empty(); }, limit);
    }
    // The alpha a cast is drawn with (its parents' fades included).
    uint8_t castAlpha(const char* layerName, const char* castName) const
    {
        Flitmark::LayerHandle layer = screen->scenePlayer->findLayer(layerName);
        Flitmark::CastHandle cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
        return cast ? static_cast<uint8_t>(cast->getWorldColor() >> 24) : 0xFF;
    }

    MenuHarness h{5, 25};
    bool folderReady = false;
    Vyn3SystemDisp* display = nullptr;
    MainMenuSeq* seq = nullptr;
    HitorideSelectTask* screen = nullptr;
};

TEST_F(HitorideSelectTest, HitorideOpensClosedWindowsThenStartsItsCountdownOnceFadedIn)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(ruleResetRequest, 1);
    EXPECT_EQ(matchSettings.playerCount, 2);
    EXPECT_EQ(matchSettings.entryScreen, 1);
    EXPECT_EQ(seq->depth, 3u);
    EXPECT_EQ(seq->topId(), 2);
    h.frame();
    EXPECT_EQ(castAlpha("window_hint", "hint_window"), 0) << "the hint window starts closed";
    EXPECT_FALSE(display->isTimerShown());
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 40));
    EXPECT_EQ(fadeLevel, 0.0f);
    h.frame();
    EXPECT_TRUE(display->isTimerShown());
    EXPECT_EQ(display->shownSeconds(), 20);
    EXPECT_EQ(display->timerAnchor(), 8);
    EXPECT_TRUE(played("nubitwo_panel", "in_on"));
    EXPECT_TRUE(played("blaze_panel", "in_off"));
    h.frames(20);
    EXPECT_EQ(castAlpha("window_hint", "hint_window"), 0) << "the hint window stays closed";
    EXPECT_EQ(castAlpha("message_window", "window"), 255);
    ASSERT_FALSE(h.texts.empty());
    EXPECT_EQ(h.texts.back().cast, "sysfont0");
    EXPECT_EQ(h.texts.back().column, 44) << "the classic rule's message";
}

// Opening the screen seats computer 1 in the second entry, filled in and with its other
// flags (level, draw, team) as they were.
TEST_F(HitorideSelectTest, HitorideSeatsTheFirstComputerInTheSecondEntry)
{
    const uint16_t kept = 0x0405 | 0x0100;  // level 5, character drawn at every game, team 1
    matchSettings.entries[1].slotFlags = static_cast<uint16_t>(kept | kSlotEmpty | (7 << kSlotComputerShift));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(matchSettings.entries[1].slotFlags, kept | (1 << kSlotComputerShift));
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[1]), 1);
    EXPECT_EQ(matchSettings.playerCount, 2);
}

TEST_F(HitorideSelectTest, HitorideLeftAndRightSwapPanelsUpAndDownKeepThem)
{
    ASSERT_NO_FATAL_FAILURE(start());
    open();
    press(kUp);
    press(kDown);
    EXPECT_EQ(screen->cursor, 0);
    EXPECT_EQ(count(kSeCursor), 0) << "no move, no sound";
    press(kRight);
    EXPECT_EQ(screen->cursor, 1);
    EXPECT_TRUE(played("blaze_panel", "on"));
    EXPECT_TRUE(played("nubitwo_panel", "off"));
    EXPECT_EQ(count(kSeCursor), 1);
    h.frames(20);
    ASSERT_FALSE(h.texts.empty());
    EXPECT_EQ(h.texts.back().column, 46) << "the Blaze rule's message";
    press(kLeft);
    EXPECT_EQ(screen->cursor, 0);
    press(kLeft);
    EXPECT_EQ(screen->cursor, 1) << "left from classic wraps to Blaze";
}

// The two windows' managers are the sequence's, shared with every screen of it: a shadow an
// earlier text left must not carry over into the rule's message or its hint.
TEST_F(HitorideSelectTest, HitorideTextsStartWithoutTheShadowAnEarlierTextLeft)
{
    ASSERT_NO_FATAL_FAILURE(start());
    open();
    struct Window {
        const char* name;
        MessageManager* manager;
        uint32_t key;  // what puts a new text into the window
    } windows[] = {{"message window", screen->messageWindow, kRight}, {"hint window", screen->hintMessage, kKey3}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(w.manager, nullptr);
        ASSERT_NE(w.manager->writer(), nullptr);
        w.manager->writer()->shadowColor = 0x10203040u;
        press(w.key);
        h.frames(30);
        EXPECT_EQ(w.manager->writer()->shadowColor, 0u);
        const uint16_t* codes = w.manager->writer()->codes();
        bool found = false;
        for (size_t i = 0; i + 2 < w.manager->writer()->codeCount(); ++i)
            if (codes[i] == TextCodeBuffer::kShadowColor) {
                found = true;
                EXPECT_EQ(codes[i + 1], 0u);
                EXPECT_EQ(codes[i + 2], 0u);
            }
        EXPECT_TRUE(found) << "the writer's state carries the shadow colour";
    }
}

TEST_F(HitorideSelectTest, HitorideHintOpensOnTheChangeButtonAndClosesOnItOrTheCountdown)
{
    ASSERT_NO_FATAL_FAILURE(start());
    open();
    press(kRight);
    h.frames(20);
    press(kKey3);
    EXPECT_EQ(screen->cursor, HitorideSelectTask::kItemHint);
    EXPECT_EQ(screen->hintOpen, 1);
    EXPECT_EQ(screen->rememberedRule, 1);
    EXPECT_TRUE(played("window_hint", "in"));
    EXPECT_EQ(count(kSeDecide), 1);
    h.frames(20);
    ASSERT_FALSE(h.texts.empty());
    EXPECT_EQ(h.texts.back().cast, "sysfont1");
    EXPECT_EQ(h.texts.back().column, 47) << "the Blaze hint";
    EXPECT_GT(castAlpha("window_hint", "hint_window"), 200);
    EXPECT_FALSE(writtenText(screen->hintMessage).empty()) << "the hint is typed into its window";
    press(kKey3);
    EXPECT_EQ(screen->cursor, 1) << "back on the rule whose hint was open";
    EXPECT_EQ(screen->hintOpen, 0);
    EXPECT_EQ(count(kSeCancel), 1);
    // The closed window takes its text with it; the rule's message stays.
    h.frames(30);
    EXPECT_EQ(castAlpha("window_hint", "hint_window"), 0);
    EXPECT_TRUE(writtenText(screen->hintMessage).empty()) << "the hint's text outlives its window";
    EXPECT_FALSE(writtenText(screen->messageWindow).empty());

    // Open again and let the countdown run out: the hint closes, the rule is taken.
    h.frames(10);
    press(kKey3);
    ASSERT_EQ(screen->cursor, HitorideSelectTask::kItemHint);
    ASSERT_TRUE(h.runUntil([&] { return screen->hintOpen == 0; }, 20 * 60));
    EXPECT_TRUE(display->isTimeUp());
    EXPECT_EQ(screen->cursor, 1);
    ASSERT_TRUE(runToSceneChange());
    EXPECT_EQ(seq->topId(), 11);
    EXPECT_EQ(h.sceneRequests[0].scene, SceneId::CharacterSelect);
}

// The panels open during the fade-in: a decide pressed as soon as the screen takes input
// chooses the rule, not dropped while a panel's loop comes round.
TEST_F(HitorideSelectTest, HitorideTakesADecideAsSoonAsThePanelsHaveOpened)
{
    start();
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 60));
    h.frames(10);
    EXPECT_EQ(screen->openingDone, 1) << "the panels' in animations (14 frames) ended during the fade-in";
    press(kDecide);
    EXPECT_EQ(count(kSeDecide), 1) << "the first decide was dropped";
    ASSERT_TRUE(runToSceneChange());
    EXPECT_EQ(seq->topId(), 10) << "classic, the panel the cursor starts on";
}

// The message window stands clear of the guide bar's caption, where the hint button's icon
// is (both rule selects share this layout).
TEST_F(HitorideSelectTest, HitorideMessageWindowLeavesTheHintButtonShown)
{
    start();
    open();
    ButtonGuide* guide = seq->buttonGuide();
    ASSERT_TRUE(guide && guide->scenePlayer);
    struct Box {
        float left, right, top, bottom;
    };
    const auto box = [](const Flitmark::LayerHandle& layer, const char* castName) {
        TextCastParameter place;
        place.readFromCast(flitFindCast(layer, castName));
        return Box{place.x - place.width / 2, place.x + place.width / 2, place.y - place.height / 2,
                   place.y + place.height / 2};
    };
    const Box window = box(screen->scenePlayer->findLayer("message_window"), "window");
    const Box caption = box(guide->scenePlayer->findLayer("menu"), "caption");
    ASSERT_GT(window.right - window.left, 0.0f);
    ASSERT_GT(caption.right - caption.left, 0.0f);
    const bool overlap = window.left < caption.right && caption.left < window.right && window.top < caption.bottom &&
                         caption.top < window.bottom;
    EXPECT_FALSE(overlap) << "window y " << window.top << ".." << window.bottom << ", caption y " << caption.top << ".."
                          << caption.bottom;
}

TEST_F(HitorideSelectTest, HitorideDecideWhileTheHintIsOpenIsRefusedAndRemembered)
{
    ASSERT_NO_FATAL_FAILURE(start());
    open();
    press(kKey3);
    h.frames(20);
    press(kDecide);
    EXPECT_EQ(count(kSeRefused), 1);
    EXPECT_EQ(menuResumeState.pending, 1);
    EXPECT_EQ(menuResumeState.reason, MenuResumeState::kReasonSingleSelect);
    EXPECT_EQ(menuResumeState.cursor, HitorideSelectTask::kItemHint);
    EXPECT_EQ(screen->state, OutgameTask::kStateInput);
    EXPECT_EQ(seq->changeRequested, 0);
}

TEST_F(HitorideSelectTest, HitorideEachRuleWritesItsSinglePlay)
{
    struct Row {
        uint32_t move;  // 0: stay on classic
        int32_t endId;
        int32_t rule;
        int presence;
        int32_t classicFlag;
        bool bought;  // the cabinet entry sold the play; else it was begun from the main menu
    };
    const Row rows[] = {{0, 10, 1, 3, 1, true}, {kRight, 11, 0, 4, 0, true},
                        {0, 10, 1, 3, 1, false}, {kRight, 11, 0, 4, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bought ? "bought" : "from the main menu");
        SetUp();
        if (row.bought) Nubi::Main::arcadeBeginPlay(Nubi::Main::ArcadeRules::Mode::Single);
        sceneHistory.reset(SceneId::CabinetEntry);
        h.sceneRequests.clear();
        if (seq) {
            TaskBase::kill(seq);
            h.frame();
        }
        arcadePlayState.rule = row.rule == 1 ? 0 : 1;
        ASSERT_NO_FATAL_FAILURE(start());
        open();
        if (row.move) press(row.move);
        h.frames(20);
        press(kDecide);
        ASSERT_TRUE(runToSceneChange()) << row.endId;
        EXPECT_EQ(seq->topId(), row.endId);
        EXPECT_EQ(h.sceneRequests[0].scene, SceneId::CharacterSelect);
        EXPECT_EQ(h.sceneRequests[0].history.ids[h.sceneRequests[0].history.top], 5);
        EXPECT_EQ(matchSettings.sceneKind, SceneKind::Endless) << "a single arcade play";
        EXPECT_EQ(matchSettings.rule, row.rule);
        EXPECT_EQ(matchSettings.playerCount, 1);
        EXPECT_EQ(presenceStatus.kind, row.presence);
        EXPECT_EQ(arcadePlayState.rule, row.classicFlag);
        if (row.bought) {
            EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::GameOver) << "after the play: game over";
            EXPECT_EQ(menuResumeState.reason, MenuResumeState::kReasonSingleSelect);
            EXPECT_EQ(menuResumeState.cursor, row.move ? 1 : 0);
        } else {
            // Never through the game over, which ends a bought play and books it.
            EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::MainMenu) << "after the play: the main menu";
            TaskBase::kill(seq);
            h.frame();
            seq = nullptr;
            MainMenuSeq* back = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
            h.adopt(back);
            EXPECT_EQ(back->topId(), MainMenuSeq::kScreenMainMenu) << "the sequence after the play opens the main menu";
            TaskBase::kill(back);
            h.frame();
        }
        Nubi::Main::arcadeEndPlay();
    }
}

TEST_F(HitorideSelectTest, HitorideCopiesTheCardRecordsWithTheirCaps)
{
    struct Row {
        uint32_t move;
        uint32_t matches, wins, score, count;
        uint32_t playScore, playCount;  // the play's best before
        uint16_t losses;
        uint32_t scoreAfter, countAfter;
    };
    const Row rows[] = {
        {0, 30, 12, 123456789, 1500, 0, 0, 18, 99999999, 999},
        {kRight, 5, 9, 500, 7, 800, 9, 0, 800, 9},  // more wins than matches: no losses, no wrap
        {0, 70000, 1, 99999999, 999, 1, 1, 65535, 99999999, 999},
    };
    for (const Row& row : rows) {
        SetUp();
        if (seq) {
            TaskBase::kill(seq);
            h.frame();
        }
        h.sceneRequests.clear();
        CardPlayerRecord& card = arcadePlayState.cardPlayer;
        const bool blaze = row.move != 0;
        (blaze ? card.blazeRating : card.classicRating) = 2345;
        (blaze ? card.blazeGames : card.classicGames) = row.matches;
        (blaze ? card.blazeWins : card.classicWins) = row.wins;
        (blaze ? card.blazeSaScore : card.classicSaScore) = row.score;
        (blaze ? card.blazeSaWins : card.classicSaWins) = row.count;
        arcadePlayState.saBestScore = row.playScore;
        arcadePlayState.saBestWins = row.playCount;
        // A bought play: the entry lent the local player to the card player.
        PlayerSaveFile::lendLocalPlayer();
        ASSERT_NO_FATAL_FAILURE(start());
        open();
        if (row.move) press(row.move);
        h.frames(20);
        press(kDecide);
        ASSERT_TRUE(runToSceneChange()) << row.matches;
        const PlayerSaveNet& net = playerTable.entries[0].net;
        EXPECT_EQ(net.rating, 2345);
        EXPECT_EQ(net.ratedMatches, std::min<uint32_t>(row.matches, 65535)) << "matches";
        EXPECT_EQ(net.ratedWins, row.wins) << "wins";
        EXPECT_EQ(net.ratedLosses, row.losses);
        EXPECT_EQ(arcadePlayState.saBestScore, row.scoreAfter);
        EXPECT_EQ(arcadePlayState.saBestWins, row.countAfter);
        PlayerSaveFile::returnLocalPlayer();
    }
}

// A single play begun from the main menu plays as the platform user, whose network data holds
// what the league booked. A lost first league match from 2000 against 2000 left the rating at
// 1982 with one match and no win (and one rated loss); the play's card record is not that
// player's: after a Blaze league match it holds 1982 for Blaze only, after a restart the start
// values for both. Whichever rule the single play takes, the booked records stay.
TEST_F(HitorideSelectTest, HitoridePlayFromTheMainMenuKeepsTheLeagueRecords)
{
    struct Row {
        const char* what;
        uint32_t move;  // 0 classic, else Blaze
        uint16_t cardBlazeRating;
        uint32_t cardBlazeGames;
    };
    const Row rows[] = {
        {"classic after a Blaze league match", 0, 1982, 1},
        {"Blaze after a Blaze league match", kRight, 1982, 1},
        {"classic after a restart", 0, 2000, 0},
        {"Blaze after a restart", kRight, 2000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        if (seq) {
            TaskBase::kill(seq);
            h.frame();
        }
        h.sceneRequests.clear();
        ASSERT_FALSE(PlayerSaveFile::localPlayerLent()) << "no bought play";
        PlayerSaveNet& net = playerTable.entries[0].net;
        playerSaveNetDefaults(&net);
        net.rating = 1982;
        net.careerMatches = 1;
        net.careerWins = 0;
        net.ratedMatches = 1;
        net.ratedWins = 0;
        net.ratedLosses = 1;
        CardPlayerRecord& card = arcadePlayState.cardPlayer;
        card.blazeRating = row.cardBlazeRating;
        card.blazeGames = row.cardBlazeGames;
        ASSERT_NO_FATAL_FAILURE(start());
        open();
        if (row.move) press(row.move);
        h.frames(20);
        press(kDecide);
        ASSERT_TRUE(runToSceneChange());
        EXPECT_EQ(seq->topId(), row.move ? 11 : 10) << "the play goes on";
        EXPECT_EQ(net.rating, 1982);
        EXPECT_EQ(net.careerMatches, 1);
        EXPECT_EQ(net.careerWins, 0);
        EXPECT_EQ(net.ratedMatches, 1);
        EXPECT_EQ(net.ratedWins, 0);
        EXPECT_EQ(net.ratedLosses, 1);
    }
}

TEST_F(HitorideSelectTest, HitorideResumesOnTheRememberedPanel)
{
    for (const int32_t remembered : {1, 7}) {
        SetUp();
        if (seq) {
            TaskBase::kill(seq);
            h.frame();
        }
        h.animations.clear();
        menuResumeState = MenuResumeState{1, MenuResumeState::kReasonSingleSelect, remembered, 0};
        ASSERT_NO_FATAL_FAILURE(start(MainMenuSeq::kScreenMainMenu));
        EXPECT_EQ(std::vector<int32_t>(seq->screenStack, seq->screenStack + seq->depth), (std::vector<int32_t>{0, 1, 2}));
        const int32_t expected = remembered == 1 ? 1 : 0;  // outside the table: the first panel
        EXPECT_EQ(screen->cursor, expected) << remembered;
        EXPECT_EQ(menuResumeState.pending, 0);
        EXPECT_TRUE(played(expected == 1 ? "blaze_panel" : "nubitwo_panel", "back_in_on")) << remembered;
        EXPECT_TRUE(played(expected == 1 ? "nubitwo_panel" : "blaze_panel", "back_in_off")) << remembered;
    }
}

TEST_F(HitorideSelectTest, HitorideCountdownRunningOutTakesTheHighlightedRule)
{
    ASSERT_NO_FATAL_FAILURE(start());
    open();
    const uint32_t opened = h.frameCount();
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateDecided; }, 21 * 60));
    EXPECT_GE(h.frameCount() - opened, 19u * 60u);
    EXPECT_EQ(screen->cursor, 0);
    ASSERT_TRUE(runToSceneChange());
    EXPECT_EQ(seq->topId(), 10);
    EXPECT_TRUE(played("time", "out")) << "the countdown plays out";
}

} // namespace
} // namespace hitoride_select_test
