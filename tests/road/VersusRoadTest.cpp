// People at one machine: from the main menu, player 1 chooses play with everyone, the
// rule, versus and two players; both choose their characters, player 2 on player 2's keys;
// the two-player match starts, and player 2's keys move player 2's piece while player 1's
// stays where it is. The game boots as the program does on the offscreen window; frames run
// unpaced and undrawn.

#include "graphic/Graphic.h"
#include "match/InGameScene.h"
#include "online/MatchSettings.h"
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
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"
#include "runtime/Scene.h"

#include "runtime/SceneId.h"
#include "support/AssetLookupLog.h"
#include "support/BootedGame.h"
#include "support/HeadlessGraphics.h"
#include "support/ScopedCabinetFolder.h"
#include "support/SdlKeyEvent.h"
#include "support/VirtualPads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace versus_road_test {
namespace {

// Far above what the road from the main menu to a falling piece needs. The frames are not
// paced, and character select waits for its loading thread: on a busy machine that wait
// alone can take thousands of frames, so the road also has a generous time.
constexpr int kRoadFrames = 6000;
constexpr auto kRoadTime = std::chrono::seconds(120);

// Whether the road may take another frame: within its frames, or within its time.
bool roadGoesOn(int frame, std::chrono::steady_clock::time_point start)
{
    return frame < kRoadFrames || std::chrono::steady_clock::now() - start < kRoadTime;
}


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
        if (currentSceneId != SceneId::MainMenu || !mainMenuSeq) return nullptr;
        return dynamic_cast<MainMenuTask*>(mainMenuSeq->currentScreen());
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
    const auto roadStart = std::chrono::steady_clock::now();
    for (int f = 0; roadGoesOn(f, roadStart) && !bothPiecesFalling; ++f) {
        const int32_t scene = currentSceneId;
        if (scene != kSceneNone && (scenes.empty() || scenes.back() != scene)) scenes.push_back(scene);
        if (scene == SceneId::Match2P) {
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
            if (scene == SceneId::CharacterSelect) pulsePlayerTwo(SDLK_k);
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
    EXPECT_EQ(scenes, (std::vector<int32_t>{SceneId::MainMenu, SceneId::CharacterSelect, SceneId::Match2P}));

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

// Two people at one machine on game controllers (SDL's virtual controllers, so their
// buttons travel the same road as a real one's): player 2 decides in character select on
// controller 2, and in the match each player's controller moves that player's piece only.
class VersusRoadPads : public VersusRoad {
protected:
    static constexpr int kPads = 2;

    // The controllers are plugged in once the game runs, as a player would.
    void attachPads()
    {
        ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "the game listens to game controllers";
        std::string reason;
        ASSERT_TRUE(pads_.attach(kPads, &reason)) << reason;
    }

    void TearDown() override
    {
        pads_.detach();
        VersusRoad::TearDown();
    }

    void padButton(int pad, SDL_GameControllerButton which, bool down) { pads_.button(pad, which, down); }

    // A controller's button, down every fourth frame and up the next (one frame after the
    // cabinet's player, so each press is new).
    void pulsePad(int pad, SDL_GameControllerButton which)
    {
        if (frame_ % 4 == 1) padButton(pad, which, true);
        if (frame_ % 4 == 2) padButton(pad, which, false);
    }

    VirtualPads pads_;
};

TEST_F(VersusRoadPads, VersusRoadControllersMoveEachPlayersOwnPiece)
{
    if (!deviceOpen_) return;
    boot("start_menu = 1\n");
    attachPads();

    std::vector<int32_t> scenes;
    bool bothFalling = false;
    const auto roadStart = std::chrono::steady_clock::now();
    for (int f = 0; roadGoesOn(f, roadStart) && !bothFalling; ++f) {
        const int32_t scene = currentSceneId;
        if (scene != kSceneNone && (scenes.empty() || scenes.back() != scene)) scenes.push_back(scene);
        if (scene == SceneId::Match2P) {
            VynTest::release(pulsed_);
            bothFalling = pieceColumn(0) >= 0 && pieceColumn(1) >= 0;
        } else if (MainMenuTask* menu = mainMenu()) {
            pulsePlayerOne(menu->noticeOpen || menu->cursor == MainMenuTask::kPanelMulti ? kVynInputButton1
                                                                                          : kVynInputRight);
        } else {
            pulsePlayerOne(kVynInputButton1);
            if (scene == SceneId::CharacterSelect) pulsePad(1, SDL_CONTROLLER_BUTTON_A);
        }
        ASSERT_TRUE(turn());
    }
    std::string order;
    for (int32_t s : scenes) order += std::to_string(s) + " ";
    SCOPED_TRACE("scenes: " + order);
    ASSERT_TRUE(bothFalling);
    EXPECT_EQ(scenes, (std::vector<int32_t>{SceneId::MainMenu, SceneId::CharacterSelect, SceneId::Match2P}));
    for (int p = 0; p < 2; ++p) {
        ASSERT_NE(matchPlayer(p), nullptr) << p;
        EXPECT_FALSE(matchPlayer(p)->isComputer()) << "player " << p + 1 << " is a person, not the computer";
    }

    // Each player in turn holds left on their own controller: that player's pieces go left,
    // the other's do not move sideways.
    for (int mover = 0; mover < 2; ++mover) {
        SCOPED_TRACE("player " + std::to_string(mover + 1) + " holds left");
        int start[2] = {-1, -1};
        for (int f = 0; f < 200 && start[mover] <= 0; ++f) {
            for (int p = 0; p < 2; ++p) start[p] = pieceColumn(p);
            if (start[mover] <= 0) {
                ASSERT_TRUE(turn());
            }
        }
        ASSERT_GT(start[mover], 0) << "a piece with room on its left";
        padButton(mover, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
        int lowest = start[mover];
        bool otherMoved = false;
        int previous[2] = {start[0], start[1]};
        for (int f = 0; f < 40; ++f) {
            ASSERT_TRUE(turn());
            for (int p = 0; p < 2; ++p) {
                const int c = pieceColumn(p);
                // A step left between two frames; a new piece appearing further right is none.
                if (p != mover && c >= 0 && previous[p] >= 0 && c < previous[p]) otherMoved = true;
                previous[p] = c;
            }
            const int c = pieceColumn(mover);
            if (c >= 0 && c < lowest) lowest = c;
        }
        padButton(mover, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
        for (int f = 0; f < 4; ++f) ASSERT_TRUE(turn());
        EXPECT_LT(lowest, start[mover]) << "the player's own controller did not move the player's piece";
        EXPECT_FALSE(otherMoved) << "the player's controller moved the other player's piece";
    }
    EXPECT_TRUE(log_.misses().empty()) << "lookups the generated root cannot answer:\n" << log_.listedMisses();
}

} // namespace
} // namespace versus_road_test
