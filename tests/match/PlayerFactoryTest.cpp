/*
 * Checks how a match turns its settings into players. The table test calls comLevelFor directly;
 * the others fill matchSettings, let a manager and a game mode build the players, then read back
 * the field, gauges, operator, think, input device and chain-hint search each player received.
 * Settings have to be in place before the players are built, so entry edits come before
 * setupMatch, and the network exchange is registered before build. One test also calls the mode's
 * methods on a finished player to change its think and operator.
 */
#include "MatchFixture.h"
#include "match/MatchSetup.h"

#include "match/Input.h"
#include "match/Operate.h"
#include "rules/Next.h"
#include "rules/NubiFieldClassic.h"
#include "rules/OjamaGauge.h"
#include "rules/Score.h"
#include "runtime/SceneId.h"

namespace player_factory_test {

namespace {

using Nubi::GameMode::comLevelFor;

TEST(ComLevel, EntryKindAndVariantChooseTheRow)
{
    // The rows fit a quarter of variant plus an offset for the kind, held within 0 to 9. The
    // offset is -2 for kind 0, 0 for kinds 2 and 6, and +2 for kind 4: kind 4 with variant 20
    // gives 5 + 2 = 7, and variant 60 gives 15 + 2, cut to 9.
    struct Case {
        int kind;
        uint16_t variant;
        int scene;
        int level;
    };
    const Case cases[] = {
        {0, 9, 3, 0},    // -2 + 2 (bit 0 counts only in scene kinds 0-2)
        {0, 8, 1, 0},    // -2 + 2
        {0, 0, 1, 0},    // floored at 0
        {2, 0, 1, 0},
        {2, 12, 1, 3},
        {4, 20, 1, 7},
        {4, 60, 4, 9},   // capped at 9
        {6, 8, 1, 2},    // kinds 5-7 count 0
        {0, 1, 0, 9},    // strongest play in scene kinds 0-2
        {0, 1, 2, 9},
        {0, 1, 3, 0},    // not in the attract demo
        {1, 0xFFFF, 4, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comLevelFor(c.kind, c.variant, c.scene), c.level) << c.kind << " " << c.variant << " " << c.scene;
}

class PlayerFactory : public ManagerFixture {};

TEST_F(PlayerFactory, ClassicPlayersGetEveryPartAndTheEntrysHandicap)
{
    matchSetupLocal(1, 2, 1);
    // Both edits come after matchSetupLocal and before setupMatch, so the players are made from
    // them. The options are overwritten whole, while the team bits are added to the flags already
    // there.
    matchSettings.entries[0].options = 3 << kOptionHandicapShift;
    matchSettings.entries[0].slotFlags |= 2 << kSlotTeamShift;
    scene = new SceneStandIn();
    manager = new Nubi::Manager(scene, 1, 2);
    // The pointer is not kept here; code that needs the mode gets it from currentMode().
    new Nubi::GameMode::Nubi2Mode(scene);
    manager->setupMatch();

    Nubi::Player::NubiPlayerBase* human = player(0);
    Nubi::Player::NubiPlayerBase* computer = player(1);
    // Stops the test here if either slot is empty, as the lines below dereference both players.
    ASSERT_TRUE(human && computer);
    EXPECT_NE(dynamic_cast<Nubi::Field::NubiFieldClassic*>(human->getField()), nullptr);
    EXPECT_NE(human->getNextQueue(), nullptr);
    EXPECT_NE(human->getScore(), nullptr);
    EXPECT_NE(human->getGauge(0), nullptr);
    EXPECT_EQ(human->getGauge(1), nullptr);
    EXPECT_EQ(human->chainPowerStep, 32u);
    EXPECT_EQ(human->getTeam(), 2 + 3) << "an entry team counts from 3";
    EXPECT_EQ(computer->getTeam(), 1);
    EXPECT_EQ(static_cast<Nubi::Score::Base*>(human->getScore())->handicapLevel, 3);

    // A human gets the plain operator and no think; a computer entry the computer operator.
    EXPECT_EQ(typeid(*human->getOperator()), typeid(Nubi::Operate::NubiOperateBase));
    // typeid compares the exact class of the object, so a class derived from the expected one
    // would not match, as it would with dynamic_cast.
    EXPECT_EQ(typeid(*computer->getOperator()), typeid(Nubi::Operate::Com));
    EXPECT_FALSE(human->isComputer());
    EXPECT_EQ(human->getThink(), nullptr);
    EXPECT_TRUE(computer->isComputer());
    EXPECT_NE(computer->getThink(), nullptr);
    EXPECT_EQ(human->getInput()->getDeviceIndex(), 0u);
    EXPECT_EQ(computer->getInput()->getDeviceIndex(), 1u);

    // Both get the chain simulator and the chain seed; only the human the chain-hint search.
    EXPECT_NE(human->getChainSimulator(), nullptr);
    EXPECT_NE(computer->getChainSimulator(), nullptr);
    EXPECT_NE(human->getChainSeed(), nullptr);
    EXPECT_NE(computer->getChainSeed(), nullptr);
    EXPECT_NE(human->getEntertainment(), nullptr);
    EXPECT_EQ(computer->getEntertainment(), nullptr);
}

TEST_F(PlayerFactory, RosterGamesReadTheEntrysInputSlot)
{
    matchSetupLocal(1, 2, 0);
    matchSettings.sceneKind = SceneKind::Roster;
    // Neither value equals its player's slot number, so a device index taken from the slot, as in
    // the local game above, would fail the checks.
    matchSettings.entries[0].inputSlot = 3;
    matchSettings.entries[1].inputSlot = 2;
    scene = new SceneStandIn();
    manager = new Nubi::Manager(scene, 1, 2);
    new Nubi::GameMode::Nubi2Mode(scene);
    manager->setupMatch();
    EXPECT_EQ(player(0)->getInput()->getDeviceIndex(), 3u);
    EXPECT_EQ(player(1)->getInput()->getDeviceIndex(), 2u);
}

TEST_F(PlayerFactory, BlazePlayersGetTwoGauges)
{
    build(2, 0);
    Nubi::Player::NubiPlayerBase* p = player(0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<Nubi::Player::BlazePlayer*>(p), nullptr);
    EXPECT_NE(p->getGauge(0), nullptr);
    EXPECT_NE(p->getGauge(1), nullptr);
    EXPECT_EQ(p->chainPowerStep, 0u);
}

TEST_F(PlayerFactory, ASubstituteHumanGetsAThinkFromEntrySettingsAndComOperatorsReplaceTheOperator)
{
    build(2);
    Nubi::Player::NubiPlayerBase* p = player(0);
    Nubi::GameMode::Base* mode = Nubi::GameMode::currentMode();
    ASSERT_TRUE(p && mode);
    mode->applyEntrySettings(*p);
    EXPECT_EQ(p->getThink(), nullptr) << "a human entry without the substitute mark";
    // Only this bit changes between the two applyEntrySettings calls, so the think that appears
    // comes from the mark.
    matchSettings.entries[0].keyLayout |= kKeySubstitute;
    mode->applyEntrySettings(*p);
    EXPECT_NE(p->getThink(), nullptr);
    mode->makeComOperators(*p);
    EXPECT_EQ(typeid(*p->getOperator()), typeid(Nubi::Operate::Com));
    // The new operator steps the player's pieces as before.
    manager->start();
    for (int i = 0; i < 60; ++i) manager->update();
    EXPECT_TRUE(p->getOperator()->isActive());
}

// An in-match exchange in which this cabinet owns slot 0 and the other cabinet slot 1.
class SlotZeroHere : public Nubi::NetPlay::IMessageExchange {
public:
    // No input ever arrives through this exchange and pushed input is dropped. That is enough
    // here, as the test only builds players and never updates the match.
    void processPlayerMessages(int) override {}
    bool isStateSyncMode() const override { return false; }
    int getMode() const override { return 1; }
    int getLinkSlot() const override { return 0; }
    bool isOwnedHere(int slot) const override { return slot == 0; }
    bool isSlotEmpty(int) const override { return false; }
    void pushInput(int, uint8_t) override {}
    bool readInput(int, uint8_t*) override { return false; }
    bool hasSentEnd(int) const override { return false; }
    void sendInputsNow() override {}
};

// The chain-hint search is for the person at this cabinet: in a network match the copy of the
// player who plays on the other cabinet gets none, in both rule families.
TEST_F(PlayerFactory, TheCopyOfAPlayerOnTheOtherCabinetGetsNoChainHintSearch)
{
    for (const int rule : {1, 0}) {
        SCOPED_TRACE(rule);
        // Static, so the registered pointer stays valid however the test body is left.
        static SlotZeroHere exchange;
        Nubi::NetPlay::setMessageExchange(&exchange);
        Nubi::NetPlay::setExchangeRunning(true);
        build(2, rule);
        ASSERT_TRUE(player(0) && player(1));
        EXPECT_FALSE(player(0)->isRemote());
        EXPECT_TRUE(player(1)->isRemote());
        EXPECT_NE(player(0)->getEntertainment(), nullptr);
        EXPECT_EQ(player(1)->getEntertainment(), nullptr);
        // Each rule needs a fresh match, so the fixture is taken down and set up again by hand.
        // The match ends while the exchange is still registered, and the closing SetUp leaves a
        // fixture for the framework's own TearDown.
        TearDown();
        Nubi::NetPlay::setExchangeRunning(false);
        Nubi::NetPlay::setMessageExchange(nullptr);
        SetUp();
    }
}

} // namespace

} // namespace player_factory_test
