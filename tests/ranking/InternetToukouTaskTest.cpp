// The replay posting screen in the menu sequence, frame by frame, over a replay library made
// by the project's replay writer: the list order and its date key, the counters, scrolling
// and the arrows, the posting popup, posting with a store that keeps, refuses or never
// answers (and this machine's store), and the place kept while a replay is watched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/MessageText.h"
#include "graphic/ResText.h"
#include "menu/CommonPopup.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "match/InGameScene.h"
#include "match/ReplayPlayer.h"
#include "online/MatchSettings.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "menu/PopupLayer.h"
#include "online/DataStore_Win.h"
#include "online/NetworkRadioManager.h"
#include "online/Ranking_Win.h"
#include "ranking/InternetToukouTask.h"
#include "ranking/NubinubiBSTask.h"
#include "ranking/ReplayToukouData.h"
#include "ranking/ReplayToukouList.h"
#include "ranking/ToukouPopupMenu.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedDataStore.h"
#include "support/ScriptedNetworkManager.h"
#include "support/VynFolderFixture.h"
#include "StationEntries.h"

namespace internet_toukou_task_test {
namespace {

using namespace station_test;

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kUp = 0x40, kDown = 0x80;
constexpr int32_t kSeCursor = 75;

struct Stamp {
    uint16_t year;
    uint8_t month, day, hour, minute;
};

class ToukouTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        fadeLevel = 0.0f;
        savedListTop = savedListCursor = 0;
        utility = ExtSaveDataUtility::create();
        ASSERT_NE(utility, nullptr);
        newHarness(false);
    }
    // A new harness (the scene change of a playback), the library worked off with its frames;
    // with `freshManager` the replay-list manager goes too.
    void newHarness(bool freshManager = true)
    {
        seq = nullptr;
        // The old harness ends first: its end shuts down what the new one starts.
        harness.reset();
        harness = std::make_unique<MenuHarness>(SceneId::MenuReplayPosting, SceneId::MainMenu);
        harness->afterTasks = [] {
            if (ExtSaveDataUtility* u = ExtSaveDataUtility::instance()) u->update();
        };
        if (freshManager) NetworkRadioManager::destroyInstance();
    }
    void TearDown() override
    {
        harness.reset();
        NetworkRadioManager::destroyInstance();
        ExtSaveDataUtility::destroy();
        fadeLevel = 0.0f;
        VynFolderFixture::TearDown();
    }

    // A replay of the cabinet in library slot `slot` (slot 0 is the library's own), dated.
    void store(int slot, Stamp when, int players = 2, bool watched = false)
    {
        EntrySpec e;
        e.players = players;
        std::vector<uint8_t> body = replayBody(e);
        ASSERT_EQ(body.size(), ExtSaveDataUtility::kReplayBytes);
        Nubi::Replay::ReplayHeader h;
        std::memcpy(&h, body.data(), sizeof h);
        h.year = when.year;
        h.month = when.month;
        h.day = when.day;
        h.hour = when.hour;
        h.minute = when.minute;
        h.protection = watched ? 1u : 0u;
        h.savedKind = 0;  // byte 16: an own replay
        h.gamesPerSet = static_cast<uint16_t>(slot);  // tells the replays apart
        std::memcpy(body.data(), &h, sizeof h);
        std::memcpy(utility->image + ExtSaveDataUtility::kIndexOffset + ExtSaveDataUtility::kHeaderBytes * size_t(slot),
                    body.data(), ExtSaveDataUtility::kHeaderBytes);
        std::memcpy(utility->image + ExtSaveDataUtility::kBodiesOffset + ExtSaveDataUtility::kBodyBytes * size_t(slot),
                    body.data() + ExtSaveDataUtility::kHeaderBytes, ExtSaveDataUtility::kBodyBytes);
    }
    void storeMany(int n)
    {
        for (int i = 1; i <= n; ++i) store(i, Stamp{26, 1, uint8_t(1 + i % 28), uint8_t(i % 24), uint8_t(i % 60)});
    }

    InternetToukouTask* screen() const { return seq ? dynamic_cast<InternetToukouTask*>(seq->currentScreen()) : nullptr; }
    void open(DataStore_Win* dataStore = nullptr, int32_t startId = 25)
    {
        if (dataStore) new NetworkRadioManager(nullptr, dataStore, nullptr);
        seq = new MainMenuSeq(nullptr, startId);
        harness->adopt(seq);
        ASSERT_TRUE(harness->runUntil([&] { return screen() != nullptr; }, 20));
        ASSERT_TRUE(idle()) << "state " << (screen() ? screen()->state : -1);
    }
    bool idle(int limit = 900)
    {
        return harness->runUntil(
            [&] {
                InternetToukouTask* s = screen();
                return s && s->state == InternetToukouTask::kPostIdle && s->inputEnabled && s->inOutPending < 0 &&
                       !s->rowAnimPending && s->openIndex < 0 && !s->pressPending;
            },
            limit);
    }
    void press(uint32_t bits, int settle = 12)
    {
        harness->hold(0, bits);
        harness->frame();
        harness->release(0, bits);
        harness->frames(settle);
    }
    // The gamesPerSet word of the header listed at position i (the slot it came from).
    int slotAt(int i) const
    {
        const uint8_t* h = NetworkRadioManager::instance()->getReplay(screen()->entryIds[i]);
        return h ? h[10] : -1;
    }
    Flitmark::CastHandle panelCast(const char* name) const
    {
        Flitmark::LayerHandle panel = popupFindLayer(screen()->scenePlayer, "total_panel");
        return panel ? panel->findCast(name) : Flitmark::CastHandle();
    }
    static int cell(const Flitmark::CastHandle& c)
    {
        const Flitmark::ImageCast* image = c ? Flitmark::asImageCast(c.get()) : nullptr;
        return image ? image->cropIndex(0) : -2;
    }
    static bool shown(const Flitmark::CastHandle& c) { return c && !c->isHidden(); }
    bool hidden(const char* layer) const
    {
        Flitmark::LayerHandle l = popupFindLayer(screen()->scenePlayer, layer);
        return !l || l->isHidden();
    }

    ExtSaveDataUtility* utility = nullptr;
    std::unique_ptr<MenuHarness> harness;
    MainMenuSeq* seq = nullptr;
};

TEST(ToukouDateKey, AYearOf2026IsPastA32BitIntAndKeepsItsOrder)
{
    uint8_t header[368] = {};
    const uint16_t year = 26;
    std::memcpy(header + 32, &year, 2);
    header[34] = 12;
    header[35] = 14;
    header[36] = 9;
    header[37] = 5;
    EXPECT_EQ(InternetToukouTask::dateKey(header), 2612140905LL);
    EXPECT_GT(InternetToukouTask::dateKey(header), int64_t(INT_MAX));
    header[37] = 6;
    EXPECT_EQ(InternetToukouTask::dateKey(header), 2612140906LL);
    // The posting-time number of the same minute from a packed local stamp.
    const uint32_t stamp = (26u << 20) | (12u << 16) | (14u << 11) | (9u << 6) | 5u;
    EXPECT_EQ(InternetToukouTask::postingTimeNumber(stamp), 2612140905LL);
}

TEST_F(ToukouTest, NewestFirstAndEqualDatesKeepTheLibrarysOrder)
{
    store(1, Stamp{25, 6, 1, 10, 0});
    store(2, Stamp{26, 12, 14, 9, 5});
    store(3, Stamp{26, 1, 1, 0, 0});
    store(4, Stamp{26, 12, 14, 9, 5});  // the same minute as slot 2
    store(5, Stamp{24, 12, 31, 23, 59});
    open();
    ASSERT_EQ(screen()->entryCount, 5);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) order.push_back(slotAt(i));
    EXPECT_EQ(order, (std::vector<int>{2, 4, 3, 1, 5}));
}

TEST_F(ToukouTest, CountersShowTheirDigitsAsPlaced)
{
    storeMany(3);
    open();
    InternetToukouTask* s = screen();
    struct Case {
        int total;
        std::vector<int> digits;  // -1 hidden
    };
    for (const Case& c : {Case{100, {1, 0, 0}}, Case{42, {4, 2, -1}}, Case{0, {0, -1, -1}}, Case{5000, {9, 9, 9}}}) {
        s->showTotal(c.total);
        for (int i = 0; i < 3; ++i) {
            const Flitmark::CastHandle cast = panelCast(("total_num" + std::to_string(i)).c_str());
            EXPECT_EQ(shown(cast) ? cell(cast) : -1, c.digits[size_t(i)]) << c.total << " " << i;
        }
    }
    s->showListNumber(7);
    EXPECT_FALSE(shown(panelCast("list_num0")));
    EXPECT_FALSE(shown(panelCast("list_num1")));
    EXPECT_EQ(cell(panelCast("list_num2")), 7);
    s->showListNumber(105);
    EXPECT_EQ(cell(panelCast("list_num0")), 1);
    EXPECT_TRUE(shown(panelCast("list_num1")));
    EXPECT_EQ(cell(panelCast("list_num1")), 0);
}

TEST_F(ToukouTest, ScrollingAndArrowsByListLength)
{
    for (int n : {1, 6, 7}) {
        SCOPED_TRACE(n);
        storeMany(n);
        open();
        EXPECT_EQ(screen()->entryCount, n);
        EXPECT_TRUE(hidden("arrow_up"));
        EXPECT_EQ(hidden("arrow_down"), n <= 6);
        // Up at the first entry: nothing and no sound.
        const size_t sounds = harness->sounds.size();
        press(kUp);
        EXPECT_EQ(screen()->cursorIndex, 0);
        EXPECT_EQ(std::count(harness->sounds.begin() + long(sounds), harness->sounds.end(), kSeCursor), 0);
        for (int i = 1; i < n; ++i) press(kDown);
        EXPECT_EQ(screen()->cursorIndex, n - 1);
        EXPECT_EQ(screen()->topIndex, std::max(0, n - 6));
        EXPECT_TRUE(hidden("arrow_down"));
        EXPECT_EQ(hidden("arrow_up"), n <= 6);
        const size_t before = harness->sounds.size();
        press(kDown);
        EXPECT_EQ(screen()->cursorIndex, n - 1) << "past the last entry nothing moves";
        EXPECT_EQ(std::count(harness->sounds.begin() + long(before), harness->sounds.end(), kSeCursor), 0);
        newHarness();
    }
}

TEST_F(ToukouTest, ThePopupOpensOnPostTogglesAndCancelKeepsTheList)
{
    storeMany(3);
    open();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        press(kDecide, 0);
        ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex == InternetToukouTask::kPopupMenu; }, 120));
        auto* menu = dynamic_cast<ToukouPopupMenu*>(screen()->popups[InternetToukouTask::kPopupMenu]);
        ASSERT_NE(menu, nullptr);
        harness->frames(40);
        EXPECT_EQ(menu->focusedButton, 0) << "opening always focuses posting";
        const size_t sounds = harness->sounds.size();
        press(kRight, 20);
        EXPECT_EQ(menu->focusedButton, 1);
        EXPECT_EQ(std::count(harness->sounds.begin() + long(sounds), harness->sounds.end(), kSeCursor), 1);
        press(kUp, 20);
        EXPECT_EQ(menu->focusedButton, 1) << "up and down lead nowhere";
        press(kBack, 0);
        ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex < 0; }, 120));
        EXPECT_EQ(menu->result, -1);
        EXPECT_EQ(screen()->state, InternetToukouTask::kPostIdle);
        ASSERT_TRUE(idle());
    }
}

// The posting menu's help comes from row 1 of the pop-up table: entry 5 while posting is
// focused, entry 6 for watching, on the window's "sysfont1".
TEST_F(ToukouTest, ThePostingMenusHelpIsRowOneEntriesFiveAndSix)
{
    storeMany(3);
    open();
    const auto helpShown = [&](int32_t entry) {
        return std::any_of(harness->texts.begin(), harness->texts.end(), [&](const MenuHarness::TextPut& t) {
            return t.cast == "sysfont1" && t.row == 1 && t.column == entry;
        });
    };
    harness->texts.clear();
    press(kDecide, 0);
    ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex == InternetToukouTask::kPopupMenu; }, 120));
    ASSERT_TRUE(harness->runUntil([&] { return helpShown(5); }, 60));
    harness->texts.clear();
    press(kRight, 20);
    EXPECT_TRUE(helpShown(6));
    EXPECT_FALSE(helpShown(5));
}

// The screen takes a press from its start: a decide while the screen is still coming in
// presses the row under the cursor and opens the posting menu.
TEST_F(ToukouTest, ADecideWhileTheScreenComesInIsTaken)
{
    storeMany(3);
    seq = new MainMenuSeq(nullptr, 25);
    harness->adopt(seq);
    ASSERT_TRUE(harness->runUntil(
        [&] {
            InternetToukouTask* s = screen();
            return s && s->state == InternetToukouTask::kPostIdle && s->inOutPending == 0 && s->entryCount == 3;
        },
        900));
    const int decides = harness->soundCount(72);
    press(kDecide, 0);
    EXPECT_EQ(harness->soundCount(72), decides + 1);
    ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex == InternetToukouTask::kPopupMenu; }, 200));
}

TEST_F(ToukouTest, APostReportsWhatTheStoreDid)
{
    struct Case {
        const char* what;
        bool platformStore;
        bool keeps;
        bool stalls;
        int32_t popup;
    };
    const Case cases[] = {
        {"the kit's store keeps it", false, true, false, InternetToukouTask::kPopupPosted},
        {"the kit's store refuses it", false, false, false, InternetToukouTask::kPopupPostFailed},
        {"the kit's store never answers", false, true, true, InternetToukouTask::kPopupPostTimedOut},
        {"this machine's store keeps nothing", true, false, false, InternetToukouTask::kPopupPostFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeMany(2);
        support::ScriptedDataStore kit;
        kit.keepUploads = c.keeps;
        if (c.stalls) kit.script.frames = support::ScriptedBusy::kForever;
        DataStore_Win platform;
        open(c.platformStore ? static_cast<DataStore_Win*>(&platform) : &kit);
        press(kDecide, 0);
        ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex == InternetToukouTask::kPopupMenu; }, 120));
        harness->frames(40);
        press(kDecide, 0);
        ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex == c.popup; }, InternetToukouTask::kWaitFrames + 600))
            << "state " << screen()->state << " popup " << screen()->openIndex;
        if (!c.platformStore) { EXPECT_EQ(kit.uploads.size(), c.keeps ? 1u : 0u) << "what the store was handed"; }
        harness->frames(90);
        EXPECT_EQ(screen()->openIndex, c.popup) << "the result stays up until it is closed";
        press(kDecide, 0);
        ASSERT_TRUE(idle()) << "closing the result goes back to the list";
        newHarness();
    }
}

// A post that the store kept tells the ranking object the local time of the post, as one
// decimal number yymmddhhmm.
TEST_F(ToukouTest, APostTellsTheRankingObjectItsTime)
{
    struct NoticeRanking : Ranking_Win {
        std::vector<int64_t> notices;
        void notePostingTime(int64_t number) override { notices.push_back(number); }
    };
    NoticeRanking* ranking = nullptr;
    support::ScriptedNetworkManager network;
    network.makeRanking = [&] { return ranking = new NoticeRanking; };
    support::ScopedNetworkManager installed(&network);
    ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
    ASSERT_NE(ranking, nullptr);
    storeMany(2);
    support::ScriptedDataStore kit;
    kit.keepUploads = true;
    open(&kit);
    auto now = [] {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        return (((int64_t(local.tm_year % 100) * 100 + local.tm_mon + 1) * 100 + local.tm_mday) * 100 + local.tm_hour) *
                   100 +
               local.tm_min;
    };
    const int64_t before = now();
    press(kDecide, 0);
    ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex == InternetToukouTask::kPopupMenu; }, 120));
    harness->frames(40);
    press(kDecide, 0);
    ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex == InternetToukouTask::kPopupPosted; }, 900));
    const int64_t after = now();
    ASSERT_EQ(ranking->notices.size(), 1u);
    EXPECT_TRUE(ranking->notices[0] == before || ranking->notices[0] == after) << ranking->notices[0];
}

TEST_F(ToukouTest, WatchingKeepsThePlaceAndBackClearsIt)
{
    storeMany(9);
    open();
    for (int i = 0; i < 7; ++i) press(kDown);
    const int32_t top = screen()->topIndex, at = screen()->cursorIndex;
    ASSERT_EQ(at, 7);
    ASSERT_GT(top, 0);
    press(kDecide, 0);
    ASSERT_TRUE(harness->runUntil([&] { return screen()->openIndex == InternetToukouTask::kPopupMenu; }, 120));
    harness->frames(40);
    press(kRight, 30);
    press(kDecide, 0);
    ASSERT_TRUE(harness->runUntil([&] { return !harness->sceneRequests.empty(); }, 900));
    EXPECT_EQ(harness->sceneRequests.back().scene, 9);
    EXPECT_EQ(Nubi::Main::matchReturnSceneId, InternetToukouTask::kSceneAfterPlayback);
    EXPECT_EQ(savedListTop, top);
    EXPECT_EQ(savedListCursor, at);
    EXPECT_EQ(MainMenuSeq::startIdOfScene(InternetToukouTask::kSceneAfterPlayback), 25);
    // The match is handed the replay itself, a copy that outlives this screen and the store.
    uint32_t handedBytes = 0;
    const uint8_t* handed = Nubi::Replay::replayToPlay(&handedBytes);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handedBytes, ExtSaveDataUtility::kReplayBytes);
    Nubi::Replay::ReplayHeader header;
    std::memcpy(&header, handed, sizeof header);
    EXPECT_EQ(matchSettings.matchSetupReplay(header, 1, 1), harness->sceneRequests.back().scene);

    // Scene 14 builds the screen again at the same place.
    newHarness(false);
    open();
    EXPECT_EQ(Nubi::Replay::replayToPlay(nullptr), nullptr);
    EXPECT_EQ(screen()->topIndex, top);
    EXPECT_EQ(screen()->cursorIndex, at);
    // The watched replay has lost its "new" mark (its watched bit was saved).
    EXPECT_FALSE(screen()->records->get(at)->isNew());

    press(kBack, 0);
    ASSERT_TRUE(harness->runUntil([&] { return seq->topId() == 24; }, 300));
    EXPECT_EQ(savedListTop, 0);
    EXPECT_EQ(savedListCursor, 0);
}

TEST_F(ToukouTest, HoldingDownFreezesItsArrowUntilTheRunEnds)
{
    storeMany(12);
    open();
    // A held down: the first move is a fresh press, the next ones come from the auto-repeat.
    harness->hold(0, kDown);
    harness->frame();
    for (int i = 0; i < 3; ++i) {
        harness->pulse(0, kDown);
        harness->frames(8);
    }
    ASSERT_GE(screen()->cursorIndex, 2) << "repeated moves scrolled on";
    EXPECT_TRUE(screen()->arrowsHeld);
    Flitmark::LayerHandle down = popupFindLayer(screen()->scenePlayer, "arrow_down");
    ASSERT_TRUE(down);
    EXPECT_FLOAT_EQ(down->frame(), 5.0f);
    harness->release(0, kDown);
    // More than 30 frames after the last repeated move the arrows play their loop again.
    ASSERT_TRUE(harness->runUntil([&] { return !screen()->arrowsHeld; }, 60));
    EXPECT_TRUE(popupIsCurrent(down, "loop"));
}

TEST_F(ToukouTest, AListThatNeverComesEndsEmpty)
{
    // Without the save-data utility the library's headers never arrive.
    ExtSaveDataUtility::destroy();
    utility = nullptr;
    seq = new MainMenuSeq(nullptr, 25);
    harness->adopt(seq);
    ASSERT_TRUE(harness->runUntil([&] { return screen() != nullptr; }, 20));
    ASSERT_TRUE(idle(InternetToukouTask::kWaitFrames + 600));
    EXPECT_GT(harness->frameCount(), uint32_t(InternetToukouTask::kWaitFrames));
    EXPECT_EQ(screen()->entryCount, 0);
    // Decide has nothing to open.
    press(kDecide, 30);
    EXPECT_EQ(screen()->openIndex, -1);
}

// A library without replays: every row shows the empty slot's animations, the details show
// no replay, both arrows are hidden and both counters read 0.
TEST_F(ToukouTest, AnEmptyListShowsSixEmptyRows)
{
    open();
    ASSERT_EQ(screen()->entryCount, 0);
    harness->frames(30);
    auto rows = [&](const char* animation) {
        int count = 0;
        for (int32_t r = 0; r < InternetToukouTask::kRows; ++r) {
            Flitmark::LayerHandle row = screen()->layerCache->getLayer("list", r);
            if (row && !row->isHidden() && popupIsCurrent(row, animation)) ++count;
        }
        return count;
    };
    EXPECT_EQ(rows("in_no_replay") + rows("loop_no_replay"), InternetToukouTask::kRows);
    // A cursor step on the empty list (as the end of the in animation makes) empties all six.
    EXPECT_FALSE(screen()->moveCursor(0, true));
    EXPECT_EQ(rows("loop_no_replay"), InternetToukouTask::kRows);
    EXPECT_TRUE(popupIsCurrent(popupFindLayer(screen()->scenePlayer, "replay"), "loop_no_replay"));
    EXPECT_TRUE(popupIsCurrent(popupFindLayer(screen()->scenePlayer, "thumbnail"), "in_no_replay"));
    EXPECT_TRUE(hidden("arrow_up"));
    EXPECT_TRUE(hidden("arrow_down"));
    EXPECT_EQ(cell(panelCast("total_num0")), 0);
    EXPECT_EQ(cell(panelCast("list_num2")), 0);
}

// Back at the station from a posting screen that came after a playback: its manager holds the
// library but never fetched the station's lists, and is still saving a watched mark, so the
// station's request is refused while the last answer is still 1. That is no list.
TEST_F(ToukouTest, TheStationTakesARefusedRequestWithoutListsAsAFailure)
{
    store(1, Stamp{26, 1, 2, 3, 4});
    auto* manager = new NetworkRadioManager(nullptr, nullptr, nullptr);
    ASSERT_TRUE(manager->requestLocalHeaders());
    for (int frames = 0; frames < 600 && (manager->isBusy() || utility->busy()); ++frames) {
        manager->update();
        utility->update();
    }
    ASSERT_EQ(manager->getResult(), 1);
    ASSERT_TRUE(manager->requestSaveLocalHeader(0));
    ASSERT_TRUE(manager->isBusy());

    seq = new MainMenuSeq(nullptr, 24);
    harness->adopt(seq);
    auto station = [&] { return dynamic_cast<NubinubiBSTask*>(seq->currentScreen()); };
    ASSERT_TRUE(harness->runUntil([&] { return station() && station()->openIndex == NubinubiBSTask::kPopupError; }, 900))
        << (station() ? station()->stateNow() : -1);
    EXPECT_EQ(station()->stateNow(), NubinubiBSTask::kStationStop);
    EXPECT_EQ(manager->doneFlags() & NetworkRadioManager::kStationMerged, 0u);
}

TEST_F(ToukouTest, AKeptPlacePastAShorterListIsClamped)
{
    storeMany(4);
    savedListTop = 40;
    savedListCursor = 45;
    open();
    EXPECT_EQ(screen()->cursorIndex, 3);
    EXPECT_LE(screen()->topIndex, screen()->cursorIndex);
    EXPECT_GE(screen()->topIndex, 0);
}

// The posting popup's help and the common popups' network codes 5 and 6 read the same text
// table: each reads a text of its own, as the player reads it.
TEST(ToukouPopupTexts, ThePostingHelpAndNetworkCodes5And6EachHaveTheirOwnText)
{
    ResText table(nullptr);
    ASSERT_TRUE(table.load(CommonPopup::kTextTable)) << "the tests run in the build folder, where the asset root is";
    auto words = [&](int32_t row, int32_t index) {
        char16_t text[512] = {};
        if (!MessageText::textCopyStripped(text, 512, table.message(row, index), table.textEnd())) return std::string();
        std::string out;
        for (char16_t c : std::u16string(text)) out.push_back(c < 0x80 ? char(std::tolower(int(c))) : '?');
        return out;
    };
    auto codeWords = [&](int32_t code) {
        int32_t row = 0, index = 0;
        popupMapNetworkMessage(code, &row, &index);
        return words(row, index);
    };
    struct Row {
        const char* what;
        std::string text;
        const char* says;
    };
    const Row rows[] = {
        {"the post button's help", words(ToukouPopupMenu::kMessageRow, ToukouPopupMenu::kMessages[0]), "post this replay"},
        {"the watch button's help", words(ToukouPopupMenu::kMessageRow, ToukouPopupMenu::kMessages[1]), "watch this replay"},
        {"network code 5", codeWords(5), "player data could not be loaded"},
        {"network code 6", codeWords(6), "saving your data"},
    };
    for (const Row& r : rows) EXPECT_NE(r.text.find(r.says), std::string::npos) << r.what << ": \"" << r.text << "\"";
}

} // namespace
} // namespace internet_toukou_task_test
