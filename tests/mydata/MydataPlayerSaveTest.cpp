// The player screen's saving and the player's save file: once the saved notice shows after the
// decoration tab's save question, the file on disk holds the new decoration (and a restart
// reads it back); a cabinet switched off at any stage of that write keeps the old file or the
// new one, whole.

#include "mydata/MydataPlayerTask.h"
#include "mydata/MydataPlayer_Popup.h"

#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "platform/vyn/VynBackup.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/MenuHarness.h"
#include "support/VynFolderFixture.h"
#include "support/WriteStageKills.h"

#include <gtest/gtest.h>

#include "MydataSaveFixture.h"

#include <cstring>
#include <memory>

namespace mydata_player_save_test {
namespace {

constexpr char16_t kName[] = u"Player";
constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kRight = 0x10, kLeft = 0x20, kDown = 0x80;
constexpr int32_t kScreenPlayer = 5;

class PlayerSaveTest : public MydataSaveFixture<MydataPlayerTask> {
public:
    PlayerSaveTest() : MydataSaveFixture(kName) {}

    // The decoration tab from the main menu: the stage one step on, OK, yes to the question;
    // true once the saved notice shows.
    bool chooseTheNextStageAndSave()
    {
        openFromMainMenu(kScreenPlayer);
        if (!screen() || !settle()) return false;
        press(kLeft);  // the decoration tab
        press(kDecide);
        press(kRight);
        for (int i = 0; i < 4; ++i) press(kDown);  // OK
        press(kDecide);
        if (!screen()->popupOpen || screen()->popup->kind != MydataPlayerTask::kPopupSaveQuestion) return false;
        press(kRight);  // yes
        press(kDecide);
        return harness->runUntil(
            [&] { return screen()->popupOpen && screen()->popup->kind == MydataRowScreen::kPopupSaved; }, 900);
    }
};

// When "saved" shows the file already holds the new stage in all three records, and it
// survives a restart.
TEST_F(PlayerSaveTest, SavedMeansTheFileHoldsTheNewDecoration)
{
    ASSERT_TRUE(chooseTheNextStageAndSave());
    for (const DecorationSetting& d : playerTable.entries[0].game.decoration) ASSERT_EQ(d.fieldPattern, 4);
    for (const DecorationSetting& d : loadBack().game.decoration) EXPECT_EQ(d.fieldPattern, 4);
    harness.reset();
    PlayerSaveFile::shutdown();
    restart();
    const PlayerTableEntry back = loadBack();
    for (const DecorationSetting& d : back.game.decoration) EXPECT_EQ(d.fieldPattern, 4);
    EXPECT_EQ(back.game.profileFlags2 & 1u, 1u) << "the records are marked initialised";
}

// Switched off at each stage of writing the player file: the file on disk is the old one,
// whole; a write that runs to its end holds the new stage.
TEST_F(PlayerSaveTest, AKillAtAnyWriteStageKeepsTheOldFileOrTheNew)
{
    killAtEachStageOf([this] { chooseTheNextStageAndSave(); });
    ASSERT_TRUE(chooseTheNextStageAndSave());
    for (const DecorationSetting& d : loadBack().game.decoration) EXPECT_EQ(d.fieldPattern, 4);
}

} // namespace
} // namespace mydata_player_save_test
