// Play taken up again after the pause menu: the press that chose to go on, and a turn key
// another player pressed while the menu stood, do not turn the falling pieces when play
// resumes; pressed again once play runs, they do.
#include "DrawnSceneFixture.h"

#include "match/Input.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "presentation/PauseMenu.h"
#include "runtime/Input.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

namespace pause_resume_test {
namespace {

using Nubi::Main::SceneState;
using Nubi::Operate::NubiOperateBase;

constexpr uint32_t kPauseKey = ::Input::kButtonKey7;
constexpr uint16_t kTurnBits = Nubi::Input::kCommandTurnLeft | Nubi::Input::kCommandTurnRight;

class PauseResume : public DrawnSceneFixture {
protected:
    // Two people at the controls of a classic match, each on the pad of its slot, in play.
    void startMatch()
    {
        matchSetupLocal(1, 2, 0);
        for (int slot = 0; slot < 4; ++slot) matchSettings.entries[slot].inputSlot = static_cast<uint8_t>(slot);
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilState(SceneState::Play, 600));
        manager = Nubi::Main::inGameScene->getManager();
        ASSERT_NE(manager, nullptr);
        for (int slot = 0; slot < 2; ++slot) {
            Nubi::Player::NubiPlayerBase* p = manager->getMatchPlayer(slot);
            ASSERT_NE(p, nullptr);
            ASSERT_NE(p->getInput(), nullptr);
            ops[slot] = p->getOperator();
            ASSERT_NE(ops[slot], nullptr);
        }
    }

    // The command bits a pad button gives the player of a slot.
    uint8_t commandsOf(int slot, uint16_t button) const
    {
        return manager->getMatchPlayer(slot)->getInput()->mapButtons(button);
    }

    bool piecesAtRest() const
    {
        for (const NubiOperateBase* op : ops)
            if (!op->isActive() || op->isTurning() || op->isSliding()) return false;
        return true;
    }

    Nubi::Manager* manager = nullptr;
    NubiOperateBase* ops[2] = {};
};

TEST_F(PauseResume, KeysPressedWhileThePauseMenuStoodDoNotTurnThePieces)
{
    startMatch();
    const int menuPlayer = ::menuInputPlayer;
    ASSERT_GE(menuPlayer, 0);
    ASSERT_LT(menuPlayer, 2);
    const int other = 1 - menuPlayer;
    // The menu's decide key turns the opener's piece; the other person holds its other turn key.
    const uint16_t decideKey = ::Input::kButtonKey0;
    const uint16_t otherKey = ::Input::kButtonKey1;
    ASSERT_NE(commandsOf(menuPlayer, decideKey) & kTurnBits, 0) << "the decide key is a turn key in this layout";
    ASSERT_NE(commandsOf(other, otherKey) & kTurnBits, 0);

    ASSERT_TRUE(runUntil([&] { return piecesAtRest(); }, 600)) << "both pieces falling";
    pressOnce(menuPlayer, kPauseKey);
    ASSERT_TRUE(runUntil([] { return Nubi::pauseMenu && Nubi::pauseMenu->state == Nubi::PauseMenu::kRun; }, 120));
    const int rotationBefore[2] = {ops[0]->getRotation(), ops[1]->getRotation()};
    const uint32_t framesBefore[2] = {manager->getMatchPlayer(0)->getFrame(), manager->getMatchPlayer(1)->getFrame()};

    // While the menu stands the other person takes hold of its turn key; then the opener
    // chooses to go on with the decide key and keeps it held.
    extraHeld[other] = otherKey;
    frame();
    pressOnce(menuPlayer, decideKey);
    extraHeld[menuPlayer] = decideKey;
    ASSERT_TRUE(runUntil([] { return !Nubi::pauseMenu->openFlag; }, 60)) << "the first item resumes";
    ASSERT_EQ(Nubi::Main::inGameScene->state, SceneState::Play);

    for (int f = 0; f < 12; ++f) {
        frame();
        for (int slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(ops[slot]->getUsedCommands() & kTurnBits, 0) << "slot " << slot << " frame " << f;
            EXPECT_FALSE(ops[slot]->isTurning()) << "slot " << slot << " frame " << f;
        }
    }
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_GT(manager->getMatchPlayer(slot)->getFrame(), framesBefore[slot]) << "play goes on";
        EXPECT_EQ(ops[slot]->getRotation(), rotationBefore[slot]) << "slot " << slot;
    }

    // Let go and press again: now the keys turn the pieces.
    extraHeld[0] = extraHeld[1] = 0;
    frame();
    extraHeld[menuPlayer] = decideKey;
    extraHeld[other] = otherKey;
    frame();
    for (int slot = 0; slot < 2; ++slot)
        EXPECT_NE(ops[slot]->getRotation(), rotationBefore[slot]) << "slot " << slot << " turns on a fresh press";
}

} // namespace
} // namespace pause_resume_test
