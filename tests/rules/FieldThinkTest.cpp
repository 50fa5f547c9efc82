// Where the field starts a computer player's think over: on a landing that missed the target,
// on garbage placed, on a chain seed dropped, at the end of the Blaze phase, and on a chain
// hint (then on the field the chain leaves).

#include "FieldHarness.h"

#include "rules/BlazeField.h"
#include "rules/ChainSeed.h"
#include "rules/ChainSimulate.h"
#include "rules/MatchServices.h"

#include <string>
#include <utility>
#include <vector>

namespace field_think_test {

using namespace Nubi;

namespace {

// A computer's think as the field meets it: each call with the field's piece phase at the time.
// It never counts as idle, so a spawn does not start it on its own.
struct RecordingThink : Think::IThink {
    const Field::NubiFieldBase* field = nullptr;
    std::vector<std::pair<std::string, int>> log;
    bool finished = false;
    bool busy = false;  // the walk over the placements runs

    void note(const std::string& what) { log.emplace_back(what, field ? field->getPiecePhase() : -1); }
    void startThink(int type) override { note("start" + std::to_string(type)); }
    void stopThink() override { note("stop"); }
    bool isThinking() const override { return true; }
    bool isBusy() const override { return busy; }
    bool hasDecision() const override { return true; }
    bool getFinishedFlag() const override { return finished; }
    void takeDecision() override {}
    void step() override {}
    uint16_t commands() override { return 0; }
    uint32_t random(uint32_t) override { return 0; }
    void setChainKey(int, int, int) override {}
    void setExtraDelay(int) override {}

    // The calls made while the field stood in a piece phase.
    std::vector<std::string> at(int phase) const
    {
        std::vector<std::string> out;
        for (const auto& e : log)
            if (e.second == phase) out.push_back(e.first);
        return out;
    }
};

using Calls = std::vector<std::string>;

class FieldThinkTest : public FieldHarness {
protected:
    void buildComputer()
    {
        build();
        player->computer = true;
        think.log.clear();
        think.field = field;
        player->think = &think;
    }
    void TearDown() override
    {
        if (player) player->think = nullptr;
        FieldHarness::TearDown();
    }
    RecordingThink think;
};

} // namespace

// The output steers a piece to its target; one that lands before it got there (the finished
// flag still clear) leaves a field the think did not plan for: it starts over as the piece
// lands. A piece that reached its target keeps the think working on the next one.
TEST_F(FieldThinkTest, APieceThatLandsBeforeItsTargetRestartsTheThinkAtTheLanding)
{
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "target reached" : "landed before the target");
        buildComputer();
        think.finished = finished;
        field->start();
        load(bottomRows({}));
        op->pieces.push_back({1, 2, 1, true});
        runUntilIdle();
        ASSERT_EQ(field->getColumnHeight(1), 2) << "the piece was played";
        EXPECT_EQ(think.at(Field::kPieceLanded), finished ? Calls{} : Calls({"stop", "start0"}));
        TearDown();
        SetUp();
    }
}

// Garbage placed on the field: the think starts over on the field with it.
TEST_F(FieldThinkTest, PlacedGarbageRestartsTheThink)
{
    buildComputer();
    field->start();
    load(bottomRows({}));
    think.log.clear();
    field->placeGarbage(kKindOjama, 6);
    ASSERT_EQ(field->countCells(kKindOjama), 0) << "still falling";
    std::vector<std::string> calls;
    for (const auto& e : think.log) calls.push_back(e.first);
    EXPECT_EQ(calls, Calls({"stop", "start0"}));
}

// A chain seed dropper whose pattern drops at once (nothing goes into the field): one drop
// when something was prepared.
struct ReadySeed : ChainSeed::NubiChainSeedBase {
    using NubiChainSeedBase::NubiChainSeedBase;
    bool drop() override
    {
        const bool had = prepared != 0;
        prepared = 0;
        return had;
    }
};

// The field changes under the think's plan: a chain seed dropped after the garbage landed
// starts it over on the field with the seed; so does the field coming back at the end of the
// Blaze phase, unless the think is walking, which it then lets finish.
TEST_F(FieldThinkTest, AFieldThatChangesUnderThePlanRestartsTheThink)
{
    struct Row {
        const char* what;
        bool blazeEnd;  // else the chain machine runs after a turn, with a seed or without
        bool seedPrepared;
        bool walking;
        Calls calls;
    };
    const Row rows[] = {
        {"a chain seed dropped", false, true, false, {"stop", "start0"}},
        {"no chain seed to drop", false, false, false, {}},
        {"Blaze end, the think idle", true, false, false, {"stop", "start0"}},
        {"Blaze end, the think walking", true, false, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        buildComputer();
        think.busy = row.walking;
        ReadySeed seed(nullptr, player.get());
        seed.prepared = row.seedPrepared ? 1 : 0;
        player->chainSeed = &seed;
        field->start();
        Calls calls;
        if (row.blazeEnd) {
            auto* blaze = new Field::BlazeField(scene, player.get());
            blaze->start();
            think.log.clear();
            blaze->blazeEndBegin();
            for (const auto& e : think.log) calls.push_back(e.first);
        } else {
            // An empty field after a turn: no link, no garbage, the seed's turn.
            load(bottomRows({}));
            think.log.clear();
            for (int i = 0; i < 100 && field->isChainMachineActive(); ++i) tick();
            ASSERT_FALSE(field->isChainMachineActive()) << "the turn was handed back";
            calls = think.at(Field::kPieceNext);
        }
        EXPECT_EQ(calls, row.calls);
        player->chainSeed = nullptr;
        TearDown();
        SetUp();
    }
}

// A chain hint found on the field restarts the think on the field that chain leaves (type 2:
// the player's simulator has just played it out); no hint leaves the think alone.
TEST_F(FieldThinkTest, AChainHintRestartsTheThinkOnThePlayedOutField)
{
    struct Row {
        const char* what;
        Layout rows;
        Calls calls;
    };
    const Row rows[] = {
        {"a chain of three on the field", {"B.....", "BG....", "GB....", "GB....", "GR....", "RRR..."},
         {"stop", "start2"}},
        {"nothing to fire", {"RG....", "GR...."}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        buildComputer();
        field->start();
        load(bottomRows(row.rows));
        auto sim = std::make_unique<ChainSimulate::NubiChainSimulateBase>(nullptr, player.get());
        sim->setup(field);
        player->chainSimulator = sim.get();
        think.log.clear();
        field->refreshChainHint();
        std::vector<std::string> calls;
        for (const auto& e : think.log) calls.push_back(e.first);
        EXPECT_EQ(calls, row.calls);
        player->chainSimulator = nullptr;
        TearDown();
        SetUp();
    }
}

} // namespace field_think_test
