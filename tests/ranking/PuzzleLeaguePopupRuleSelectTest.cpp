// The league rule popup over the league screen: the options it opens with, the arrow steps of
// each row, OK that stores both options (in the profile, on disk and in the league rule
// globals) and back that stores nothing.

#include "LeagueScreenHarness.h"

#include "lobby/InternetMenuStatics.h"
#include "runtime/PlayerSaveFile.h"
#include "support/ScopedCabinetFolder.h"

namespace puzzle_league_popup_rule_select_test {
namespace {

using namespace league_test;

class RulePopupTest : public LeagueScreenTest {
protected:
    // A profile word with the rule code and the filter's stored code, every other bit set.
    static uint32_t word(uint32_t rule, uint32_t rttCode) { return 0xFFFFFF83u | (rule << 2) | (rttCode << 4); }
    void store(uint32_t rule, uint32_t rttCode) { playerTable.entries[0].game.profileFlags2 = word(rule, rttCode); }
    // Step the row under the cursor and wait until the arrow's press has ended.
    void step(uint32_t direction)
    {
        h.press(direction);
        untilPopupSettled();
    }
};

// The stored filter codes and what the popup opens with: 0 and 1 give step 0, 2-4 give 1-3,
// anything above 4 gives 0; the rule code 3 (never written) opens as both.
TEST_F(RulePopupTest, OpensWithTheStoredOptions)
{
    struct Case {
        uint32_t rule, rttCode;
        int32_t openRule, openRtt;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 1}, {0, 3, 0, 2},
                          {1, 4, 1, 3}, {2, 5, 2, 0}, {0, 7, 0, 0}, {3, 2, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << "/" << c.rttCode);
        store(c.rule, c.rttCode);
        openLeague();
        openRulePopup();
        EXPECT_EQ(rulePopup()->row, PuzzleLeaguePopupRuleSelect::kRowRule);
        EXPECT_EQ(rulePopup()->ruleCode, c.openRule);
        EXPECT_EQ(rulePopup()->rttFilter, c.openRtt);
        EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
        closeSequence();
    }
}

// Right and left on a row step its option round; each step sounds once.
TEST_F(RulePopupTest, ArrowsStepTheRowUnderTheCursorRound)
{
    store(0, 0);
    openLeague();
    openRulePopup();
    std::vector<int32_t> rules;
    for (int i = 0; i < 3; ++i) {
        step(kRight);
        rules.push_back(rulePopup()->ruleCode);
    }
    EXPECT_EQ(rules, (std::vector<int32_t>{1, 2, 0}));
    step(kLeft);
    EXPECT_EQ(rulePopup()->ruleCode, 2);
    step(kLeft);
    EXPECT_EQ(rulePopup()->ruleCode, 1);
    EXPECT_EQ(rulePopup()->rttFilter, 0) << "the other row stays";

    h.press(kDown);
    EXPECT_EQ(rulePopup()->row, PuzzleLeaguePopupRuleSelect::kRowRtt);
    std::vector<int32_t> steps;
    for (int i = 0; i < 4; ++i) {
        step(kRight);
        steps.push_back(rulePopup()->rttFilter);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 3, 0}));
    step(kLeft);
    EXPECT_EQ(rulePopup()->rttFilter, 3);
    EXPECT_EQ(rulePopup()->ruleCode, 1) << "the other row stays";
    EXPECT_EQ(h.soundCount(kSeCursor), 1 + 5 + 1 + 5) << "the setting button's move, five steps, the row move, five steps";
}

// An arrow of the row that does not hold the cursor changes nothing, silently; decide on an
// option row does nothing.
TEST_F(RulePopupTest, OtherRowsArrowAndDecideOnARowChangeNothing)
{
    store(1, 3);
    openLeague();
    openRulePopup();
    h.sounds.clear();
    PuzzleLeaguePopupRuleSelect* popup = rulePopup();
    for (int32_t cell : {PuzzleLeaguePopupRuleSelect::kRttLeft, PuzzleLeaguePopupRuleSelect::kRttRight}) {
        EXPECT_FALSE(popup->setCursor(cell));
        EXPECT_EQ(popup->rttFilter, 2);
        EXPECT_EQ(popup->ruleCode, 1);
    }
    EXPECT_EQ(h.soundCount(kSeCursor), 0);
    h.press(kDecide);
    h.frames(30);
    EXPECT_EQ(h.soundCount(kSeDecide), 0);
    EXPECT_EQ(screen()->openIndex, InternetPuzzleLeagueTask::kPopupRule) << "decide on RULE leaves the popup open";
    EXPECT_EQ(popup->row, PuzzleLeaguePopupRuleSelect::kRowRule);
    h.press(kDown);
    h.press(kDecide);
    h.frames(30);
    EXPECT_EQ(h.soundCount(kSeDecide), 0);
    EXPECT_EQ(screen()->openIndex, InternetPuzzleLeagueTask::kPopupRule) << "nor on RTT_FILTER";
}

// OK stores both options at once: the globals, the profile word (other bits kept) and the
// saved file; a stored code 1 is written back as 0.
TEST_F(RulePopupTest, OkStoresBothOptionsInTheProfileOnDiskAndInTheGlobals)
{
    ScopedCabinetFolder folder;
    playerTableClear();
    playerSaveCreate(93, u"Rules");
    playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit | InternetPuzzleLeagueTask::kNoticeBit;
    store(0, 1);
    openLeague();
    openRulePopup();
    step(kRight);  // classic only
    h.press(kUp);    // round to OK
    EXPECT_EQ(rulePopup()->row, PuzzleLeaguePopupRuleSelect::kRowOk);
    const size_t writes = h.saveWrites.size();
    h.animations.clear();
    h.sounds.clear();
    h.press(kDecide);
    EXPECT_EQ(h.soundCount(kSeDecide), 1);
    EXPECT_TRUE(h.played("ok_button", "press"));
    ASSERT_TRUE(h.runUntil([&] { return screen()->openIndex == -1; }, 120));
    EXPECT_EQ(leagueRuleClassic, 1);
    EXPECT_EQ(leagueRuleBlaze, 0);
    EXPECT_EQ(leagueRuleMask & 3, 1);
    const uint32_t expected = word(1, 0);
    EXPECT_EQ(playerTable.entries[0].game.profileFlags2, expected);
    ASSERT_GT(h.saveWrites.size(), writes) << "the options are saved data";
    PlayerTableEntry read = playerTable.entries[0];
    read.game.profileFlags2 = 0;
    PlayerSaveFile::LoadReport report;
    ASSERT_TRUE(PlayerSaveFile::decodePayload(h.saveWrites.back().data(), h.saveWrites.back().size(), u"Rules", &read,
                                              &report));
    EXPECT_EQ(read.game.profileFlags2, expected);
    EXPECT_EQ(seq->changeRequested, 0) << "the screen stays";
    PlayerSaveFile::shutdown();
    playerTableClear();
}

// Back after stepping both options closes and stores nothing; the next opening reads the
// profile again, so the edit is gone.
TEST_F(RulePopupTest, BackStoresNothing)
{
    store(2, 4);
    leagueRuleClassic = 0;
    leagueRuleBlaze = 1;
    leagueRuleMask = 2;
    openLeague();
    openRulePopup();
    step(kRight);
    h.press(kDown);
    step(kLeft);
    const size_t writes = h.saveWrites.size();
    h.press(kBack);
    EXPECT_EQ(h.soundCount(kSeCancel), 1);
    ASSERT_TRUE(h.runUntil([&] { return screen()->openIndex == -1; }, 120));
    EXPECT_EQ(playerTable.entries[0].game.profileFlags2, word(2, 4));
    EXPECT_EQ(h.saveWrites.size(), writes);
    EXPECT_EQ(leagueRuleClassic, 0);
    EXPECT_EQ(leagueRuleBlaze, 1);
    EXPECT_EQ(leagueRuleMask, 2);
    EXPECT_EQ(seq->changeRequested, 0) << "back closes the popup, not the screen";

    h.frames(10);
    h.press(kDecide);  // the setting button again
    ASSERT_TRUE(h.runUntil([&] { return screen()->openIndex == InternetPuzzleLeagueTask::kPopupRule && !rulePopup()->animating; },
                           120));
    EXPECT_EQ(rulePopup()->ruleCode, 2);
    EXPECT_EQ(rulePopup()->rttFilter, 3);
}

// Stepping never reaches code 3, whatever the start; the written word holds only the codes
// the popup stores.
TEST_F(RulePopupTest, WrittenCodesAreOnlyThoseThePopupStores)
{
    struct Case {
        int32_t rule, rtt;
        uint32_t ruleBits, rttBits;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 2}, {2, 2, 2, 3}, {0, 3, 0, 4}, {3, 4, 0, 0}, {-1, -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << "/" << c.rtt);
        EXPECT_EQ(PuzzleLeaguePopupRuleSelect::withOptions(0xFFFFFFFFu, c.rule, c.rtt),
                  0xFFFFFF83u | (c.ruleBits << 2) | (c.rttBits << 4));
    }
    for (int32_t start : {0, 1, 2, 3}) {
        int32_t right = start, left = start;
        for (int i = 0; i < 6; ++i) {
            right = PuzzleLeaguePopupRuleSelect::stepRule(right, true);
            left = PuzzleLeaguePopupRuleSelect::stepRule(left, false);
            EXPECT_LT(right, 3);
            EXPECT_LT(left, 3);
        }
    }
}

} // namespace
} // namespace puzzle_league_popup_rule_select_test
