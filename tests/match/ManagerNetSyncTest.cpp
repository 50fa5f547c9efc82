// The manager's network run checks (lead hysteresis) and the halt agreement through the
// message exchange.

#include "MatchFixture.h"

#include "match/NetPlay.h"
#include "support/NetPlayLoop.h"

namespace {

class ManagerNetSync : public ManagerFixture {};

struct Step {
    uint32_t frame;
    bool runs;
};

// A local player in sync phase 1 against the remote human's confirmed frame 1000.
void runTable(Nubi::Manager* manager, Nubi::Player::NubiPlayerBase* local, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        local->setFrame(s.frame);
        EXPECT_EQ(manager->mayRunAsLocal(local), s.runs) << "frame " << s.frame;
    }
}

TEST_F(ManagerNetSync, LocalLeadIsHeldWithHysteresisByMatchKind)
{
    build(2);
    manager->setLocalSlot(0);
    manager->setSyncPhase(0, 1);
    player(1)->setConfirmedFrame(1000);
    manager->setMatchKind(2);
    // Held once more than 30 ahead; runs again only at 22 or less.
    runTable(manager, player(0), {{1030, true}, {1031, false}, {1025, false}, {1023, false}, {1022, true}, {1030, true}});
    EXPECT_EQ(manager->getLeadMask(0), 0);
    manager->setMatchKind(0);
    runTable(manager, player(0), {{1200, true}, {1201, false}, {1161, false}, {1160, true}});
    // Sync phase 0 is never held.
    manager->setSyncPhase(0, 0);
    player(0)->setFrame(5000);
    EXPECT_TRUE(manager->mayRunAsLocal(player(0)));
}

TEST_F(ManagerNetSync, ComputerWaitsForSlowerPlayersAndForTheHumansConfirmedFrames)
{
    build(3);
    player(2)->setComputer(true);
    player(0)->setFrame(500);
    player(1)->setFrame(500);
    player(0)->setConfirmedFrame(500);
    player(1)->setConfirmedFrame(470);
    player(2)->setFrame(501);
    EXPECT_FALSE(manager->mayRunAsComputer(player(2))) << "another player's frame is below its own";
    EXPECT_FALSE(manager->mayRunAsWaiting(player(2)));
    player(0)->setFrame(520);
    player(1)->setFrame(520);
    // Slot 1's confirmed frame 470: held above 470 + 30, released at 470 + 22.
    const Step steps[] = {{500, true}, {501, false}, {493, false}, {492, true}, {500, true}};
    for (const Step& s : steps) {
        player(2)->setFrame(s.frame);
        EXPECT_EQ(manager->mayRunAsComputer(player(2)), s.runs) << "frame " << s.frame;
    }
}

TEST_F(ManagerNetSync, AnyPlayerBehindComparesConfirmedFramesWithTheFrameCounter)
{
    build(2);
    player(0)->setFrame(100);
    player(1)->setConfirmedFrame(100);
    EXPECT_FALSE(manager->isAnyPlayerBehind(player(0)));
    player(1)->setConfirmedFrame(101);
    EXPECT_TRUE(manager->isAnyPlayerBehind(player(0)));
}

TEST_F(ManagerNetSync, HaltIsAgreedOnTheEarliestProposalOfTheHumans)
{
    build(4);
    player(2)->setComputer(true);
    player(3)->setComputer(true);
    support::LoopMatching matching;
    NetworkManager network;
    Nubi::NetPlay::ManagerHooks hooks;
    Nubi::NetPlay::ExchangeConfig config;
    config.playerCount = 4;
    config.localSlot = 0;
    config.slotFlags[2] = 0x08;
    config.slotFlags[3] = 0x08;
    config.matching = &matching;
    config.network = &network;
    config.hooks = &hooks;
    Nubi::NetPlay::Exchange exchange(nullptr, 0, config);

    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), 1);
    EXPECT_TRUE(manager->isHaltPending());
    manager->setHaltFrame(700);
    manager->netPlayHaltStep();
    EXPECT_EQ(manager->getHaltState(), 2);
    EXPECT_EQ(exchange.haltProposal(0), 702u);
    manager->netPlayHaltStep();
    EXPECT_EQ(manager->getHaltState(), 2) << "slot 1's machine has not proposed yet";
    EXPECT_FALSE(manager->isHalted());

    const Nubi::NetPlay::Message halt = Nubi::NetPlay::buildHaltFrame(1, 650);
    matching.deliver(1, {halt.bytes, halt.bytes + halt.length});
    EXPECT_EQ(exchange.haltProposal(1), 652u);
    manager->netPlayHaltStep();
    EXPECT_EQ(manager->getHaltState(), 5);
    EXPECT_EQ(manager->getHaltFrame(), 651u);
    EXPECT_TRUE(manager->isHalted());
    EXPECT_TRUE(player(2)->isHalted());
    EXPECT_TRUE(player(3)->isHalted());
    EXPECT_EQ(exchange.haltProposal(0), 0u);
    // Done stays done.
    manager->requestHalt(false);
    EXPECT_EQ(manager->getHaltState(), 5);
}

TEST_F(ManagerNetSync, HaltWithoutComputersIsDoneAtOnce)
{
    build(2);
    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), 5);
    EXPECT_FALSE(manager->isHaltPending());
}

TEST_F(ManagerNetSync, HaltRequestOffReturnsToNone)
{
    build(3);
    player(2)->setComputer(true);
    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), 1);
    manager->requestHalt(false);
    EXPECT_EQ(manager->getHaltState(), 0);
}

} // namespace
