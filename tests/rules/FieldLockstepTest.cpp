#include "FieldHarness.h"

#include "rules/ChainSimulate.h"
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

// In network play only a chain step that erases waits for a player further behind than the
// lead: a step that finds no group goes on, and the field waits next at its garbage drop.
TEST_F(FieldLockstepChainTest, OnlyAStepThatErasesWaitsForThePlayersBehind)
{
    struct Row {
        const char* what;
        Layout rows;
        int phaseWaiting;
    };
    const Row rows[] = {
        {"a group to erase", bottomRows({"G.....", "GY....", "RG....", "RGY...", "RRYY.."}), Nubi::Field::kChainErase},
        {"no group", bottomRows({"GY....", "RG...."}), Nubi::Field::kChainGarbageDrop},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        load(row.rows);
        Nubi::NetPlay::setExchangeRunning(true);
        player->frame = 100;
        other->frame = 60;  // 41 behind: more than the lead
        for (int i = 0; i < 200; ++i) tick();
        EXPECT_EQ(field->getChainPhase(), row.phaseWaiting);
        EXPECT_EQ(field->getMaxChain(), 0);
        TearDown();
        SetUp();
    }
}

// Who hears that this player's chain is over, and as of which frame: on a single cabinet the
// players hear it when the chain ends; in network play they hear, from the chain's last hinted
// link as it attacks, the frame the field is expected to be still on. A network chain that
// hands no such frame (no hint, or a last link that offsets) is still heard of at its end, or
// the garbage it sent would wait at the others for ever.
TEST_F(FieldLockstepChainTest, TheOtherPlayersHearOfTheChainsEndOnce)
{
    struct Row {
        const char* what;
        bool network;
        bool hint;
        uint32_t pending;  // garbage waiting for this player before the chain
        bool restEstimate;  // told the rest estimate at the last link (else the end's frame)
    };
    const Row rows[] = {
        {"single cabinet", false, true, 0, false},
        {"network, hinted chain", true, true, 0, true},
        {"network, no hint", true, false, 0, false},
        {"network, the last link offsets", true, true, 60, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto sim = std::make_unique<Nubi::ChainSimulate::NubiChainSimulateBase>(nullptr, player.get());
        sim->setup(field);
        if (row.hint) {
            player->chainSimulator = sim.get();
            field->refreshChainHint();
            ASSERT_EQ(field->getChainHintSize(), 3);
        }
        if (row.pending) gauge->addFalling(1, row.pending);
        Nubi::NetPlay::setExchangeRunning(row.network);
        player->frame = 100;
        other->frame = 1000000;
        uint32_t toldOn = 0, endedOn = 0;
        bool toldDuringChain = false;
        for (int i = 0; i < 3000 && !idle(); ++i) {
            const int heard = player->chainEnds;
            tick();
            if (player->chainEnds != heard) {
                toldOn = player->frame;
                toldDuringChain = field->getLastChain() == 0;
            }
            if (!endedOn && field->getLastChain() == 3) endedOn = player->frame;
        }
        Nubi::NetPlay::setExchangeRunning(false);
        ASSERT_EQ(field->getLastChain(), 3);
        EXPECT_EQ(player->chainEnds, 1) << "told once";
        if (row.restEstimate) {
            EXPECT_TRUE(toldDuringChain) << "told at the last link, before the chain's end";
            EXPECT_EQ(player->lastChainEndFrame, static_cast<uint32_t>(field->getRestEstimate()));
            EXPECT_GT(player->lastChainEndFrame, toldOn);
        } else {
            EXPECT_EQ(toldOn, endedOn);
            EXPECT_EQ(player->lastChainEndFrame, endedOn);
        }
        player->chainSimulator = nullptr;
        TearDown();
        SetUp();
    }
}

// The in-match exchange of a cabinet that owns slot 0, whose send ring is full for the first
// few end messages: each attempt is noted with the frame it names and the field's tick then.
class FullRingExchange : public Nubi::NetPlay::IMessageExchange {
public:
    struct Attempt {
        uint32_t frame;
        int fieldTick;
        int fieldState;
    };
    void processPlayerMessages(int) override {}
    bool isStateSyncMode() const override { return false; }
    int getMode() const override { return 1; }
    int getLinkSlot() const override { return 0; }
    bool isOwnedHere(int slot) const override { return slot == 0; }
    bool isSlotEmpty(int) const override { return false; }
    void pushInput(int, uint8_t) override {}
    bool readInput(int, uint8_t*) override { return false; }
    bool hasSentEnd(int) const override { return sent; }
    void sendInputsNow() override {}
    bool sendPlayerEnd(int, uint32_t frame, bool, bool) override
    {
        attempts.push_back({frame, field ? field->getTick() : -1, field ? field->getFieldState() : -1});
        if (failuresLeft > 0) {
            --failuresLeft;
            return false;
        }
        sent = true;
        return true;
    }

    const Nubi::Field::NubiFieldBase* field = nullptr;
    int failuresLeft = 0;
    bool sent = false;
    std::vector<Attempt> attempts;
};

// The end message of the player owned here (an over request, a win's stop, a top-out) that
// cannot go because the send ring is full undoes its tick: the player's frame and the field's
// tick stand still and the field keeps its state, so the message that goes at last names the
// frame of the first try and the field ends on that frame as the other cabinet's copy does.
TEST_F(FieldLockstepTwoPlayers, AnEndMessageThatCannotGoYetUndoesTheTick)
{
    struct Row {
        const char* what;
        int stateTried;  // the state the field stands in while the message waits
        bool (*ended)(const Nubi::Field::NubiFieldBase*);
    };
    const Row rows[] = {
        {"over requested", Nubi::Field::kFieldOverRequested, [](const Nubi::Field::NubiFieldBase* f) { return f->isOver(); }},
        {"stop requested", Nubi::Field::kFieldStopRequested, [](const Nubi::Field::NubiFieldBase* f) { return f->isStopped(); }},
        {"topped out", Nubi::Field::kFieldPlaying,
         [](const Nubi::Field::NubiFieldBase* f) { return f->getFieldState() > Nubi::Field::kFieldResultShown; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FullRingExchange exchange;
        exchange.field = field;
        exchange.failuresLeft = 3;
        field->start();
        if (row.stateTried == Nubi::Field::kFieldPlaying) {
            Layout full(13, "......");
            for (size_t r = 1; r < 13; ++r) full[r] = r % 2 ? "..R..." : "..G...";
            load(full);
        } else {
            load(bottomRows({}));
        }
        player->frame = 50;
        other->frame = 50;
        Nubi::NetPlay::setMessageExchange(&exchange);
        Nubi::NetPlay::setExchangeRunning(true);
        if (row.stateTried == Nubi::Field::kFieldOverRequested) field->requestOver();
        if (row.stateTried == Nubi::Field::kFieldStopRequested) field->requestStop();
        for (int i = 0; i < 500 && !exchange.sent; ++i) {
            const bool tried = !exchange.attempts.empty();
            tick();
            ++other->frame;
            if (!exchange.sent && tried) {
                EXPECT_EQ(player->frame, exchange.attempts.front().frame - 1) << "the failed try undid its tick";
            }
        }
        Nubi::NetPlay::setExchangeRunning(false);
        Nubi::NetPlay::setMessageExchange(nullptr);
        ASSERT_EQ(exchange.attempts.size(), 4u) << "three tries into the full ring, then the message";
        for (const FullRingExchange::Attempt& a : exchange.attempts) {
            EXPECT_EQ(a.frame, exchange.attempts.front().frame) << "every try names the first try's frame";
            EXPECT_EQ(a.fieldTick, exchange.attempts.front().fieldTick) << "an undone tick is not counted";
            EXPECT_EQ(a.fieldState, row.stateTried);
        }
        EXPECT_EQ(player->frame, exchange.attempts.front().frame);
        EXPECT_TRUE(row.ended(field)) << field->getFieldState();
        TearDown();
        SetUp();
    }
}

} // namespace

} // namespace field_lockstep_test
