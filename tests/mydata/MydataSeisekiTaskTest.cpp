// The records screen (menu screen 6) driven headless with the player's data loaded from save
// fixtures: the records page's figures (clamped counts, rank, league, the wins / matches
// format), the trophy pages (display order, pictures, unlock date, progress, the flags that
// come late) and the tab row's navigation.

#include "mydata/MydataSeisekiTask.h"
#include "mydata/MydataSeiseki_SeisekiTab.h"
#include "mydata/MydataSeiseki_TrophyTab.h"
#include "mydata/Text/TextManagerSeiseki.h"
#include "mydata/Text/TextManagerTrophy.h"
#include "mydata/MydataTextArchives.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/MessageManager.h"
#include "graphic/MessageText.h"
#include "graphic/ResText.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupLayer.h"
#include "online/ArcadePlayState.h"
#include "online/LobbyTexts.h"
#include "online/MatchSettings.h"
#include "online/MatchingInet_Win.h"
#include "online/RankTable.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"
#include "runtime/SceneId.h"
#include "runtime/SystemTextTable.h"
#include "runtime/TrophySystem.h"
#include "runtime/UserIdManager.h"
#include "runtime/shell/SystemInit.h"
#include "support/FakeMatchingLink.h"
#include "support/MenuHarness.h"
#include "support/MenuLayoutJson.h"
#include "support/ScopedCabinetFolder.h"
#include "support/TextTableWords.h"
#include "support/WrittenText.h"
#include "formats/SaveDataWriter.h"

#include <gtest/gtest.h>

#include "MydataTestServices.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mydata_seiseki_task_test {
namespace {

using MyData::Text::Seiseki::TextManagerSeiseki;
using MyData::Text::Trophy::TextManagerTrophy;

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kBack = OutgameTask::kButtonBack, kRight = 0x10,
                   kLeft = 0x20, kUp = 0x40, kDown = 0x80;
constexpr int32_t kScreenRecords = 6;
const char16_t kName[] = u"PLAYER";

// The save's network section as the file stores it, by byte offset.
struct NetFixture {
    uint16_t rating = 2000;
    uint8_t league = 1;
    uint16_t ratedWins = 0, ratedMatches = 0, casualWins = 0, casualMatches = 0;
};
struct GameFixture {
    std::vector<std::pair<int, uint32_t>> dates;  // trophy id, packed date
    uint8_t kind1 = 0;                            // offset 176
    uint16_t kind6 = 0;                           // offset 178
};

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Entry 0 from a save payload written by the project's save writer.
void loadSave(const NetFixture& n, const GameFixture& g)
{
    std::vector<uint8_t> net(sizeof(PlayerSaveNet), 0), game(sizeof(PlayerSaveGame), 0),
        system(sizeof playerTable.entries[0].system, 0);
    put16(net, 1512, n.rating);
    net[1518] = n.league;
    put16(net, 1550, n.ratedWins);
    put16(net, 1552, n.ratedMatches);
    put16(net, 1554, n.casualWins);
    put16(net, 1556, n.casualMatches);
    game[176] = g.kind1;
    put16(game, 178, g.kind6);
    for (const auto& [id, date] : g.dates) put32(game, 204 + 4 * size_t(id), date);
    const std::vector<uint8_t> payload = Formats::buildPlayerPayload(
        kName, {{{'G', 'A', 'M', 'E'}, PlayerSaveFile::kSectionVersions[0], game, false}, {{'N', 'E', 'T', 'W'}, 1, net, false},
                {{'S', 'S', 'T', 'M'}, 1, system, false}});
    PlayerSaveFile::LoadReport report;
    ASSERT_TRUE(PlayerSaveFile::decodePayload(payload.data(), payload.size(), kName, &playerTable.entries[0], &report));
    playerTable.count = 1;
}

// The internet matching books a classic rated match that the local player (slot 0) won
// against an opponent rated 2000.
void bookRatedWinAgainstAnEvenOpponent()
{
    arcadePlayState.reset();
    arcadePlayState.opponentRating = 2000;
    matchSettings.rule = 1;
    matchSettings.localSlot = 0;
    matchSettings.entries[0].slotFlags = kSlotSetWinner;
    matchSettings.entries[1].slotFlags = 0;
    support::FakeLink link;
    MatchingInet_Win matching(nullptr, &link);
    ASSERT_TRUE(matching.beginMatch());
    matching.endMatch(true, false, true);
}

// What a text has written (its arguments filled in).
std::u16string strippedText(const FlitmarkCastMessage* text) { return text ? writtenText(text->manager()) : u""; }
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SeisekiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        trophies = std::make_unique<MydataTrophyService>();
        harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
        systemTextLoad();
    }
    void TearDown() override
    {
        harness.reset();
        if (systemTextTable) systemTextTable->narrow[TextManagerSeiseki::kCountFormatText] = savedFormat;
        systemTextFree();
        trophies.reset();
        std::memset(&playerTable, 0, sizeof playerTable);
    }
    void fresh()
    {
        TearDown();
        SetUp();
    }
    void formatIs(const char* format)
    {
        savedFormat = systemTextTable->narrow[TextManagerSeiseki::kCountFormatText];
        systemTextTable->narrow[TextManagerSeiseki::kCountFormatText] = const_cast<char*>(format);
    }
    MenuHarness& h() const { return *harness; }
    void start()
    {
        trophyChanged = true;
        seq = mydataStartFromMainMenu(h(), kScreenRecords);
    }
    MydataSeisekiTask* screen() const { return seq ? dynamic_cast<MydataSeisekiTask*>(seq->currentScreen()) : nullptr; }
    bool runToIdle(int limit = 600)
    {
        return h().runUntil(
            [&] {
                MydataSeisekiTask* s = screen();
                return s && s->state == OutgameTask::kStateInput && !s->pressPending && s->introDone;
            },
            limit);
    }
    void press(uint32_t button) { h().press(button); }
    void pressAndSettle(uint32_t button)
    {
        press(button);
        ASSERT_TRUE(runToIdle());
    }
    TextManagerSeiseki* records() const { return screen() ? screen()->recordsTab->textManager : nullptr; }
    MydataSeiseki_TrophyTab* trophyPage() const
    {
        return screen() && screen()->currentTab > 0 ? static_cast<MydataSeiseki_TrophyTab*>(screen()->currentPage) : nullptr;
    }
    TextManagerTrophy* trophyTexts() const { return trophyPage() ? trophyPage()->textManager : nullptr; }
    int32_t panelImage(int32_t panel) const
    {
        MydataSeiseki_TrophyTab* page = trophyPage();
        static const char* const kCasts[] = {"gold_collection_on", "silver_collection_on", "bronze_collection_on"};
        return page ? menuCastImage(page->panels[panel]->findCast(kCasts[page->kind])) : -100;
    }

    // The records page, opened now, shows one win of one match at 2018 and its rank.
    void expectOneWinAt2018()
    {
        start();
        ASSERT_TRUE(runToIdle());
        TextManagerSeiseki* t = records();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(strippedText(t->text(0)), u"1 / 1");
        EXPECT_EQ(strippedText(t->text(2)), u"2018");
        EXPECT_EQ(t->text(1)->column, ratingToRank(2018) - 1);
    }

    std::unique_ptr<MydataTrophyService> trophies;
    char* savedFormat = nullptr;
    std::unique_ptr<MenuHarness> harness;
    MainMenuSeq* seq = nullptr;
};

// The rated play's figures: counts clamped to 9999, the rating, the rank name of the rating
// and the league name, none for a league outside 1-15.
TEST_F(SeisekiTest, RecordsPageShowsTheSavedFigures)
{
    struct Case {
        const char* name;
        NetFixture net;
        std::string counts;
        int32_t league;  // -1: no league text
    } cases[] = {
        {"new player", {2000, 1, 0, 0, 0, 0}, "0 / 0", 0},
        {"counts above the limit", {2000, 15, 12000, 12000, 0, 0}, "9999 / 9999", 14},
        {"some play", {2345, 7, 3, 12000, 0, 0}, "3 / 9999", 6},
        {"league 0", {2000, 0, 1, 2, 0, 0}, "1 / 2", -1},
        {"league 16", {2000, 16, 1, 2, 0, 0}, "1 / 2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        loadSave(c.net, {});
        start();
        ASSERT_TRUE(runToIdle());
        TextManagerSeiseki* t = records();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(strippedText(t->text(0)), u16(c.counts));
        EXPECT_TRUE(t->text(0)->manager()->visible);
        EXPECT_EQ(t->text(1)->row, 2);
        EXPECT_EQ(t->text(1)->column, ratingToRank(c.net.rating) - 1);
        EXPECT_EQ(strippedText(t->text(2)), u16(std::to_string(c.net.rating)));
        if (c.league < 0) {
            EXPECT_FALSE(t->text(3)->manager()->visible);
        } else {
            EXPECT_TRUE(t->text(3)->manager()->visible);
            EXPECT_EQ(t->text(3)->row, 3);
            EXPECT_EQ(t->text(3)->column, c.league);
        }
        EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
    }
}

// A rated match the matching booked (won against an even opponent) is what the records page
// shows next: floor((1.05 - 0.5) x 32 + 2000.5) = 2018, one win of one match.
TEST_F(SeisekiTest, RecordsPageShowsWhatTheLastRatedMatchBooked)
{
    loadSave({2000, 1, 0, 0, 0, 0}, {});
    bookRatedWinAgainstAnEvenOpponent();
    expectOneWinAt2018();
    arcadePlayState.reset();
    matchSettings.entries[0].slotFlags = 0;
}

// A rank and a league have one name wherever they are shown: the records page's rank and
// league rows name each rank 1-60 and each league 1-15 as the lobby's player panels and the
// replay panel do (the network popup table: entry 210 + rank, the affiliation entry of the
// league). A new player (rating 2000, rank 11, league 1) reads the same on both.
TEST_F(SeisekiTest, RecordsPageNamesEachRankAndLeagueAsTheLobbyDoes)
{
    ResText mydata(nullptr), lobby(nullptr);
    ASSERT_TRUE(mydata.load(kMydataTextTable));
    ASSERT_TRUE(lobby.load(kLobbyPopupTextPath));
    const auto& words = support::textTableWords;
    support::expectRanksNamedAsTheLobby(mydata, 2, lobby);
    for (int league = 1; league <= 15; ++league) {
        SCOPED_TRACE("league " + std::to_string(league));
        const std::u16string name = words(lobby, 0, lobbyAffiliationTextEntry(league));
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(words(mydata, 3, league - 1), name);
    }
    // What the records page puts up for a new player is what the standby panel shows.
    loadSave({2000, 1, 0, 0, 0, 0}, {});
    start();
    ASSERT_TRUE(runToIdle());
    TextManagerSeiseki* t = records();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(words(mydata, t->text(1)->row, t->text(1)->column), words(lobby, 0, 210 + ratingToRank(2000)));
    EXPECT_EQ(words(mydata, t->text(3)->row, t->text(3)->column), words(lobby, 0, lobbyAffiliationTextEntry(1)));
}

// A lobby match's booked result is the player's to keep: it reaches the save file in the
// cabinet's data folder without any screen's save, and after a restart, which reads the
// player's data back from that file, the records page shows it (2018, one win of one match).
TEST_F(SeisekiTest, ALobbyMatchsResultIsInTheSaveFileAndOnTheRecordsPageAfterARestart)
{
    ScopedCabinetFolder folder;
    PlayerSaveFile::shutdown();  // a writer made by an earlier test stores elsewhere
    loadSave({2000, 1, 0, 0, 0, 0}, {});
    PlayerTableEntry& player = playerTable.entries[0];
    player.userId = 77;
    std::memcpy(player.firstName, kName, sizeof kName);
    bookRatedWinAgainstAnEvenOpponent();
    ASSERT_EQ(player.net.rating, 2018);
    // The store runs on the writer's thread: the file is read until it holds the match.
    PlayerTableEntry stored{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool saved = false;
    while (!saved && std::chrono::steady_clock::now() < deadline) {
        if (SaveFileWriter* writer = PlayerSaveFile::writer()) writer->flush();
        saved = PlayerSaveFile::load(kName, &stored, nullptr) && stored.net.rating == 2018;
        if (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(saved) << "the booked rating is not in " << folder.folder() << PlayerSaveFile::kFileName;
    EXPECT_EQ(stored.net.careerMatches, 1);
    EXPECT_EQ(stored.net.careerWins, 1);

    // The next start-up: the player's data is what the file holds.
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.count = 1;
    ASSERT_TRUE(PlayerSaveFile::load(kName, &playerTable.entries[0], nullptr));
    expectOneWinAt2018();
    arcadePlayState.reset();
    matchSettings.entries[0].slotFlags = 0;
    PlayerSaveFile::shutdown();
}

// The casual panel shows its own counts alone; back on the tab row the rated figures return at
// once, and entering again starts on the rated panel.
TEST_F(SeisekiTest, CasualPanelShowsItsCountsAlone)
{
    loadSave({2000, 3, 5, 9, 40, 12345}, {});
    start();
    ASSERT_TRUE(runToIdle());
    pressAndSettle(kDown);
    pressAndSettle(kDown);
    EXPECT_EQ(screen()->cursor, 1);
    TextManagerSeiseki* t = records();
    EXPECT_EQ(strippedText(t->text(0)), u"40 / 9999");
    EXPECT_EQ(t->text(0)->cast().get(), t->casualCountCast.get());
    for (int i = 1; i < TextManagerSeiseki::kTexts; ++i) EXPECT_FALSE(t->text(i)->manager()->visible) << i;
    EXPECT_TRUE(popupIsCurrent(popupFindLayer(screen()->scenePlayer, "info_panel"), "kigaru"));
    pressAndSettle(kDown);  // nothing below the casual panel
    EXPECT_EQ(screen()->cursor, 1);
    pressAndSettle(kBack);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(strippedText(t->text(0)), u"5 / 9");
    EXPECT_TRUE(t->text(3)->manager()->visible);
    pressAndSettle(kDecide);
    EXPECT_EQ(screen()->cursor, 0);
}

// System text 107 is data: only a format of exactly two integer conversions is used; any other
// gives way to "%d / %d" (a "%s" or "%n" there would read an argument that is not there).
TEST_F(SeisekiTest, CountFormatIsUsedOnlyWhenItTakesTwoIntegers)
{
    const struct {
        const char* format;
        std::string shown;
    } cases[] = {
        {"%d / %d", "3 / 7"}, {"%s", "3 / 7"}, {"%d %d %d", "3 / 7"}, {"%n", "3 / 7"},
        {"%d of %d", "3 of 7"}, {"%3d%%%d", "  3%7"}, {"%*d %d", "3 / 7"}, {"%ld %d", "3 / 7"}, {"%d", "3 / 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        fresh();
        loadSave({2000, 1, 3, 7, 0, 0}, {});
        formatIs(c.format);
        start();
        ASSERT_TRUE(runToIdle());
        EXPECT_EQ(strippedText(records()->text(0)), u16(c.shown));
    }
}

// Left from the records page wraps to the bronze page and right from there back; nothing
// switches before the opening press has ended; each later switch sounds 75.
TEST_F(SeisekiTest, TabRowWrapsAndWaitsForTheOpening)
{
    loadSave({}, {});
    start();
    h().frame();
    press(kRight);
    EXPECT_EQ(screen()->currentTab, 0);
    ASSERT_TRUE(runToIdle());
    pressAndSettle(kLeft);
    EXPECT_EQ(screen()->currentTab, 3);
    pressAndSettle(kRight);
    EXPECT_EQ(screen()->currentTab, 0);
    pressAndSettle(kRight);
    EXPECT_EQ(screen()->currentTab, 1);
    EXPECT_EQ(h().soundCount(75), 3);
    EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
}

// Down enters the page with 75, decide with 72; up off the first row returns to the tab row
// with one 75; back inside the page returns to the tab row and the screen stays; back on the
// tab row leaves once the out press has ended.
TEST_F(SeisekiTest, FocusMovesBetweenTabRowAndPage)
{
    loadSave({}, {});
    start();
    ASSERT_TRUE(runToIdle());
    pressAndSettle(kRight);  // the gold page
    const int before75 = h().soundCount(75);
    pressAndSettle(kDown);
    EXPECT_EQ(screen()->tabSelectMode, 0);
    EXPECT_EQ(h().soundCount(75), before75 + 1);
    EXPECT_EQ(h().soundCount(72), 0);
    pressAndSettle(kRight);
    pressAndSettle(kRight);
    EXPECT_EQ(screen()->cursor, 2);
    pressAndSettle(kUp);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(screen()->cursor, 0);
    EXPECT_EQ(h().soundCount(75), before75 + 4);
    pressAndSettle(kDecide);
    EXPECT_EQ(h().soundCount(72), 1);
    EXPECT_EQ(screen()->tabSelectMode, 0);
    pressAndSettle(kBack);
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(seq->topId(), kScreenRecords);
    EXPECT_EQ(h().soundCount(73), 1);
    press(kBack);
    ASSERT_TRUE(h().runUntil([&] { return seq->topId() != kScreenRecords; }, 600));
    EXPECT_EQ(h().soundCount(73), 2);
}

// The trophy panels in display order: a panel shows its trophy's picture when that trophy is
// unlocked and the locked picture otherwise; the big icon follows the cursor.
TEST_F(SeisekiTest, TrophyPanelsShowUnlockedPicturesInDisplayOrder)
{
    const uint32_t date = mydataPackedDate(2019, 3, 5, 9, 7);
    // Trophy 4 is gold position 1, 3 silver position 0, 38 bronze position 13.
    loadSave({}, {{{4, date}, {3, date}, {38, date}}});
    start();
    ASSERT_TRUE(runToIdle());
    const struct {
        int tab;
        std::vector<int> unlocked;
    } pages[] = {{1, {1}}, {2, {0}}, {3, {13}}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.tab);
        while (screen()->currentTab != p.tab) pressAndSettle(kRight);
        for (int i = 0; i < MydataSeiseki_TrophyTab::kPanels; ++i) {
            const bool on = std::count(p.unlocked.begin(), p.unlocked.end(), i) > 0;
            EXPECT_EQ(panelImage(i), on ? i : MydataSeiseki_TrophyTab::kLockedImage) << i;
        }
    }
}

// The detail text by trophy: the unlock date's five placeholders, the progress right-aligned
// to the target's digits (and never above it), row 1 entry 0 for a locked trophy without a
// target, and trophy 1's two half-byte counters together.
TEST_F(SeisekiTest, TrophyDetailShowsDateOrProgress)
{
    struct Case {
        const char* name;
        GameFixture game;
        int tab;
        int position;
        std::string detail;  // empty: row 1 entry 0
        int32_t cachedYear = -1;  // the program's cached position of "yyyy" before the page opens
    } cases[] = {
        {"unlocked on 5 March 2019 at 09:07", {{{4, mydataPackedDate(2019, 3, 5, 9, 7)}}, 0, 0}, 1, 1,
         "Earned on 2019/03/05 at 09:07"},
        {"target 300, progress 7", {{}, 0, 7}, 2, 9, "Progress:   7 of 300"},
        {"progress above the target", {{}, 0, 450}, 2, 9, "Progress: 300 of 300"},
        {"locked without a target", {{}, 0, 0}, 1, 0, ""},
        {"trophy 1, high half", {{}, 0x10, 0}, 3, 0, "Progress: 1 of 2"},
        {"trophy 1, both halves", {{}, 0x11, 0}, 3, 0, "Progress: 2 of 2"},
        {"a cached year position past the text", {{{4, mydataPackedDate(2019, 3, 5, 9, 7)}}, 0, 0}, 1, 1,
         "Earned on 2019/03/05 at 09:07", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        loadSave({}, c.game);
        TextManagerTrophy::placeholderPositions()[0] = c.cachedYear;
        start();
        ASSERT_TRUE(runToIdle());
        while (screen()->currentTab != c.tab) pressAndSettle(kRight);
        pressAndSettle(kDown);
        for (int i = 0; i < c.position % 5; ++i) pressAndSettle(kRight);
        for (int i = 0; i < c.position / 5; ++i) pressAndSettle(kDown);
        ASSERT_EQ(screen()->cursor, c.position);
        TextManagerTrophy* t = trophyTexts();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->detailMessage->manager()->visible);
        if (c.detail.empty()) {
            EXPECT_EQ(t->detailMessage->row, 1);
            EXPECT_EQ(t->detailMessage->column, 0);
        } else {
            EXPECT_EQ(strippedText(t->detailMessage), u16(c.detail));
        }
        EXPECT_EQ(t->nameMessage->column, t->textBase + 3 * c.position);
        EXPECT_EQ(t->conditionMessage->column, t->textBase + 3 * c.position + 1);
    }
}

// Inside a page the sub-index shows the medal and the two-digit position; on the tab row the
// page's title.
TEST_F(SeisekiTest, SubIndexShowsThePositionInsideThePage)
{
    loadSave({}, {});
    start();
    ASSERT_TRUE(runToIdle());
    pressAndSettle(kLeft);  // bronze
    Flitmark::LayerHandle sub = popupFindLayer(screen()->scenePlayer, "sub_index_panel0");
    EXPECT_EQ(menuCastImage(sub->findCast("sub_index_txt_title")), 4);
    pressAndSettle(kDown);
    EXPECT_EQ(menuCastImage(sub->findCast("sub_index_txt_medal")), 2);
    EXPECT_EQ(menuCastImage(sub->findCast("sub_index_txt_medal_00")), 0);
    EXPECT_EQ(menuCastImage(sub->findCast("sub_index_txt_medal_0")), 1);
    for (int i = 0; i < 3; ++i) pressAndSettle(kRight);
    pressAndSettle(kDown);
    pressAndSettle(kDown);
    ASSERT_EQ(screen()->cursor, 13);
    EXPECT_EQ(menuCastImage(sub->findCast("sub_index_txt_medal_00")), 1);
    EXPECT_EQ(menuCastImage(sub->findCast("sub_index_txt_medal_0")), 4);
    pressAndSettle(kDown);  // nothing below the last row
    pressAndSettle(kRight);  // nothing right of the last item
    EXPECT_EQ(screen()->cursor, 13);
}

// A trophy service without flags at first: every trophy shows locked and no detail is shown;
// when the service answers while the page is shown its panels change without any input.
TEST_F(SeisekiTest, LateTrophyFlagsRefreshTheShownPage)
{
    loadSave({}, {{{0, mydataPackedDate(2020, 1, 2, 3, 4)}, {5, mydataPackedDate(2020, 1, 2, 3, 4)}}});
    trophySuspended = true;
    start();
    ASSERT_TRUE(runToIdle());
    pressAndSettle(kRight);
    EXPECT_EQ(screen()->trophyFlagsLoaded, 0);
    for (int i = 0; i < MydataSeiseki_TrophyTab::kPanels; ++i) EXPECT_EQ(panelImage(i), 14) << i;
    EXPECT_FALSE(trophyTexts()->detailMessage->manager()->visible);
    trophySuspended = false;
    h().frames(2);
    EXPECT_EQ(screen()->trophyFlagsLoaded, 1);
    EXPECT_EQ(panelImage(0), 0);
    EXPECT_EQ(panelImage(2), 2);
    EXPECT_EQ(panelImage(1), 14);
}

// The date placeholders are found in the text shown, and a cached position past the end of
// the current text is never written to.
TEST(TrophyPlaceholderTest, PlaceholdersAreFoundOnlyInsideTheText)
{
    const char16_t text[] = u"on yyyy/mm/dd jj:hh";
    const struct {
        const char* placeholder;
        int32_t position;
    } cases[] = {{"yyyy", 3}, {"mm", 8}, {"dd", 11}, {"jj", 14}, {"hh", 17}, {"zz", -1}, {"hhh", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TextManagerTrophy::findPlaceholder(text, text + 19, c.placeholder), c.position) << c.placeholder;
    const char16_t tagged[] = {u'a', 0xF8FF, u'y', u'y', u'y', u'y', 0};
    EXPECT_EQ(TextManagerTrophy::findPlaceholder(tagged, tagged + 6, "yyyy"), -1);
    const char16_t cut[] = {u'y', u'y', 0};
    EXPECT_EQ(TextManagerTrophy::findPlaceholder(cut, cut + 2, "yyyy"), -1);
    char format[16];
    TextManagerTrophy::progressFormatFor(300, format, 16);
    EXPECT_STREQ(format, "%3d");
    TextManagerTrophy::progressFormatFor(100000, format, 16);
    EXPECT_STREQ(format, "%6d");
}

} // namespace
} // namespace mydata_seiseki_task_test
