// The league screen in the menu sequence: the league rule globals it sets from the profile,
// the player window's fixed texts and the profile's character, the one-time league notice,
// where search, ranking and back lead, and what becomes of the ranking manager's list buffer.

#include "LeagueScreenHarness.h"

#include <cmath>

#include "lobby/InternetMenuStatics.h"
#include "menu/SystemTextControl.h"
#include "online/RankingList.h"
#include "runtime/Memory.h"
#include "runtime/PlayerSaveFile.h"
#include "support/ScopedCabinetFolder.h"
#include "support/TempAssetRoot.h"

namespace internet_puzzle_league_task_test {
namespace {

using namespace league_test;

class LeagueTest : public LeagueScreenTest {};

// The rule code in bits 2-3 of the profile's second word sets the globals as soon as the
// screen is built, before any popup opens. Code 3 (neither family) would give a search that
// can never match: it reads as both. Mask bits other than 0 and 1 stay.
TEST_F(LeagueTest, LeagueRuleGlobalsFollowTheStoredCodeWhenBuilt)
{
    struct Case {
        uint32_t code;
        uint8_t classic;
        uint8_t blaze;
    };
    const Case cases[] = {{0, 1, 1}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        playerTable.entries[0].game.profileFlags2 = 0xFFFFFF83u | (c.code << 2);
        leagueRuleClassic = 7;
        leagueRuleBlaze = 7;
        leagueRuleMask = 0x40;
        openLeague();
        EXPECT_EQ(screen()->openIndex, -1);
        EXPECT_EQ(leagueRuleClassic, c.classic);
        EXPECT_EQ(leagueRuleBlaze, c.blaze);
        EXPECT_EQ(leagueRuleMask, 0x40 | c.classic | (c.blaze << 1));
        closeSequence();
    }
}

TEST_F(LeagueTest, PlayerWindowShowsTheFixedTextsAndTheProfilesCharacter)
{
    struct Case {
        uint32_t character;
        int frame;
    };
    const Case cases[] = {{0, 0}, {7, 7}, {23, 23}, {24, 0}, {200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        playerTable.entries[0].game.profileFlags = 0x1E00u | c.character;
        h.texts.clear();
        openLeague();
        untilReady();
        EXPECT_EQ(windowCell("chara"), c.frame);
        EXPECT_EQ(windowCell("chara_name"), c.frame);
        EXPECT_EQ(h.lastText("danni_sysfont"), u"だんい");
        EXPECT_EQ(h.lastText("reito_sysfont"), u"2000");
        EXPECT_EQ(h.lastText("syusinti_sysfont"), u"しゅし");
        EXPECT_EQ(h.lastText("syozoku_sysfont"), u"しょぞくリーグ");
        EXPECT_EQ(h.lastText("tiiki_sysfont"), u"120");
        EXPECT_EQ(h.lastText("zenkoku_sysfont"), u"130");
        ASSERT_NE(screen()->nameText, nullptr);
        ASSERT_NE(screen()->nameText->string, nullptr);
        EXPECT_EQ(std::u16string(screen()->nameText->string), u"ああああ");
        const bool message = std::any_of(h.texts.begin(), h.texts.end(),
                                         [](const MenuHarness::TextPut& t) { return t.cast == "sysfont0" && t.column == 12; });
        EXPECT_TRUE(message) << "network message 12 in the message window";
        EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
        closeSequence();
    }
}

TEST_F(LeagueTest, NoticeOpensOnTheFirstVisitOnlyAndItsBitIsSaved)
{
    ScopedCabinetFolder folder;
    playerTableClear();
    playerSaveCreate(92, u"League");
    playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;
    openLeague();
    h.frames(3);
    EXPECT_EQ(screen()->openIndex, -1) << "not while the screen comes in";
    ASSERT_TRUE(h.runUntil([&] { return screen()->inOut == -1; }, 240));
    EXPECT_EQ(screen()->openIndex, InternetPuzzleLeagueTask::kPopupNotice);
    ASSERT_FALSE(h.saveWrites.empty()) << "the notice bit is saved data";
    PlayerTableEntry read = playerTable.entries[0];
    read.game.noticeBits = 0;
    PlayerSaveFile::LoadReport report;
    ASSERT_TRUE(PlayerSaveFile::decodePayload(h.saveWrites.back().data(), h.saveWrites.back().size(), u"League", &read,
                                              &report));
    EXPECT_NE(read.game.noticeBits & InternetPuzzleLeagueTask::kNoticeBit, 0u);
    h.frames(30);
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen()->openIndex == -1; }, 60));
    EXPECT_EQ(seq->changeRequested, 0) << "closing the notice decides nothing";

    closeSequence();
    openLeague();
    untilReady();
    h.frames(10);
    EXPECT_EQ(screen()->openIndex, -1) << "the second visit shows no notice";
    PlayerSaveFile::shutdown();
    playerTableClear();
}

// Search and ranking go out and on to their screens; back goes out and back to the main
// menu. The rate ranking reads the list buffer the league screen set up: only the way there
// keeps it.
TEST_F(LeagueTest, ButtonsLeadToTheirScreensAndOnlyTheRankingKeepsTheListBuffer)
{
    struct Case {
        const char* name;
        uint32_t move;  // 0: none
        uint32_t button;
        std::vector<int32_t> stack;
        const char* lit;
        bool kept;
    };
    const Case cases[] = {
        {"search", 0, kDecide, {1, kScreenLeague, 17}, "sagasu_button", false},
        {"ranking", kDown, kDecide, {1, kScreenLeague, 26}, "ranking_button", true},
        {"back", 0, kBack, {1}, "sagasu_button", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stacks.clear();
        openLeague();
        ASSERT_NE(ranking().listBuffer, nullptr);
        EXPECT_EQ(ranking().ready, InternetPuzzleLeagueTask::kRankingReadyWord);
        untilReady();
        if (c.move) {
            h.press(c.move);
            ASSERT_TRUE(h.runUntil([&] { return !screen()->pressPending; }, 60));
        }
        h.animations.clear();
        h.sounds.clear();
        h.press(c.button);
        if (c.button == kDecide) {
            EXPECT_TRUE(h.played(c.lit, "press"));
            EXPECT_EQ(h.soundCount(kSeDecide), 1);
            for (const char* other : {"sagasu_button", "ranking_button", "setting_button"})
                if (std::string(other) != c.lit) { EXPECT_EQ(current(other), "loop_off") << other; }
        } else {
            EXPECT_EQ(h.soundCount(kSeCancel), 1);
        }
        ASSERT_TRUE(h.runUntil([&] { return reached(c.stack) && !screen(); }, 180));
        h.frames(2);
        EXPECT_TRUE(h.played(c.lit, "out_on"));
        EXPECT_TRUE(h.played("message_window", "out"));
        if (c.kept) {
            ASSERT_NE(ranking().listBuffer, nullptr);
            EXPECT_EQ(ranking().ready, InternetPuzzleLeagueTask::kRankingReadyWord);
        } else {
            EXPECT_EQ(ranking().listBuffer, nullptr);
            EXPECT_EQ(ranking().ready, 0);
        }
        closeSequence();
    }
}

// The buttons stand where the cursor's moves lead: a move goes to the nearest button that
// lies that way on the screen, or, from a button with none that way, wraps round. (Search sits above
// ranking and settings, which sit side by side.)
TEST_F(LeagueTest, EachCursorMoveGoesToTheButtonThatLiesThatWay)
{
    const char* const layers[3] = {"sagasu_button", "ranking_button", "setting_button"};
    const char* const roots[3] = {"sagasu_button_root", "ranking_button_root", "setting_button_root"};
    struct Way {
        const char* name;
        uint32_t key;
        float dx, dy;  // the way on the screen (y up)
    };
    const Way ways[] = {{"up", kUp, 0, 1}, {"down", kDown, 0, -1}, {"left", kLeft, -1, 0}, {"right", kRight, 1, 0}};
    openLeague();
    untilReady();
    float at[3][2] = {};
    for (int b = 0; b < 3; ++b)
        popupCastWorldPosition(flitFindCast(popupFindLayer(screen()->scenePlayer, layers[b]), roots[b]), at[b]);
    // How far `to` lies the given way from `from` (positive: that way), and how far aside.
    const auto along = [&](int from, int to, const Way& way) {
        return (at[to][0] - at[from][0]) * way.dx + (at[to][1] - at[from][1]) * way.dy;
    };
    const auto aside = [&](int from, int to, const Way& way) {
        return std::fabs((at[to][0] - at[from][0]) * way.dy - (at[to][1] - at[from][1]) * way.dx);
    };
    // A button lies that way when it is more ahead than aside.
    const auto lies = [&](int from, int to, const Way& way) {
        return along(from, to, way) > 10.0f && along(from, to, way) >= aside(from, to, way);
    };
    int moves = 0;
    for (int start = 0; start < 3; ++start) {
        for (const Way& way : ways) {
            SCOPED_TRACE(testing::Message() << layers[start] << " " << way.name);
            // To the start button by the moves that reach it, whichever they are.
            for (int tries = 0; tries < 8 && screen()->cursor != start; ++tries) {
                h.press(tries % 2 ? kRight : kDown);
                ASSERT_TRUE(h.runUntil([&] { return !screen()->pressPending; }, 60));
            }
            ASSERT_EQ(screen()->cursor, start);
            h.press(way.key);
            ASSERT_TRUE(h.runUntil([&] { return !screen()->pressPending; }, 60));
            const int to = screen()->cursor;
            if (to == start) continue;
            ++moves;
            bool anyThatWay = false;
            for (int b = 0; b < 3; ++b) anyThatWay = anyThatWay || (b != start && lies(start, b, way));
            if (anyThatWay) {
                EXPECT_TRUE(lies(start, to, way)) << layers[to] << " does not lie that way";
                // ... and no button that way is passed over for a farther one.
                for (int b = 0; b < 3; ++b)
                    if (b != start && b != to && lies(start, b, way)) {
                        EXPECT_GE(along(start, b, way), along(start, to, way) - 10.0f) << layers[b] << " is passed over";
                    }
            }
        }
    }
    EXPECT_GE(moves, 8);
}

// Coming back from the rate ranking finds the buffer marked with the league's word: the screen
// keeps it (the rate ranking's lists stay) rather than replacing it.
TEST_F(LeagueTest, AReturnFromTheRankingKeepsItsBuffer)
{
    InternetPuzzleLeagueTask::takeRankingBuffer(&ranking());
    RankingList* lists = ranking().listBuffer;
    ASSERT_NE(lists, nullptr);
    lists[2].count = 7;
    openLeague();
    EXPECT_EQ(ranking().listBuffer, lists);
    EXPECT_EQ(ranking().listBuffer[2].count, 7);
}

// A buffer of another screen (the club room list's word 2) is replaced by a fresh zero-filled
// one of four lists; a request still to be copied into the old buffer is withdrawn first, so
// the manager's next update writes nothing into freed memory.
TEST_F(LeagueTest, ABufferIsFreedOrReplacedOnlyWithNoRequestWritingIntoIt)
{
    auto* other = static_cast<RankingList*>(memNewTagged(sizeof(RankingList) * 64));
    ranking().listBuffer = other;
    ranking().ready = 2;
    ranking().state = NetworkRankingManager::kRequested;
    openLeague();
    ASSERT_NE(ranking().listBuffer, nullptr);
    EXPECT_NE(ranking().listBuffer, other);
    EXPECT_EQ(ranking().ready, InternetPuzzleLeagueTask::kRankingReadyWord);
    EXPECT_EQ(ranking().state, NetworkRankingManager::kIdle) << "the request into the old buffer is withdrawn";
    for (int list = 0; list < InternetPuzzleLeagueTask::kRankingLists; ++list) {
        EXPECT_EQ(ranking().listBuffer[list].count, 0);
        EXPECT_EQ(ranking().listBuffer[list].result, 0);
    }

    // A request into the league's buffer is under way when the screen goes back.
    untilReady();
    ranking().listIndex = 1;
    ranking().state = NetworkRankingManager::kRequested;
    h.press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return reached({1}) && !screen(); }, 180));
    h.frames(2);
    EXPECT_EQ(ranking().listBuffer, nullptr);
    EXPECT_EQ(ranking().state, NetworkRankingManager::kIdle) << "the request into the freed buffer is withdrawn";
    ranking().ready = 1;  // whatever a later screen sets, the withdrawn request copies nothing
    for (int frame = 0; frame < 5; ++frame) ranking().update();
    EXPECT_EQ(ranking().state, NetworkRankingManager::kIdle);
}

} // namespace
} // namespace internet_puzzle_league_task_test

namespace internet_puzzle_league_task_test {
namespace {

// Without its layout (an asset root that lacks the archive) every layer the screen waits for
// is missing: a missing layer has nothing left to play, so the in and the out end at once
// rather than holding the screen for ever.
TEST(LeagueWithoutLayout, MissingLayersCountAsEnded)
{
    TempAssetRoot root;
    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed(&network);
    ASSERT_TRUE(network.connect(NetworkManager::kConnectionInternet));
    for (int frame = 0; frame < 10 && network.phase != NetworkManager::kPhaseRunning; ++frame) network.update();
    MenuHarness h{5, 25};
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.entries[0].game.noticeBits = InternetPuzzleLeagueTask::kNoticeBit;
    auto* screen = new InternetPuzzleLeagueTask(nullptr);
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput && screen->inOut == -1; }, 120));
    EXPECT_TRUE(screen->inputEnabled);
    h.hold(0, kBack);
    h.frame();
    h.release(0, kBack);
    EXPECT_TRUE(h.runUntil([&] { return screen->buttonCursor == -1 && screen->inOut == -1; }, 60)) << "the out ends too";
    EXPECT_TRUE(h.runUntil([&] { return network.rankingList->listBuffer == nullptr; }, 120)) << "and the screen leaves";
}

} // namespace
} // namespace internet_puzzle_league_task_test
