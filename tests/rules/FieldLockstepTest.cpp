#include "FieldHarness.h"

#include "rules/FieldTasks.h"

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

class FieldLockstepTest : public FieldHarness {
protected:
    void SetUp() override
    {
        FieldHarness::SetUp();
        build(true);
        other = std::make_unique<Nubi::Player::RulesPlayer>(1, 1, 0, Nubi::GameMode::classicDefaultRuleRecord());
        manager->attachPlayer(1, other.get());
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
    void TearDown() override
    {
        Nubi::NetPlay::setExchangeRunning(false);
        manager->attachPlayer(1, nullptr);
        FieldHarness::TearDown();
    }

    std::unique_ptr<Nubi::Player::RulesPlayer> other;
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

} // namespace

} // namespace field_lockstep_test
