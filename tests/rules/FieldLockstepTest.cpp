#include "FieldHarness.h"

#include "rules/FieldTasks.h"

#include <vector>

namespace field_lockstep_test {

// A field of a network match holds a whole tick back while a chain effect waits for a player
// more than the lead (30 frames) behind it: the tick leaves no trace (frame, Work items, the
// effect's phase), so the link shows on the same frame of the player on every cabinet. A
// player within the lead holds nothing back.

namespace {

using Nubi::Field::ChainEffectTask;

class CountingWork : public TaskBase::WorkClass {
public:
    explicit CountingWork(TaskBase* host) : WorkClass(host) {}
    void update() override { ++runs; }
    int runs = 0;
};

// A classic field of slot 0 and a second player (slot 1) without a field, whose frame the
// lead checks read.
class FieldLockstepTwoPlayers : public FieldHarness {
protected:
    void SetUp() override
    {
        FieldHarness::SetUp();
        build(true);
        other = std::make_unique<Nubi::Player::RulesPlayer>(1, 1, 0, Nubi::GameMode::classicDefaultRuleRecord());
        manager->attachPlayer(1, other.get());
    }
    void TearDown() override
    {
        Nubi::NetPlay::setExchangeRunning(false);
        manager->attachPlayer(1, nullptr);
        FieldHarness::TearDown();
    }

    std::unique_ptr<Nubi::Player::RulesPlayer> other;
};

class FieldLockstepTest : public FieldLockstepTwoPlayers {
protected:
    void SetUp() override
    {
        FieldLockstepTwoPlayers::SetUp();
        ChainEffectTask::Inputs in;
        in.player = player.get();
        in.field = field;
        in.record.kind = 2;
        effectTask = new ChainEffectTask(field->getWorkTask(0), in);
        effectTask->phase = ChainEffectTask::kPhaseWaitForOthers;
        counter = new CountingWork(field->getWorkTask(0));
        player->frame = 40;
        other->frame = 5;
    }

    ChainEffectTask* effectTask = nullptr;
    CountingWork* counter = nullptr;
};

TEST_F(FieldLockstepTest, AnEffectWaitingForAPlayerBehindHoldsTheWholeTickInNetworkPlay)
{
    Nubi::NetPlay::setExchangeRunning(true);
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(player->frame, 40u) << "every tick rolled back";
    EXPECT_EQ(counter->runs, 0) << "a rolled-back tick runs no Work item";
    EXPECT_EQ(effectTask->phase, ChainEffectTask::kPhaseWaitForOthers);
    EXPECT_TRUE(effect.fonts.empty());

    // Frame 41 of this player (slot 0) against slot 1 at 9: 31 ahead, one more than the lead.
    other->frame = 9;
    tick();
    EXPECT_EQ(player->frame, 40u);
    EXPECT_EQ(counter->runs, 0);

    other->frame = 10;  // the other player is within the lead
    tick();
    EXPECT_EQ(player->frame, 41u);
    EXPECT_EQ(counter->runs, 1);
    ASSERT_EQ(effect.fonts.size(), 1u) << "the link shows on the first frame the others allow";
    EXPECT_EQ(effect.fonts[0].number, 2);
}

TEST_F(FieldLockstepTest, OutsideNetworkPlayNothingWaitsForOtherPlayers)
{
    tick();
    EXPECT_EQ(player->frame, 41u);
    EXPECT_EQ(counter->runs, 1);
    EXPECT_EQ(effect.fonts.size(), 1u);
}

// What one free run of a three-link chain shows and counts.
struct ChainShown {
    int maxChain = 0;
    std::vector<int> fonts;
    int pops = 0;
    uint32_t erased = 0;
    uint32_t launches = 0;
};

class FieldLockstepChainTest : public FieldLockstepTwoPlayers {
protected:
    void SetUp() override
    {
        FieldLockstepTwoPlayers::SetUp();
        field->start();
        // Red, then green, then yellow: three links.
        load(bottomRows({"G.....", "GY....", "RG....", "RGY...", "RRYY.."}));
    }
    ChainShown shown() const
    {
        ChainShown s;
        s.maxChain = field->getMaxChain();
        for (const auto& f : effect.fonts) s.fonts.push_back(f.number);
        s.pops = effect.pops;
        s.erased = score->getTotalErased();
        s.launches = static_cast<uint32_t>(launcher->launches.size());
        return s;
    }
};

// The same chain with nobody to wait for, against the same chain whose ticks were rolled back
// many times while the other player was more than the lead behind: every link, pop, erased
// blob and attack comes once, as in the free run.
TEST_F(FieldLockstepChainTest, AChainHeldBackBeyondTheLeadShowsEachLinkOnce)
{
    runUntilIdle();
    ASSERT_TRUE(idle());
    const ChainShown free = shown();
    ASSERT_EQ(free.maxChain, 3);
    ASSERT_EQ(free.fonts, (std::vector<int>{1, 2, 3}));
    ASSERT_GT(free.pops, 0);

    TearDown();
    SetUp();
    Nubi::NetPlay::setExchangeRunning(true);
    player->frame = 100;
    other->frame = 60;  // 41 behind: more than the lead
    for (int i = 0; i < 200; ++i) tick();
    EXPECT_EQ(player->frame, 100u) << "every tick rolled back";
    EXPECT_EQ(field->getMaxChain(), 0);
    EXPECT_TRUE(effect.fonts.empty());
    EXPECT_EQ(effect.pops, 0);

    other->frame = 1000000;  // caught up, and no longer in the way
    runUntilIdle();
    ASSERT_TRUE(idle());
    const ChainShown held = shown();
    EXPECT_EQ(held.maxChain, free.maxChain);
    EXPECT_EQ(held.fonts, free.fonts);
    EXPECT_EQ(held.pops, free.pops);
    EXPECT_EQ(held.erased, free.erased);
    EXPECT_EQ(held.launches, free.launches);
}

} // namespace

} // namespace field_lockstep_test
