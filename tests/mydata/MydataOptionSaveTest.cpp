// The option screen's saving window and the player's save file: once the saved notice shows,
// the file on disk holds the new profile word (and a restart reads it back); a cabinet switched
// off at any stage of that write keeps the old file or the new one, whole; a writer that never
// finishes does not hold the window open for ever.

#include "mydata/MydataOptionTask.h"
#include "mydata/MydataOption_Popup.h"
#include "mydata/MydataRowTab.h"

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

#include <atomic>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace mydata_option_save_test {
namespace {

constexpr char16_t kName[] = u"Options";
constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kRight = 0x10, kDown = 0x80;
constexpr uint32_t kGuideBit = 1u << 10;
constexpr int32_t kScreenOptions = 7;

class OptionSaveTest : public MydataSaveFixture<MydataOptionTask> {
public:
    OptionSaveTest() : MydataSaveFixture(kName) {}

    // The option screen from the main menu: the drop guide turned off and OK decided; true once
    // the saved notice shows.
    bool turnTheGuideOffAndSave()
    {
        openFromMainMenu(kScreenOptions);
        if (!screen() || !settle()) return false;
        press(kDecide);
        press(kDown);  // the drop guide's row
        press(kRight);
        for (int i = 0; i < 3; ++i) press(kDown);  // OK
        press(kDecide);
        return harness->runUntil(
            [&] { return screen()->popupOpen && screen()->popup->kind == MydataRowScreen::kPopupSaved; }, 900);
    }
};

// When "saved" shows the file already holds the new word, and it survives a restart.
TEST_F(OptionSaveTest, SavedMeansTheFileHoldsTheNewWord)
{
    ASSERT_TRUE(turnTheGuideOffAndSave());
    const uint32_t expected = playerTable.entries[0].game.profileFlags;
    ASSERT_EQ(expected & kGuideBit, 0u);
    EXPECT_EQ(loadBack().game.profileFlags, expected);
    harness.reset();
    PlayerSaveFile::shutdown();
    restart();
    EXPECT_EQ(loadBack().game.profileFlags, expected);
}

// Switched off at each stage of writing the player file: the file on disk is the old one,
// whole; a write that runs to its end holds the new word.
TEST_F(OptionSaveTest, AKillAtAnyWriteStageKeepsTheOldFileOrTheNew)
{
    killAtEachStageOf([this] { turnTheGuideOffAndSave(); });
    EXPECT_NE(loadBack().game.profileFlags & kGuideBit, 0u);
    ASSERT_TRUE(turnTheGuideOffAndSave());
    EXPECT_EQ(loadBack().game.profileFlags & kGuideBit, 0u);
}

std::atomic<bool> writerHeld{false};

// A writer that never finishes: the saving window closes at its frame limit, says so once,
// and the data is still stored once the writer goes on.
TEST_F(OptionSaveTest, AWriterThatNeverFinishesClosesTheWindowAtItsLimit)
{
    PlayerSaveFile::storeAndFlush();  // the writer exists
    openFromMainMenu(kScreenOptions);
    ASSERT_TRUE(settle());
    MydataOptionTask* s = screen();
    press(kDecide);
    s->currentRowTab()->rows[1].value = 1;  // the guide off
    s->rowsChanged = 1;

    writerHeld = true;
    VynTest::setWriteStageHook([](Vyn::WriteStage, const char* file) {
        if (!std::strstr(file, PlayerSaveFile::kFileName)) return;
        while (writerHeld) usleep(1000);
    });
    // Driven by hand: the harness's frame would wait for the held writer.
    s->openPopup(MydataRowScreen::kPopupSaving);
    MydataRowPopup* popup = s->popup;
    ASSERT_EQ(popup->kind, MydataRowScreen::kPopupSaving);
    int frames = 0;
    while (!popup->closing && frames < 2000) {
        popup->update();
        ++frames;
    }
    EXPECT_EQ(frames, int(MydataRowPopup::kSavingMaxFrames));
    EXPECT_EQ(popup->saveTimedOut, 1);
    EXPECT_EQ(popup->saveTimeouts, 1u) << "the failure is told once";
    writerHeld = false;
    PlayerSaveFile::writer()->flush();
    VynTest::setWriteStageHook(nullptr);
    EXPECT_EQ(loadBack().game.profileFlags & kGuideBit, 0u);
}

} // namespace
} // namespace mydata_option_save_test
