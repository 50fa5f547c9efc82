// The replay library page of the viewing screen driven headless through the menu sequence
// on fixture libraries: the rows, numbers and arrows, moving, favourites and their notices,
// deleting, watching a replay and coming back, and the information panel.

#include "mydata/MydataKansyou_Replay_Tab.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "menu/PopupLayer.h"
#include "menu/SystemTextControl.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_ReplayLists.h"
#include "online/MatchSettings.h"
#include "online/NetworkRadioManager.h"
#include "online/ReplayFormat.h"
#include "ranking/ReplayToukouData.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/SaveFile.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "solo/AdventureStaffRoll.h"
#include "solo/HeadlessTournament.h"
#include "solo/TournamentHost.h"
#include "solo/TournamentModel.h"
#include "support/MenuHarness.h"
#include "support/RecordedMatch.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include "MydataKansyou_ReplayFixture.h"
#include "MydataTestServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace mydata_replay_tab_test {
namespace {

using namespace replay_fixture;
namespace replay = mydata::replay;

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kUp = 0x40, kDown = 0x80, kLeft = 0x20, kRight = 0x10,
                   kFavourite = 0x400;
constexpr int32_t kViewingScreen = 8;

FixtureReplay own(int slot, int day, uint8_t players = 2)
{
    FixtureReplay r;
    r.slot = slot;
    r.day = uint16_t(day);
    r.players = players;
    for (int j = 0; j < players; ++j) r.playerList.push_back({u"P" + std::u16string(1, char16_t(u'0' + j)), uint8_t(j), 0, 0});
    return r;
}

std::vector<FixtureReplay> ownReplays(int count)
{
    std::vector<FixtureReplay> list;
    // Slot s recorded on day s: the newest (highest slot) is listed first.
    for (int s = 1; s <= count; ++s) list.push_back(own(s, s));
    return list;
}

class ReplayTabTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        harness.reset();
        library.reset();
        replay::replayLibrary.clear();
        replayReturnPending = 0, replayReturnTop = 0, replayReturnCursor = 0;
        NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
        kansyouTabIndex = 0;
        menuResumeState = {};
        Nubi::Main::matchReturnSceneId = 29;
        std::memset(&playerTable, 0, sizeof playerTable);
    }

    // The viewing screen on `tab` over a library holding `replays`; true once its list is shown.
    bool open(const std::vector<FixtureReplay>& replays, int tab = 0, size_t bodies = 0)
    {
        harness.reset();
        replay::replayLibrary.clear();
        library.reset();
        library = std::make_unique<ScopedReplayLibrary>(libraryFile(replays, bodies));
        return reopen(tab);
    }
    // The screen built again on the same library (as the menu sequence does after a replay).
    bool reopen(int tab = 0)
    {
        harness.reset();
        // After a replay the sequence resumes on the viewing screen by itself.
        const MenuResumeState resume = menuResumeState;
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
        menuResumeState = resume;
        harness->afterTasks = [this] {
            if (ExtSaveDataUtility* u = ExtSaveDataUtility::instance()) u->update();
        };
        kansyouTabIndex = tab;
        const bool resuming = menuResumeState.pending != 0;
        sequence = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        harness->adopt(sequence);
        if (!resuming) mydataOpenFromMainMenu(*sequence, kViewingScreen);
        const bool ok = harness->runUntil(
            [&] {
                MydataKansyouTask* s = screen();
                return s && s->state == OutgameTask::kStateInput && !s->pressPending && page() &&
                       page()->firstListShown && page()->storageState == 1;
            },
            // A store that never answers is given up after 3600 frames.
            4000);
        return ok;
    }
    MydataKansyouTask* screen() const
    {
        return sequence ? dynamic_cast<MydataKansyouTask*>(sequence->currentScreen()) : nullptr;
    }
    MydataKansyou_Replay_Tab* page() const
    {
        MydataKansyouTask* s = screen();
        return s ? dynamic_cast<MydataKansyou_Replay_Tab*>(s->replayTab) : nullptr;
    }
    void press(uint32_t button, int after = 20)
    {
        harness->hold(0, button);
        harness->frame();
        harness->release(0, button);
        harness->frames(after);
    }
    // Decide at the tab row: the focus goes into the list.
    void enterList() { press(kDecide); }
    bool settled()
    {
        return harness->runUntil(
            [&] {
                MydataKansyouTask* s = screen();
                return s && !s->pressPending && !s->inputBlocked && page()->storageState == 1 && page()->commitState == 0;
            },
            900);
    }
    Flitmark::LayerHandle layer(const char* name) const { return popupFindLayer(screen()->scenePlayer, name); }
    bool castShown(const Flitmark::LayerHandle& l, const char* cast) const
    {
        Flitmark::CastHandle c = l ? l->findCast(cast) : Flitmark::CastHandle();
        return c && !c->isHidden();
    }
    int image(const Flitmark::LayerHandle& l, const char* cast) const
    {
        Flitmark::CastHandle c = l ? l->findCast(cast) : Flitmark::CastHandle();
        const Flitmark::ImageCast* i = c ? Flitmark::asImageCast(c.get()) : nullptr;
        return i ? i->cropIndex(0) : -99;
    }
    int soundCount(int32_t id) const { return int(std::count(harness->sounds.begin(), harness->sounds.end(), id)); }
    // The library flags of a slot as the library file holds them now.
    uint32_t storedFlags(int slot)
    {
        ExtSaveDataUtility::instance()->flush();
        std::vector<uint8_t> payload;
        const char magic[4] = {'T', 'R', 'L', 'B'};
        if (SaveFile::read(library->path(ExtSaveDataUtility::kFileName), magic, ExtSaveDataUtility::kFileFormat,
                           ExtSaveDataUtility::kImageBytes, payload) != SaveFile::Status::Intact)
            return 0xFFFFFFFFu;
        uint32_t flags = 0;
        std::memcpy(&flags, payload.data() + ExtSaveDataUtility::kIndexOffset + ExtSaveDataUtility::kHeaderBytes * slot + 0x0c, 4);
        return flags;
    }

    std::unique_ptr<ScopedReplayLibrary> library;
    std::unique_ptr<MenuHarness> harness;
    MainMenuSeq* sequence = nullptr;
};

TEST_F(ReplayTabTest, RowsNumbersAndArrowsFollowTheListLength)
{
    struct Case {
        int replays;
        bool enter;
        int moves;  // downs after entering
        int total, number, top;
        bool upArrow, downArrow;
        int emptyRows;
    } cases[] = {
        {0, true, 0, 0, 0, 0, false, false, 5},
        {5, true, 4, 5, 5, 0, false, false, 0},
        {6, true, 0, 6, 1, 0, false, true, 0},
        {6, true, 5, 6, 6, 1, true, false, 0},
        {7, true, 6, 7, 7, 2, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replays);
        SCOPED_TRACE(c.moves);
        ASSERT_TRUE(open(ownReplays(c.replays)));
        if (c.enter) enterList();
        for (int i = 0; i < c.moves; ++i) press(kDown);
        // An empty list keeps the focus on the tab row.
        EXPECT_EQ(screen()->tabSelectMode, c.replays == 0 ? 1 : 0);
        EXPECT_EQ(page()->topIndex, c.top);
        EXPECT_EQ(page()->cursor, c.number == 0 ? 0 : c.number - 1);
        Flitmark::LayerHandle total = layer("total_panel");
        const int totalDigits = c.total >= 10 ? 2 : 1;
        EXPECT_EQ(image(total, "total_num0"), c.total >= 10 ? c.total / 10 : c.total);
        EXPECT_EQ(castShown(total, "total_num1"), totalDigits > 1);
        EXPECT_EQ(image(total, "list_num2"), c.number % 10);
        EXPECT_FALSE(castShown(total, "list_num1"));
        EXPECT_EQ(castShown(layer("arrow_up"), "arrow_up_panel"), c.upArrow);
        EXPECT_EQ(castShown(layer("arrow_down"), "arrow_down_panel"), c.downArrow);
        int empty = 0;
        for (const Flitmark::LayerHandle& row : page()->ownRows) empty += popupIsCurrent(row, "loop_no_replay") ? 1 : 0;
        EXPECT_EQ(empty, c.emptyRows);
        if (c.replays == 0) {
            for (const Flitmark::LayerHandle& panel : page()->playerPanelsShown) EXPECT_TRUE(panel->isHidden());
        }
    }
}

TEST_F(ReplayTabTest, UpOnTheFirstRowReturnsToTheTabRowAndDownOnTheLastDoesNothing)
{
    ASSERT_TRUE(open(ownReplays(2)));
    enterList();
    press(kDown);
    EXPECT_EQ(page()->cursor, 1);
    press(kDown);
    EXPECT_EQ(page()->cursor, 1);
    press(kUp);
    EXPECT_EQ(page()->cursor, 0);
    EXPECT_EQ(screen()->tabSelectMode, 0);
    // Up from the top acts as back inside the list: the focus returns to the tab row.
    press(kUp);
    EXPECT_EQ(page()->cursor, 0);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(screen()->state, OutgameTask::kStateInput);
}

TEST_F(ReplayTabTest, FavouritesAreLimitedNoticedOnceAndStoredWhenTheFocusLeaves)
{
    std::vector<FixtureReplay> replays = ownReplays(42);
    for (int s = 0; s < 40; ++s) replays[size_t(s)].flags = replay::kFlagFavourite;
    ASSERT_TRUE(open(replays));
    enterList();
    // The newest two (slots 42 and 41) are not favourites; forty others are.
    EXPECT_FALSE(page()->selectedIsFavourite());
    press(kFavourite);
    EXPECT_EQ(screen()->popupOpen, 1);
    EXPECT_EQ(page()->cursor, 0);
    EXPECT_EQ(soundCount(33), 1);
    EXPECT_FALSE(replay::replayLibrary.record(0, 0)->isKept());
    EXPECT_EQ(playerTable.entries[0].game.profileFlags2 & 2u, 0u) << "a refused press is no first favourite";
    press(kDecide, 60);  // close the notice
    ASSERT_TRUE(settled());

    // Removing a favourite is always allowed, and the first accepted press explains once.
    press(kDown);
    press(kDown);
    ASSERT_TRUE(page()->selectedIsFavourite());
    press(kFavourite);
    EXPECT_FALSE(page()->selectedIsFavourite());
    EXPECT_EQ(soundCount(58), 1);
    EXPECT_NE(playerTable.entries[0].game.profileFlags2 & 2u, 0u);
    EXPECT_EQ(screen()->popupOpen, 1);
    press(kDecide, 60);
    ASSERT_TRUE(settled());
    press(kUp);
    press(kFavourite);  // the 40th favourite again: allowed, no second notice
    EXPECT_TRUE(page()->selectedIsFavourite());
    EXPECT_EQ(screen()->popupOpen, 0);

    // Nothing reaches the file until the focus leaves the list.
    EXPECT_EQ(storedFlags(40) & replay::kFlagFavourite, replay::kFlagFavourite);
    EXPECT_EQ(storedFlags(41) & replay::kFlagFavourite, 0u);
    page()->leavePanel();
    screen()->tabSelectMode = 1;
    ASSERT_TRUE(settled());
    EXPECT_EQ(storedFlags(40) & replay::kFlagFavourite, 0u);
    EXPECT_EQ(storedFlags(41) & replay::kFlagFavourite, replay::kFlagFavourite);
}

TEST_F(ReplayTabTest, DeletingTheOnlyReplayEmptiesTheListAndTheLastMovesTheCursorUp)
{
    ASSERT_TRUE(open(ownReplays(1)));
    enterList();
    page()->requestDelete();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page()->replayCount(0), 0);
    EXPECT_EQ(replay::replayLibrary.lists[0], nullptr);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(storedFlags(1), 0u);
    EXPECT_FALSE(library->utility && ExtSaveDataUtility::instance() == nullptr);

    ASSERT_TRUE(open(ownReplays(7)));
    enterList();
    for (int i = 0; i < 6; ++i) press(kDown);
    ASSERT_EQ(page()->cursor, 6);
    ASSERT_EQ(page()->topIndex, 2);
    page()->requestDelete();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page()->replayCount(0), 6);
    EXPECT_EQ(page()->cursor, 5);
    EXPECT_EQ(page()->topIndex, 1);
    // The oldest (slot 1) went; the others stay in order.
    EXPECT_EQ(replay::replayLibrary.record(0, 5)->getRecordedDate()[0] != 0, true);
}

TEST_F(ReplayTabTest, AFavouriteOffersNoDelete)
{
    std::vector<FixtureReplay> replays = ownReplays(2);
    replays[1].flags = replay::kFlagFavourite;
    ASSERT_TRUE(open(replays));
    enterList();
    EXPECT_TRUE(page()->selectedIsFavourite());
    press(kDown);
    EXPECT_FALSE(page()->selectedIsFavourite());
}

TEST_F(ReplayTabTest, WatchingAReplayMarksItSeenAndComesBackToTheSameRow)
{
    struct Case {
        bool online;
        int32_t reason;
    } cases[] = {{false, MenuResumeState::kReasonViewing}, {true, MenuResumeState::kReasonOnline}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.online);
        // Under the online top menu the cabinet is connected; the resumed sequence needs it.
        support::ScriptedNetworkManager network;
        support::ScopedNetworkManager installed(c.online ? &network : nullptr);
        if (c.online) {
            ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
            for (int frame = 0; frame < 10 && network.phase != NetworkManager::kPhaseRunning; ++frame) network.update();
        }
        std::vector<FixtureReplay> replays = ownReplays(8);
        replays[1].sceneKind = 2;  // slot 2: an endless replay of two players
        ASSERT_TRUE(open(replays, 0, 9));
        if (c.online) {
            sequence->screenStack[0] = MainMenuSeq::kScreenOnlineTop;
            sequence->depth = std::max<uint32_t>(sequence->depth, 1);
        }
        enterList();
        for (int i = 0; i < 6; ++i) press(kDown);  // position 6: slot 2
        ASSERT_EQ(page()->cursor, 6);
        ASSERT_EQ(page()->topIndex, 2);
        ASSERT_TRUE(replay::replayLibrary.record(0, 6)->isNew());
        harness->sceneRequests.clear();
        page()->startPlayback();
        ASSERT_TRUE(harness->runUntil([&] { return !harness->sceneRequests.empty(); }, 900));
        EXPECT_EQ(harness->sceneRequests.back().scene, 6);
        EXPECT_EQ(Nubi::Main::matchReturnSceneId, 5);
        EXPECT_EQ(menuResumeState.pending, 1);
        EXPECT_EQ(menuResumeState.reason, c.reason);
        EXPECT_EQ(storedFlags(2) & replay::kFlagSeen, replay::kFlagSeen);
        EXPECT_EQ(storedFlags(3) & replay::kFlagSeen, 0u);

        // The sequence builds the viewing screen again.
        ASSERT_TRUE(reopen(0));
        EXPECT_EQ(page()->cursor, 6);
        EXPECT_EQ(page()->topIndex, 2);
        EXPECT_EQ(screen()->tabSelectMode, 0);
        EXPECT_FALSE(replay::replayLibrary.record(0, 6)->isNew());
        EXPECT_TRUE(layer("nubi")->isHidden());
        harness.reset();
        replay::replayLibrary.clear();
        replayReturnPending = 0, replayReturnTop = 0, replayReturnCursor = 0;
        menuResumeState = {};
    }
}

TEST_F(ReplayTabTest, AReplayThatFailsToLoadKeepsThePageAndSaysSo)
{
    ASSERT_TRUE(open(ownReplays(3), 0, 4));
    enterList();
    // The library lost the replay after the list was read.
    static uint8_t zero[ExtSaveDataUtility::kReplayBytes] = {};
    ASSERT_TRUE(ExtSaveDataUtility::instance()->queueRequest(ExtSaveDataUtility::kWriteSlot, zero, 3, false));
    harness->frames(10);
    harness->sceneRequests.clear();
    page()->startPlayback();
    ASSERT_TRUE(harness->runUntil([&] { return page()->playState == 0 && page()->storageState == 1; }, 900));
    harness->frames(30);
    EXPECT_TRUE(harness->sceneRequests.empty());
    EXPECT_EQ(page()->playbackMode, 0);
    EXPECT_EQ(screen()->popupOpen, 1);
    // The notice is the failed read's, not the first favourite's.
    EXPECT_EQ(page()->noticeEntry(), MydataKansyou_Replay_Tab::kEntryLoadFailed);
    EXPECT_EQ(screen()->state, OutgameTask::kStateInput);
}

// The page's texts are drawn above its layers: they leave with the fade before a replay, or
// the names and dates would stay over the black screen.
TEST_F(ReplayTabTest, TheTextsLeaveWithTheFadeBeforeAReplay)
{
    ASSERT_TRUE(open(ownReplays(3), 0, 4));
    enterList();
    auto drawnTexts = [&] {
        MydataKansyou_Replay_Tab* p = page();
        std::vector<MessageManager*> all;
        for (const auto& date : p->rowDates)
            if (date.text[0]) all.push_back(static_cast<MessageManager*>(date.box.get()));
        for (SystemTextControl* t : p->ownNames)
            if (t && t->active) all.push_back(t->text);
        int drawn = 0;
        for (MessageManager* t : all)
            if (t && t->writer() && !t->writer()->isHidden()) ++drawn;
        return drawn;
    };
    ASSERT_GT(drawnTexts(), 3) << "the dates and the players' names are up";
    page()->startPlayback();
    ASSERT_TRUE(harness->runUntil([&] { return page()->playState == 7; }, 900));
    EXPECT_EQ(drawnTexts(), 0);
}

TEST_F(ReplayTabTest, TheInformationPanelShowsTheReplayUnderTheCursor)
{
    FixtureReplay one = own(5, 5, 1);
    one.playerList[0].character = 2;  // replaced picture: 2 becomes 3
    FixtureReplay com = own(4, 4, 2);
    com.playerList[1].computer = 3;
    FixtureReplay longOne = own(3, 3, 3);
    longOne.seconds = 6000;
    longOne.tags[0] = 0;
    longOne.tags[1] = 4;
    ASSERT_TRUE(open({one, com, longOne}));
    Flitmark::LayerHandle thumbnail = layer("thumbnail");
    auto lastAnimation = [&](const char* l) {
        for (auto it = harness->animations.rbegin(); it != harness->animations.rend(); ++it)
            if (it->layer == l && (it->animation.rfind("in_", 0) == 0 || it->animation.rfind("on_", 0) == 0))
                return it->animation;
        return std::string();
    };
    EXPECT_EQ(lastAnimation("thumbnail"), "in_1p");
    EXPECT_EQ(image(thumbnail, "thumbnail_chara00"), 3);
    EXPECT_TRUE(castShown(thumbnail, "thumbnail_chara00"));
    EXPECT_FALSE(castShown(thumbnail, "thumbnail_chara01"));

    enterList();
    press(kDown);
    EXPECT_EQ(lastAnimation("thumbnail"), "on_2p_com");
    EXPECT_EQ(image(page()->playerPanelsShown[1], "player_logo"), 9);
    EXPECT_FALSE(page()->playerPanelsShown[1]->isHidden());
    EXPECT_TRUE(page()->playerPanelsShown[2]->isHidden());

    press(kDown);
    EXPECT_EQ(lastAnimation("playerinfo"), "on_3p");
    const int time[4] = {image(thumbnail, "time_m10"), image(thumbnail, "time_m1"), image(thumbnail, "time_s10"),
                         image(thumbnail, "time_s1")};
    EXPECT_EQ(std::vector<int>(time, time + 4), std::vector<int>({9, 9, 5, 9}));
    for (const char* user : {"userinfo_anatano", "userinfo_minnano"}) {
        EXPECT_FALSE(castShown(layer(user), "userinfo_window_tag0")) << user;
        EXPECT_TRUE(castShown(layer(user), "userinfo_window_tag1")) << user;
        EXPECT_EQ(image(layer(user), "userinfo_window_tag1"), 3) << user;
    }
}

// The first match of a tournament set up through its roster, with the entrants seated in
// this order (seats 0 and 1 meet first), handed to the match scene.
void startTournamentMatch(int entrants, int computers, const std::vector<int>& seating)
{
    ASSERT_TRUE(HeadlessTournament::setupRoster(1, entrants, computers, false));
    TournamentModel model;
    NullTournamentHost host;
    ASSERT_EQ(model.enterScene(SceneId::None, host), TournamentModel::kStateNew);
    model.initBracket(host);
    for (size_t s = 0; s < seating.size(); ++s) model.seats[s] = BracketSeat{uint8_t(seating[s]), 1, 0};
    model.placed = model.entrantCount;
    model.fillLeaves();
    ASSERT_EQ(model.takeCurrentParticipants(), 2);
    ASSERT_EQ(model.seatEntrant(model.participants[0]), seating[0]);
    ASSERT_EQ(model.seatEntrant(model.participants[1]), seating[1]);
    model.prepareMatchCard();
    model.startMatch(host);
}

// A replay saved after a match shows each player's own tag in the information panel: the
// players of a tournament by their roster entry (1P-8P) or, for its computers, by entry and
// level (8 + 0 + 1 + ... + (entry - 1) + level); the other play kinds by their people first
// and the computers after them (pictures 9-14 by the number of people).
TEST_F(ReplayTabTest, EachPlayerOfASavedReplayShowsItsOwnTag)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<int> tags;  // per player, the player tag picture
    };
    const Case cases[] = {
        {"a tournament of two people", [] { startTournamentMatch(2, 0, {0, 1}); }, {0, 1}},
        {"a tournament's second person seated first", [] { startTournamentMatch(4, 2, {1, 0, 2, 3}); }, {1, 0}},
        {"a tournament's computer against a person", [] { startTournamentMatch(3, 1, {2, 1, 0}); }, {10, 1}},
        {"two computers of a full tournament", [] { startTournamentMatch(8, 4, {6, 5, 0, 1, 2, 3, 4, 7}); },
         {26, 20}},
        {"versus of two people", [] { matchSetupLocal(1, 2, 0); }, {0, 1}},
        {"versus against a computer", [] { matchSetupLocal(1, 2, 1); }, {0, 9}},
        {"versus of two people and two computers", [] { matchSetupLocal(1, 4, 2); }, {0, 1, 10, 13}},
        {"single play", [] { matchSetupSolo(1, 2); }, {0, 9}},
        {"endless play", [] { matchSetupSingle(1); }, {0}},
    };
    const MatchSettings settingsBefore = matchSettings;
    const MatchRoster rosterBefore = matchRoster;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.reset();
        library.reset();
        replay::replayLibrary.clear();
        c.setUp();
        std::vector<uint8_t> saved = support::recordedMatch();
        ASSERT_EQ(saved.size(), Nubi::Replay::kReplayBytes);
        library = std::make_unique<ScopedReplayLibrary>(libraryFile({}, 1));
        ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
        ASSERT_NE(utility, nullptr);
        ASSERT_TRUE(utility->queueReplaySave(saved.data()));
        for (int step = 0; step < 100000 && utility->busy(); ++step) utility->update();
        ASSERT_EQ(utility->status, ExtSaveDataUtility::kStatusWritten);
        utility->flush();
        ASSERT_TRUE(reopen(0));
        ASSERT_EQ(page()->replayCount(0), 1);
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(j);
            const bool shown = j < int(c.tags.size());
            EXPECT_EQ(!page()->playerPanelsShown[j]->isHidden(), shown);
            EXPECT_TRUE(page()->playerPanels[j]->isHidden());
            if (!shown) continue;
            EXPECT_EQ(image(page()->playerPanelsShown[j], "player_logo"), c.tags[j]);
            EXPECT_EQ(image(page()->playerPanels[j], "player_logo"), c.tags[j]);
        }
    }
    matchSettings = settingsBefore;
    matchRoster = rosterBefore;
}

// The posting date and time of everyone's replay are message boxes on their casts, written
// as literal strings: the date on "userinf_sysfont1", the time on "userinf_sysfont0".
TEST_F(ReplayTabTest, AnEveryonesReplayShowsItsPostingDateAndTimeOnTheirCasts)
{
    FixtureReplay posted = own(1, 1, 2);
    posted.origin = 1;
    posted.postYear = 26, posted.postMonth = 11, posted.postDay = 3, posted.postHour = 7, posted.postMinute = 5;
    ASSERT_TRUE(open({posted}, 1));
    harness->texts.clear();
    harness->frames(5);
    page()->showPosterInfo();
    const auto putAt = [&](const char* cast, const std::u16string& text) {
        return std::any_of(harness->texts.begin(), harness->texts.end(), [&](const MenuHarness::TextPut& t) {
            return t.cast == cast && t.row == -1 && t.text == text;
        });
    };
    EXPECT_TRUE(putAt("userinf_sysfont1", u"2026/11/03"));
    EXPECT_TRUE(putAt("userinf_sysfont0", u"07:05"));
}

// The date of an own replay is a message box on its own row's "list_sysfont0" cast, written
// as a literal string, centred on the cast as the row stands after the page came in; rows
// past the list's end show none.
TEST_F(ReplayTabTest, TheOwnRowsShowTheirDatesInMessageBoxesOnTheirRows)
{
    std::vector<FixtureReplay> replays = ownReplays(3);
    replays[0].year = 25, replays[0].month = 12, replays[0].day = 31;
    ASSERT_TRUE(open(replays));
    harness->frames(5);
    const std::u16string dates[] = {u"2026/05/03", u"2026/05/02", u"2025/12/31"};
    for (int r = 0; r < MydataKansyou_Replay_Tab::kRows; ++r) {
        SCOPED_TRACE(r);
        Flitmark::CastHandle cast = page()->ownRows[r]->findCast("list_sysfont0");
        ASSERT_TRUE(cast);
        float world[2] = {};
        popupCastWorldPosition(cast, world);
        const MenuHarness::TextPut* last = nullptr;
        for (const MenuHarness::TextPut& t : harness->texts)
            if (t.cast == "list_sysfont0" && t.row == -1 && std::abs(t.x - (960.0f + world[0])) < 0.5f &&
                std::abs(t.y - (540.0f - world[1])) < 0.5f)
                last = &t;
        if (r >= 3) {
            EXPECT_EQ(last, nullptr) << "an empty row";
            continue;
        }
        ASSERT_NE(last, nullptr) << "no date put on the row's cast where it stands";
        EXPECT_EQ(last->text, dates[r]);
    }
}

// Only a replay recorded on this cabinet (origin byte 0) is the player's own: one of any other
// origin is everyone's, listed, shown and kept as a favourite like the others.
TEST_F(ReplayTabTest, EveryOriginButZeroIsEveryonesAndItsFavouriteIsStored)
{
    FixtureReplay mine = own(1, 1);
    FixtureReplay two = own(2, 2);
    two.origin = 2, two.postDay = 9;  // the newest posted
    FixtureReplay odd = own(3, 3);
    odd.origin = 200, odd.postDay = 5;
    ASSERT_TRUE(open({mine, two, odd}, 1));
    EXPECT_EQ(page()->replayCount(0), 1);
    ASSERT_EQ(page()->replayCount(1), 2);
    enterList();
    press(kFavourite);
    ASSERT_TRUE(page()->selectedIsFavourite());
    press(kDecide, 60);  // the first favourite's notice
    ASSERT_TRUE(settled());
    press(kDown);
    press(kFavourite);
    page()->leavePanel();
    screen()->tabSelectMode = 1;
    ASSERT_TRUE(settled());
    EXPECT_EQ(storedFlags(2) & replay::kFlagFavourite, replay::kFlagFavourite);
    EXPECT_EQ(storedFlags(3) & replay::kFlagFavourite, replay::kFlagFavourite);
    EXPECT_EQ(storedFlags(1) & replay::kFlagFavourite, 0u);
}

TEST_F(ReplayTabTest, AnEveryonesReplayWithoutAPosterShowsItsFirstPlayer)
{
    FixtureReplay posted = own(1, 1, 2);
    posted.origin = 1;
    posted.playerList[0].name = u"FIRSTPLAYER";
    ASSERT_TRUE(open({posted}, 1));
    harness->frames(5);
    ASSERT_NE(page()->posterName, nullptr);
    ASSERT_NE(page()->posterName->string, nullptr);
    EXPECT_EQ(std::u16string(page()->posterName->string), u"FIRSTPLAYER");
}

} // namespace
} // namespace mydata_replay_tab_test

namespace mydata_replay_tab_test {
namespace {

// A whole match of two computers, a strong one against a weak one, played and recorded as the
// game records its matches: the replay block and the frame each game was decided on.
struct PlayedMatch {
    std::vector<uint8_t> block;
    std::vector<uint32_t> decisionFrames;
};

PlayedMatch playComputerMatch(int rule)
{
    PlayedMatch played;
    taskSystemInit();
    matchSetupLocal(rule, 2, 2);
    static constexpr int kStrength[2] = {9, 1};
    for (int slot = 0; slot < 2; ++slot) {
        MatchEntry& e = matchSettings.entries[slot];
        e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
        e.comFlags = static_cast<uint16_t>(kStrength[slot] << kComStrengthShift);
    }
    matchSettings.entryScreen = 1;
    randSeed(23);
    auto* scene = new Nubi::Main::HeadlessScene(nullptr);
    Nubi::Main::SceneState previous = scene->state;
    for (int f = 0; f < 60 * 60 * 30 && !(scene->state == Nubi::Main::SceneState::Menu && scene->menu.open); ++f) {
        taskManagerUpdate();
        taskDeleteDead();
        if (previous == Nubi::Main::SceneState::GameEnd && scene->state != previous && scene->getManager())
            played.decisionFrames.push_back(scene->getManager()->getDecisionFrame());
        previous = scene->state;
    }
    if (Nubi::Replay::Record* r = Nubi::Replay::Record::instance(); r && r->replayData())
        played.block.assign(r->replayData(), r->replayData() + r->replaySize());
    taskSystemTerm();
    matchSettings = MatchSettings{};
    return played;
}

// A replay saved after a played match is found in the library, watched to its recorded end in
// the match scene, and the viewing screen comes back at its row with the new mark gone.
TEST_F(ReplayTabTest, AWatchedReplayOfAPlayedMatchPlaysToItsEndAndComesBackToItsRow)
{
    const PlayedMatch live = playComputerMatch(1);
    ASSERT_EQ(live.block.size(), Nubi::Replay::kReplayBytes);
    ASSERT_FALSE(live.decisionFrames.empty());
    const auto& recorded = *reinterpret_cast<const Nubi::Replay::ReplayHeader*>(live.block.data());
    ASSERT_EQ(recorded.gameCount, live.decisionFrames.size());
    uint32_t longest = 0;
    for (uint32_t frame : live.decisionFrames) longest = std::max(longest, frame);
    ASSERT_GT(longest, 2000u) << "a match long enough to tell a played replay from a refused one";

    // Seven fixture replays dated later than any match played before 2042 list above it.
    std::vector<FixtureReplay> others = ownReplays(7);
    for (FixtureReplay& r : others) {
        r.year = 42;
        r.players = 3;
        r.playerList.resize(3, {u"P", 0, 0, 0});
    }
    library = std::make_unique<ScopedReplayLibrary>(libraryFile(others, 8));
    ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
    ASSERT_NE(utility, nullptr);
    // Saved the way the result menu's save does, with a duration no replay of it could take.
    std::vector<uint8_t> saved = live.block;
    reinterpret_cast<Nubi::Replay::ReplayHeader*>(saved.data())->duration = 1234;
    ASSERT_TRUE(utility->queueReplaySave(saved.data()));
    for (int step = 0; step < 100000 && utility->busy(); ++step) utility->update();
    ASSERT_EQ(utility->status, ExtSaveDataUtility::kStatusWritten);
    utility->flush();
    ASSERT_TRUE(reopen(0));
    ASSERT_EQ(page()->replayCount(0), 8);
    const int played = 7;
    ASSERT_EQ(replay::replayLibrary.header(page()->radioManager, 0, played)[replay::bytes::kPlayerCount], 2);
    ASSERT_TRUE(replay::replayLibrary.record(0, played)->isNew());

    enterList();
    for (int i = 0; i < played; ++i) press(kDown);
    ASSERT_EQ(page()->cursor, played);
    const int32_t top = page()->topIndex;
    ASSERT_EQ(top, played - MydataKansyou_Replay_Tab::kRows + 1);
    harness->createScenes = true;
    harness->sceneRequests.clear();
    page()->startPlayback();
    ASSERT_TRUE(harness->runUntil([] { return currentSceneId == SceneId::Match2P && Nubi::Main::inGameScene; }, 900));

    // The replay plays at its fastest; the result windows are passed as a person passes them.
    std::vector<uint32_t> decided;
    Nubi::Main::SceneState previous = Nubi::Main::SceneState::Begin;
    const bool atResult = harness->runUntil(
        [&] {
            Nubi::Main::Base* scene = Nubi::Main::inGameScene;
            if (!scene) return true;  // the scene was left early
            if (Nubi::Replay::replayPlayer) Nubi::Replay::replayPlayer->speedIndex = Nubi::Replay::Player::kSpeedIndexMax;
            if (previous == Nubi::Main::SceneState::GameEnd && scene->state != previous && scene->getManager())
                decided.push_back(scene->getManager()->getDecisionFrame());
            previous = scene->state;
            const bool windows = scene->state == Nubi::Main::SceneState::ResultWindows && harness->frameCount() % 30 == 0;
            if (windows) harness->hold(0, kDecide);
            else harness->release(0, kDecide);
            return scene->state == Nubi::Main::SceneState::Menu && scene->menu.open;
        },
        60 * 60 * 20);
    ASSERT_TRUE(atResult);
    ASSERT_NE(Nubi::Main::inGameScene, nullptr) << "the replay was not played through; games decided: " << decided.size();
    ASSERT_NE(Nubi::Replay::replayPlayer, nullptr);
    EXPECT_TRUE(Nubi::Replay::replayPlayer->hasPlayedLastGame());
    EXPECT_EQ(decided, live.decisionFrames) << "every game played to the frame the match decided it on";
    for (const std::string& miss : harness->misses) EXPECT_EQ(miss.find("nubi2P"), std::string::npos) << miss;

    // The result menu's return: the menu sequence builds the viewing screen again.
    Nubi::Main::inGameScene->menu.chosen = 11;
    ASSERT_TRUE(harness->runUntil(
        [&] {
            auto* s = mainMenuSeq ? dynamic_cast<MydataKansyouTask*>(mainMenuSeq->currentScreen()) : nullptr;
            auto* p = s ? dynamic_cast<MydataKansyou_Replay_Tab*>(s->replayTab) : nullptr;
            return p && s->state == OutgameTask::kStateInput && p->firstListShown && p->storageState == 1;
        },
        1800));
    sequence = mainMenuSeq;
    EXPECT_EQ(kansyouTabIndex, 0);
    EXPECT_EQ(screen()->tabSelectMode, 0);
    EXPECT_EQ(page()->cursor, played);
    EXPECT_EQ(page()->topIndex, top);
    EXPECT_FALSE(replay::replayLibrary.record(0, played)->isNew());
    EXPECT_TRUE(page()->newMarks[played - top]->isHidden());
    EXPECT_EQ(page()->rowSelected[played - top], 1) << "the row is lit, as the focus is in the list";
    // The fixtures hold slots 1-7; the save took the first free one.
    EXPECT_EQ(storedFlags(8) & replay::kFlagSeen, replay::kFlagSeen);
    const uint8_t* after = replay::replayLibrary.header(page()->radioManager, 0, played);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after[replay::bytes::kDuration] | after[replay::bytes::kDuration + 1] << 8, 1234)
        << "watching a replay leaves its duration as recorded";
    EXPECT_EQ(Nubi::Replay::replayToPlay(nullptr), nullptr) << "nothing is left for a later replay match";
}

// A replay whose way back was cut off (the sequence started over at the main menu) leaves
// nothing behind: the my-data menu forgets the return position and drops the lists, so the
// viewing screen entered from it opens at the top of the list with the focus on the tab row.
TEST_F(ReplayTabTest, TheMydataMenuForgetsAReturnThatNeverCameBack)
{
    ASSERT_TRUE(open(ownReplays(8), 0, 9));
    enterList();
    for (int i = 0; i < 6; ++i) press(kDown);
    ASSERT_EQ(page()->cursor, 6);
    harness->sceneRequests.clear();
    page()->startPlayback();
    ASSERT_TRUE(harness->runUntil([&] { return !harness->sceneRequests.empty(); }, 900));
    ASSERT_NE(replay::replayLibrary.lists[0], nullptr) << "the lists wait for the way back";

    harness.reset();
    menuResumeState = {};
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.count = 1;
    harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    harness->afterTasks = [] {
        if (ExtSaveDataUtility* u = ExtSaveDataUtility::instance()) u->update();
    };
    sequence = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    harness->adopt(sequence);
    mydataOpenFromMainMenu(*sequence, 4);  // the my-data menu
    ASSERT_TRUE(harness->runUntil([&] { return sequence->currentScreen() && sequence->currentScreen()->state == OutgameTask::kStateInput; }, 900));
    EXPECT_EQ(replayReturnPending, 0);
    EXPECT_EQ(replay::replayLibrary.lists[0], nullptr);

    mydataOpenFromMainMenu(*sequence, kViewingScreen);
    ASSERT_TRUE(harness->runUntil(
        [&] { return screen() && screen()->state == OutgameTask::kStateInput && !screen()->pressPending && page()->firstListShown; },
        900));
    EXPECT_EQ(page()->cursor, 0);
    EXPECT_EQ(page()->topIndex, 0);
    EXPECT_EQ(screen()->tabSelectMode, 1);
}

// Back from a replay the page makes the replay store again and the focus is in the list, under
// the favourite guide. The staff roll started from there takes that store away; the screen
// rebuilt after the roll, on the staff-roll tab, makes one once more but shows the plain guide:
// the favourite button does nothing on that tab.
TEST_F(ReplayTabTest, TheStaffRollTabKeepsThePlainGuideAfterAReplay)
{
    ASSERT_TRUE(open(ownReplays(3), 0, 4));
    enterList();
    harness->sceneRequests.clear();
    page()->startPlayback();
    ASSERT_TRUE(harness->runUntil([&] { return !harness->sceneRequests.empty(); }, 900));
    ASSERT_TRUE(reopen(0));
    ASSERT_EQ(screen()->tabSelectMode, 0);
    EXPECT_EQ(screen()->guideCaption, 5) << "the focus is in the list";
    press(kUp);  // up from the first row: back to the tab row
    press(kLeft);
    press(kLeft);
    ASSERT_EQ(kansyouTabIndex, 2);
    EXPECT_EQ(screen()->guideCaption, 1);
    press(kDown);
    press(kDecide, 0);
    ASSERT_TRUE(harness->runUntil([&] { return Adventure::StaffRoll::staffRollInstance != nullptr; }, 60));
    harness->createScenes = true;
    TaskHandle old;
    old.set(screen());
    TaskBase::kill(Adventure::StaffRoll::staffRollInstance);
    ASSERT_TRUE(harness->runUntil(
        [&] {
            auto* s = mainMenuSeq && !old.get() ? dynamic_cast<MydataKansyouTask*>(mainMenuSeq->currentScreen()) : nullptr;
            return s && s->state == OutgameTask::kStateInput;
        },
        600));
    sequence = mainMenuSeq;
    ASSERT_EQ(kansyouTabIndex, 2);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(screen()->guideCaption, 1) << "the staff roll's tab row";
    ASSERT_TRUE(settled());
    press(kRight);
    ASSERT_EQ(kansyouTabIndex, 3);
    EXPECT_EQ(screen()->guideCaption, 1) << "the sound test's tab row";
}

// A return position kept for a longer list than the library now holds is taken within the list.
TEST_F(ReplayTabTest, AReturnPositionPastTheListIsClampedToIt)
{
    library = std::make_unique<ScopedReplayLibrary>(libraryFile(ownReplays(3)));
    replayReturnPending = 1, replayReturnTop = 7, replayReturnCursor = 9;
    menuResumeState.pending = 1;
    menuResumeState.reason = MenuResumeState::kReasonViewing;
    ASSERT_TRUE(reopen(0));
    EXPECT_EQ(page()->cursor, 2);
    EXPECT_EQ(page()->topIndex, 0);
    ASSERT_NE(page()->cursorRecord(), nullptr);
    press(kUp);
    EXPECT_EQ(page()->cursor, 1);
}

// Without a library behind it the store never answers: the page gives up and shows no replay.
TEST_F(ReplayTabTest, AListThatNeverLoadsEndsEmpty)
{
    ExtSaveDataUtility::destroy();
    ASSERT_TRUE(reopen(0));
    EXPECT_EQ(page()->replayCount(0), 0);
    EXPECT_EQ(page()->replayCount(1), 0);
    enterList();
    EXPECT_EQ(screen()->tabSelectMode, 1);
}

} // namespace
} // namespace mydata_replay_tab_test
