// The league result after an internet match: which matches show the league display (the
// online services' answer as the shell hands it to the result displays), and the numbers the
// display shows from the rating the match booked. A drawn picture of the display after a won
// match is kept as build/online_gallery/league_result_win.png.
#include "support/FakeMatchingLink.h"
#include "support/FreshCardPlayer.h"
#include "support/HeadlessUiScreenTest.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScreenPng.h"
#include "support/TextTableWords.h"

#include "graphic/Flitmark/Allocator.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/TextWriter.h"
#include "graphic/MessageManager.h"
#include "graphic/MessageText.h"
#include "graphic/ResText.h"
#include "match/InGameScene.h"
#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/LeagueMatch.h"
#include "online/LobbyTexts.h"
#include "online/MatchSettings.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"
#include "online/RankTable.h"
#include "presentation/PointGet.h"
#include "presentation/PointGetTypeLeague.h"
#include "presentation/WinDialogue.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/ResDat.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "runtime/shell/ShellConnect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace league_result_display_test {
namespace {

// What a text of the display shows, as narrow characters ("" for none or a table message).
std::string shown(const Nubi::League::PointGetTypeLeague& display, int index)
{
    const FlitmarkCastMessage* text = display.text(index);
    const char16_t* literal = text ? text->literal() : nullptr;
    std::string out;
    for (; literal && *literal; ++literal) out += static_cast<char>(*literal);
    return out;
}

// A new local player (rating 2000) on an open internet connection whose matching object is
// linked to one opponent, also new, as the lobby and the cabinet's nationwide play find it.
struct OnlineMatch {
    support::FakeLink link;
    NetworkManager_Win network;
    std::unique_ptr<MatchingInet_Win> matching;
    support::ScopedNetworkManager installed{&network};

    explicit OnlineMatch(int32_t matchKind)
    {
        PlayerTableEntry& own = support::seatFreshCardPlayer(1234);
        own.userId = 7;
        own.inUse = 1;
        matchSettings = MatchSettings{};
        matchSettings.rule = 1;
        matchSettings.playerCount = 2;
        matchSettings.matchKind = MatchKind::Network;
        matchSettings.sceneKind = SceneKind::Versus;
        arcadePlayState.opponentRating = 2000;
        link.connected = true;
        matching = std::make_unique<MatchingInet_Win>(nullptr, &link);
        matching->setMatchKind(matchKind);
        network.setConnectionKind(NetworkManager::kConnectionInternet);
        network.connectionOpen = 1;
        network.phase = NetworkManager::kPhaseRunning;
        network.matching = matching.get();
    }
    ~OnlineMatch()
    {
        network.matching = nullptr;
        network.phase = NetworkManager::kPhaseIdle;
        arcadePlayState.reset();
        playerTableClear();
        matchSettings = MatchSettings{};
    }
    // The match is played to a decided set and booked as the match scene books it.
    void play(bool localWon)
    {
        ASSERT_TRUE(matching->beginMatch());
        matchSettings.entries[0].slotFlags = localWon ? kSlotSetWinner : 0;
        matchSettings.entries[1].slotFlags = localWon ? 0 : kSlotSetWinner;
        network.endMatch(true);
    }
};

struct Owner : TaskBase {
    Owner() : TaskBase(2, nullptr) {}
};

// The game's file, resource and task systems over the generated asset root, the tables the
// game's start hands over, and the UI library's allocator.
class LeagueResult : public ::testing::Test {
protected:
    void SetUp() override
    {
        shellConnect();
        previousAllocator = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        previousReturn = Nubi::Main::matchReturnSceneId;
        fileSystemInit();
        resDatSystemInit();
        taskSystemInit();
        owner = new Owner;
    }
    void TearDown() override
    {
        taskSystemTerm();
        resDatSystemTerm();
        fileSystemTerm();
        Nubi::Main::matchReturnSceneId = previousReturn;
        Flitmark::setAllocator(previousAllocator);
    }

    Flitmark::MemoryAllocator* previousAllocator = nullptr;
    int32_t previousReturn = 0;
    Owner* owner = nullptr;
};

TEST_F(LeagueResult, TheLeagueDisplayFollowsAMatchThatCountsForTheLeague)
{
    ASSERT_EQ(Nubi::leagueMatchQuery, &leagueMatchOf) << "the shell hands the online services' answer";
    const struct {
        const char* what;
        int32_t matchKind;  // as the wait screens set it: 0 the league's search, 1 a club room's
        int32_t returnScene;
        bool connectionOpen;
        bool league;
    } cases[] = {
        {"lobby league match", MatchingInet_Win::kMatchRated, SceneId::MainMenu, true, true},
        {"lobby club match", MatchingInet_Win::kMatchClub, SceneId::MainMenu, true, false},
        {"the cabinet's nationwide match", MatchingInet_Win::kMatchRated, SceneId::NetVsTransit, true, true},
        {"no internet connection open", MatchingInet_Win::kMatchRated, SceneId::MainMenu, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OnlineMatch match(c.matchKind);
        Nubi::Main::matchReturnSceneId = c.returnScene;
        match.network.connectionOpen = c.connectionOpen ? 1 : 0;
        match.play(true);
        int type = -1;
        EXPECT_EQ(Nubi::isLeagueResult(&type), c.league);
        EXPECT_EQ(type, 0) << "league mode 0: an ordinary league match";
        Nubi::PointGet* display = Nubi::pointGetCreate(owner, true, 0);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->isLeague(), c.league);
        EXPECT_EQ(display->layoutKind(), c.league ? 2 : 1);
        TaskBase::kill(display);
        taskDeleteDead();
    }
}

TEST_F(LeagueResult, TheDisplayShowsTheBookedRatingAndTheLeagueTotals)
{
    // Two new players (2000 each), handicap 0: E = 1 / (1 + 10^0) = 0.5, so the winner gets
    // floor((1.05 - 0.5) x 32 + 2000.5) = 2018 and the loser floor((-0.05 - 0.5) x 32 +
    // 2000.5) = 1982. The win and loss totals of a first match are 1 and 0, or 0 and 1.
    const struct {
        bool won;
        const char* wins;
        const char* losses;
        const char* rating;
    } cases[] = {
        {true, "1", "0", "2018"},
        {false, "0", "1", "1982"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.won ? "winner" : "loser");
        OnlineMatch match(MatchingInet_Win::kMatchRated);
        Nubi::Main::matchReturnSceneId = SceneId::MainMenu;
        match.play(c.won);
        auto* display = new Nubi::League::PointGetTypeLeague(owner, c.won);
        ASSERT_NE(display->scenePlayer(), nullptr) << "nubi/result/result_04/result_04.narc did not load";
        EXPECT_EQ(shown(*display, 0), c.wins);
        EXPECT_EQ(shown(*display, 1), c.losses);
        EXPECT_EQ(shown(*display, 3), c.rating);
        TaskBase::kill(display);
        taskDeleteDead();
    }
}

// A league match of each type, won or lost: its texts stay hidden until the display opens;
// an ordinary league match then shows all four, a promotion or demotion match its rank and
// rating without the win and loss totals. A new league (a promotion won, a demotion lost)
// makes its one-time notice due again; other results leave the notice as it was.
TEST_F(LeagueResult, TheTotalsShowOnlyForAnOrdinaryMatchAndANewLeagueRaisesItsNotice)
{
    static int matchType = 0;
    const auto previousQuery = Nubi::leagueMatchQuery;
    Nubi::leagueMatchQuery = [](int* type) {
        if (type) *type = matchType;
        return true;
    };
    constexpr uint32_t kNotice = 1u << 9;
    const struct {
        int type;
        bool won;
        bool totalsShown;
        bool noticeDue;
    } cases[] = {
        {0, true, true, false},  {0, false, true, false}, {1, true, false, true},
        {1, false, false, false}, {2, true, false, false}, {2, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.won ? " won" : " lost"));
        OnlineMatch match(MatchingInet_Win::kMatchRated);
        match.play(c.won);
        matchType = c.type;
        // Every other notice bit stays as it is.
        playerTable.entries[0].game.noticeBits = 0x00F0F3FFu;
        auto* display = new Nubi::League::PointGetTypeLeague(owner, c.won);
        ASSERT_NE(display->scenePlayer(), nullptr);
        EXPECT_EQ(playerTable.entries[0].game.noticeBits, c.noticeDue ? 0x00F0F3FFu & ~kNotice : 0x00F0F3FFu);
        for (int i = 0; i < Nubi::League::PointGetTypeLeague::kTexts; ++i) {
            const FlitmarkCastMessage* text = display->text(i);
            ASSERT_TRUE(text && text->manager()) << i;
            EXPECT_FALSE(text->manager()->visible) << "text " << i << " before the display opens";
        }
        display->open();
        for (int i = 0; i < Nubi::League::PointGetTypeLeague::kTexts; ++i)
            EXPECT_EQ(display->text(i)->manager()->visible, i >= 2 || c.totalsShown) << "text " << i;
        TaskBase::kill(display);
        taskDeleteDead();
    }
    Nubi::leagueMatchQuery = previousQuery;
}

// The league display names a rank as the standby panels and the records page do (the
// lobby's popup table, entries 211-270): a player who reads "Bubble 1" on the panel before the
// match reads the same name for the same rank after it.
TEST_F(LeagueResult, ItNamesEachRankAsTheLobbyDoes)
{
    ResText result(nullptr), lobby(nullptr);
    ASSERT_TRUE(result.load("vost/text/win_dialogue/net_resultJapanese.mtx"));
    ASSERT_TRUE(lobby.load(kLobbyPopupTextPath));
    const auto& words = support::textTableWords;
    support::expectRanksNamedAsTheLobby(result, 1, lobby);
    // What the display asks of its table for a player at 2018 after a first win.
    OnlineMatch match(MatchingInet_Win::kMatchRated);
    match.play(true);
    auto* display = new Nubi::League::PointGetTypeLeague(owner, true);
    const FlitmarkCastMessage* rank = display->text(2);
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(words(result, rank->row, rank->column), words(lobby, 0, 210 + ratingToRank(2018)));
    TaskBase::kill(display);
    taskDeleteDead();
}

class LeagueResultDraw : public HeadlessUiScreenTest {
protected:
    // Opens the display and lets it stand shown a while; then the screen's pixels (top row
    // first, 1920 x 1080), kept as build/online_gallery/<picture>.
    void showAndKeep(Nubi::League::PointGetTypeLeague* display, const char* picture, std::vector<uint8_t>& pixels)
    {
        ASSERT_NO_FATAL_FAILURE(showAWhile(display));
        int width = 0, height = 0;
        pixels = screenReadTopDown(&width, &height);
        ASSERT_EQ(width, 1920);
        ASSERT_EQ(height, 1080);
        const std::string folder = std::filesystem::current_path().string() + "/online_gallery";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(screenPngWrite(folder + "/" + picture, width, height, pixels));
    }
    // Opens the display and lets it stand shown a while.
    void showAWhile(Nubi::League::PointGetTypeLeague* display)
    {
        display->open();
        for (int f = 0; f < 240 && display->state() != Nubi::League::PointGetTypeLeague::kShown; ++f) frame();
        ASSERT_EQ(display->state(), Nubi::League::PointGetTypeLeague::kShown);
        for (int f = 0; f < 30; ++f) frame();
    }
    // As the result sequence makes them under `owner`: the winner dialogue first, on draw
    // layer 12, shown until it is ready, and the league display of a match the local player
    // won or lost (not opened yet).
    Nubi::League::PointGetTypeLeague* overTheDialogue(TaskBase* owner, bool won, Nubi::P2P::WinDialogue** dialogue)
    {
        *dialogue = Nubi::P2P::winDialogueCreate(owner, 0, 12);
        auto* display = new Nubi::League::PointGetTypeLeague(owner, won);
        (*dialogue)->setState(Nubi::P2P::WinDialogue::kOpening);
        for (int f = 0; f < 400 && (*dialogue)->state() != Nubi::P2P::WinDialogue::kReady; ++f) frame();
        EXPECT_EQ((*dialogue)->state(), Nubi::P2P::WinDialogue::kReady);
        return display;
    }
};

// Light text pixels in a box of the screen (x0..x1, y0..y1 from the top).
int lightPixels(const std::vector<uint8_t>& pixels, int x0, int x1, int y0, int y1)
{
    int light = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * 1920 + size_t(x)) * 4];
            light += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return light;
}

TEST_F(LeagueResultDraw, AWonLeagueMatchShowsItsNewRating)
{
    shellConnect();
    OnlineMatch match(MatchingInet_Win::kMatchRated);
    match.play(true);
    auto* owner = new TaskBase(1, nullptr);
    auto* display = new Nubi::League::PointGetTypeLeague(owner, true);
    ASSERT_NE(display->scenePlayer(), nullptr);
    std::vector<uint8_t> pixels;
    ASSERT_NO_FATAL_FAILURE(showAndKeep(display, "league_result_win.png", pixels));
    // Light text pixels where the new rating stands, right of the rank name on the band under
    // the dialogue (x 1230, y 972 from the top): the rating is drawn.
    EXPECT_GT(lightPixels(pixels, 1170, 1290, 952, 992), 100);
}

// The league display and its four texts draw on the result windows' layers: the display's
// scene on the winner dialogue's layer 12, the texts one nearer, on 11.
TEST_F(LeagueResultDraw, TheDisplayDrawsOnTheDialoguesLayerAndItsTextsOneNearer)
{
    shellConnect();
    OnlineMatch match(MatchingInet_Win::kMatchRated);
    match.play(true);
    auto* display = new Nubi::League::PointGetTypeLeague(new TaskBase(1, nullptr), true);
    ASSERT_NE(display->scenePlayer(), nullptr);
    EXPECT_EQ(display->scenePlayer()->layer, 12);
    for (int i = 0; i < Nubi::League::PointGetTypeLeague::kTexts; ++i) {
        ASSERT_TRUE(display->text(i) && display->text(i)->manager()) << i;
        EXPECT_EQ(display->text(i)->manager()->layer, 11) << "text " << i;
        EXPECT_EQ(display->text(i)->manager()->writer()->layer, 11) << "text " << i;
    }
}

// The league display comes up while the winner dialogue still shows (the dialogue closes with
// the windows after it), on the dialogue's draw layer and drawn behind it: it stands where the
// dialogue does not, and reads whole. The same frame is drawn with both, with the display
// alone and with neither: wherever the display draws anything, the picture with both is the
// display's own. A lost match (its arrow beside the result), and a won one in in-store play
// with the count of matches left shown. Kept as build/online_gallery/league_result_<...>.png.
TEST_F(LeagueResultDraw, TheLeagueDisplayReadsWholeBesideTheWinnerDialogue)
{
    for (const bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "lost");
        shellConnect();
        OnlineMatch match(MatchingInet_Win::kMatchRated);
        match.play(won);
        if (won) {
            arcadePlayState.flags |= ArcadePlayState::kInStoreMode;
            arcadePlayState.countedMatches = 2;
            operatorSettings.inStoreMatchLimit = 5;
        }
        auto* owner = new TaskBase(1, nullptr);
        Nubi::P2P::WinDialogue* dialogue = nullptr;
        auto* display = overTheDialogue(owner, won, &dialogue);
        ASSERT_NE(dialogue->scenePlayer(), nullptr);
        ASSERT_NE(display->scenePlayer(), nullptr);
        std::vector<uint8_t> kept;
        ASSERT_NO_FATAL_FAILURE(showAndKeep(display, won ? "league_result_over_winner_in_store.png"
                                                         : "league_result_over_winner.png", kept));
        if (won) {
            // "matches left" and the count, 3 (x 1775, y 940), are drawn.
            EXPECT_GT(lightPixels(kept, 1420, 1700, 918, 962), 200) << "the words";
            EXPECT_GT(lightPixels(kept, 1755, 1795, 918, 962), 40) << "the count";
        } else {
            // The loss's arrow, right of the result (x 500-580, y 945-1025 from the top), is red.
            int red = 0;
            for (int y = 945; y < 1025; ++y)
                for (int x = 500; x < 580; ++x) {
                    const uint8_t* p = &kept[(size_t(y) * 1920 + size_t(x)) * 4];
                    red += p[0] > 170 && p[1] < 120 && p[2] < 120;
                }
            EXPECT_GT(red, 400);
        }

        // One more frame, drawn with both, with the display alone and with neither.
        graphic->present(0);
        taskManagerUpdate();
        taskDeleteDead();
        int width = 0, height = 0;
        auto draw = [&] {
            graphic->beginFrame();
            drawListRender();
            return screenReadTopDown(&width, &height);
        };
        const std::vector<uint8_t> both = draw();
        dialogue->scenePlayer()->setVisible(false);
        const std::vector<uint8_t> alone = draw();
        display->scenePlayer()->setVisible(false);
        for (int i = 0; i < Nubi::League::PointGetTypeLeague::kTexts; ++i)
            display->text(i)->manager()->setTextVisible(false);
        const std::vector<uint8_t> neither = draw();
        drawListClearHeads();
        ASSERT_EQ(width, 1920);
        ASSERT_EQ(both.size(), alone.size());
        ASSERT_EQ(both.size(), neither.size());
        auto differs = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t at) {
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[at + c]) - int(b[at + c])) > 8) return true;
            return false;
        };
        int drawn = 0, covered = 0, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
                if (!differs(alone, neither, at)) continue;
                ++drawn;
                if (!differs(both, alone, at)) continue;
                ++covered;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        EXPECT_GT(drawn, 100000) << "the display draws its band";
        EXPECT_EQ(covered, 0) << "pixels of the league display covered by the winner dialogue, rows " << top << " to "
                              << bottom;
        arcadePlayState.flags &= ~ArcadePlayState::kInStoreMode;
        arcadePlayState.countedMatches = 0;
        operatorSettings.inStoreMatchLimit = 0;
        TaskBase::kill(owner);
        taskDeleteDead();
    }
}

} // namespace
} // namespace league_result_display_test
