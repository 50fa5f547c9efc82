// The broadcast station in the menu sequence, frame by frame, against lists the kit's manager
// holds: the request and its failures, the one-time notice, browsing and its silent edges,
// the sort buttons with each sort's own place, the rows, the details of the replay under the
// cursor, hostile entries and bodies, the download and the way back, and the television wall.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <iterator>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Layer.h"
#include "match/InGameScene.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "menu/PopupLayer.h"
#include "menu/WaitingLogoPopup.h"
#include "online/MatchSettings.h"
#include "online/Ranking_Win.h"
#include "ranking/BroadcasStationData.h"
#include "ranking/InternetToukouTask.h"
#include "ranking/NubinubiBSList.h"
#include "ranking/NubinubiBSTask.h"
#include "ranking/OwnerData.h"
#include "ranking/ReplayData.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/SystemTextTable.h"
#include "support/MenuHarness.h"
#include "support/NeededSeGroups.h"
#include "support/ScriptedDataStore.h"
#include "StationEntries.h"

namespace nubinubi_bs_task_test {
namespace {

using namespace station_test;

// Button bits as the harness takes them in hold() and release(). Several may be combined in one
// mask, but these tests press one at a time.
constexpr uint32_t kDecide = 0x1, kBack = 0x2, kUp = 0x40, kDown = 0x80;
constexpr uint32_t kSortNext = OutgameTask::kButtonExtra5, kSortPrevious = OutgameTask::kButtonExtra4;
constexpr uint32_t kPost = OutgameTask::kButtonKey2;
// Sound ids looked for in the harness's record of played sounds. A silent edge or a refused decide
// is proved by a count of 0 for the matching id.
constexpr int32_t kSeDecide = 72, kSeCursor = 75;

// The store's one posted replay: the replay of that entry under that id.
support::ScriptedDataStore::PostedReplay postReplay(support::ScriptedDataStore& store, const EntrySpec& e, uint64_t id)
{
    // Entry and body are built from the same spec, so the header in the list and the header in the
    // downloaded body agree. The store keeps its own copy, and the returned one gives the test the
    // entry to put in the station's list.
    support::ScriptedDataStore::PostedReplay posted;
    posted.entry = stationEntry(e, id);
    posted.body = replayBody(e);
    store.posts.push_back(posted);
    return posted;
}

// A ranking object whose request never ends.
class StalledRanking : public Ranking_Win {
public:
    // With the request busy for good, the manager cannot finish it, so only the station's own
    // limit of kWaitFrames can end the wait.
    bool isBusy() override { return true; }
};

// The helpers reach the station through seq, whichever harness drives it. Tests that need several
// stations in a row give each one a local harness and point seq at its sequence. Sounds,
// animations and texts are recorded per harness, so count() and played(), which read h, serve only
// the tests that run on h.
class StationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resume state, the player table, the fade level and the return scene are globals that
        // outlive a test. They are put back here so that the order in which tests run does not
        // change a result.
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        // With the notice bit set, the one-time notice stays away and browsing is reached without
        // a key press. The notice test overrides this bit for its first visit.
        playerTable.entries[0].game.noticeBits = NubinubiBSTask::kStationNoticeBit;
        std::memset(playerTable.entries[0].net.radioRecentPages, 255, 3);
        fadeLevel = 0.0f;
        // A value other than kSceneAfterPlayback, so a test can tell whether the station prepared
        // a playback: a download that fails must leave the return scene different from that
        // constant.
        Nubi::Main::matchReturnSceneId = 29;
    }
    void TearDown() override
    {
        // The manager is a single global instance and would carry its lists into the next test.
        // The fixture's members are destroyed after TearDown, so a station still held by h goes
        // away when the manager is already gone.
        NetworkRadioManager::destroyInstance();
        fadeLevel = 0.0f;
    }

    // Null before a sequence exists and also while the sequence shows another screen or none.
    // Predicates that may run during a screen change test the result first, while the layer and
    // cast helpers below need the station to be there.
    NubinubiBSTask* screen() const { return seq ? dynamic_cast<NubinubiBSTask*>(seq->currentScreen()) : nullptr; }
    void open()
    {
        // 24 is the station's id in the menu sequence. Starting there skips the menus before it,
        // and the screen appears only after some frames, hence the wait.
        seq = new MainMenuSeq(nullptr, 24);
        h.adopt(seq);
        ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 20));
    }
    // Browsing, the show animation over and no popup open.
    bool browsing(int limit = 900)
    {
        // Four conditions must hold together. The browse state alone is not enough, because a
        // popup may still be open, the wall may not be running, or the list may still be sliding
        // in after a sort change. Tests call this again after each sort button, so that rows and
        // cursor are read once the new list has settled.
        return h.runUntil(
            [&] {
                NubinubiBSTask* s = screen();
                return s && s->stateNow() == NubinubiBSTask::kStationBrowse && s->tvRotationOn && s->openIndex < 0 &&
                       !s->list->animating;
            },
            limit);
    }
    // A station of its own harness, browsing.
    bool openIn(MenuHarness& harness)
    {
        // seq is pointed at the new sequence so that screen() and the layer helpers look at this
        // station, but the frames are run by the harness passed in. The caller clears seq again
        // before that harness ends.
        seq = new MainMenuSeq(nullptr, 24);
        harness.adopt(seq);
        return harness.runUntil(
            [&] {
                return screen() && screen()->stateNow() == NubinubiBSTask::kStationBrowse && screen()->tvRotationOn &&
                       screen()->openIndex < 0;
            },
            900);
    }
    void openBrowsing()
    {
        // The ASSERT macros return without a value and so need a void function. browsing() and
        // openIn() return bool instead, which lets a test assert on them in its own body and stop
        // there.
        open();
        ASSERT_TRUE(browsing()) << where();
    }
    std::string where() const
    {
        // Text for failed assertions. The macros build their message only on failure, so this
        // costs nothing in a passing run, and it copes with a station that is already gone.
        const NubinubiBSTask* s = screen();
        if (!s) return "no station";
        return "state " + std::to_string(s->stateNow()) + ", wall " + std::to_string(s->tvRotationOn) + ", popup " +
               std::to_string(s->openIndex) + ", list animating " + std::to_string(s->list->animating) +
               ", after " + std::to_string(s->afterAnimation);
    }
    void press(uint32_t bits, int settle = 10)
    {
        // The button is down for exactly one frame, then up for the settle frames, so a press
        // counts once and does not repeat. Tests pass a settle of 0 when they must watch the
        // frames right after the press themselves.
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frames(settle);
    }
    bool errorPopupOpen(int limit)
    {
        return h.runUntil([&] { return screen() && screen()->openIndex == NubinubiBSTask::kPopupError; }, limit);
    }
    int count(int32_t sound, size_t from = 0) const
    {
        // A test notes sounds.size() before an action and passes it as from, so sounds played
        // earlier on the way to browsing are not counted.
        return int(std::count(h.sounds.begin() + long(from), h.sounds.end(), sound));
    }
    bool played(const std::string& layer, const std::string& animation, size_t from = 0) const
    {
        // Both names must match exactly. Without from the whole record is searched, so the answer
        // is then only that the animation ran at some time since the harness began.
        for (size_t i = from; i < h.animations.size(); ++i)
            if (h.animations[i].layer == layer && h.animations[i].animation == animation) return true;
        return false;
    }
    Flitmark::LayerHandle layer(const char* name) const { return popupFindLayer(screen()->scenePlayer, name); }
    bool hidden(const char* layerName) const
    {
        // A layer that is not there counts as hidden, since either way nothing of it is on screen.
        Flitmark::LayerHandle l = layer(layerName);
        return !l || l->isHidden();
    }
    Flitmark::CastHandle cast(const char* layerName, const char* castName) const
    {
        Flitmark::LayerHandle l = layer(layerName);
        return l ? l->findCast(castName) : Flitmark::CastHandle();
    }
    Flitmark::CastHandle rowCast(int row, const char* castName) const
    {
        // The index is the row on screen, not the entry in the list: once the list has scrolled,
        // row 0 shows a later entry.
        return screen()->list->rowLayers[row] ? screen()->list->rowLayers[row]->findCast(castName) : Flitmark::CastHandle();
    }
    static int cell(const Flitmark::CastHandle& c)
    {
        // -2 stands for a cast that is missing or is no image. It differs from the -1 the details
        // test uses for a hidden cast, so a wrongly named cast cannot pass as one that is properly
        // hidden.
        const Flitmark::ImageCast* image = c ? Flitmark::asImageCast(c.get()) : nullptr;
        return image ? image->cropIndex(0) : -2;
    }
    // Only the cast's own flag is read. A parent or a whole layer that is hidden does not make
    // this false.
    static bool shown(const Flitmark::CastHandle& c) { return c && !c->isHidden(); }

    MenuHarness h{SceneId::MenuReplayBrowser, SceneId::MainMenu};
    MainMenuSeq* seq = nullptr;
};

// -- The request ------------------------------------------------------------------------------

TEST_F(StationTest, ListsHereOpenTheFirstEntryOfTheFirstSort)
{
    // The two lists differ in length and in ids, so a count of 12 shows that the station opened
    // the first sort and not the second.
    installStation(plainEntries(12), plainEntries(3, 100));
    openBrowsing();
    EXPECT_EQ(screen()->replayCount, 12);
    EXPECT_EQ(screen()->cursorEntry(), 0);
    EXPECT_EQ(screen()->noReplay, 0);
    EXPECT_TRUE(played("thumbnail", "in_2p"));
    EXPECT_EQ(h.sceneRequests.size(), 0u);
}

// The station asks the sound front end for sound-effect group 2 and nothing more, next to what
// is listed already; it leaves the list empty when it goes.
TEST_F(StationTest, TheScreenNeedsSoundEffectGroupTwoAloneAndFreesTheListWhenItGoes)
{
    struct Case {
        const char* what;
        std::vector<int32_t> before;
        std::vector<int32_t> after;
    };
    // The list has six places and -1 marks a free one. Group 2 goes into the first free place and
    // is not entered twice: 5 followed by free places becomes 5, 2, while 0, 2 stays as it is.
    NeededSeGroups groups;
    for (const Case& c : {Case{"an empty list", {-1, -1, -1, -1, -1, -1}, {2, -1, -1, -1, -1, -1}},
                          Case{"group 2 listed already", {0, 2, -1, -1, -1, -1}, {0, 2, -1, -1, -1, -1}},
                          Case{"another group listed", {5, -1, -1, -1, -1, -1}, {5, 2, -1, -1, -1, -1}}}) {
        SCOPED_TRACE(c.what);
        groups.set(c.before);
        installStation(plainEntries(3));
        auto local = std::make_unique<MenuHarness>(SceneId::MenuReplayBrowser, SceneId::MainMenu);
        // Built on its own; the menu sequencer's tests take the road through the sequencer.
        local->adopt(new NubinubiBSTask(nullptr));
        EXPECT_EQ(groups.list(), c.after);
        // Ending the harness ends the station it holds. All six places are then free, including
        // the one for group 0 or 5 that was listed before the station came.
        local.reset();
        EXPECT_EQ(groups.list(), (std::vector<int32_t>(6, -1)));
        NetworkRadioManager::destroyInstance();
    }
}

TEST_F(StationTest, NoListsOrAStalledRequestEndInTheErrorPopupAndBack)
{
    struct Case {
        const char* what;
        bool stalled;
        int limit;
    };
    for (const Case& c : {Case{"this platform: the request ends without lists", false, 600},
                          Case{"a request that never ends", true, NubinubiBSTask::kWaitFrames + 300}}) {
        SCOPED_TRACE(c.what);
        // Declared before the harness and the manager that use it. The manager is destroyed at the
        // end of the turn while this object still exists, which matters because the manager keeps
        // working with the ranking it was given.
        StalledRanking stalled;
        NetworkRadioManager::destroyInstance();
        // The pointer is not kept: the new manager becomes the global instance, where the station
        // finds it and destroyInstance() later ends it. In the other case no manager is there when
        // the station opens.
        if (c.stalled) new NetworkRadioManager(&stalled, nullptr, nullptr);
        MenuHarness local{SceneId::MenuReplayBrowser, SceneId::MainMenu};
        auto* sequence = new MainMenuSeq(nullptr, 24);
        local.adopt(sequence);
        auto station = [&] { return dynamic_cast<NubinubiBSTask*>(sequence->currentScreen()); };
        ASSERT_TRUE(local.runUntil([&] { return station() && station()->openIndex == NubinubiBSTask::kPopupError; },
                                   c.limit))
            << (station() ? station()->stateNow() : -1) << " popup " << (station() ? station()->openIndex : -9)
            << " manager state " << (NetworkRadioManager::instance() ? NetworkRadioManager::instance()->requestState() : -1)
            << " frames " << (station() ? station()->stateFrames : -1) << " task state " << (station() ? station()->state : -1)
            << " list " << station()->list->animating << " progress " << station()->list->inOutProgress << " last frame "
            << (station()->list->rowLayers[7] ? station()->list->rowLayers[7]->frame() : -1.0f) << " "
            << (station()->list->rowLayers[7] ? station()->list->rowLayers[7]->getCurrentAnimationName() : "none");
        EXPECT_EQ(station()->stateNow(), NubinubiBSTask::kStationStop);
        // The error may not come early: in the stalled case more than kWaitFrames frames must have
        // passed, which shows that the time limit brought the popup and not some other failure.
        if (c.stalled) { EXPECT_GT(local.frameCount(), uint32_t(NubinubiBSTask::kWaitFrames)); }
        // Closing the error goes back to the online top menu.
        local.frames(30);
        local.hold(0, kDecide);
        local.frame();
        local.release(0, kDecide);
        ASSERT_TRUE(local.runUntil([&] { return sequence->topId() == MainMenuSeq::kScreenOnlineTop; }, 300));
        NetworkRadioManager::destroyInstance();
    }
}

TEST_F(StationTest, ListsThatArriveAfterTheWaitingPopupClosedItselfAreStillBrowsed)
{
    installStation(plainEntries(4));
    open();
    // The test has to step in at this state, when the lists have arrived but the waiting popup is
    // still the current one. A few frames later there would be no popup left to time out.
    ASSERT_TRUE(h.runUntil([&] { return screen()->stateNow() == NubinubiBSTask::kStationReady; }, 60)) << where();
    // The waiting popup ends on its own (its time-out) while the lists are being shown.
    PopupController* waiting = screen()->popups[NubinubiBSTask::kPopupWaitLists];
    ASSERT_EQ(screen()->currentPopup(), waiting);
    // The result is set before close(), so that whoever handles the closed popup finds a time-out
    // and not an ordinary end. The station must go on to browse its four entries instead of
    // treating this as a failed request.
    waiting->result = WaitingLogoPopup::kResultTimedOut;
    waiting->close();
    ASSERT_TRUE(browsing()) << where();
    EXPECT_EQ(screen()->replayCount, 4);
    EXPECT_NE(screen()->openIndex, NubinubiBSTask::kPopupError);
}

TEST_F(StationTest, TheNoticeFollowsTheWaitingPopupOnceAndItsBitIsSet)
{
    for (bool seen : {false, true}) {
        SCOPED_TRACE(seen ? "seen before" : "first visit");
        playerTable.entries[0].game.noticeBits = seen ? NubinubiBSTask::kStationNoticeBit : 0;
        installStation(plainEntries(2));
        MenuHarness local{SceneId::MenuReplayBrowser, SceneId::MainMenu};
        auto* sequence = new MainMenuSeq(nullptr, 24);
        local.adopt(sequence);
        auto station = [&] { return dynamic_cast<NubinubiBSTask*>(sequence->currentScreen()); };
        // On a first visit this stops as soon as the notice is up. When it was seen before, the
        // full 300 frames run out and the false result is the proof that no notice came.
        const bool notice = local.runUntil([&] { return station() && station()->openIndex == NubinubiBSTask::kPopupNotice; },
                                           300);
        EXPECT_EQ(notice, !seen);
        // The first visit begins with the bit clear and the wait stops on the frame the notice
        // opens, so the station must have set the bit by then, without waiting for the player to
        // close it.
        EXPECT_NE(playerTable.entries[0].game.noticeBits & NubinubiBSTask::kStationNoticeBit, 0u);
        NetworkRadioManager::destroyInstance();
    }
}

// -- Browsing -------------------------------------------------------------------------------

TEST_F(StationTest, EdgesAreSilentAndTheArrowsFollowTheCursor)
{
    struct Case {
        int entries;
        bool upAtStart, downAtStart;
    };
    // One entry has no way to go, so both arrows stay hidden. Two fit on the screen at once. Nine
    // are one more than the eight rows, so the last entry can be reached only by scrolling.
    for (const Case& c : {Case{1, false, false}, Case{2, false, true}, Case{9, false, true}}) {
        SCOPED_TRACE(c.entries);
        NetworkRadioManager::destroyInstance();
        installStation(plainEntries(c.entries));
        MenuHarness local{SceneId::MenuReplayBrowser, SceneId::MainMenu};
        ASSERT_TRUE(openIn(local));
        EXPECT_EQ(!hidden("arrow_up"), c.upAtStart);
        EXPECT_EQ(!hidden("arrow_down"), c.downAtStart);
        // Up on the first entry: nothing, no sound.
        size_t sounds = local.sounds.size(), plays = local.animations.size();
        local.hold(0, kUp);
        local.frame();
        local.release(0, kUp);
        local.frames(10);
        EXPECT_EQ(screen()->cursorEntry(), 0);
        EXPECT_EQ(std::count(local.sounds.begin() + long(sounds), local.sounds.end(), kSeCursor), 0);
        for (size_t i = plays; i < local.animations.size(); ++i) EXPECT_NE(local.animations[i].animation, "press");
        // Down to the last entry: the last row's arrow goes, and one more down does nothing.
        for (int i = 1; i < c.entries; ++i) {
            local.hold(0, kDown);
            local.frame();
            local.release(0, kDown);
            local.frames(10);
        }
        EXPECT_EQ(screen()->cursorEntry(), c.entries - 1);
        EXPECT_TRUE(hidden("arrow_down"));
        EXPECT_EQ(!hidden("arrow_up"), c.entries > 1);
        sounds = local.sounds.size();
        local.hold(0, kDown);
        local.frame();
        local.release(0, kDown);
        local.frames(10);
        EXPECT_EQ(screen()->cursorEntry(), c.entries - 1);
        EXPECT_EQ(std::count(local.sounds.begin() + long(sounds), local.sounds.end(), kSeCursor), 0);
        EXPECT_EQ(screen()->cursor, 0) << "the menu cursor never leaves its one item";
        NetworkRadioManager::destroyInstance();
        // The local harness ends with this turn of the loop and takes the sequence with it, so the
        // pointer must not be left behind for screen() to follow.
        seq = nullptr;
    }
}

TEST_F(StationTest, SortButtonsWrapAndEachSortKeepsItsPlace)
{
    installStation(plainEntries(12), plainEntries(10, 100), plainEntries(11, 200));
    openBrowsing();
    // Nine steps into twelve entries go past the eight rows, so the list has scrolled and the
    // place to be restored is more than a row number.
    for (int i = 0; i < 9; ++i) press(kDown);
    ASSERT_EQ(screen()->cursorEntry(), 9);
    // Scroll and row are kept apart because entry 9 alone does not settle the place: scroll 2 with
    // row 7 and scroll 3 with row 6 both give 9. Coming back must restore the same pair.
    const int32_t top0 = screen()->list->scroll, row0 = screen()->list->cursor;

    press(kSortPrevious);
    ASSERT_TRUE(browsing());
    EXPECT_EQ(screen()->sortIndex, 3) << "from sort 0 back to sort 3";
    EXPECT_EQ(screen()->replayCount, 11);
    EXPECT_EQ(screen()->cursorEntry(), 0) << "a sort not shown yet opens at its first entry";
    press(kDown);
    press(kDown);
    // Sort 3 is left on entry 2 while sort 0 waits on entry 9. Two different places show that
    // neither sort overwrites the other's.
    ASSERT_EQ(screen()->cursorEntry(), 2);

    press(kSortNext);
    ASSERT_TRUE(browsing());
    EXPECT_EQ(screen()->sortIndex, 0) << "from sort 3 on to sort 0";
    EXPECT_EQ(screen()->list->scroll, top0);
    EXPECT_EQ(screen()->list->cursor, row0);
    EXPECT_EQ(screen()->cursorEntry(), 9);

    press(kSortPrevious);
    ASSERT_TRUE(browsing());
    EXPECT_EQ(screen()->cursorEntry(), 2) << "sort 3 kept its own place";
    EXPECT_TRUE(played("sort_panel", "out"));
    EXPECT_TRUE(played("total_panel", "out"));
}

TEST_F(StationTest, AnEmptyListShowsTheNoReplayStateAndSystemText36)
{
    // The system texts as the game loads them, with the line this screen shows.
    SystemTextTable table;
    char16_t line[] = u"NO REPLAYS";
    table.wide[36] = line;
    systemTextTable = &table;
    // The global points at a table on this function's stack. The guard clears it on each way out,
    // a failed assertion included, and being declared after the table it runs before the table
    // ends. The station is destroyed later still, with the fixture, and then finds no table.
    struct Unset {
        ~Unset() { systemTextTable = nullptr; }
    } unset;
    installStation({});
    openBrowsing();
    h.frames(30);
    EXPECT_EQ(screen()->listEmpty, 1);
    EXPECT_EQ(screen()->noReplay, 1);
    // Two animations lead to the same picture, the one that slides in and the one that stands, and
    // either is accepted.
    EXPECT_TRUE(played("thumbnail", "is_no_replay") || played("thumbnail", "in_no_replay"));
    EXPECT_EQ(cell(cast("thumbnail", "thumbnail_bg")), 0);
    const char16_t* text = systemTextWide(36);
    bool put = false;
    // Text and cast must match in the same record. The line appearing in some other cast would not
    // do.
    for (const MenuHarness::TextPut& t : h.texts) put = put || (t.cast == "no_replay_sysfont" && t.text == text);
    EXPECT_TRUE(put);
    for (int i = 0; i < 4; ++i) {
        Flitmark::LayerHandle block = screen()->layerCache->getLayer("player", i);
        EXPECT_TRUE(!block || block->isHidden()) << i;
    }
    // Decide has nothing to press.
    const size_t sounds = h.sounds.size();
    press(kDecide, 30);
    EXPECT_EQ(screen()->stateNow(), NubinubiBSTask::kStationBrowse);
    EXPECT_EQ(count(kSeDecide, sounds), 0);
}

TEST_F(StationTest, ThePostingButtonLeadsToTheOwnPostingScreen29)
{
    installStation(plainEntries(3));
    openBrowsing();
    press(kPost, 0);
    // The id on top of the stack is awaited first, and only then is the screen itself fetched and
    // its type checked.
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() == NubinubiBSTask::kScreenPosting; }, 300));
    // The message reads the first miss. That is allowed because it is evaluated only when the
    // expectation fails, which means the set has at least one element.
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    // The station let its manager go; the posting screen made one of its own.
    auto* posting = dynamic_cast<InternetToukouTask*>(seq->currentScreen());
    ASSERT_NE(posting, nullptr);
    EXPECT_TRUE(posting->ownsRadioManager);
    // depth - 1 is the top of the stack, so depth - 2 is the screen under it. The depth is tested
    // first to keep the index from going below 0, and -1 then makes the comparison fail.
    EXPECT_EQ(seq->depth >= 2 ? seq->screenStack[seq->depth - 2] : -1, 24) << "back from posting leads here";
}

// -- Rows -------------------------------------------------------------------------------------

TEST_F(StationTest, RowTitlesRankFromThePageAndMarkTheOwnReplay)
{
    playerTable.entries[0].net.radioRecentPages[0] = 3;  // the second and third are 255
    std::vector<ReplayListEntry> entries = plainEntries(5);
    const char16_t own[] = u"POSTERB";
    // The size includes the closing zero, so the name ends properly in the table. It is the poster
    // name of the second plain entry, which makes row 1 the player's own.
    std::memcpy(playerTable.entries[0].secondName, own, sizeof own);
    installStation(entries, entries, entries);
    openBrowsing();
    NubinubiBSList* rows = screen()->stationList;
    // Sort 0 numbers from page x 50 + 1.
    EXPECT_EQ(rows->cells[0].number, 151);
    EXPECT_EQ(rows->cells[4].number, 155);
    EXPECT_EQ(rows->cells[0].titleKind, NubinubiBSList::kTitleRank);
    EXPECT_EQ(rows->cells[5].titleKind, NubinubiBSList::kTitleEmpty) << "past the list";
    // 151 is split into one cast per digit: 1 in the ones, 5 in the tens, 1 in the hundreds. The
    // thousands cast is hidden rather than showing a leading 0.
    EXPECT_EQ(cell(rowCast(0, "rank_num1")), 1);
    EXPECT_EQ(cell(rowCast(0, "rank_num10")), 5);
    EXPECT_EQ(cell(rowCast(0, "rank_num100")), 1);
    EXPECT_FALSE(shown(rowCast(0, "rank_num1000")));
    // The own row shows pattern 2 unless it holds the cursor (pattern 0); plain rows 1.
    EXPECT_EQ(cell(rowCast(1, "list_panel0")), 2);
    EXPECT_EQ(cell(rowCast(0, "list_panel0")), 0);
    EXPECT_EQ(cell(rowCast(2, "list_panel0")), 1);
    // Moving onto the own row turns its panel from pattern 2 to 0, so the cursor wins over the own
    // mark.
    press(kDown);
    EXPECT_EQ(cell(rowCast(1, "list_panel0")), 0);

    // Indexed by sort. The loop starts at 1 because sort 0, the ranking, is checked above through
    // its numbers.
    const uint8_t titles[4] = {NubinubiBSList::kTitleRank, NubinubiBSList::kTitleNew, NubinubiBSList::kTitleNone,
                               NubinubiBSList::kTitleFixed};
    for (int sort = 1; sort < 4; ++sort) {
        press(kSortNext);
        ASSERT_TRUE(browsing());
        EXPECT_EQ(rows->cells[0].titleKind, titles[sort]) << sort;
        EXPECT_FALSE(shown(rowCast(0, "rank_num1"))) << "only the ranking shows numbers";
    }
}

TEST_F(StationTest, EmptyRowsAfterTheRankingKeepNoRank)
{
    installStation(plainEntries(8), plainEntries(2));
    openBrowsing();
    // This has to hold first: the last row really showed a digit in sort 0. Without it, the hidden
    // digits below could simply mean that they were never shown.
    ASSERT_TRUE(shown(rowCast(7, "rank_num1")));
    press(kSortNext);
    ASSERT_TRUE(browsing());
    ASSERT_EQ(screen()->replayCount, 2);
    // Sort 1 has two entries, so rows 2 to 7 are the ones that held ranks before and are empty
    // now. All four digit casts of each must be hidden.
    for (int row = 2; row < 8; ++row)
        for (const char* digit : {"rank_num1", "rank_num10", "rank_num100", "rank_num1000"})
            EXPECT_FALSE(shown(rowCast(row, digit))) << row << " " << digit;
}

TEST(NubinubiBSListCells, NumbersClampAndZeroHidesTheDigits)
{
    // No screen or layers stand behind this list. The setters can be tried on it because they fill
    // the cell records, which are read back directly.
    NubinubiBSList list(nullptr);
    // Four digit casts can show at most 9999, so 10000 is held at that value. A negative number is
    // held at 0.
    list.setCellValue(0, NubinubiBSList::kColumnNumber, 10000);
    EXPECT_EQ(list.cells[0].number, 9999);
    list.setCellValue(1, NubinubiBSList::kColumnNumber, -5);
    EXPECT_EQ(list.cells[1].number, 0);
    // Past the ten cells nothing is written (the base blanks rows by entry index).
    list.setCellValue(10, NubinubiBSList::kColumnNumber, 5);
    list.setCellText(12, 0, u"X");
    // 21 letters go in. The first 16 are kept and an ellipsis follows, 17 characters in all, so a
    // cut name can be told from one that fits.
    list.setCellText(2, 0, u"ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(std::u16string(list.cells[2].name), u"ABCDEFGHIJKLMNOP\u2026");
    // A null text is taken as an empty one and clears the name.
    list.setCellText(3, 0, nullptr);
    EXPECT_EQ(list.cells[3].name[0], 0);
}

// -- Details ----------------------------------------------------------------------------------

TEST_F(StationTest, DetailsOfTheReplayUnderTheCursor)
{
    struct Case {
        const char* what;
        EntrySpec entry;
        const char* animation;
        std::vector<int> logos;  // player_logo of the shown blocks
        int tag0, tag1;          // image, -1 hidden
        std::vector<int> characters;
        bool posterShown;
    };
    // The computers argument is a bit mask by player position: 2 makes the second player a
    // computer, 8 the fourth, and 14 (2 + 4 + 8) all but the first.
    auto spec = [](int players, uint32_t computers) {
        EntrySpec e;
        e.players = players;
        e.computers = computers;
        return e;
    };
    EntrySpec league = spec(2, 2);
    league.playMode = 4;
    EntrySpec tags = spec(2, 0);
    // Tags count from 1 and images from 0, so tags 1 and 11 show images 0 and 10. A byte past the
    // known tags, such as the 200 below, hides the cast.
    tags.tags[0] = 1;
    tags.tags[1] = 11;
    EntrySpec hostileTags = spec(2, 0);
    hostileTags.tags[0] = 200;
    EntrySpec unposted = spec(1, 0);
    unposted.posted = false;
    EntrySpec chars = spec(4, 0);
    chars.characters[0] = 7;
    chars.characters[1] = 2;
    chars.characters[2] = 0;
    // 30 is beyond the characters that have a picture, so the fourth portrait is expected hidden
    // (-1), while character 0 is a real one with image 0.
    chars.characters[3] = 30;
    std::vector<Case> cases = {
        {"two people", spec(2, 0), "in_2p", {0, 1}, -1, -1, {4, 9}, true},
        {"a person and a computer", spec(2, 2), "in_2p_com", {0, 9}, -1, -1, {4, 9}, true},
        {"three with a computer", spec(3, 4), "in_3p", {0, 1, 10}, -1, -1, {4, 9, 2}, true},
        {"three people and a computer", spec(4, 8), "in_4p", {0, 1, 2, 12}, -1, -1, {4, 9, 2, 7}, true},
        {"one person, three computers", spec(4, 14), "in_4p", {0, 9, 11, 14}, -1, -1, {4, 9, 2, 7}, true},
        {"tags 1 and 11", tags, "in_2p", {0, 1}, 0, 10, {4, 9}, true},
        {"a tag byte past the tags", hostileTags, "in_2p", {0, 1}, -1, -1, {4, 9}, true},
        {"characters 7, 2 mirrored, 0 and none", chars, "in_4p", {0, 1, 2, 3}, -1, -1, {9, 3, 0, -1}, true},
        {"not posted", unposted, "in_1p", {0}, -1, -1, {4}, false},
    };
    // The league's logos come from the players' group values and computer bytes.
    (void)league;
    std::vector<ReplayListEntry> entries;
    // An extra entry ahead of the cases. The station opens on it, so every case is entered by a
    // cursor move and its animations fall after the mark taken in the loop. Its poster name also
    // gives the owner record something to leave behind.
    EntrySpec first = spec(2, 0);
    first.poster = u"FIRSTPOSTER";
    entries.push_back(stationEntry(first, 1));
    // Case i therefore lies at entry i + 1. The ids start at 10 and stay clear of the first
    // entry's 1.
    for (size_t i = 0; i < cases.size(); ++i) entries.push_back(stationEntry(cases[i].entry, 10 + i));
    installStation(entries);
    openBrowsing();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const size_t plays = h.animations.size();
        press(kDown, 20);
        ASSERT_EQ(screen()->cursorEntry(), int(i + 1));
        EXPECT_TRUE(played("thumbnail", c.animation, plays));
        EXPECT_TRUE(played("playerinfo", c.animation, plays));
        for (size_t j = 0; j < c.logos.size(); ++j) {
            Flitmark::LayerHandle block = screen()->layerCache->getLayer("player", int(j));
            ASSERT_TRUE(block);
            EXPECT_FALSE(block->isHidden()) << j;
            EXPECT_EQ(cell(block->findCast("player_logo")), c.logos[j]) << j;
        }
        // Blocks past the players of this replay must go away. A case with two players that
        // follows one with four would otherwise keep the third and fourth block of the last
        // replay.
        for (int j = int(c.logos.size()); j < 4; ++j) {
            Flitmark::LayerHandle block = screen()->layerCache->getLayer("player", j);
            EXPECT_TRUE(!block || block->isHidden()) << j;
        }
        const Flitmark::CastHandle t0 = cast("userinfo", "userinfo_window_tag0");
        const Flitmark::CastHandle t1 = cast("userinfo", "userinfo_window_tag1");
        // A hidden tag is counted as -1 whatever image it still holds, because only what is
        // visible matters. The same is done for the portraits below.
        EXPECT_EQ(shown(t0) ? cell(t0) : -1, c.tag0);
        EXPECT_EQ(shown(t1) ? cell(t1) : -1, c.tag1);
        for (int j = 0; j < 4; ++j) {
            char name[32];
            std::snprintf(name, sizeof name, "thumbnail_chara0%d", j + 1);
            const Flitmark::CastHandle chara = cast("thumbnail", name);
            // Replays with fewer than four players list fewer characters, and the portraits left
            // over are expected hidden.
            const int expected = j < int(c.characters.size()) ? c.characters[size_t(j)] : -1;
            EXPECT_EQ(shown(chara) ? cell(chara) : -1, expected) << j;
        }
        const OwnerData* owner = screen()->station->getReplay()->getOwner();
        // The unposted case comes last, after entries that filled the poster name and the date.
        // Both must be cleared for it, not merely left unwritten.
        EXPECT_EQ(owner->posterName[0] != 0, c.posterShown) << "an unposted replay never shows the last poster";
        EXPECT_EQ(owner->getDateText()[0] != 0, c.posterShown);
    }
}

// The owner record's Blaze flag follows the entry's rule byte (header byte 6): 0 is Blaze,
// 1 and 2 are classic.
TEST_F(StationTest, TheOwnerRecordTakesTheBlazeRuleFromTheRuleByte)
{
    const struct {
        uint8_t rule;
        int blaze;
    } cases[] = {{0, 1}, {1, 0}, {2, 0}, {0, 1}};
    // The rule goes 0, 1, 2 and back to 0. The last step shows that the flag is set again after
    // classic replays and does not just stay off once cleared.
    std::vector<ReplayListEntry> entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EntrySpec e;
        e.players = 2;
        // The rule value goes into the spec's highlighted field.
        e.highlighted = cases[i].rule;
        entries.push_back(stationEntry(e, 1 + i));
    }
    installStation(entries);
    openBrowsing();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The first entry is already under the cursor when the station opens, so only the later
        // ones need a press.
        if (i > 0) press(kDown, 20);
        ASSERT_EQ(screen()->cursorEntry(), int(i));
        EXPECT_EQ(screen()->station->getReplay()->getOwner()->isBlazeRule(), cases[i].blaze) << int(cases[i].rule);
    }
}

// Each set of the television wall stands as its anchor does: at its place and with its turn.
TEST_F(StationTest, TheWallsSetsTakeTheirAnchorsPlaceAndTurn)
{
    EntrySpec e;
    installStation({stationEntry(e, 1)});
    openBrowsing();
    Flitmark::LayerHandle anchors = popupFindLayer(screen()->scenePlayer, "bg_offset");
    ASSERT_TRUE(anchors);
    int turned = 0;
    for (int n = 0; n < 28; ++n) {
        SCOPED_TRACE(n);
        // The layout spells the name of anchor 14 with two underscores. Asking for it by the usual
        // pattern would find no cast and stop the test at that set.
        const std::string name = n == 14 ? "pos__bg_tv14" : "pos_bg_tv" + std::to_string(n);
        Flitmark::CastHandle anchor = anchors->findCast(name.c_str());
        Flitmark::LayerHandle set = screen()->layerCache->getLayer("bg", n);
        ASSERT_TRUE(anchor && set);
        Flitmark::CastHandle root = set->findCast("null_bg_offset");
        // Both casts are checked to be 3D before the static casts below, which do no check of
        // their own.
        ASSERT_TRUE(root && root->is3D && anchor->is3D);
        // The anchor is read in world space, with the turns of its parents included, and the set's
        // root by its own rotation, because the root is what receives the finished turn.
        const Flitmark::Vec3 want = static_cast<Flitmark::Cast3D*>(anchor.get())->getWorldRotation();
        const Flitmark::Vec3 got = static_cast<Flitmark::Cast3D*>(root.get())->getRotation();
        EXPECT_NEAR(got.z, want.z, 1e-5f);
        turned += std::fabs(want.z) > 0.01f ? 1 : 0;
    }
    // If the layout turned nothing, every comparison above would be 0 against 0 and pass without
    // proving anything.
    EXPECT_GT(turned, 0) << "the layout turns some of the anchors";
}

TEST_F(StationTest, LeagueLogosComeFromGroupAndComputerBytes)
{
    EntrySpec e;
    e.players = 2;
    e.playMode = 4;
    ReplayListEntry entry = stationEntry(e, 1);
    // In play mode 4 the logo follows the group value. The person of group 5 shows logo 5, and the
    // player of group 3 with computer byte 2 shows logo 13.
    entry.header.players[0].rosterSlot = 3 | Nubi::Replay::kRosterSlotValid;
    entry.header.players[0].computer = 2;
    entry.header.players[1].rosterSlot = 5 | Nubi::Replay::kRosterSlotValid;
    entry.header.players[1].computer = 0;
    installStation({entry});
    openBrowsing();
    EXPECT_EQ(cell(screen()->layerCache->getLayer("player", 0)->findCast("player_logo")), 8 + 0 + 1 + 2 + 2);
    EXPECT_EQ(cell(screen()->layerCache->getLayer("player", 1)->findCast("player_logo")), 5);
}

// -- Hostile entries and bodies ---------------------------------------------------------------

TEST_F(StationTest, HostileEntriesShowSafely)
{
    EntrySpec e;
    ReplayListEntry many = stationEntry(e, 1);
    // The header has four player records, so a count of 9 would lead a loop over the players far
    // past them. Such an entry stays in the list but is shown in the no-replay state.
    many.header.playerCount = 9;
    ReplayListEntry noisy = stationEntry(e, 2);
    // Eighteen characters with no closing zero, and a control character at every third place from
    // 0 to 15. The owner record may keep at most 17 characters and none of the control characters,
    // and the name in the list row must be free of them too.
    for (int i = 0; i < 18; ++i) noisy.header.ownerName[i] = i % 3 == 0 ? char16_t(0x0007) : char16_t(u'N');
    ReplayListEntry oldVersion = stationEntry(e, 3);
    oldVersion.header.version = 21;
    installStation({many, noisy, oldVersion});
    openBrowsing();
    EXPECT_EQ(screen()->replayCount, 3) << "a list of the station shows every entry it holds";
    EXPECT_EQ(screen()->noReplay, 1) << "nine players: nothing past the four records";
    press(kDown, 20);
    const std::u16string name = screen()->station->getReplay()->getOwner()->posterName;
    EXPECT_LE(name.size(), 17u);
    EXPECT_EQ(name.find(char16_t(0x0007)), std::u16string::npos);
    EXPECT_EQ(std::u16string(screen()->stationList->cells[1].name).find(char16_t(0x0007)), std::u16string::npos);
    press(kSortNext);
    ASSERT_TRUE(browsing());
    press(kSortNext);
    ASSERT_TRUE(browsing());
    EXPECT_EQ(screen()->sortIndex, 2);
    // Three entries went in. The one with version 21 is dropped here, though the list of the first
    // sort counted it. The one with nine players stays.
    EXPECT_EQ(screen()->replayCount, 2) << "the merged list leaves the other version out";
}

TEST_F(StationTest, ABadBodyTakesTheErrorPopupAndNoPlayback)
{
    support::ScriptedDataStore store;
    EntrySpec e;
    std::vector<uint8_t> body = replayBody(e);
    // An event count that runs past the buffer.
    Nubi::Replay::ReplayHeader header;
    // The header is copied out, changed and copied back, because the body is a plain byte vector
    // that need not be aligned for the structure.
    std::memcpy(&header, body.data(), sizeof header);
    header.gameCount = 0xFFFF;
    std::memcpy(body.data(), &header, sizeof header);
    support::ScriptedDataStore::PostedReplay posted;
    // The list entry itself is in order, so the station offers the replay and starts the download.
    // The fault shows only when the body is checked.
    posted.entry = stationEntry(e, 5);
    posted.body = body;
    store.posts.push_back(posted);
    installStation({posted.entry}, {}, {}, &store);
    openBrowsing();
    press(kDecide, 0);
    ASSERT_TRUE(errorPopupOpen(600));
    EXPECT_TRUE(h.sceneRequests.empty());
    // SetUp left another scene here, so this shows that the station stopped before preparing the
    // way back from a playback.
    EXPECT_NE(Nubi::Main::matchReturnSceneId, NubinubiBSTask::kSceneAfterPlayback);
}

// A store that never answers: the manager's own time-out ends the download as failed.
TEST_F(StationTest, ADownloadThatNeverEndsTakesTheErrorPopup)
{
    support::ScriptedDataStore store;
    store.script.frames = support::ScriptedBusy::kForever;
    EntrySpec e;
    const support::ScriptedDataStore::PostedReplay posted = postReplay(store, e, 5);
    installStation({posted.entry}, {}, {}, &store);
    openBrowsing();
    // The script starts only after the station is browsing, so the stall hits the download alone.
    store.script.begin();  // busy from now on
    press(kDecide, 0);
    // The limit leaves room for the manager's full wait and 600 frames more for the station to
    // take down its waiting popup and open the error.
    ASSERT_TRUE(errorPopupOpen(NetworkRadioManager::kNetworkWaitFrames + 600));
    EXPECT_TRUE(h.sceneRequests.empty());
    EXPECT_EQ(screen()->stateNow(), NubinubiBSTask::kStationStop);
}

// The download's waiting popup closes itself after 3600 frames and gives the popup input back,
// but the download goes on: a store that answers later still starts the playback.
TEST_F(StationTest, ADownloadLongerThanItsWaitingPopupStillPlays)
{
    support::ScriptedDataStore store;
    EntrySpec e;
    const support::ScriptedDataStore::PostedReplay posted = postReplay(store, e, 5);
    installStation({posted.entry}, {}, {}, &store);
    openBrowsing();
    // Chosen to lie beyond the popup's 3600 frames. The first loop stops at 3800, between the two,
    // when the popup is gone and the answer is still 200 frames away.
    store.script.frames = 4000;  // the download's answer takes this long
    press(kDecide, 0);
    int stepped = 0;
    bool errorSeen = false;
    h.runUntil(
        [&] {
            // The test steps the store itself, once per frame, from inside the predicate. Without
            // this call the scripted wait would not move on.
            store.update();
            // Watched on every frame, since an error popup that opened and closed again would not
            // show in a single look at the end.
            errorSeen = errorSeen || screen()->openIndex == NubinubiBSTask::kPopupError;
            return ++stepped >= 3800;
        },
        4000);
    EXPECT_FALSE(errorSeen);
    EXPECT_EQ(screen()->stateNow(), NubinubiBSTask::kStationDownload) << "the download goes on";
    EXPECT_LT(screen()->openIndex, 0) << "the waiting popup closed itself";
    // The closed popup hands input back even though the download still runs, so the station has to
    // cope with key presses in this state.
    EXPECT_EQ(screen()->inputEnabled, 1);
    ASSERT_TRUE(h.runUntil(
        [&] {
            store.update();
            return !h.sceneRequests.empty();
        },
        600));
    EXPECT_EQ(Nubi::Main::matchReturnSceneId, NubinubiBSTask::kSceneAfterPlayback);
}

// Leaving waits while the manager works, however long, and then goes back: no error popup.
TEST_F(StationTest, LeavingWaitsForTheManagerThenGoesBack)
{
    support::ScriptedDataStore store;
    EntrySpec e;
    const support::ScriptedDataStore::PostedReplay posted = postReplay(store, e, 5);
    NetworkRadioManager* manager = installStation({posted.entry}, {}, {}, &store);
    openBrowsing();
    // No settle frames: the manager has to be given its work while the screen is still on its way
    // out.
    press(kBack, 0);
    // Work of the manager's still running as the screen hides.
    store.script.frames = 4000;
    // The buffer is filled by the manager over many frames, so it has to live until the request is
    // over. It is sized for a whole replay body.
    std::vector<uint8_t> held(NetworkRadioManager::kReplayBytes);
    ASSERT_TRUE(manager->requestReplay(held.data(), 0, 0));
    bool errorSeen = false;
    int stepped = 0;
    h.runUntil(
        [&] {
            // Leaving too soon ends the loop at once, before screen() is used on a station that is
            // gone. The check of the top id below then reports it.
            if (!seq->currentScreen() || seq->topId() != 24) return true;
            store.update();
            errorSeen = errorSeen || screen()->openIndex == NubinubiBSTask::kPopupError;
            return ++stepped >= 3800;
        },
        4000);
    EXPECT_FALSE(errorSeen);
    ASSERT_EQ(seq->topId(), 24) << "still waiting for the manager";
    EXPECT_EQ(screen()->stateNow(), NubinubiBSTask::kStationLeave);
    ASSERT_TRUE(h.runUntil(
        [&] {
            store.update();
            return seq->topId() == MainMenuSeq::kScreenOnlineTop;
        },
        600));
    // The station ends the manager as it leaves, so the manager pointer from above must not be
    // used past this point.
    EXPECT_EQ(NetworkRadioManager::instance(), nullptr);
}

// -- The round trip ---------------------------------------------------------------------------

TEST_F(StationTest, DecideDownloadsAndPlaysInTheHeadersSceneThenComesBackThroughScene15)
{
    struct Case {
        uint8_t sceneKind;
        int players;
        int32_t scene;
    };
    // The play mode and the number of players choose the scene together. Mode 1 gives scene 9 for
    // two players and 20 for four, mode 2 gives 6 for one and 23 for three.
    for (const Case& c : {Case{1, 2, 9}, Case{1, 4, 20}, Case{2, 1, 6}, Case{2, 3, 23}}) {
        SCOPED_TRACE(c.scene);
        support::ScriptedDataStore store;
        EntrySpec e;
        e.players = c.players;
        e.playMode = c.sceneKind;
        support::ScriptedDataStore::PostedReplay posted;
        posted.entry = stationEntry(e, 7);
        posted.body = replayBody(e);
        ASSERT_EQ(posted.body.size(), NetworkRadioManager::kReplayBytes);
        store.posts.push_back(posted);
        NetworkRadioManager::destroyInstance();
        installStation({posted.entry}, {}, {}, &store);
        MenuHarness local{SceneId::MenuReplayBrowser, SceneId::MainMenu};
        ASSERT_TRUE(openIn(local));
        local.hold(0, kDecide);
        local.frame();
        local.release(0, kDecide);
        ASSERT_TRUE(local.runUntil([&] { return !local.sceneRequests.empty(); }, 600));
        EXPECT_EQ(local.sceneRequests.back().scene, c.scene);
        EXPECT_EQ(Nubi::Main::matchReturnSceneId, NubinubiBSTask::kSceneAfterPlayback);
        // Exactly one request with the id of the entry: a press of decide must not start the
        // download twice.
        EXPECT_EQ(store.replayRequests, std::vector<uint64_t>{7});
        // The match settings must already hold the player count of the replay when the scene is
        // requested, since the match scene starts from them.
        EXPECT_EQ(matchSettings.playerCount, c.players);
        // A few frames pass so that the station can let go of its manager after asking for the
        // scene.
        local.frames(3);
        EXPECT_EQ(NetworkRadioManager::instance(), nullptr) << "the next station asks for fresh lists";
        seq = nullptr;
    }
    // The playback's end comes back through scene 15, which starts the sequence here.
    EXPECT_EQ(MainMenuSeq::startIdOfScene(NubinubiBSTask::kSceneAfterPlayback), 24);
}

// -- The television wall --------------------------------------------------------------------

TEST_F(StationTest, TheWallNeverShowsAPictureTwiceInABlockAndTurnsInRounds)
{
    installStation(plainEntries(2));
    openBrowsing();
    NubinubiBSTask* s = screen();
    // A fixed seed makes the 10000 random steps the same on each run, so a failing step number can
    // be found again.
    randSeed(12345);
    auto checkBlocks = [&] {
        for (int n = 0; n < NubinubiBSTask::kTvCount; ++n) {
            // The 28 sets stand in 4 rows of 7. Set 8 is row 1, column 1, and is compared with 0,
            // 1, 2, 7, 9, 14, 15 and 16. Set 0 in the corner has only 1, 7 and 8.
            const int row = n / 7, column = n % 7;
            for (int r = row - 1; r <= row + 1; ++r)
                for (int col = column - 1; col <= column + 1; ++col) {
                    if (r < 0 || r > 3 || col < 0 || col > 6 || r * 7 + col == n) continue;
                    if (s->tvPicture[r * 7 + col] == s->tvPicture[n]) return false;
                }
        }
        return true;
    };
    ASSERT_TRUE(checkBlocks()) << "as laid out";
    for (int step = 0; step < 10000; ++step) {
        // The wall is stepped directly, without drawing frames. The test then does by hand what
        // the turn's animation would do: change the picture at the middle and mark the turn as
        // over with -1, so that the next step can choose a set again.
        s->stepTvWall();
        if (s->turningTv >= 0) {
            // The turn's middle: the picture changes.
            s->pickTvPicture(s->turningTv);
            s->turningTv = -1;
        }
        ASSERT_TRUE(checkBlocks()) << step;
        const auto [low, high] = std::minmax_element(std::begin(s->tvUseCount), std::end(s->tvUseCount));
        // The counts may differ by 1 at most, which is what going round means: none gets a second
        // turn ahead of the others. It is checked after every step, because a lead could even out
        // again by the end.
        ASSERT_LE(*high - *low, 1) << step;
    }
    // A wall that never turned would pass all the checks above. The lowest count must be over 5,
    // so several full rounds have really taken place.
    EXPECT_GT(*std::min_element(std::begin(s->tvUseCount), std::end(s->tvUseCount)), 5);
}

} // namespace
} // namespace nubinubi_bs_task_test
