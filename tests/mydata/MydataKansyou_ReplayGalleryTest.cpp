// The replay library's pictures for a person to look at, on fixture libraries: own and
// everyone's replays (one to four players, favourites, new marks, a computer player, a long
// replay, posters), the list scrolled, and the replay menu over a favourite. They land in
// build/online_gallery/.

#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_ReplayLists.h"
#include "mydata/MydataKansyou_Replay_Tab.h"
#include "online/NetworkRadioManager.h"
#include "runtime/ExtSaveDataUtility.h"
#include "support/OnlineGallery.h"

#include "MydataKansyou_ReplayFixture.h"
#include "MydataTestServices.h"

#include <memory>

namespace mydata_replay_gallery_test {
namespace {

using namespace replay_fixture;

constexpr uint32_t kDecide = 0x1, kRight = 0x10, kDown = 0x80, kFavourite = 0x400;
constexpr int32_t kViewingScreen = 8;

// The data folder of the gallery's libraries, set before the renderer comes up.
std::string folder;

// Gives the pictures a temporary data folder and, after each test, sets the shared library, the
// return position and the tab index back to empty or zero, so nothing carries over into the next
// test.
class MydataKansyouReplayGalleryTest : public support::OnlineGalleryTest {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tumbalo-replay-gallery-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
        VynTest::reset(folder.c_str());
        support::OnlineGalleryTest::SetUp();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the gallery ends while the utility and Vyn still exist, and the
        // folder goes last, after Vyn is shut down.
        support::OnlineGalleryTest::TearDown();
        ExtSaveDataUtility::destroy();
        PlayerSaveFile::shutdown();
        vynShutdown();
        // FTW_DEPTH visits a folder's contents before the folder itself, which remove needs
        // because it deletes a directory only once it is empty. FTW_PHYS stops the walk from
        // following symbolic links.
        nftw(folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
             FTW_DEPTH | FTW_PHYS);
        mydata::replay::replayLibrary.clear();
        replayReturnPending = 0, replayReturnTop = 0, replayReturnCursor = 0;
        kansyouTabIndex = 0;
    }
};

// Derives the times and the duration from the slot so that rows differ but stay in range. Slot 10
// gives 18:10 recorded, 20:50 posted and 430 seconds, which is 7:10. The same day goes into both
// dates, so it orders the replay in whichever list it belongs to.
FixtureReplay replay(int slot, uint8_t origin, int day, std::vector<FixturePlayer> players)
{
    FixtureReplay r;
    r.slot = slot;
    r.origin = origin;
    r.day = r.postDay = uint16_t(day);
    r.hour = uint16_t(8 + slot % 12);
    r.minute = uint16_t(slot * 7 % 60);
    r.postHour = uint16_t(20 - slot % 10);
    r.postMinute = uint16_t(slot * 11 % 60);
    // The count is taken before the next line moves the vector away.
    r.players = uint8_t(players.size());
    r.playerList = std::move(players);
    r.seconds = uint16_t(60 + slot * 37);
    return r;
}

// Days fall as the entries go on, so each kind's order here is also its newest-first order on the
// page: list[0] to list[6] are the own rows, list[7] to list[9] everyone's. The row counts given
// to listState rely on this, so a changed day or a new entry can shift which replay a picture
// shows.
std::vector<FixtureReplay> fixtureLibrary()
{
    std::vector<FixtureReplay> list = {
        replay(1, 0, 20, {{u"AKIRA", 3, 0, 1}, {u"BEN", 8, 0, 0}}),
        replay(2, 0, 19, {{u"AKIRA", 3, 0, 0}, {u"COMPUTER", 12, 4, 1}}),
        replay(3, 0, 18, {{u"AKIRA", 5, 0, 0}}),
        replay(4, 0, 17, {{u"AKIRA", 1, 0, 1}, {u"BEN", 9, 0, 0}, {u"CHIHIRO", 14, 0, 0}}),
        replay(5, 0, 16, {{u"AKIRA", 0, 0, 0}, {u"BEN", 7, 0, 1}, {u"CHIHIRO", 15, 0, 1}, {u"DAI", 22, 0, 0}}),
        replay(6, 0, 15, {{u"AKIRA", 4, 0, 1}, {u"BEN", 6, 0, 0}}),
        replay(7, 0, 14, {{u"AKIRA", 2, 0, 1}, {u"BEN", 11, 0, 0}}),
        replay(10, 1, 22, {{u"EMI", 10, 0, 1}, {u"FUMIO", 13, 0, 0}}),
        replay(11, 1, 21, {{u"GEN", 16, 0, 0}, {u"HANA", 18, 0, 1}, {u"IKU", 19, 0, 0}, {u"JUN", 20, 0, 1}}),
        replay(12, 1, 20, {{u"KAI", 17, 0, 1}}),
    };
    list[0].flags = mydata::replay::kFlagSeen | mydata::replay::kFlagFavourite;
    list[0].tags[0] = 2, list[0].tags[1] = 5;
    list[1].flags = mydata::replay::kFlagSeen;
    list[2].rule = 1;
    list[3].seconds = 6200;  // shown as 99:59
    list[4].flags = mydata::replay::kFlagFavourite;
    list[4].tags[0] = 9;
    list[5].sceneKind = 2;
    list[7].poster = u"EMI THE POSTER";
    list[7].titleBadge = 1;
    list[7].tags[0] = 1, list[7].tags[1] = 11;
    list[8].poster = u"GEN";
    list[8].flags = mydata::replay::kFlagFavourite;
    // list[9]: no poster, its first player stands for it.
    return list;
}

// Null while another kind of screen is current, which settled relies on while the page is still
// being opened.
MydataKansyouTask* viewing(support::GalleryRun& run)
{
    return dynamic_cast<MydataKansyouTask*>(run.sequence.currentScreen());
}

// Waits until the page takes input with no press pending, its first list shown and its storage and
// commit states at rest. The task and tab are looked up again on each check, since they may not
// exist yet when the wait begins.
bool settled(support::GalleryRun& run)
{
    return run.harness.runUntil(
        [&] {
            MydataKansyouTask* s = viewing(run);
            auto* page = s ? dynamic_cast<MydataKansyou_Replay_Tab*>(s->replayTab) : nullptr;
            return s && s->state == OutgameTask::kStateInput && !s->pressPending && page && page->firstListShown &&
                   page->storageState == 1 && page->commitState == 0;
        },
        900);
}

// Writes the file anew for each picture, so a favourite marked in one cannot show up in the next.
void withLibrary()
{
    mydata::replay::replayLibrary.clear();
    loadLibraryFile(folder, libraryFile(fixtureLibrary()));
}

bool openViewing(support::GalleryRun& run, int tab)
{
    // The read-back draws after the tasks too: the utility's step goes before it.
    std::function<void()> draw = run.harness.afterTasks;
    // The earlier callback is held by value because this lambda outlives the function. Calling
    // openViewing twice on one run would wrap the wrapper and step the utility twice.
    run.harness.afterTasks = [draw] {
        if (ExtSaveDataUtility* u = ExtSaveDataUtility::instance()) u->update();
        if (draw) draw();
    };
    kansyouTabIndex = tab;
    mydataOpenFromMainMenu(run.sequence, kViewingScreen);
    return settled(run);
}

// The 20 frames let the press take effect first, so that settled does not judge the page as it was
// before.
bool step(support::GalleryRun& run, uint32_t button)
{
    run.press(button);
    run.harness.frames(20);
    return settled(run);
}

// Builds the driver for one picture; it runs later, hence the capture by value. With enter, Decide
// goes from the tab row to the first replay, so listState(0, 3) ends on list[3], the long one with
// three players. Without it the cursor stays on the tab row.
std::function<bool(support::GalleryRun&)> listState(int tab, int downs, bool enter = true)
{
    return [=](support::GalleryRun& run) {
        if (!openViewing(run, tab)) return false;
        if (enter && !step(run, kDecide)) return false;
        for (int i = 0; i < downs; ++i)
            if (!step(run, kDown)) return false;
        return true;
    };
}

TEST_F(MydataKansyouReplayGalleryTest, ReplayLibrary)
{
    writeScreens({
        {"replays_own", MainMenuSeq::kScreenMainMenu,
         {{"tab_row", withLibrary, listState(0, 0, false)},
          {"first_two_players", withLibrary, listState(0, 0)},
          {"computer", withLibrary, listState(0, 1)},
          {"one_player", withLibrary, listState(0, 2)},
          {"three_players_long", withLibrary, listState(0, 3)},
          {"four_players", withLibrary, listState(0, 4)},
          {"scrolled", withLibrary, listState(0, 6)},
          {"favourite_marked",
           withLibrary,
           [](support::GalleryRun& run) { return listState(0, 1)(run) && step(run, kFavourite); }},
          {"menu_on_favourite",
           withLibrary,
           [](support::GalleryRun& run) {
               if (!listState(0, 0)(run)) return false;
               run.press(kDecide);
               // Waits on popupOpen instead of using step, whose settled check does not look at
               // the menu.
               return run.harness.runUntil([&] { return viewing(run)->popupOpen == 1; }, 300);
           }}}},
        {"replays_everyone", MainMenuSeq::kScreenMainMenu,
         {{"poster", withLibrary, listState(1, 0)},
          {"four_players", withLibrary, listState(1, 1)},
          {"no_poster", withLibrary, listState(1, 2)},
          {"from_own_tab",
           withLibrary,
           [](support::GalleryRun& run) { return openViewing(run, 0) && step(run, kRight); }}}},
    });
}

} // namespace
} // namespace mydata_replay_gallery_test
