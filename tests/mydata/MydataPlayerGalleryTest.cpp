// The player screen's pictures for a person to look at: the icon tab with its thumbnail, the
// character tab with the portrait, the decoration tab with its thumbnail, and the save
// question over the decoration tab, kept in build/online_gallery/; and the icon thumbnail
// drawn in every frame while the icon's parts arrive.

#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "mydata/MydataPlayerTask.h"
#include "mydata/MydataPlayer_CharaTab.h"
#include "mydata/MydataPlayer_IconTab.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/OnlineGallery.h"

#include "MydataTestServices.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace mydata_player_gallery_test {
namespace {

constexpr uint32_t kRight = 0x10, kDown = 0x80, kDecide = OutgameTask::kButtonDecide;

class MydataPlayerGalleryTest : public support::OnlineGalleryTest {
protected:
    void TearDown() override
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        support::OnlineGalleryTest::TearDown();
    }
};

// A player with an icon, a favourite character, a home region and decorations chosen.
void dressedPlayer()
{
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.count = 1;
    playerSaveReset(&playerTable.entries[0].game);
    PlayerSaveGame& game = playerTable.entries[0].game;
    game.profileFlags = (game.profileFlags & ~0xFFu) | 5u | (1u << 8);
    game.profileFlags2 = (game.profileFlags2 & 0x7Fu) | (12u << 23) | (40u << 7) | (7u << 15);
    playerTable.entries[0].net.hometownPrefecture = 13;
}

MydataPlayerTask* playerScreen(support::GalleryRun& run)
{
    return dynamic_cast<MydataPlayerTask*>(run.sequence.currentScreen());
}

// Frames until `done`, for what waits on the file thread (the screen's layout, a portrait, the
// icon's parts). The frames run unpaced, so a bound in frames alone can pass on a loaded
// machine before that thread has had its turn: between batches of frames the test gives way,
// and the bound is a minute of time.
bool untilRead(support::GalleryRun& run, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (run.harness.runUntil(done, 100)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

bool openScreen(support::GalleryRun& run)
{
    mydataOpenFromMainMenu(run.sequence, 5);
    return untilRead(run, [&] {
        MydataPlayerTask* s = playerScreen(run);
        return s && s->state == OutgameTask::kStateInput && !s->pressPending && s->introDone;
    });
}

void settle(support::GalleryRun& run, uint32_t button)
{
    run.press(button);
    run.harness.frames(40);
}

// A step of a row's value: left and right step on the repeat pulse.
void step(support::GalleryRun& run, uint32_t button)
{
    run.harness.hold(0, button);
    run.harness.pulse(0, button);
    run.harness.frame();
    run.harness.release(0, button);
    run.harness.frames(40);
}

TEST_F(MydataPlayerGalleryTest, PlayerScreen)
{
    writeScreens({
        {"mydata_player", MainMenuSeq::kScreenMainMenu,
         {{"icon_tab", dressedPlayer, [](support::GalleryRun& run) {
               if (!openScreen(run)) return false;
               // The thumbnail comes once the icon's parts have arrived.
               return untilRead(run, [&] { return playerScreen(run)->iconTab()->thumbnailVisible != 0; });
           }},
          {"character_tab", dressedPlayer, [](support::GalleryRun& run) {
               if (!openScreen(run)) return false;
               settle(run, kRight);
               return untilRead(run, [&] { return playerScreen(run)->charaTab()->shownCharacter == 5; });
           }},
          {"decoration_tab_editing", dressedPlayer, [](support::GalleryRun& run) {
               if (!openScreen(run)) return false;
               settle(run, 0x20);
               settle(run, kDecide);
               step(run, kRight);
               return true;
           }},
          {"decoration_save_question", dressedPlayer, [](support::GalleryRun& run) {
               if (!openScreen(run)) return false;
               settle(run, 0x20);
               settle(run, kDecide);
               step(run, kRight);
               for (int n = 0; n < 4; ++n) settle(run, kDown);
               settle(run, kDecide);
               return playerScreen(run)->popupOpen != 0;
           }}}},
    });
}

// The icon thumbnail drawn in every frame from the screen's opening until the icon is whole,
// for a player whose frame is the first one and whose picture and background are not: the
// frame comes with the first request and shows the thumbnail, the picture and background
// come with the next one, and no frame in between draws one of the layout's stand-ins (the
// game reports such a picture as an asset it was not given).
TEST_F(MydataPlayerGalleryTest, TheIconThumbnailDrawsNoStandInWhileItsPartsArrive)
{
    if (noRenderer()) return;
    constexpr int32_t kPicture = 40, kBackground = 7;
    MenuHarness h{SceneId::MainMenu, SceneId::Title};
    bool draw = false;
    startMenuReadBack(h, draw);
    playerTable.count = 1;
    playerSaveReset(&playerTable.entries[0].game);
    uint32_t& word = playerTable.entries[0].game.profileFlags2;
    word = (word & 0x7Fu) | (uint32_t(kPicture) << 7) | (uint32_t(kBackground) << 15);
    auto* sequence = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    h.adopt(sequence);
    mydataOpenFromMainMenu(*sequence, 5);
    using Tab = MydataPlayerTab::MydataPlayer_IconTab;
    Tab* tab = nullptr;
    // Frames drawn with the thumbnail shown before its picture had arrived.
    int partial = 0;
    h.afterTasks = [&] {
        MydataPlayerTask* screen = dynamic_cast<MydataPlayerTask*>(sequence->currentScreen());
        tab = screen ? screen->iconTab() : nullptr;
        if (!tab) return;
        graphic->beginFrame();
        drawListRender();
        if (tab->thumbnailVisible && tab->shownParts[Tab::kPicture] != kPicture) ++partial;
    };
    const auto whole = [&] {
        return tab && tab->shownParts[Tab::kFrame] == 0 && tab->shownParts[Tab::kPicture] == kPicture &&
               tab->shownParts[Tab::kBackground] == kBackground;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!whole() && std::chrono::steady_clock::now() < deadline) {
        h.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(whole());
    EXPECT_GT(partial, 0) << "the thumbnail showed while its picture was on its way";
    for (const std::string& miss : h.misses) EXPECT_EQ(miss.find("stand-in"), std::string::npos) << miss;
    h.afterTasks = nullptr;
    systemMessageManagerTask.reset();
}

} // namespace
} // namespace mydata_player_gallery_test
