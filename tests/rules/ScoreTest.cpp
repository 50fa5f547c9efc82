/*
 * Pins the arithmetic that turns a chain link into points, digits and garbage, and the cut-in and
 * voice chosen for a link number. The score cases drive one score object through a fixed order:
 * open a step, count the erased groups, close the count, score the link, then convert points to
 * garbage. Conversion leaves a remainder that the next link builds on, so in the chain test later
 * checks depend on earlier calls. The voice cases need a live match manager and read the outcome
 * from a recording cut-in display and the manager's voice sequence.
 */
#include "RulesFixture.h"

#include "rules/GameMode.h"
#include "rules/RuleTables.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <cstring>
#include <memory>

namespace score_test {

using Nubi::Score::Base;

namespace {

class ScoreTest : public ::testing::Test {
protected:
    ScoreTest() : player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord()), score(nullptr, &player)
    {
        // The table must be in place before a link is scored. The cases below rest on its first
        // powers: 0 for link 1, 8 for link 2, 16 for link 3 and 32 for link 4.
        player.setChainPower(Nubi::GameMode::classicChainPower(), 32);
    }

    // One link: groups of (colour, size), then score it as link `chain`.
    void link(int chain, std::initializer_list<std::pair<int, uint32_t>> groups)
    {
        // The colour bonus depends on how many colours the whole link erased, so the count is
        // closed before scoring. The digits come last because they show the points and multiplier
        // that scoring has just worked out.
        score.beginStep();
        for (const auto& [colour, size] : groups)
            score.countErased(colour, size);
        score.endCount();
        score.scoreStep(chain);
        score.splitStepDigits();
    }

    // The score reads the player's settings through the pointer it was given. Members are built in
    // declaration order and destroyed in reverse, so the player has to stay declared before the
    // score.
    Nubi::Player::RulesPlayer player;
    Base score;
};

} // namespace

TEST_F(ScoreTest, ScoreStepCases)
{
    // The inputs are written straight into the step. multiplier32 is the multiplier in 32nds: 32
    // means x1 and 31968 means x999.
    struct Case {
        const char* name;
        uint16_t erased, garbage;
        uint32_t bonus;
        int chain;
        uint8_t powerPercent;
        uint32_t multiplier32;
        uint32_t points, stepScore;
    };
    // Second row: (power 8 + bonus 2) x 32 = 320, and 50 x 320 / 32 = 500. Power percent row: 16 x
    // 32 = 512, raised by half to 768, and 40 x 768 / 32 = 960. Base points are ten per blob,
    // garbage included, and stop at 9990.
    const Case cases[] = {
        {"first link, multiplier floored to 1", 4, 0, 0, 1, 0, 32, 40, 40},
        {"second link, bonus 2", 5, 0, 2, 2, 0, 320, 50, 500},
        {"garbage counts as points", 4, 6, 0, 2, 0, 256, 100, 800},
        {"power percent", 4, 0, 0, 3, 50, 768, 40, 960},
        {"beyond 999 is 999", 40, 0, 999, 30, 0, 31968, 400, 399600},
        {"1000 blobs give 9990 points", 1000, 0, 0, 1, 0, 32, 9990, 9990},
        {"7000 blobs do not wrap", 7000, 0, 0, 1, 0, 32, 9990, 9990},
        {"chain 0 scores as the first link", 4, 0, 0, 0, 0, 32, 40, 40},
        {"chain 150 uses link 99", 4, 0, 0, 150, 0, 31968, 40, 39960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset the running score and garbage points would pile up over the rows and
        // no longer equal the score of this one step.
        score.resetForGame();
        score.beginStep();
        score.stepErased = c.erased;
        score.garbageErased = c.garbage;
        score.stepBonus = c.bonus;
        score.setPowerPercent(c.powerPercent);
        score.scoreStep(c.chain);
        // stepBonus changes its meaning here: before scoreStep it holds the summed bonus,
        // afterwards the final multiplier in 32nds.
        EXPECT_EQ(score.stepBonus, c.multiplier32);
        EXPECT_EQ(score.stepPoints, c.points);
        EXPECT_EQ(score.getLastStepScore(), c.stepScore);
        EXPECT_EQ(score.getScore(), c.stepScore);
        EXPECT_EQ(score.getGarbagePoints(), c.stepScore);
    }
}

TEST_F(ScoreTest, WorkedThreeLinkChain)
{
    // Link 1: four blobs of colour 1. Bonus 0, power 0 -> x1; 40 points; 40 / 70 = 0 blobs,
    // carry 40.
    link(1, {{1, 4}});
    EXPECT_EQ(score.getLastStepScore(), 40u);
    // The conversion takes out the points of whole blobs and leaves the rest in the account. It
    // has to run after each link for the carries below to come out.
    EXPECT_EQ(score.garbageFromScore(1, false), 0u);
    EXPECT_EQ(score.getGarbagePoints(), 40u);
    // Link 2: four blobs of colour 2. Power 8 -> x8; 40 x 8 = 320; 360 / 70 = 5, carry 10.
    link(2, {{2, 4}});
    EXPECT_EQ(score.getLastStepScore(), 320u);
    EXPECT_EQ(score.garbageFromScore(2, false), 5u);
    EXPECT_EQ(score.getGarbagePoints(), 10u);
    // Link 3: two groups of four, colours 3 and 1. Colour bonus for 2 colours is 3 -> x(16 + 3)
    // = 19; 80 x 19 = 1520; 1530 / 70 = 21, carry 60.
    link(3, {{3, 4}, {1, 4}});
    EXPECT_EQ(score.getLastStepScore(), 1520u);
    // Cells run from left to right and hold the digit plus one, so 9 shows an 8 and 1 shows a 0. A
    // cell of 0 is blank and 11 is the times sign.
    const int32_t digits[8] = {0, 0, 9, 1, 11, 0, 2, 10};  // " 80 x 19"
    EXPECT_EQ(std::memcmp(score.getDigits(), digits, sizeof digits), 0);
    EXPECT_EQ(score.garbageFromScore(3, false), 21u);
    EXPECT_EQ(score.getGarbagePoints(), 60u);
    // 40 + 320 + 1520 = 1880; turning points into garbage takes nothing from the score itself.
    EXPECT_EQ(score.getScore(), 1880u);
    EXPECT_EQ(score.getMaxStepErased(), 8u);
    EXPECT_EQ(score.getMaxColourCount(), 2u);
    // Colours 1, 2 and 3 set bits 0, 1 and 2, gathered over the whole chain.
    EXPECT_EQ(score.getMatchColourMask(), 7u);
    // The index counts from zero, so 0 is colour 1: four blobs in link 1 and four in link 3.
    EXPECT_EQ(score.getColourErased(0), 8u);
    score.splitScoreDigits();
    // The total fills its eight places with leading zeros, stored as 1, where the step display
    // leaves blanks.
    const int32_t total[8] = {1, 1, 1, 1, 2, 9, 9, 1};  // 00001880
    EXPECT_EQ(std::memcmp(score.getDigits(), total, sizeof total), 0);
}

TEST_F(ScoreTest, CountErasedKinds)
{
    score.beginStep();
    score.countErased(1, 15);   // a 15-blob group gets the 12-blob bonus (10)
    score.countErased(6, 99);   // garbage counts one each call
    score.countErased(7, 1);    // hard garbage weighs 6 and adds 1 bonus
    score.countErased(8, 1);
    score.countErased(9, 5);    // nothing
    score.endCount();
    EXPECT_EQ(score.getStepErased(), 15u);
    // One for the call with kind 6, whatever its size, plus six for the hard garbage. Neither
    // enters the 15 blobs of the step.
    EXPECT_EQ(score.garbageErased, 7u);
    EXPECT_EQ(score.specialErased, 1u);
    EXPECT_EQ(score.stepBonus, 11u);
    // 9998 + 5 would be 10003; the total stops at 9999.
    score.setTotalErased(9998);
    score.countErased(2, 5);
    EXPECT_EQ(score.getTotalErased(), 9999u);
}

TEST_F(ScoreTest, GarbageFromScoreCases)
{
    struct Case {
        const char* name;
        uint32_t points;
        uint16_t target;
        int handicap;
        uint8_t minChain;
        int chain;
        bool force;
        uint16_t special;
        uint32_t garbage, carry;
    };
    // Shares are rounded down: 350 / 70 = 5, and half of 5 adds 2, giving 7. A chain below the
    // minimum gives nothing and its points are dropped, not carried. The last row shows that
    // 99999999 x 3 still fits in 32 bits.
    const Case cases[] = {
        {"70 per blob with carry", 300, 70, 0, 1, 1, false, 0, 4, 20},
        {"handicap +50%: 5 become 7", 350, 70, 1, 1, 1, false, 0, 7, 0},
        {"handicap +50%: 1 stays 1", 70, 70, 1, 1, 1, false, 0, 1, 0},
        {"handicap beyond the table: +200%", 70, 70, 9, 1, 1, false, 0, 3, 0},
        {"short chain loses its points", 300, 70, 0, 2, 1, false, 0, 0, 0},
        {"unless forced", 300, 70, 0, 2, 1, true, 0, 4, 20},
        {"two specials in the first link", 0, 70, 0, 1, 1, false, 2, 6, 0},
        {"two specials in the fourth link", 0, 70, 0, 1, 4, false, 2, 36, 0},
        {"target 0 counts as 1", 55, 0, 0, 1, 1, false, 0, 55, 0},
        {"largest account, largest handicap", 99999999, 1, 5, 1, 1, false, 0, 299999997, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.rule.minAttackChain = c.minChain;
        player.targetPoints = c.target;
        score.setHandicapLevel(c.handicap);
        // The special count belongs to the step, so it is written after the step is opened.
        score.beginStep();
        score.specialErased = c.special;
        score.setGarbagePoints(c.points);
        EXPECT_EQ(score.garbageFromScore(c.chain, c.force), c.garbage);
        EXPECT_EQ(score.getGarbagePoints(), c.carry);
    }
}

TEST_F(ScoreTest, GarbageForChainAndCaps)
{
    player.targetPoints = 70;
    // Link 4: power 32 x 32 = 1024; 1024 x 40 / 32 = 1280; / 70 = 18.
    EXPECT_EQ(score.garbageForChain(4), 18u);
    // Link 1: power 0 floors to x1: 40 / 70 = 0.
    EXPECT_EQ(score.garbageForChain(1), 0u);
    score.setHandicapLevel(2);
    EXPECT_EQ(score.garbageForChain(4), 18u + 21u);
    // garbageForChain only estimates what a four-blob link would send; it pays nothing into the
    // account.
    EXPECT_EQ(score.getGarbagePoints(), 0u);
    // 99999990 + 50 would need nine digits, so the score is held at 99999999.
    score.setScore(99999990);
    EXPECT_EQ(score.addScore(50, true), 99999999u);
}

using ChainVoiceTest = MatchFixture;

TEST_F(ChainVoiceTest, BigChainWritesTheVoiceSequence)
{
    struct Recorder : Nubi::CutIn::Null {
        void chainCutIn(uint8_t slot, int level, int, int) override { lastSlot = slot; lastLevel = level; }
        int lastSlot = -1, lastLevel = -1;
    } cutIn;
    manager->setCutInDisplay(&cutIn);
    Nubi::Player::RulesPlayer player(2, 2, 5, Nubi::GameMode::classicDefaultRuleRecord());
    struct Case { int link; int level; uint8_t first, voice; };
    // Links 9 and 19 share level 4 and voice 26, while the first entry of the sequence still
    // differs: 3 against 9.
    const Case cases[] = {{3, 2, 3, 22}, {7, 3, 5, 25}, {9, 4, 3, 26}, {19, 4, 9, 26}};
    for (const Case& c : cases) {
        Nubi::Score::chainVoice(&player, c.link, c.link);
        EXPECT_EQ(cutIn.lastSlot, 2);
        EXPECT_EQ(cutIn.lastLevel, c.level);
        EXPECT_EQ(manager->voiceSequence(2)[0], c.first);
        EXPECT_EQ(manager->voiceSequence(2)[1], c.voice);
    }
    // A player without a character gets no cut-in. The recorded level is put back to -1 first, or
    // the 4 of the last case would stay in it.
    player.character = -1;
    cutIn.lastLevel = -1;
    Nubi::Score::chainVoice(&player, 5, 5);
    EXPECT_EQ(cutIn.lastLevel, -1);
}

TEST_F(ChainVoiceTest, PlayerChainVoiceShowsTheCutInOnlyBeyondLinkSeventeen)
{
    struct Recorder : Nubi::CutIn::Null {
        void chainCutIn(uint8_t slot, int level, int, int) override
        {
            lastSlot = slot;
            lastLevel = level;
            ++shown;
        }
        int lastSlot = -1, lastLevel = -1, shown = 0;
    } cutIn;
    manager->setCutInDisplay(&cutIn);
    Nubi::Player::RulesPlayer player(1, 1, 5, Nubi::GameMode::classicDefaultRuleRecord());
    // 17 is the last link without a cut-in and 18 the first with one. The counter catches an
    // unwanted call whatever level it passes.
    for (const int link : {1, 5, 6, 17}) {
        player.chainVoice(link, 0);
        EXPECT_EQ(cutIn.shown, 0) << "link " << link;
    }
    player.chainVoice(18, 0);
    EXPECT_EQ(cutIn.shown, 1);
    EXPECT_EQ(cutIn.lastSlot, 1);
    EXPECT_EQ(cutIn.lastLevel, 6);
}

// The chain simulator counts garbage on a clone of the player's score: the clone must count
// with the same power handicap (link 3, four blobs, +50 %: 40 x 768 / 32 = 960; without the
// handicap it would be 40 x 512 / 32 = 640).
TEST_F(ScoreTest, CloneKeepsThePowerHandicap)
{
    // The power percentage and the handicap level are separate settings, and the clone has to
    // carry both.
    score.setPowerPercent(50);
    score.setHandicapLevel(2);
    // The caller owns the clone. The cast below is valid because cloning a Base gives a Base, and
    // it opens the step fields to the test.
    std::unique_ptr<Nubi::Score::IBase> copy(score.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getPowerPercent(), 50u);
    auto* base = static_cast<Base*>(copy.get());
    EXPECT_EQ(base->handicapLevel, 2);
    base->beginStep();
    base->stepErased = 4;
    base->scoreStep(3);
    EXPECT_EQ(base->getLastStepScore(), 960u);
}

} // namespace score_test
