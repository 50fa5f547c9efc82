#include "FieldHarness.h"

#include "rules/NubiObjBase.h"

namespace field_loss_test {

using namespace Nubi;

namespace {

// A field of player 0 with some blobs and garbage on it, and an opponent in slot 1 whose field
// remembers the length of its last chain.
class FieldLossTest : public FieldHarness {
protected:
    void buildMatch(int opponentLastChain)
    {
        build();
        opponent = std::make_unique<Player::RulesPlayer>(1, 1, 0, GameMode::classicDefaultRuleRecord());
        opponentField = new Field::NubiFieldBase(scene, opponent.get(), 6, 12);
        opponent->field = opponentField;
        opponentField->lastChain = static_cast<uint8_t>(opponentLastChain);
        manager->attachPlayer(1, opponent.get());
        field->start();
        load(bottomRows({"RG.o..", "oYRBG."}));
        runUntilIdle();
        listener.log.clear();
    }

    void TearDown() override
    {
        if (managerInstance) managerInstance->attachPlayer(1, nullptr);
        FieldHarness::TearDown();
        opponentField = nullptr;
    }

    // Whether every field piece in the playing columns is scattering (and there is one).
    bool allScattering()
    {
        int n = 0;
        for (int c = 1; c <= 6; ++c)
            for (Obj::NubiObjBase* o = field->columnHead(c); o; o = o->getNextInColumn(), ++n)
                if (o->getState() != kStateScatter) return false;
        return n > 0;
    }

    std::unique_ptr<Player::RulesPlayer> opponent;
    Field::NubiFieldBase* opponentField = nullptr;
};

TEST_F(FieldLossTest, AnOpponentsChainBlowsTheFieldAwayOtherwiseItCollapses)
{
    struct Case {
        const char* name;
        int players;
        int opponentLastChain;
        int state;
    };
    const Case cases[] = {
        {"a chain of two links", 2, 2, Field::kFieldBlownAway},
        {"a long chain", 2, 9, Field::kFieldBlownAway},
        {"a single link", 2, 1, Field::kFieldCollapsing},
        {"no chain", 2, 0, Field::kFieldCollapsing},
        {"three players", 3, 9, Field::kFieldCollapsing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildMatch(c.opponentLastChain);
        if (c.players != 2) {
            // A match of another size: its own manager takes the players.
            auto* other = new Manager(scene, 1, c.players);
            other->setEffectDispatcher(&effect);
            other->attachPlayer(0, player.get());
            other->attachPlayer(1, opponent.get());
        }
        field->loseByAttack();
        EXPECT_EQ(field->getFieldState(), c.state);
        EXPECT_FALSE(field->isPieceMachineEnabled());
        EXPECT_FALSE(field->isChainMachineActive());
        EXPECT_EQ(managerInstance->getStickyLevel(0), 7);
        EXPECT_TRUE(managerInstance->isPlayerVoiceFlagged(0));
        EXPECT_EQ(listener.log, std::vector<std::string>({"hideHint"}));
        const bool blown = c.state == Field::kFieldBlownAway;
        EXPECT_EQ(allScattering(), blown);
        EXPECT_EQ(effect.blownAway, blown ? std::vector<float>({60.0f}) : std::vector<float>());
        // A second request changes nothing.
        field->loseByAttack();
        EXPECT_EQ(field->getFieldState(), c.state);
        EXPECT_EQ(effect.blownAway.size(), blown ? 1u : 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(FieldLossTest, BlownAwayFieldSpinsOutItsWaitAndThenFinishes)
{
    buildMatch(3);
    field->loseByAttack();
    // The tilt turns by 60160 a tick (a step back of 5376) for the 60-tick wait, slowing by a
    // tenth each tick from the 30th on while past half a turn; it first comes back past the
    // half turn with the wait over in tick 63 (61870 -> 7479).
    for (int i = 1; i <= 62; ++i) {
        tick();
        ASSERT_EQ(field->getFieldState(), Field::kFieldBlownAway) << "tick " << i;
    }
    EXPECT_EQ(static_cast<uint16_t>(field->getTilt()), 61870);
    tick();
    // The field has lost: it finishes, so its player loses and the game can be decided.
    EXPECT_EQ(field->getFieldState(), Field::kFieldFinished);
    EXPECT_TRUE(field->isFinished());
    EXPECT_EQ(field->getTilt(), 0);
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(field->getFieldState(), Field::kFieldFinished);
    EXPECT_FALSE(field->isPieceMachineEnabled());
    EXPECT_FALSE(field->isChainMachineActive());
    EXPECT_EQ(op->locked, 0);
}

TEST_F(FieldLossTest, ALossWaitsWhileTheOpponentOffsetsAndThenGoesOnInTheTwoPlayerScene)
{
    struct Case {
        const char* name;
        int sceneKind;
        int stateAfter;
    };
    const Case cases[] = {
        {"two-player scene", 2, Field::kFieldBlownAway},
        {"another scene keeps waiting", 0, Field::kFieldLostWaiting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildMatch(4);
        manager->setSceneKind(c.sceneKind);
        // The opponent's offset flag holds this player back.
        opponentField->offsetFlag = 1;
        field->lose();
        EXPECT_EQ(field->getFieldState(), Field::kFieldLostWaiting);
        EXPECT_TRUE(field->isLostWaiting());
        EXPECT_EQ(manager->getStickyLevel(0), 6);
        EXPECT_EQ(listener.log, std::vector<std::string>({"lost"}));
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(field->getFieldState(), Field::kFieldLostWaiting);
        opponentField->offsetFlag = 0;
        tick();
        EXPECT_EQ(field->getFieldState(), c.stateAfter);
        TearDown();
        SetUp();
    }
}

} // namespace

} // namespace field_loss_test
