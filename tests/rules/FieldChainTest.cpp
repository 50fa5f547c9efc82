#include "FieldHarness.h"

#include "rules/ColorNubi.h"
#include "rules/OjamaNubi.h"
#include "rules/ScriptHook.h"

#include <string>
#include <vector>

namespace field_chain_test {

using namespace Nubi;

namespace {

class FieldChainTest : public FieldHarness {};

TEST_F(FieldChainTest, FreshFieldHasWallsAroundEmptyPlayingCells)
{
    build();
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            const FieldCell* cell = field->cellAt(c, r);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->index, c + r * 8);
            const bool wall = c == 0 || c == 7 || r == 15;
            EXPECT_EQ(cell->kind, wall ? kKindWall : kKindEmpty) << c << "," << r;
            EXPECT_EQ(cell->object, nullptr);
        }
    EXPECT_EQ(field->cellAt(-1, 0), nullptr);
    EXPECT_EQ(field->cellAt(0, -1), nullptr);
    EXPECT_EQ(field->cellAt(8, 3), nullptr);
    EXPECT_EQ(field->cellAt(3, 16), nullptr);
    EXPECT_EQ(field->getStoredWidth(), 8);
    EXPECT_EQ(field->getStoredHeight(), 16);
}

// Group search on a still grid: what one erase check erases.
struct EraseCase {
    const char* name;
    Layout rows;
    bool erases;
    int erasedInLink;   // objects counted in the link (garbage once per erased neighbour)
    int biggestGroup;
};

TEST_F(FieldChainTest, EraseCheckOnStillLayouts)
{
    const EraseCase cases[] = {
        {"four in a row", {"RRRR.."}, true, 4, 4},
        {"three are not enough", {"RRR..."}, false, 0, 3},
        {"an L of four", {"R.....", "RRR..."}, true, 4, 4},
        {"eleven are one group", {"RRRRR.", "RRRRRR"}, true, 11, 11},
        {"diagonals do not link", {".R....", "R.R...", ".R...."}, false, 0, 1},
        // The garbage touches two erased blobs: erased once, counted twice.
        {"garbage beside two erased blobs", {"Ro....", "RRR..."}, true, 6, 4},
        {"garbage beside a group that stays", {"Ro....", "RR...."}, false, 0, 3},
        {"two colours apart", {"....GG", "RRRRGG"}, true, 8, 4},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        load(bottomRows(c.rows));
        EXPECT_EQ(field->eraseCheck(true), c.erases);
        EXPECT_EQ(field->eraseCheck(false), c.erases);
        EXPECT_EQ(field->getErasedThisLink(), c.erasedInLink);
        EXPECT_EQ(field->getChainCount(), c.erases ? 1 : 0);
        TearDown();
        SetUp();
    }
}

TEST_F(FieldChainTest, HiddenRowBlobIsNotLinkedToTheRowBelow)
{
    build();
    Layout rows(13, "......");
    rows[0] = "R.....";  // row 2, the hidden row
    rows[1] = "RRR...";  // row 3
    load(rows);
    const FieldCell* hidden = field->cellAt(1, 2);
    const FieldCell* below = field->cellAt(1, 3);
    ASSERT_NE(hidden->object, nullptr);
    EXPECT_EQ(hidden->object->getLinks(), 0);
    EXPECT_FALSE(below->object->hasLinks(kLinkUp));
    // Four of a colour, but one of them hidden: nothing to erase.
    EXPECT_FALSE(field->eraseCheck(true));
}

TEST_F(FieldChainTest, TwoColoursInOneLinkCountOnceAndKeepTheirCentres)
{
    build();
    load(bottomRows({"....GG", "RRRRGG"}));
    ASSERT_TRUE(field->eraseCheck(false));
    EXPECT_EQ(field->getStats().twoColourLinks, 1u);
    // Rows scan from the top: the green group (from column 5, row 13) is met first, the red
    // one (from column 1, row 14) last, so red is entry 0 too.
    EXPECT_FLOAT_EQ(field->getErasePosition(0)[0], 0.5f);  // column 1 - 1 + 0.5
    EXPECT_FLOAT_EQ(field->getErasePosition(0)[1], 11.5f); // row 14 - 3 + 0.5
    EXPECT_FLOAT_EQ(field->getErasePosition(1)[0], 0.5f);
    EXPECT_FLOAT_EQ(field->getErasePosition(1)[1], 11.5f);
    EXPECT_FLOAT_EQ(field->getErasePosition(2)[0], 4.5f);  // column 5
    EXPECT_FLOAT_EQ(field->getErasePosition(2)[1], 10.5f); // row 13
}

TEST_F(FieldChainTest, ChainCountStaysAtNinetyNine)
{
    build();
    field->setChainCount(120);
    EXPECT_EQ(field->getChainCount(), 99);
    field->setChainCount(0);
    EXPECT_EQ(field->getMaxChain(), 99);
}

// Whole chains run tick by tick. Score arithmetic (classic record: chain power 0, 8, 16 for
// links 1 to 3, in units of x1; group bonus 0 up to 4 blobs; colour bonus 0 for one colour;
// 10 points a blob; 70 points a garbage blob, the remainder carried):
struct ChainCase {
    const char* name;
    Layout rows;
    int chain;
    std::vector<std::pair<float, float>> centres;  // font position of each link
    uint32_t score;
    std::vector<uint32_t> garbage;  // launched per link (links with 0 launch nothing)
    bool allClear;
};

TEST_F(FieldChainTest, ChainLayoutsGiveHandWorkedChainsScoresAndGarbage)
{
    const ChainCase cases[] = {
        // 4 blobs, x1: 40 points; 40 / 70 = 0 garbage, 40 carried.
        {"one link", {"RRRR.."}, 1, {{0.5f, 11.5f}}, 40, {}, true},
        // Link 1 x1 = 40 (carry 40); link 2 x8: 40 * 8 = 320, (40 + 320) / 70 = 5 rem 10.
        {"two links", {"G.....", "RGG...", "RRRG.."}, 2, {{0.5f, 10.5f}, {0.5f, 11.5f}}, 360, {5}, true},
        // Link 3 x16: 40 * 16 = 640, (10 + 640) / 70 = 9 rem 20. Total 1000.
        {"three links",
         {"G.....", "GY....", "RG....", "RGY...", "RRYY.."},
         3,
         {{0.5f, 9.5f}, {0.5f, 10.5f}, {2.5f, 10.5f}},
         1000,
         {5, 9},
         true},
        // Group of 11: bonus 10 -> x10; 110 points * 10 = 1100; 1100 / 70 = 15 rem 50.
        {"eleven at once", {"RRRRR.", "RRRRRR"}, 1, {{0.5f, 10.5f}}, 1100, {15}, true},
        // Two colours: colour bonus 3 -> x3; 80 points * 3 = 240; 240 / 70 = 3 rem 30.
        {"two colours", {"....GG", "RRRRGG"}, 1, {{0.5f, 11.5f}}, 240, {3}, true},
        // A leftover blob: no all clear.
        {"leftover", {"Y.....", "RRRR.."}, 1, {{0.5f, 11.5f}}, 40, {}, false},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        field->start();
        load(bottomRows(c.rows));
        runUntilIdle();
        EXPECT_TRUE(idle());
        EXPECT_EQ(field->getMaxChain(), c.chain);
        EXPECT_EQ(field->getLastChain(), c.chain);
        EXPECT_EQ(field->getChainCount(), 0);
        ASSERT_EQ(effect.fonts.size(), c.centres.size());
        for (size_t i = 0; i < c.centres.size(); ++i) {
            EXPECT_EQ(effect.fonts[i].number, static_cast<int>(i + 1));
            EXPECT_FLOAT_EQ(effect.fonts[i].x, c.centres[i].first);
            EXPECT_FLOAT_EQ(effect.fonts[i].y, c.centres[i].second);
        }
        EXPECT_EQ(score->getScore(), c.score);
        ASSERT_EQ(launcher->launches.size(), c.garbage.size());
        for (size_t i = 0; i < c.garbage.size(); ++i) {
            EXPECT_FALSE(launcher->launches[i].offset);
            EXPECT_EQ(launcher->launches[i].amount, c.garbage[i]);
            // The flight argument: max(4, 24 / speed 1).
            EXPECT_EQ(launcher->launches[i].argument, 24u);
        }
        EXPECT_EQ(field->getAllClearCount(), c.allClear ? 1 : 0);
        EXPECT_EQ(effect.allClearFonts, c.allClear ? 1 : 0);
        TearDown();
        SetUp();
    }
}

TEST_F(FieldChainTest, ChainStatisticsAndPlayersToldOfTheEnd)
{
    build();
    field->start();
    load(bottomRows({"G.....", "GY....", "RG....", "RGY...", "RRYY.."}));
    runUntilIdle();
    EXPECT_EQ(field->getStats().chainsAtLeast[0], 1u);  // at least 3 links
    EXPECT_EQ(field->getStats().chainsAtLeast[1], 0u);
    // The first link erased red, and the chain reached a second link.
    EXPECT_EQ(field->getStats().firstLinkColour[0], 1u);
    EXPECT_EQ(field->getStats().totalErased, 12u);
    EXPECT_EQ(field->getChainsCounted(), 1);
    EXPECT_EQ(player->chainEnds, 1);
    EXPECT_FALSE(field->isEffectBusy());
}

TEST_F(FieldChainTest, AllClearNeedsTheRuleFlag)
{
    RuleRecord rule = GameMode::classicDefaultRuleRecord();
    rule.flags &= ~static_cast<uint32_t>(kRuleAllClear);
    build(false, rule);
    field->start();
    load(bottomRows({"RRRR.."}));
    runUntilIdle();
    EXPECT_EQ(field->getMaxChain(), 1);
    EXPECT_EQ(field->getAllClearCount(), 0);
}

TEST_F(FieldChainTest, EmptyFieldWithoutAnErasureIsNoAllClear)
{
    build();
    field->start();
    load(bottomRows({}));
    runUntilIdle();
    EXPECT_EQ(field->getAllClearCount(), 0);
}

TEST_F(FieldChainTest, PiecesLandAndStartAChain)
{
    build();
    field->start();
    op->pieces = {{1, 1, 3, false}};  // a lying red pair beside the two reds
    load(bottomRows({"RR...."}));
    runUntilIdle();
    EXPECT_EQ(op->locked, 1);
    EXPECT_EQ(field->getLastChain(), 1);
    EXPECT_EQ(field->countCells(1), 0);
}

TEST_F(FieldChainTest, LooseBlobsFallBeforeTheCheck)
{
    build();
    field->start();
    // The yellow blob hangs over a gap: it falls onto the floor first.
    Layout rows = bottomRows({"Y.....", "......", "......", "RRR..."});
    load(rows);
    runUntilIdle();
    const Layout now = grid();
    EXPECT_EQ(now[12], "RRR...");
    EXPECT_EQ(now[11], "Y.....");
    EXPECT_EQ(field->getMaxChain(), 0);
}

TEST_F(FieldChainTest, HardGarbageReplacedDuringTheScanLeavesNoDanglingObject)
{
    build();
    field->start();
    load(bottomRows({"h.....", "RRRR.."}));
    // The hard garbage is hit once: after 36 ticks it deletes itself during the column scan
    // and leaves plain garbage in its cell.
    runUntilIdle();
    const FieldCell* cell = field->cellAt(1, 14);
    ASSERT_NE(cell->object, nullptr);
    EXPECT_EQ(cell->kind, kKindOjama);
    EXPECT_EQ(cell->object->getKind(), kKindOjama);
    EXPECT_EQ(field->getColumnHeight(1), 1);
    for (int c = 1; c <= 6; ++c)
        for (int i = 0; i < field->getDrawCount(c); ++i) EXPECT_NE(field->getDrawList(c)[i], nullptr);
}

TEST_F(FieldChainTest, LevelCounterLevelsUpFromFifteenOrMore)
{
    build();
    RuleRecord rule = player->rule;
    player->rule.flags = rule.flags | kRuleFieldCounter;
    field->setLevel(5);
    // Two links of 8 blobs: 8, then 16, past 15 without ever being exactly 15.
    score->stepErased = 8;
    field->countErasedForLevel();
    EXPECT_EQ(field->getLevel(), 5);
    field->countErasedForLevel();
    EXPECT_EQ(field->getLevel(), 6);
}

TEST_F(FieldChainTest, OneDropReachesListenersAndEffectsInOrder)
{
    build(false, [] {
        RuleRecord rule = GameMode::classicDefaultRuleRecord();
        rule.flags &= ~static_cast<uint32_t>(kRuleShuffleGarbageColumns);
        return rule;
    }());
    field->start();
    // Eight garbage blobs wait at this player while a two-link chain ending in an all clear
    // runs: each link's number, then its launch (an offset, as garbage is pending), the all
    // clear after the last link, and the drop last.
    gauge->addFalling(1, 8);
    load(bottomRows({"G.....", "RGG...", "RRRG.."}));
    runUntilIdle();
    EXPECT_EQ(sequence, std::vector<std::string>({"font1", "font2", "offset5", "allClear", "event2"}));
}

std::vector<std::string> heardLabels;
// What the field and its player had done when a link's label was heard.
struct LinkHeard {
    int chain;
    uint32_t scored;    // the score's points then
    bool effectBusy;    // the link's chain effect was made
    bool threshold;     // the player's chain-threshold flag
};
std::vector<LinkHeard> heardLinks;
const Field::NubiFieldBase* hearingField = nullptr;
Player::RulesPlayer* hearingPlayer = nullptr;

bool hearLabel(const char* label)
{
    heardLabels.emplace_back(label);
    if (hearingField && hearingPlayer && heardLabels.back() == "phase_chain_start")
        heardLinks.push_back({hearingField->getChainCount(), hearingPlayer->getScore()->getScore(), hearingField->isEffectBusy(),
                              hearingPlayer->chainThreshold});
    return true;
}

// A scripted match hears "phase_chain_start" on every link of a chain once the link is scored,
// its effect made and the attack threshold marked, and "phase_chain_end" once when the chain
// is over.
TEST_F(FieldChainTest, AScriptHearsEveryLinkOfAChain)
{
    RuleRecord rule = GameMode::classicDefaultRuleRecord();
    rule.flags |= kRuleFieldStartsAttack;
    rule.minAttackChain = 2;
    build(false, rule);
    field->start();
    heardLabels.clear();
    heardLinks.clear();
    hearingField = field;
    hearingPlayer = player.get();
    scriptHookRunner = &hearLabel;
    load(bottomRows({"G.....", "RGG...", "RRRG.."}));
    runUntilIdle();
    scriptHookRunner = nullptr;
    hearingField = nullptr;
    hearingPlayer = nullptr;
    int starts = 0, ends = 0;
    for (const std::string& label : heardLabels) {
        starts += label == "phase_chain_start";
        ends += label == "phase_chain_end";
    }
    EXPECT_EQ(starts, 2) << "a two-link chain";
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(heardLinks.size(), 2u);
    uint32_t scoredBefore = 0;
    for (size_t i = 0; i < heardLinks.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(heardLinks[i].chain, static_cast<int>(i + 1));
        EXPECT_GT(heardLinks[i].scored, scoredBefore) << "the link was scored";
        scoredBefore = heardLinks[i].scored;
        EXPECT_TRUE(heardLinks[i].effectBusy) << "the link's effect was made";
        EXPECT_EQ(heardLinks[i].threshold, i + 1 >= 2) << "the threshold is marked from the second link";
    }
}

} // namespace

} // namespace field_chain_test
