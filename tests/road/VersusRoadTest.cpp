// Two people at one machine: from the main menu, player 1 chooses play with everyone, the
// rule, versus and two players; both choose their characters, player 2 on player 2's keys;
// the two-player match starts, and player 2's keys move player 2's piece while player 1's
// stays where it is. The game boots as the program does on the offscreen window; frames run
// unpaced and undrawn.

#include "graphic/Graphic.h"
#include "match/InGameScene.h"
#include "match/MatchSettings.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/OutgameTask.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "presentation/CurrentSkin.h"
#include "rules/PairObj.h"
#include "runtime/FrameLoop.h"
#include "runtime/GameMain.h"
#include "runtime/Scene.h"

#include "support/AssetLookupLog.h"
#include "support/BootedGame.h"
#include "support/HeadlessGraphics.h"
#include "support/ScopedCabinetFolder.h"
#include "support/SdlKeyEvent.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace versus_road_test {
namespace {

constexpr int32_t kMainMenuScene = 5;
constexpr int32_t kCharacterSelectScene = 7;
constexpr int32_t kMatchScene = 9;
// Far above what the road from the main menu to a falling piece needs.
constexpr int kRoadFrames = 6000;


class VersusRoad : public BootedGame {
protected:
    bool turn() { return turnFrame(false); }

    // Player 1's button through the cabinet, down every fourth frame and up the next.
    void pulsePlayerOne(uint32_t input)
    {
        if (pulsed_ != input) VynTest::release(pulsed_);
        pulsed_ = input;
        if (frame_ % 4 == 0) VynTest::press(input);
        if (frame_ % 4 == 1) VynTest::release(input);
    }

    // Player 2's key, pulsed the same way two frames later.
    void pulsePlayerTwo(SDL_Keycode key)
    {
        if (frame_ % 4 == 2) vynHandleSdlEvent(sdlKeyEvent(key, true));
        if (frame_ % 4 == 3) vynHandleSdlEvent(sdlKeyEvent(key, false));
    }

    static MainMenuTask* mainMenu()
    {
        return currentSceneId == kMainMenuScene && mainMenuSeq ? dynamic_cast<MainMenuTask*>(mainMenuSeq->currentScreen())
                                                               : nullptr;
    }

    static Nubi::Player::NubiPlayerBase* matchPlayer(int slot)
    {
        Nubi::Main::Base* scene = Nubi::Main::inGameScene;
        Nubi::Manager* manager = scene ? scene->getManager() : nullptr;
        if (!manager || slot >= manager->getPlayerCount()) return nullptr;
        return dynamic_cast<Nubi::Player::NubiPlayerBase*>(manager->getPlayer(slot));
    }

    // The column of the player's falling piece; -1 while none falls.
    static int pieceColumn(int slot)
    {
        Nubi::Player::NubiPlayerBase* player = matchPlayer(slot);
        Nubi::Operate::NubiOperateBase* op = player ? player->getOperator() : nullptr;
        if (!op || !op->isActive() || op->getPieceCount() < 1 || !op->getPiece(0)) return -1;
        return op->getPiece(0)->getColumn();
    }

    uint32_t pulsed_ = kVynInputButton1;
};

TEST_F(VersusRoad, VersusRoadTwoPlayersReachTheMatchAndPlayerTwoKeysMovePlayerTwo)
{
    if (!deviceOpen_) return;
    boot("start_menu = 1\n");

    std::vector<int32_t> scenes;
    bool bothPiecesFalling = false;
    for (int f = 0; f < kRoadFrames && !bothPiecesFalling; ++f) {
        const int32_t scene = currentSceneId;
        if (scene != kSceneNone && (scenes.empty() || scenes.back() != scene)) scenes.push_back(scene);
        if (scene == kMatchScene) {
            VynTest::release(pulsed_);
            bothPiecesFalling = pieceColumn(0) >= 0 && pieceColumn(1) >= 0;
        } else if (MainMenuTask* menu = mainMenu()) {
            // The main menu's panels (past the first-run notice, which decide closes): over
            // to play with everyone, then decide.
            pulsePlayerOne(menu->noticeOpen || menu->cursor == MainMenuTask::kPanelMulti ? kVynInputButton1
                                                                                          : kVynInputRight);
        } else {
            // The multi-player select's defaults (the rule, versus, two players and no
            // computer) and the character select: player 1 decides on the cabinet's buttons;
            // in character select player 2 decides on player 2's keys.
            pulsePlayerOne(kVynInputButton1);
            if (scene == kCharacterSelectScene) pulsePlayerTwo(SDLK_k);
        }
        ASSERT_TRUE(turn());
    }
    std::string order;
    for (int32_t s : scenes) order += std::to_string(s) + " ";
    SCOPED_TRACE("scenes: " + order);
    ASSERT_TRUE(bothPiecesFalling);
    ASSERT_NE(matchPlayer(0), nullptr);
    ASSERT_NE(matchPlayer(1), nullptr);
    EXPECT_FALSE(matchPlayer(0)->isComputer());
    EXPECT_FALSE(matchPlayer(1)->isComputer()) << "player 2 is a person, not the computer";
    // A local versus game goes from character select straight to the match.
    EXPECT_EQ(scenes, (std::vector<int32_t>{kMainMenuScene, kCharacterSelectScene, kMatchScene}));

    // Player 2 holds left (F) for a few frames: player 2's piece goes left, player 1's stays.
    const int start0 = pieceColumn(0);
    const int start1 = pieceColumn(1);
    ASSERT_GT(start1, 0) << "a new piece has room on its left";
    vynHandleSdlEvent(sdlKeyEvent(SDLK_f, true));
    int lowest1 = start1;
    bool player0Moved = false;
    for (int f = 0; f < 40; ++f) {
        ASSERT_TRUE(turn());
        const int c0 = pieceColumn(0);
        const int c1 = pieceColumn(1);
        if (c0 >= 0 && c0 != start0) player0Moved = true;
        if (c1 >= 0 && c1 < lowest1) lowest1 = c1;
    }
    vynHandleSdlEvent(sdlKeyEvent(SDLK_f, false));
    EXPECT_LT(lowest1, start1) << "player 2's keys did not move player 2's piece";
    EXPECT_FALSE(player0Moved) << "player 2's keys moved player 1's piece";
    EXPECT_TRUE(log_.misses().empty()) << "lookups the generated root cannot answer:\n" << log_.listedMisses();
}

} // namespace
} // namespace versus_road_test
