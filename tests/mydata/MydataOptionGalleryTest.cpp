// The option screen's pictures for a person to look at: both tabs (the basic settings while
// a row is edited, the key layout with its controller picture) and each popup (discard,
// saving, saved, a save that failed, nothing to save without a local player, nothing changed,
// reset), kept in build/online_gallery/.

#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "mydata/MydataOptionTask.h"
#include "mydata/MydataOption_Popup.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"
#include "support/OnlineGallery.h"

#include "MydataTestServices.h"

#include <cstring>
#include <filesystem>

namespace mydata_option_gallery_test {
namespace {

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kBack = OutgameTask::kButtonBack,
                   kReset = OutgameTask::kButtonKey2, kLeft = 0x20, kRight = 0x10, kDown = 0x80;

class MydataOptionGalleryTest : public support::OnlineGalleryTest {
protected:
    void TearDown() override
    {
        PlayerSaveFile::shutdown();
        std::memset(&playerTable, 0, sizeof playerTable);
        support::OnlineGalleryTest::TearDown();
    }
};

void defaults()
{
    std::memset(&playerTable, 0, sizeof playerTable);
    playerSaveReset(&playerTable.entries[0].game);
    playerTable.entries[0].game.profileFlags |= 3u << 13;  // arcade B
}

// The defaults with a local player whose data the saving window stores.
void withPlayer()
{
    defaults();
    playerSaveCreate(7, u"Gallery");
    playerTable.entries[0].game.profileFlags |= 3u << 13;
}

MydataOptionTask* options(support::GalleryRun& run) { return mydataScreenOf<MydataOptionTask>(&run.sequence); }

bool settled(support::GalleryRun& run) { return mydataSettle<MydataOptionTask>(run.harness, &run.sequence); }

bool press(support::GalleryRun& run, uint32_t button)
{
    mydataPulsePress(run.harness, button);
    return settled(run);
}

bool openOptions(support::GalleryRun& run)
{
    mydataOpenFromMainMenu(run.sequence, 7);
    return options(run) && settled(run);
}

// Into the basic settings' rows, the drop guide turned off.
bool guideTurnedOff(support::GalleryRun& run)
{
    return openOptions(run) && press(run, kDecide) && press(run, kDown) && press(run, kRight);
}

bool onOk(support::GalleryRun& run)
{
    for (int i = 0; i < 3; ++i)
        if (!press(run, kDown)) return false;
    return true;
}

TEST_F(MydataOptionGalleryTest, OptionScreen)
{
    writeScreens({
        {"option", MainMenuSeq::kScreenMainMenu,
         {{"basic_settings", defaults, guideTurnedOff},
          {"key_layout", defaults,
           [](support::GalleryRun& run) { return openOptions(run) && press(run, kLeft) && press(run, kDecide); }},
          {"popup_discard", defaults,
           [](support::GalleryRun& run) { return guideTurnedOff(run) && press(run, kBack); }},
          {"popup_saving", defaults,
           [](support::GalleryRun& run) {
               if (!guideTurnedOff(run) || !onOk(run)) return false;
               MydataOptionTask* s = options(run);
               // Held open for the picture: the writer here is done at once.
               run.harness.afterTasks = [s, draw = run.harness.afterTasks] {
                   if (s->popup->kind == MydataRowScreen::kPopupSaving) s->popup->frames = 1;
                   if (draw) draw();
               };
               return press(run, kDecide) && s->popup->kind == MydataRowScreen::kPopupSaving;
           }},
          {"popup_saved", withPlayer,
           [](support::GalleryRun& run) {
               if (!guideTurnedOff(run) || !onOk(run) || !press(run, kDecide)) return false;
               MydataOptionTask* s = options(run);
               const bool shown =
                   run.harness.runUntil([s] { return s->popup->kind == MydataRowScreen::kPopupSaved; }, 900) &&
                   settled(run);
               PlayerSaveFile::shutdown();
               return shown;
           }},
          // No local player: nothing was there to store, and the notice says so.
          {"popup_nothing_to_save", defaults,
           [](support::GalleryRun& run) {
               if (!guideTurnedOff(run) || !onOk(run) || !press(run, kDecide)) return false;
               MydataOptionTask* s = options(run);
               return run.harness.runUntil([s] { return s->popup->kind == MydataRowScreen::kPopupNothingToSave; },
                                           900) &&
                      settled(run);
           }},
          {"popup_save_failed", withPlayer,
           [](support::GalleryRun& run) {
               // The player's file cannot be written: its temporary file's place is taken.
               const std::string blocker = SaveFile::pathOf(PlayerSaveFile::kFileName) + ".tmp";
               std::error_code error;
               std::filesystem::create_directory(blocker, error);
               const bool shown = guideTurnedOff(run) && onOk(run) && press(run, kDecide) &&
                                  run.harness.runUntil(
                                      [&] { return options(run)->popup->kind == MydataRowScreen::kPopupSaveFailed; }, 900) &&
                                  settled(run);
               PlayerSaveFile::shutdown();
               std::filesystem::remove(blocker, error);
               return shown;
           }},
          {"popup_no_change", defaults,
           [](support::GalleryRun& run) {
               return openOptions(run) && press(run, kDecide) && onOk(run) && press(run, kDown) && press(run, kDecide);
           }},
          {"popup_reset", defaults,
           [](support::GalleryRun& run) { return guideTurnedOff(run) && press(run, kReset); }}}},
    });
}

} // namespace
} // namespace mydata_option_gallery_test
