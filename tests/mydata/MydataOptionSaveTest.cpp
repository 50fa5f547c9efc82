// The option screen's saving window and the player's save file: once the saved notice shows,
// the file on disk holds the new profile word (and a restart reads it back); a cabinet switched
// off at any stage of that write keeps the old file or the new one, whole; a writer that never
// finishes does not hold the window open for ever, and neither it nor a write that fails is
// told as saved: the values stay on screen and OK tries again.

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
#include <filesystem>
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
    bool turnTheGuideOffAndSave() { return turnTheGuideOffAndDecideOk() && noticeAfterSaving() == MydataRowScreen::kPopupSaved; }

    bool turnTheGuideOffAndDecideOk()
    {
        openFromMainMenu(kScreenOptions);
        if (!screen() || !settle()) return false;
        press(kDecide);
        press(kDown);  // the drop guide's row
        press(kRight);
        for (int i = 0; i < 3; ++i) press(kDown);  // OK
        press(kDecide);
        return true;
    }

    // The notice the saving window leads to (saved, failed or nothing to save), -1 when none
    // comes.
    int32_t noticeAfterSaving()
    {
        auto notice = [&] {
            const int32_t kind = screen()->popupOpen ? screen()->popup->kind : -1;
            return kind == MydataRowScreen::kPopupSaved || kind == MydataRowScreen::kPopupSaveFailed ||
                           kind == MydataRowScreen::kPopupNothingToSave
                       ? kind
                       : -1;
        };
        if (!harness->runUntil([&] { return notice() >= 0; }, 900)) return -1;
        settle();  // the notice takes its OK once it is in
        return notice();
    }

    // After a failed save's notice is dismissed: still editing the basic settings, the guide
    // still shown off and the rows still counted as changed.
    void expectStillEditingTheGuideOff()
    {
        MydataOptionTask* s = screen();
        ASSERT_TRUE(harness->runUntil([&] { return !s->popupOpen && s->pendingPopup == MydataOptionTask::kPopupNone; }, 300));
        settle();
        EXPECT_EQ(s->tabSelectMode, 0) << "the rows are still being edited";
        EXPECT_EQ(s->rowsChanged, 1) << "OK saves again";
        EXPECT_EQ(s->currentRowTab()->rows[1].value, 1) << "the guide is still shown off";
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
    // Stored late, but the window closed without it: the player is not told it is saved.
    EXPECT_EQ(noticeAfterSaving(), MydataRowScreen::kPopupSaveFailed);
    press(kDecide);
    expectStillEditingTheGuideOff();
}

// A store that fails on the disk: the failure is told, the values stay on screen, and OK
// stores them once the disk takes them.
TEST_F(OptionSaveTest, AFailedStoreIsToldAndOkTriesAgain)
{
    PlayerSaveFile::storeAndFlush();
    ASSERT_NE(loadBack().game.profileFlags & kGuideBit, 0u);
    // The writer's temporary file cannot be made: every store fails.
    const std::string blocker = path(std::string(PlayerSaveFile::kFileName) + ".tmp");
    ASSERT_TRUE(std::filesystem::create_directory(blocker));
    ASSERT_TRUE(turnTheGuideOffAndDecideOk());
    ASSERT_EQ(noticeAfterSaving(), MydataRowScreen::kPopupSaveFailed);
    EXPECT_NE(loadBack().game.profileFlags & kGuideBit, 0u) << "the file is the one from before";
    press(kDecide);
    expectStillEditingTheGuideOff();

    std::filesystem::remove(blocker);
    press(kDecide);  // OK again
    EXPECT_EQ(noticeAfterSaving(), MydataRowScreen::kPopupSaved);
    EXPECT_EQ(loadBack().game.profileFlags & kGuideBit, 0u);
}

// With no local player the saving window has nothing to store: it does not say "Saved.",
// but that there was nothing to save, and no player's file is written.
TEST_F(OptionSaveTest, WithoutALocalPlayerNothingIsSavedAndTheNoticeSaysSo)
{
    playerTableClear();
    ASSERT_EQ(playerTable.entries[0].userId, 0u);
    const std::vector<uint8_t> before = readFile(PlayerSaveFile::kFileName);
    ASSERT_TRUE(turnTheGuideOffAndDecideOk());
    EXPECT_EQ(noticeAfterSaving(), MydataRowScreen::kPopupNothingToSave);
    EXPECT_EQ(screen()->popupMessage(MydataRowScreen::kPopupNothingToSave), 174);
    EXPECT_NE(screen()->popupMessage(MydataRowScreen::kPopupNothingToSave),
              screen()->popupMessage(MydataRowScreen::kPopupSaved));
    EXPECT_EQ(readFile(PlayerSaveFile::kFileName), before) << "no player's file is written";
    // The notice takes its OK like the saved one and the screen goes on.
    press(kDecide);
    MydataOptionTask* s = screen();
    EXPECT_TRUE(harness->runUntil([&] { return !s->popupOpen; }, 300));
}

} // namespace
} // namespace mydata_option_save_test
