// The rules engine on its own: this program links the rules, the runtime and the platform and
// no library above them, so a rules source that reaches into the match again breaks its link.
// A field plays a chain with no match around it and through the null match context.

#include "../FieldDoubles.h"

#include "rules/GameMode.h"
#include "rules/MatchContext.h"
#include "rules/NubiFieldBase.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace rules_alone_test {
namespace {

class ParentTask : public TaskBase {
public:
    ParentTask() : TaskBase(0, nullptr) {}
};

// A match context that shows the field's effects and nothing else.
class ShowingContext : public Nubi::NullMatchContext {
public:
    explicit ShowingContext(Nubi::Effect::Base* shown) : effect(shown) {}
    Nubi::Effect::Base* getEffectDispatcher() const override { return effect; }
    Nubi::Effect::Base* effect;
};

class RulesAlone : public ::testing::Test, public FieldPlayer {
protected:
    void SetUp() override
    {
        taskSystemInit();
        parent = new ParentTask();
        buildPlayer(Nubi::GameMode::classicDefaultRuleRecord());
        field = new Nubi::Field::NubiFieldBase(parent, player.get(), 6, 12);
        player->field = field;
        op = std::make_unique<ScriptedOperator>(field);
        player->pieceOperator = op.get();
    }

    void TearDown() override
    {
        Nubi::setMatchContext(nullptr);
        taskSystemTerm();
    }

    // Tick until the field waits for a piece (the script has none) or a limit.
    void runUntilIdle()
    {
        for (int n = 0; n < 3000; ++n) {
            if (field->isPieceMachineEnabled() && field->getPiecePhase() == Nubi::Field::kPieceFalling) return;
            ++player->frame;
            field->tick();
        }
    }

    int blobsLeft()
    {
        int count = 0;
        for (int r = 2; r <= 14; ++r)
            for (int c = 1; c <= 6; ++c) count += field->cellAt(c, r)->kind != Nubi::kKindEmpty;
        return count;
    }

    ParentTask* parent = nullptr;
    std::unique_ptr<ScriptedOperator> op;
    Nubi::Field::NubiFieldBase* field = nullptr;
};

// Red falls away under the greens, the greens under a yellow that joins three more: three
// links of four, and the field is empty after them.
const Layout kThreeLinks = bottomRows({"G.....", "GY....", "RG....", "RGY...", "RRYY.."});

TEST_F(RulesAlone, AFieldPlaysAChainWithNoMatchAround)
{
    field->start();
    loadLayout(field, kThreeLinks);
    runUntilIdle();
    EXPECT_EQ(field->getMaxChain(), 3);
    EXPECT_EQ(field->getStats().totalErased, 12u);
    EXPECT_EQ(blobsLeft(), 0);
}

TEST_F(RulesAlone, TheNullContextCarriesTheMatchsEffectsToTheField)
{
    RecordingEffect effect;
    ShowingContext context(&effect);
    Nubi::setMatchContext(&context);
    field->start();
    loadLayout(field, kThreeLinks);
    runUntilIdle();
    std::vector<int> numbers;
    for (const RecordingEffect::Font& font : effect.fonts) numbers.push_back(font.number);
    EXPECT_EQ(numbers, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(blobsLeft(), 0);
}

} // namespace
} // namespace rules_alone_test
