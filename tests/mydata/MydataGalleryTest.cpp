// The my-data screens' pictures for a person to look at: the my-data menu, the records page
// (rated and casual play) and a trophy page with unlocked and locked trophies, kept in
// build/online_gallery/.

#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "mydata/MydataSeisekiTask.h"
#include "runtime/PlayerTable.h"
#include "runtime/TrophySystem.h"
#include "support/OnlineGallery.h"

#include "MydataTestServices.h"

#include <cstring>

namespace mydata_gallery_test {
namespace {

// Button bits handed to run.press; left is 0x20 and is written out where it is used.
constexpr uint32_t kRight = 0x10, kDown = 0x80;

class MydataGalleryTest : public support::OnlineGalleryTest {
protected:
    // playerTable is global and outlives the fixture, so the made-up player is wiped here before
    // the base teardown runs.
    void TearDown() override
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        support::OnlineGalleryTest::TearDown();
    }
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it exists for
    // every picture of the test.
    MydataTrophyService trophies;
};

// A player with some online play and a few trophies.
void playedPlayer()
{
    // Runs before each picture, so it starts from zero and nothing from an earlier player remains.
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.count = 1;
    PlayerSaveNet& net = playerTable.entries[0].net;
    net.rating = 2350;
    net.league = 6;
    // Wins stay below matches in both pairs: 48 of 91 here, 17 of 30 below.
    net.careerWins = 48;
    net.careerMatches = 91;
    net.clubWins = 17;
    net.clubMatches = 30;
    PlayerSaveGame& game = playerTable.entries[0].game;
    // The id shifts day and minute, so each date differs: id 0 gives day 3, minute 5, and id 19
    // gives day 22, minute 24.
    for (int id : {0, 4, 16, 19, 3, 1, 2})
        game.trophyDates[id] = mydataPackedDate(2026, 11, 3 + id, 18, 5 + id);
    game.trophyKinds2to5 = 57;
    game.trophySmall[3] = 23;
    trophyChanged = true;
}

bool openScreen(support::GalleryRun& run, int32_t screen)
{
    mydataOpenFromMainMenu(run.sequence, screen);
    // Gives up with false after 600 frames. The cast is unchecked, so pass only screens derived
    // from CommonMenuFMTask.
    return run.harness.runUntil(
        [&] {
            OutgameTask* s = run.sequence.currentScreen();
            return s && s->state == OutgameTask::kStateInput && !static_cast<CommonMenuFMTask*>(s)->pressPending;
        },
        600);
}

void settle(support::GalleryRun& run, uint32_t button)
{
    run.press(button);
    // A fixed wait with no check that the screen is ready again; the next press relies on 30
    // frames being enough.
    run.harness.frames(30);
}

TEST_F(MydataGalleryTest, MyDataScreens)
{
    writeScreens({
        {"mydata_menu", MainMenuSeq::kScreenMainMenu,
         {{"records_lit", playedPlayer, [](support::GalleryRun& run) {
               // Stops before pressing anything if the screen never became ready.
               if (!openScreen(run, 4)) return false;
               settle(run, kRight);
               return true;
           }}}},
        {"mydata_records", MainMenuSeq::kScreenMainMenu,
         {{"rated", playedPlayer, [](support::GalleryRun& run) {
               if (!openScreen(run, 6)) return false;
               settle(run, kDown);
               return true;
           }},
          {"casual", playedPlayer, [](support::GalleryRun& run) {
               if (!openScreen(run, 6)) return false;
               settle(run, kDown);
               // One more down than the rated picture needs.
               settle(run, kDown);
               return true;
           }},
          {"gold_trophies", playedPlayer, [](support::GalleryRun& run) {
               if (!openScreen(run, 6)) return false;
               settle(run, kRight);
               settle(run, kDown);
               settle(run, kRight);
               return true;
           }},
          {"bronze_progress", playedPlayer, [](support::GalleryRun& run) {
               if (!openScreen(run, 6)) return false;
               settle(run, 0x20);
               settle(run, kDown);
               settle(run, kRight);
               settle(run, kRight);
               settle(run, kRight);
               return true;
           }}}},
    });
}

} // namespace
} // namespace mydata_gallery_test
