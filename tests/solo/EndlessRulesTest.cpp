// Endless play's rules without a match: the opponent draw against its weight and group
// tables, the computer strength by win count, the 16-byte best record, the level watch and
// the background's flash.

#include "runtime/PlayerTable.h"
#include "graphic/Sprite.h"
#include "solo/EndlessRules.h"
#include "solo/cTokoBG.h"
#include "solo/TokoPlayerAppear.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace endless_rules_test {

namespace {

// The groups as the game's tables list them, written out again here.
const std::vector<std::vector<int>> kGroups = {
    {1, 13, 9, 19, 18}, {2, 11, 6, 16, 12}, {3, 8, 14, 0}, {7, 4, 17, 23}, {20, 15, 22}, {21, 10, 5}};

int groupOf(int character)
{
    for (size_t g = 0; g < kGroups.size(); ++g)
        for (int c : kGroups[g])
            if (c == character) return static_cast<int>(g);
    return -1;
}

// A fixed list of answers, each reduced below the asked bound; then the last one again.
struct Scripted {
    std::vector<uint32_t> answers;
    size_t next = 0;
    std::vector<uint32_t> bounds;
    static uint32_t below(void* self, uint32_t n)
    {
        auto* s = static_cast<Scripted*>(self);
        s->bounds.push_back(n);
        const uint32_t a = s->answers.empty() ? 0 : s->answers[s->next < s->answers.size() ? s->next++ : s->answers.size() - 1];
        return a % n;
    }
};

// The match generator's formula, to draw many opponents as a match would.
struct Lcg {
    uint32_t seed;
    static uint32_t below(void* self, uint32_t n)
    {
        auto* g = static_cast<Lcg*>(self);
        g->seed = g->seed * 1566083941u + 2531011u;
        return static_cast<uint32_t>((uint64_t(g->seed >> 16) * n) >> 16);
    }
};

const int32_t kNoRecent[3] = {-1, -1, -1};

} // namespace

TEST(EndlessRulesOpponent, ZeroWinsDrawOnlyFromGroupZeroAndNeverTheHuman)
{
    for (uint32_t seed = 1; seed < 400; ++seed) {
        Lcg g{seed};
        const int c = Nubi::Endless::chooseOpponent(0, 1, kNoRecent, &Lcg::below, &g);
        EXPECT_EQ(groupOf(c), 0) << "seed " << seed << " drew " << c;
        EXPECT_NE(c, 1) << "the human's own character is never an opponent";
    }
}

TEST(EndlessRulesOpponent, GroupIsTheFirstWhoseRunningSumExceedsTheDraw)
{
    // Row 3 (wins 3): 20, 20, 35, 25. Draw d picks the group; the second answer the member.
    struct Case {
        uint32_t d;
        int group;
    } cases[] = {{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {74, 2}, {75, 3}, {99, 3}};
    for (const Case& k : cases) {
        Scripted s{{k.d, 0}, 0, {}};
        const int c = Nubi::Endless::chooseOpponent(3, -1, kNoRecent, &Scripted::below, &s);
        EXPECT_EQ(groupOf(c), k.group) << "d = " << k.d;
        EXPECT_EQ(c, kGroups[k.group][0]) << "index 0 is the group's first character";
        ASSERT_GE(s.bounds.size(), 2u);
        EXPECT_EQ(s.bounds[0], 100u);
        EXPECT_EQ(s.bounds[1], kGroups[k.group].size());
    }
}

TEST(EndlessRulesOpponent, RecentOpponentsAndTheHumanAreLeftOutOfTheCandidates)
{
    // Group 2 is {3, 8, 14, 0}: the human plays 8 and 3 and 0 were the last opponents, so
    // only 14 is left, whatever index the draw gives.
    const int32_t recent[3] = {3, 0, -1};
    for (uint32_t index = 0; index < 5; ++index) {
        Scripted t{{50, index}, 0, {}};  // wins 3: 20, 20, 35 -> 50 is group 2
        EXPECT_EQ(Nubi::Endless::chooseOpponent(3, 8, recent, &Scripted::below, &t), 14);
    }
}

TEST(EndlessRulesOpponent, AnEmptiedGroupIsDrawnAgain)
{
    // Wins 6: group 4 {20, 15, 22} when d is in 55..74. With the human 20 and recent 15 and
    // 22 it is empty; the next draw, 0, gives group 0.
    const int32_t recent[3] = {15, 22, -1};
    Scripted s{{60, 0, 0}, 0, {}};
    const int c = Nubi::Endless::chooseOpponent(6, 20, recent, &Scripted::below, &s);
    EXPECT_EQ(c, 1);
    ASSERT_EQ(s.bounds.size(), 3u);
    EXPECT_EQ(s.bounds[0], 100u);
    EXPECT_EQ(s.bounds[1], 100u) << "the emptied group draws again";
    EXPECT_EQ(s.bounds[2], 5u);
}

TEST(EndlessRulesOpponent, AGroupEmptiedDrawAfterDrawIsDrawnAgainUntilAnotherComes)
{
    // Wins 6: d = 60 is group 4 {20, 15, 22}, emptied by the human 20 and the recent 15 and
    // 22. However many times in a row it comes, the draw goes on until d = 0 gives group 0,
    // whose first member 1 the index 0 picks.
    const int32_t recent[3] = {15, 22, -1};
    for (int empties : {1, 8, 9, 50, 500}) {
        Scripted s;
        s.answers.assign(static_cast<size_t>(empties), 60);
        s.answers.push_back(0);
        s.answers.push_back(0);
        EXPECT_EQ(Nubi::Endless::chooseOpponent(6, 20, recent, &Scripted::below, &s), 1) << empties << " empty draws";
        ASSERT_EQ(s.bounds.size(), static_cast<size_t>(empties) + 2) << empties << " empty draws";
        EXPECT_EQ(s.bounds.back(), 5u) << "the index is drawn below group 0's size";
    }
}

TEST(EndlessRulesOpponent, IdsTwentyFourAndTwentyFiveCountAsTwoAndSix)
{
    EXPECT_EQ(Nubi::Endless::opponentIdentity(24), 2);
    EXPECT_EQ(Nubi::Endless::opponentIdentity(25), 6);
    EXPECT_EQ(Nubi::Endless::opponentIdentity(26), -1);
    EXPECT_EQ(Nubi::Endless::opponentIdentity(-5), -1);
    // Human 24 counts as 2: group 1's first member 2 is left out.
    Scripted s{{99, 0}, 0, {}};  // wins 1: 60, 40 -> 99 is group 1
    EXPECT_EQ(Nubi::Endless::chooseOpponent(1, 24, kNoRecent, &Scripted::below, &s), 11);
}

TEST(EndlessRulesOpponent, ARunOfDrawsNeverRepeatsOneOfTheLastThree)
{
    Lcg g{12345};
    int32_t recent[3] = {-1, -1, -1};
    int ring = 0;
    for (int wins = 0; wins < 300; ++wins) {
        const int c = Nubi::Endless::chooseOpponent(wins, 5, recent, &Lcg::below, &g);
        ASSERT_GE(c, 0);
        ASSERT_LT(c, 24);
        EXPECT_NE(c, 5);
        for (int r : recent) EXPECT_NE(c, r) << "win " << wins;
        recent[ring] = c;
        ring = (ring + 1) % 3;
    }
}

TEST(EndlessRulesOpponent, WeightsEachRowSumToOneHundredAndGroupsHoldEveryCharacterOnce)
{
    for (int wins = 0; wins <= 7; ++wins) {
        const uint8_t* w = Nubi::Endless::opponentWeights(wins);
        int sum = 0;
        for (int g = 0; g < 6; ++g) sum += w[g];
        EXPECT_EQ(sum, 100) << "wins " << wins;
    }
    EXPECT_EQ(Nubi::Endless::opponentWeights(9), Nubi::Endless::opponentWeights(6));
    std::set<int> seen;
    for (int g = 0; g < 6; ++g) {
        int count = 0;
        const uint8_t* members = Nubi::Endless::opponentGroup(g, &count);
        ASSERT_EQ(count, static_cast<int>(kGroups[g].size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(members[i], kGroups[g][i]);
            seen.insert(members[i]);
        }
    }
    EXPECT_EQ(seen.size(), 24u);
}

TEST(EndlessRulesOpponent, StrengthRisesByOneFromFiveWinsAndByTwoFromTen)
{
    struct Case {
        int wins, expected;
    } cases[] = {{0, 3}, {4, 3}, {5, 4}, {9, 4}, {10, 5}, {999, 5}};
    for (const Case& k : cases) EXPECT_EQ(Nubi::Endless::opponentStrength(3, k.wins), k.expected) << k.wins;
    EXPECT_EQ(Nubi::Endless::opponentStrength(15, 20), 15) << "the entry holds four bits";
}

TEST(EndlessRulesRecord, BytesOfARunAndOnlyABetterRunIsStored)
{
    PlayerSaveGame save{};
    // 3 wins, chain 7, 3725 frames (62 s and 5 frames = 8 hundredths), character 4.
    const auto run = Nubi::Endless::Record::fromRun(3, 7, 3725, 4);
    ASSERT_TRUE(Nubi::Endless::storeIfBetter(save, 1, run));
    const uint8_t expected[16] = {0, 0, 0, 0, 3, 0, 7, 0, 62, 0, 0, 0, 8, 5, 0, 0};
    EXPECT_EQ(std::memcmp(save.endlessRecords[1], expected, 16), 0);
    uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(save.endlessRecords[0], zero, 16), 0) << "the Blaze record is apart";

    // As many wins: nothing stored (even with a longer chain); one more: stored.
    EXPECT_FALSE(Nubi::Endless::storeIfBetter(save, 1, Nubi::Endless::Record::fromRun(3, 19, 100, 2)));
    EXPECT_EQ(save.endlessRecords[1][6], 7);
    EXPECT_TRUE(Nubi::Endless::storeIfBetter(save, 1, Nubi::Endless::Record::fromRun(4, 2, 60, 0)));
    EXPECT_EQ(save.endlessRecords[1][4], 4);
    EXPECT_EQ(save.endlessRecords[1][13], 1) << "character 0 is stored as 1";

    // A Blaze run compares with the Blaze record only.
    EXPECT_TRUE(Nubi::Endless::storeIfBetter(save, 0, Nubi::Endless::Record::fromRun(1, 1, 0, 0)));
    EXPECT_EQ(save.endlessRecords[0][4], 1);
    // No other rule keeps a record: nothing is read or written.
    const PlayerSaveGame before = save;
    EXPECT_FALSE(Nubi::Endless::storeIfBetter(save, 2, Nubi::Endless::Record::fromRun(500, 1, 0, 0)));
    EXPECT_FALSE(Nubi::Endless::storeIfBetter(save, -1, Nubi::Endless::Record::fromRun(500, 1, 0, 0)));
    EXPECT_EQ(std::memcmp(&before, &save, sizeof save), 0);
    Nubi::Endless::Record out;
    EXPECT_FALSE(Nubi::Endless::loadRecord(save, 2, &out));
}

TEST(EndlessRulesRecord, WinsAreCappedAtNineHundredNinetyNine)
{
    EXPECT_EQ(Nubi::Endless::Record::fromRun(5000, 0, 0, 0).wins, 999);
    EXPECT_EQ(Nubi::Endless::Record::fromRun(-3, 0, 0, 0).wins, 0);
    EXPECT_EQ(Nubi::Endless::Record::fromRun(0, 0, 59, 0).hundredths, 98);
}

TEST(EndlessRulesLevelWatch, FlashAtEachTenAndNotAboveOneNinety)
{
    Nubi::Endless::LevelWatch w;
    EXPECT_FALSE(w.step(true, 5));
    EXPECT_EQ(w.threshold(), 5);
    EXPECT_FALSE(w.step(true, 6));
    EXPECT_EQ(w.threshold(), 10);
    EXPECT_FALSE(w.step(true, 9));
    EXPECT_TRUE(w.armed());
    EXPECT_TRUE(w.step(true, 10)) << "reaching the step sounds the flash";
    // The flash rises over 16 frames, holds and falls again.
    int frames = 0;
    float peak = 0.0f;
    while (w.state() != 1 && frames < 100) {
        w.step(true, 10);
        if (w.alpha() > peak) peak = w.alpha();
        ++frames;
    }
    EXPECT_EQ(peak, 1.0f);
    EXPECT_EQ(w.alpha(), 0.0f);
    EXPECT_EQ(frames, 16 + 1 + 8 + 16);
}

TEST(EndlessRulesLevelWatch, OneNinetyFiveGivesOneNinetyUnarmed)
{
    Nubi::Endless::LevelWatch w;
    w.step(true, 185);
    EXPECT_FALSE(w.step(true, 195));
    EXPECT_EQ(w.threshold(), 190);
    EXPECT_FALSE(w.armed());
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(w.step(true, 195)) << "no flash while above the last step";
    EXPECT_TRUE(w.step(true, 190)) << "back at 190 the watch arms and flashes";
    // A stopped match starts the watch over.
    Nubi::Endless::LevelWatch v;
    v.step(true, 5);
    v.step(false, 5);
    EXPECT_EQ(v.state(), 0);
}

// The white flash over the screen follows the watch's opacity on every frame that raises or
// lowers it, the last ones included: fully white at its peak, nothing left once it is gone.
TEST(EndlessBackgroundFlash, TheFlashPeaksFullyWhiteAndLeavesNothingBehind)
{
    auto* background = new Nubi::P2P::cTokoBG(nullptr);
    const Sprite* flash = background->flashSprite();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->alpha, 0);
    EXPECT_EQ(flash->layer, 108);
    EXPECT_EQ(flash->width, 1920.0f);
    EXPECT_EQ(flash->height, 1080.0f);
    background->stepFlash(true, 5);   // the watch starts at level 5
    background->stepFlash(true, 6);   // the next step is 10
    background->stepFlash(true, 10);  // reached: the flash starts
    // 16 frames up by a sixteenth, 1 + 8 frames held, 16 frames down.
    std::vector<int> expected;
    for (int k = 1; k <= 16; ++k) expected.push_back(k * 255 / 16);
    for (int k = 0; k < 9; ++k) expected.push_back(255);
    for (int k = 15; k >= 0; --k) expected.push_back(k * 255 / 16);
    std::vector<int> seen;
    for (size_t f = 0; f < expected.size(); ++f) {
        background->stepFlash(true, 10);
        seen.push_back(flash->alpha);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(background->watch.state(), 1) << "the watch waits for the next step";
    delete background;
}

TEST(EndlessSlideInLean, RowsLeanByTwiceTheSwingTimesTheSquaredCosineDownTheField)
{
    // 2 b cos^2(theta), b = cos(angle) x amplitude, theta from 0 (top row) to a quarter turn
    // (bottom row); with three rows the middle one stands at an eighth of a turn (cos^2 = 1/2).
    struct Case {
        int row, rows;
        uint16_t angle;
        float amplitude, lean;
    } cases[] = {
        {1, 14, 0, 1.0f, 2.0f},        // top row at rest position of the slide: the full lean
        {14, 14, 0, 1.0f, 0.0f},       // bottom row never moves
        {2, 3, 0, 1.0f, 1.0f},         // half way down: half the lean
        {1, 14, 32768, 0.5f, -1.0f},   // half a turn on: the swing goes the other way
        {1, 14, 16384, 1.0f, 0.0f},    // a quarter turn: the rows pass through upright
        {1, 14, 0, 0.0f, 0.0f},        // the bounce has died out
    };
    for (const Case& k : cases)
        EXPECT_NEAR(Nubi::P2P::TokoPlayerAppear::rowLean(k.row, k.rows, k.angle, k.amplitude), k.lean, 2e-3f)
            << k.row << "/" << k.rows << " at " << k.angle;
}

} // namespace endless_rules_test
