// The viewing screen's pictures for a person to look at: the staff-roll page, the sound test
// with each of its entries focused and after a track was played, and each popup kind, kept in
// build/online_gallery/.

#include "menu/CommonMenuFMTask.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_Replay_Tab.h"
#include "online/NetworkRadioManager.h"
#include "support/OnlineGallery.h"

#include "MydataTestServices.h"

namespace mydata_kansyou_gallery_test {
namespace {

constexpr uint32_t kDecide = 0x1, kRight = 0x10, kLeft = 0x20, kDown = 0x80;
constexpr int32_t kViewingScreen = 8;
constexpr int32_t kMydataMenuScreen = 4;

class MydataKansyouGalleryTest : public support::OnlineGalleryTest {
protected:
    void TearDown() override
    {
        support::OnlineGalleryTest::TearDown();
        // The my-data menu's replay store outlives the screens that used it.
        NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
    }
};

// A library whose replay store keeps working: the wait stays open.
class BusyLibrary : public MydataKansyou_Replay_Tab {
public:
    using MydataKansyou_Replay_Tab::MydataKansyou_Replay_Tab;
    bool isStorageBusy() const override { return true; }
};

MydataKansyouTask* viewing(support::GalleryRun& run)
{
    return dynamic_cast<MydataKansyouTask*>(run.sequence.currentScreen());
}

bool settled(support::GalleryRun& run)
{
    return run.harness.runUntil(
        [&] {
            MydataKansyouTask* s = viewing(run);
            return s && s->state == OutgameTask::kStateInput && !s->pressPending;
        },
        600);
}

// As the my-data menu opens it: on tab 0, with the replay store the menu made and keeps.
bool openViewing(support::GalleryRun& run)
{
    // Each picture starts from a fresh sequence: no store is left from the one before.
    NetworkRadioManager::destroyInstance();
    radioManagerOwnedByMenu = 0;
    mydataOpenFromMainMenu(run.sequence, kMydataMenuScreen);
    if (!run.screenTakesInput()) return false;
    mydataOpenFromMainMenu(run.sequence, kViewingScreen);
    return settled(run);
}

bool step(support::GalleryRun& run, uint32_t button)
{
    run.press(button);
    run.harness.frames(20);
    return settled(run);
}

// A left or right press on a value: a fresh press is also the first auto-repeat pulse.
bool change(support::GalleryRun& run, uint32_t button)
{
    run.harness.pulse(0, button);
    return step(run, button);
}

// The sound test's panel with the cursor `downs` entries below the music entry.
bool soundEntry(support::GalleryRun& run, int downs)
{
    if (!openViewing(run) || !step(run, kLeft) || !step(run, kDown)) return false;
    for (int i = 0; i < downs; ++i)
        if (!step(run, kDown)) return false;
    return true;
}

std::function<bool(support::GalleryRun&)> popupOfKind(int32_t kind)
{
    return [kind](support::GalleryRun& run) {
        if (!openViewing(run)) return false;
        MydataKansyouTask* screen = viewing(run);
        if (kind == 2) {
            delete screen->replayTab;
            screen->replayTab = new BusyLibrary(screen);
            screen->currentPage = screen->replayTab;
        }
        screen->pendingPopup = kind;
        run.harness.frames(40);
        return viewing(run)->popupOpen == 1;
    };
}

TEST_F(MydataKansyouGalleryTest, ViewingScreen)
{
    writeScreens({
        {"kansyou_staffroll", MainMenuSeq::kScreenMainMenu,
         {{"page", nullptr,
           [](support::GalleryRun& run) { return openViewing(run) && step(run, kRight) && step(run, kRight); }},
          {"entered", nullptr,
           [](support::GalleryRun& run) {
               return openViewing(run) && step(run, kRight) && step(run, kRight) && step(run, kDown);
           }}}},
        {"kansyou_sound", MainMenuSeq::kScreenMainMenu,
         {{"music", nullptr, [](support::GalleryRun& run) { return soundEntry(run, 0); }},
          {"effect", nullptr,
           [](support::GalleryRun& run) { return soundEntry(run, 1) && change(run, kLeft) && change(run, kLeft); }},
          {"voice_character", nullptr,
           [](support::GalleryRun& run) { return soundEntry(run, 2) && change(run, kLeft); }},
          {"voice_number", nullptr,
           [](support::GalleryRun& run) {
               if (!soundEntry(run, 3)) return false;
               for (int i = 0; i < 11; ++i)
                   if (!change(run, kRight)) return false;
               return true;
           }},
          {"music_playing", nullptr,
           [](support::GalleryRun& run) { return soundEntry(run, 0) && change(run, kRight) && step(run, kDecide); }}}},
        {"kansyou_popup", MainMenuSeq::kScreenMainMenu,
         {{"replay_menu", nullptr, popupOfKind(0)},
          {"delete_confirm", nullptr, popupOfKind(1)},
          {"wait", nullptr, popupOfKind(2)},
          {"favourite_limit", nullptr, popupOfKind(3)},
          {"first_favourite", nullptr, popupOfKind(4)}}},
    });
}

} // namespace
} // namespace mydata_kansyou_gallery_test
