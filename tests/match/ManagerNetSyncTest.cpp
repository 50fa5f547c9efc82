// The manager's network run checks (lead hysteresis) and the halt agreement through the
// message exchange.

#include "runtime/SceneId.h"
#include "support/RecordingNetworkManager.h"
#include "MatchFixture.h"

#include "formats/PeerPacketWriter.h"
#include "match/NetPlay.h"
#include "support/NetPlayLoop.h"

namespace manager_net_sync_test {

namespace {

class ManagerNetSync : public ManagerFixture {};

// The message exchange of this machine (slot 0) with its peers behind a loop matching object.
struct LoopExchange {
    LoopExchange(int playerCount, int mode, uint16_t slot2Flags, uint16_t slot3Flags)
        : exchange(nullptr, mode, configure(playerCount, slot2Flags, slot3Flags))
    {
    }
    Nubi::NetPlay::ExchangeConfig configure(int playerCount, uint16_t slot2Flags, uint16_t slot3Flags)
    {
        Nubi::NetPlay::ExchangeConfig config;
        config.playerCount = playerCount;
        config.localSlot = 0;
        config.slotFlags[2] = slot2Flags;
        config.slotFlags[3] = slot3Flags;
        config.matching = &matching;
        config.network = &network;
        config.hooks = &hooks;
        return config;
    }
    support::LoopMatching matching;
    support::RecordingNetworkManager network;
    Nubi::NetPlay::ManagerHooks hooks;
    Nubi::NetPlay::Exchange exchange;
};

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
    manager->setMatchKind(MatchKind::Network);
    // Held once more than 30 ahead; runs again only at 22 or less.
    runTable(manager, player(0), {{1030, true}, {1031, false}, {1025, false}, {1023, false}, {1022, true}, {1030, true}});
    EXPECT_EQ(manager->getLeadMask(0), 0);
    manager->setMatchKind(MatchKind::Ordinary);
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
    // Slots 2 and 3 are computer players, in the match settings and as players.
    for (int slot : {2, 3}) {
        matchSettings.entries[slot].slotFlags = static_cast<uint16_t>(matchSettings.entries[slot].slotFlags | 0x08);
        player(slot)->setComputer(true);
    }
    // Slot 1's human is out: one human is left in play, so the computers are to be halted.
    lose(1, 600);
    ASSERT_TRUE(player(1)->hasLost());
    LoopExchange loop(4, 0, 0x08, 0x08);
    support::LoopMatching& matching = loop.matching;
    Nubi::NetPlay::Exchange& exchange = loop.exchange;

    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltRequested);
    // Without the network manager's internet link nobody is waited for.
    EXPECT_FALSE(manager->isHaltPending());
    manager->setHaltFrame(700);
    manager->netPlayHaltStep();
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltCatchingUp);
    EXPECT_EQ(exchange.haltProposal(0), 702u);
    manager->netPlayHaltStep();
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltCatchingUp) << "slot 1's machine has not proposed yet";
    EXPECT_FALSE(manager->isHalted());

    const Nubi::NetPlay::Message halt = Nubi::NetPlay::buildHaltFrame(1, 650);
    matching.deliver(1, {halt.bytes, halt.bytes + halt.length});
    EXPECT_EQ(exchange.haltProposal(1), 652u);
    manager->netPlayHaltStep();
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltDone);
    EXPECT_EQ(manager->getHaltFrame(), 651u);
    EXPECT_TRUE(manager->isHalted());
    EXPECT_TRUE(player(2)->isHalted());
    EXPECT_TRUE(player(3)->isHalted());
    // Their fields are asked to end, so the game counts them out.
    EXPECT_TRUE(player(2)->getField()->isOverRequested());
    EXPECT_TRUE(player(3)->getField()->isOverRequested());
    EXPECT_EQ(exchange.haltProposal(0), 0u);
    // Done stays done.
    manager->requestHalt(false);
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltDone);
}

TEST_F(ManagerNetSync, WithNoHumanLeftEveryComputerButTheStrongestIsHalted)
{
    struct Case {
        uint16_t comFlags[4];
        int keeps;
    };
    const uint16_t strength9 = 9 << kComStrengthShift;
    const Case cases[] = {
        {{3 << kComStrengthShift, strength9, 5 << kComStrengthShift, strength9}, 1},  // a tie: slot order
        {{3 << kComStrengthShift, strength9, kComStrongest, strength9}, 2},           // top level first
        {{0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keeps);
        build(4);
        for (int slot = 0; slot < 4; ++slot) {
            matchSettings.entries[slot].slotFlags = static_cast<uint16_t>(matchSettings.entries[slot].slotFlags | 0x08);
            matchSettings.entries[slot].comFlags = c.comFlags[slot];
            player(slot)->setComputer(true);
        }
        EXPECT_TRUE(manager->haltComputerPlayers(true)) << "the probe only answers";
        EXPECT_FALSE(manager->isHalted());
        manager->haltComputerPlayers(false);
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(player(slot)->isHalted(), slot != c.keeps) << "slot " << slot;
    }
}

TEST_F(ManagerNetSync, HaltWithoutComputersIsDoneAtOnce)
{
    build(2);
    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltDone);
    EXPECT_FALSE(manager->isHaltPending());
}

// With the message exchange a halt is only requested while a computer is still in play: one
// that has already lost needs no agreement, so the halt is done at once.
class HaltWithExchange : public ManagerFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(HaltWithExchange, OnlyComputersInPlayAreHalted)
{
    const bool computerLost = GetParam();
    build(3);
    matchSettings.entries[2].slotFlags = static_cast<uint16_t>(matchSettings.entries[2].slotFlags | 0x08);
    player(2)->setComputer(true);
    if (computerLost) {
        lose(2, 400);
        ASSERT_TRUE(player(2)->hasLost());
    }
    LoopExchange loop(3, 0, 0x08, 0);
    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), computerLost ? Nubi::Manager::kHaltDone : Nubi::Manager::kHaltRequested);
}

INSTANTIATE_TEST_SUITE_P(ComputerLost, HaltWithExchange, ::testing::Bool());

TEST_F(ManagerNetSync, HaltRequestOffReturnsToNone)
{
    build(3);
    matchSettings.entries[2].slotFlags = static_cast<uint16_t>(matchSettings.entries[2].slotFlags | 0x08);
    player(2)->setComputer(true);
    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltRequested);
    manager->requestHalt(false);
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltNone);
}

} // namespace

namespace {

// The status records of an internet match without the message exchange.
class StatusMatching : public BaseMatching {
public:
    bool isSyncFrameReady() override { return true; }
    bool isGameLinkOpen() const override { return linkUp; }
    bool isNetworkMatchRunning() const override { return true; }
    void setOwnHaltStatus(uint8_t status) override { own = status; }
    uint8_t peerHaltStatus(int slot) const override { return slot >= 0 && slot < 4 ? peers[slot] : 0; }
    bool linkUp = true;
    uint8_t own = 0xEE;
    uint8_t peers[4] = {};
};

class ManagerStatusHalt : public ManagerFixture {
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        previous = networkManager;
        net.phase = 1;
        net.connectionOpen = 1;
        net.connectionKind = NetworkManager::kConnectionInternet;
        net.matching = &matching;
    }
    // The players are built with plain input sources (nothing queued), then the link opens.
    void connect() { networkManager = &net; }
    void TearDown() override
    {
        networkManager = previous;
        ManagerFixture::TearDown();
    }
    // Slot 0 this machine's human, slot 1 a remote human, slot 2 a computer player.
    void buildWithComputer()
    {
        build(3);
        matchSettings.entries[2].slotFlags = static_cast<uint16_t>(matchSettings.entries[2].slotFlags | 0x08);
        player(2)->setComputer(true);
    }
    support::RecordingNetworkManager net;
    NetworkManager* previous = nullptr;
    StatusMatching matching;
};

TEST_F(ManagerStatusHalt, RequestSetsTheStatusByteByWhetherComputersPlay)
{
    build(2);
    connect();
    ASSERT_TRUE(Nubi::Manager::isInternetMatch());
    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltDone) << "no computer to halt: done at once";
    EXPECT_EQ(matching.own, 255);
    manager->requestHalt(false);
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltDone) << "done stays done";
}

TEST_F(ManagerStatusHalt, AgreementStepsThroughTheStatusBytesOfTheRemoteHumans)
{
    buildWithComputer();
    connect();
    lose(0, 500);  // the local human is out; one human is left in play
    EXPECT_TRUE(manager->mayRequestHalt());
    manager->requestHalt(true);
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltRequested);
    EXPECT_TRUE(manager->isHaltPending()) << "the peers are waited for";
    EXPECT_EQ(matching.own, 0);
    EXPECT_FALSE(manager->mayRequestHalt()) << "an agreement is already running";

    struct Step {
        uint8_t peerStatus;
        int state;
        uint8_t own;
    };
    // State 1 goes to 2 on the first step of an open link; then 2 -> 3 -> 4 -> 5.
    manager->netHaltStep();
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltCatchingUp);
    const Step steps[] = {
        {0, 3, 1},  // caught up: announce 1
        {0, 3, 1},  // the peer has not answered
        {1, 4, 2},  // it has: acknowledge with 2
        {1, 4, 2},  // waiting for the peer's 2
        {2, 5, 0},  // both agreed: halt
    };
    for (const Step& s : steps) {
        matching.peers[1] = s.peerStatus;
        manager->netHaltStep();
        EXPECT_EQ(manager->getHaltState(), s.state) << int(s.peerStatus);
        EXPECT_EQ(matching.own, s.own) << int(s.peerStatus);
    }
    EXPECT_TRUE(manager->isHalted());
    EXPECT_FALSE(manager->isHaltPending()) << "the agreement is done";
    EXPECT_TRUE(player(2)->isHalted());
    EXPECT_TRUE(player(2)->getField()->isOverRequested());
    EXPECT_EQ(manager->getHaltFrame(), player(2)->getFrame());
}

TEST_F(ManagerStatusHalt, FallingBehindStartsOverAndAPeerThatGivesUpEndsTheAgreement)
{
    buildWithComputer();
    connect();
    lose(0, 500);
    manager->requestHalt(true);
    manager->netHaltStep();  // 1 -> 2
    manager->netHaltStep();  // 2 -> 3
    ASSERT_EQ(manager->getHaltState(), Nubi::Manager::kHaltOffered);
    // A player behind a confirmed frame: not caught up.
    player(0)->setConfirmedFrame(player(1)->getFrame() + 5);
    matching.peers[1] = 1;
    manager->netHaltStep();
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltCatchingUp);
    EXPECT_EQ(matching.own, 0);
    // A link that is down holds the agreement where it is.
    matching.linkUp = false;
    manager->netHaltStep();
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltCatchingUp);
    matching.linkUp = true;
    matching.peers[1] = 255;
    manager->netHaltStep();
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltDone);
    EXPECT_FALSE(manager->isHalted()) << "given up, not halted";
}

TEST_F(ManagerStatusHalt, ReceiveHoldsEveryPlayerWhileARequestedHaltWaitsForTheLink)
{
    buildWithComputer();
    connect();
    manager->start();
    ASSERT_TRUE(manager->isRunning());
    EXPECT_TRUE(manager->netReceive());
    matching.linkUp = false;
    manager->requestHalt(true);
    ASSERT_EQ(manager->getHaltState(), Nubi::Manager::kHaltRequested);
    EXPECT_FALSE(manager->netReceive());
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(player(slot)->stepEnabled, 0) << slot;
    matching.linkUp = true;
    EXPECT_TRUE(manager->netReceive());
    EXPECT_EQ(manager->getHaltState(), Nubi::Manager::kHaltCatchingUp);
}

} // namespace

// Over the exchange records a game decided here is settled only once every remote person's
// confirmed frame has come up to the deciding frame, and a survivor's to five frames past
// it (the frames its own cabinet needs to decide the game alike); the local person's and the
// computers' frames are this cabinet's own.
TEST_F(ManagerStatusHalt, AGameSettlesOnceTheRemotePeoplesConfirmedFramesReachTheDecision)
{
    struct Case {
        const char* what;
        int loser;                // slot 0 is this cabinet's person, slot 1 a remote one
        uint32_t confirmed;       // the remote person's confirmed frame
        bool settled;
    };
    const Case cases[] = {
        {"remote loser short of the loss", 1, 399, false},
        {"remote loser at the loss", 1, 400, true},
        {"remote survivor four frames past", 0, 404, false},
        {"remote survivor five frames past", 0, 405, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        networkManager = previous;
        taskSystemTerm();
        taskSystemInit();
        buildWithComputer();
        connect();
        ASSERT_TRUE(Nubi::Manager::isInternetMatch());
        manager->start();
        const int winner = 1 - c.loser;
        lose(c.loser, 400);
        lose(2, 300);
        player(winner)->frameCounter = 410;
        ASSERT_TRUE(manager->decide(false));
        ASSERT_EQ(manager->getDecisionFrame(), 400u);
        player(winner)->phase = Nubi::Player::kPhaseWon;
        player(2)->setConfirmedFrame(0);
        player(0)->setConfirmedFrame(0);
        player(1)->setConfirmedFrame(c.confirmed);
        EXPECT_EQ(manager->areAllPlayersSettled(), c.settled);
        // Outside an internet match the fields alone settle it.
        networkManager = previous;
        EXPECT_TRUE(manager->areAllPlayersSettled());
    }
}

namespace {

TEST_F(ManagerNetSync, ARemotePlayerBehindTheLeaderCatchesUpFourStepsATick)
{
    build(2);
    LoopExchange loop(2, 1, 0x200, 0x200);
    support::LoopMatching& matching = loop.matching;
    Nubi::NetPlay::Exchange& exchange = loop.exchange;
    manager->start();
    // Slot 1's owner sent twenty frames of no command and has played 200 frames.
    const std::vector<uint8_t> packet =
        Formats::inputBufferPacket(1, 0, exchange.inputGeneration(), 0, 1, std::vector<uint8_t>(20, 0));
    Nubi::NetPlay::Message m;
    ASSERT_TRUE(Nubi::NetPlay::buildInputPacket(1, 200, packet.data(), packet.size(), m));
    matching.deliver(1, {m.bytes, m.bytes + m.length});
    ASSERT_TRUE(exchange.inputs().hasUnread(1));

    // The local player leads by more than the lead of 30 frames, so it waits this tick.
    player(0)->setFrame(131);
    player(1)->setFrame(90);
    manager->stepPlayers();
    EXPECT_EQ(player(0)->getFrame(), 131u);
    EXPECT_EQ(player(1)->getFrame(), 94u) << "the remote player once and three times more";
    // Level with the leader, it steps once a tick.
    player(1)->setFrame(player(0)->getFrame());
    const uint32_t before = player(1)->getFrame();
    manager->stepPlayers();
    EXPECT_EQ(player(1)->getFrame(), before + 1);
}

// A copy of a player run on another cabinet never plays past the frame its owner reported
// (the frame field of the owner's input packets), so it cannot run ahead of a decision its
// owner makes; and no player in play runs more than the lead of 30 frames ahead of another.
TEST_F(ManagerNetSync, ACopyStopsAtItsOwnersFrameAndAPlayerWaitsAtTheLeadLimit)
{
    build(2);
    LoopExchange loop(2, 1, 0x200, 0x200);
    support::LoopMatching& matching = loop.matching;
    Nubi::NetPlay::Exchange& exchange = loop.exchange;
    manager->start();
    auto report = [&](uint32_t ownerFrame) {
        // Ten frames of no command.
        const std::vector<uint8_t> packet =
            Formats::inputBufferPacket(1, 0, exchange.inputGeneration(), 0, 1, std::vector<uint8_t>(10, 0));
        Nubi::NetPlay::Message m;
        ASSERT_TRUE(Nubi::NetPlay::buildInputPacket(1, ownerFrame, packet.data(), packet.size(), m));
        matching.deliver(1, {m.bytes, m.bytes + m.length});
    };
    report(3);
    EXPECT_EQ(exchange.ownerFrame(1), 3u);
    // Every tick up to the lead moves the local player on: a line slower than the copy's
    // owner holds nobody back until the lead is used up.
    for (uint32_t tick = 1; tick <= 33; ++tick) {
        manager->stepPlayers();
        ASSERT_EQ(player(0)->getFrame(), tick) << "the local player waited under the lead";
        ASSERT_FALSE(player(0)->isStalled()) << tick;
    }
    for (int i = 0; i < 12; ++i) manager->stepPlayers();
    EXPECT_EQ(player(1)->getFrame(), 3u) << "the copy waits at its owner's frame";
    EXPECT_EQ(player(0)->getFrame(), 33u) << "the local player waits 30 frames ahead";
    EXPECT_TRUE(player(1)->isStalled());
    EXPECT_TRUE(player(0)->isStalled());
    report(2);  // an older packet that came late changes nothing
    EXPECT_EQ(exchange.ownerFrame(1), 3u);
    report(5);
    manager->stepPlayers();
    EXPECT_EQ(player(1)->getFrame(), 5u) << "it catches up to its owner's frame, not further";
    EXPECT_EQ(player(0)->getFrame(), 33u) << "slot 0 steps before the copy catches up this tick";
    for (int i = 0; i < 5; ++i) manager->stepPlayers();
    EXPECT_EQ(player(1)->getFrame(), 5u);
    EXPECT_EQ(player(0)->getFrame(), 35u);
    // A copy whose field has lost plays out its fall without its owner (who may have left
    // the game already), and holds nobody back any more.
    player(1)->getField()->lose();
    ASSERT_TRUE(player(1)->hasLost());
    for (int i = 0; i < 3; ++i) manager->stepPlayers();
    EXPECT_GT(player(1)->getFrame(), 5u);
    EXPECT_GT(player(0)->getFrame(), 35u);
    // A new game starts from frame 0 again.
    exchange.resetInputs();
    EXPECT_EQ(exchange.ownerFrame(1), 0u);
}

// The peer's player never runs more than 30 frames ahead of its copy of the local player,
// which never passes the local player: a packet carrying a later frame cannot come from a
// sound peer and is refused whole, never kept.
TEST_F(ManagerNetSync, APeersInputFramesBeyondTheLeadAreRefusedWhole)
{
    build(2);
    LoopExchange loop(2, 1, 0x200, 0x200);
    support::LoopMatching& matching = loop.matching;
    Nubi::NetPlay::Exchange& exchange = loop.exchange;
    manager->start();
    auto send = [&](uint32_t first, size_t count) {
        const std::vector<uint8_t> packet =
            Formats::inputBufferPacket(first, 0, exchange.inputGeneration(), 0, 1, std::vector<uint8_t>(count, 0));
        Nubi::NetPlay::Message m;
        ASSERT_TRUE(Nubi::NetPlay::buildInputPacket(1, first + static_cast<uint32_t>(count) - 1, packet.data(),
                                                    packet.size(), m));
        matching.deliver(1, {m.bytes, m.bytes + m.length});
    };
    using Drop = Nubi::NetPlay::Exchange::Drop;
    // The local player plays frame 41 this tick (21 ahead of the copy): a peer may reach 71.
    player(0)->setFrame(40);
    player(1)->setFrame(20);
    manager->stepPlayers();
    ASSERT_EQ(player(0)->getFrame(), 41u);
    ASSERT_EQ(exchange.getReceiveCeiling(), 71u);

    send(1, 72);
    EXPECT_EQ(exchange.dropCount(Drop::kBeyondLead), 1u);
    EXPECT_EQ(exchange.inputs().channel(1)->written, 0u) << "not even the frames below the limit are kept";
    EXPECT_FALSE(exchange.inputs().hasUnread(1));

    send(1, 71);
    EXPECT_EQ(exchange.dropCount(Drop::kBeyondLead), 1u);
    EXPECT_EQ(exchange.inputs().channel(1)->written, 71u);

    // Out of play, the local player bounds nobody: the peer may run on as far as it likes.
    player(0)->getField()->lose();
    ASSERT_TRUE(player(0)->hasLost());
    manager->stepPlayers();
    EXPECT_EQ(exchange.getReceiveCeiling(), UINT32_MAX);
    send(72, 90);
    EXPECT_EQ(exchange.inputs().channel(1)->written, 161u);
    EXPECT_EQ(exchange.dropCount(Drop::kBeyondLead), 1u);
    EXPECT_EQ(exchange.totalDrops(), 1u);
}

// Network play only, for the test's length.
struct ExchangeRuns {
    ExchangeRuns() { Nubi::NetPlay::setExchangeRunning(true); }
    ~ExchangeRuns()
    {
        Nubi::NetPlay::setExchangeRunning(false);
        Nubi::NetPlay::setLeadLimit(0);
    }
};

// A lost player decides whether it may collapse on the other player's offset flag. In network
// play that is read as of the lead before the frame, never as this cabinet's copy of the other
// player happens to stand: every cabinet answers the same however far its copy has played, and
// one whose copy has not played that far (only possible past the lead) answers "not known" (the
// tick waits). The frames in the table are those of the read; the deciding player stands the
// lead later.
TEST_F(ManagerNetSync, TheOtherFieldIsReadAsOfTheFrameWhereverItsCopyStands)
{
    build(2);
    ExchangeRuns network;
    Nubi::Field::NubiFieldBase* field1 = player(1)->getField();
    Nubi::Field::NubiFieldBase* field0 = player(0)->getField();
    ASSERT_NE(field1, nullptr);
    ASSERT_NE(field0, nullptr);
    // Slot 1 offsets from frame 100 to frame 109 (cleared on 110), with a 3-chain ending on 110.
    field1->recordSharedState(90);
    field1->offsetFlag = 1;
    field1->recordSharedState(100);
    field1->offsetFlag = 0;
    field1->lastChain = 3;
    field1->recordSharedState(110);
    // Slot 0 offsets from frame 50 on.
    field0->recordSharedState(10);
    field0->offsetFlag = 1;
    field0->recordSharedState(50);
    const uint32_t lead = 45;
    Nubi::NetPlay::setLeadLimit(lead);

    struct Case {
        int slot;
        uint32_t frame;       // the deciding player's frame
        uint32_t otherAt;     // where this cabinet's copy of the other player stands
        int expected;
    };
    const Case cases[] = {
        // Slot 0 plays before slot 1: it sees slot 1 after the frame before its own.
        {0, 105, 103, -1},
        {0, 105, 104, 0},
        {0, 105, 111, 0},
        {0, 105, 400, 0},
        {0, 101, 100, 0},
        {0, 100, 140, 1},
        {0, 111, 110, 1},
        // Slot 1 plays after slot 0: it sees slot 0 after the same frame.
        {1, 50, 49, -1},
        {1, 50, 50, 0},
        {1, 49, 90, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " frame " << c.frame << " other at " << c.otherAt);
        player(c.slot)->setFrame(c.frame + lead);
        player(1 - c.slot)->setFrame(c.otherAt);
        EXPECT_EQ(manager->mayActAt(c.slot, c.frame + lead), c.expected);
        EXPECT_EQ(manager->mayAct(c.slot), c.expected == 1);
    }
    // The last chain of the other player as of the frame.
    Nubi::Field::SharedFieldState state;
    player(1)->setFrame(300);
    ASSERT_EQ(manager->otherFieldAt(0, 110 + lead, &state), 1);
    EXPECT_EQ(state.lastChain, 0);
    ASSERT_EQ(manager->otherFieldAt(0, 111 + lead, &state), 1);
    EXPECT_EQ(state.lastChain, 3);
    // An other player that had lost by then never holds this one back.
    lose(1, 102);
    EXPECT_EQ(manager->mayActAt(0, 103 + lead), 1);
    EXPECT_EQ(manager->mayActAt(0, 102 + lead), 0) << "lost on 102: as of 101 it was still offsetting";
}

// A field that loses in network play takes the choice between its collapse and the lost wait
// on the tick after the loss, on the other player's state as of the lead before the loss
// frame: the same on a cabinet whose copy of the other player trails (the tick waits, undone,
// until it has played that far) as on one whose copy is well past it (and has stopped
// offsetting since). The loss frames in the table are those of the read.
TEST_F(ManagerNetSync, ALostFieldChoosesOnTheOtherPlayersStateAsOfTheLossFrame)
{
    struct Case {
        const char* name;
        uint32_t lossFrame;
        uint32_t otherAt;
        int fieldState;  // after the decision
    };
    const Case cases[] = {
        {"the other offsets at the loss, its copy trails", 105, 101, Nubi::Field::kFieldLostWaiting},
        {"the other offsets at the loss, its copy is past it", 105, 180, Nubi::Field::kFieldLostWaiting},
        {"the other did not offset yet, its copy trails", 95, 80, Nubi::Field::kFieldCollapsing},
        {"the other did not offset yet, its copy offsets now", 95, 105, Nubi::Field::kFieldCollapsing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(2);
        ExchangeRuns network;
        Nubi::Field::NubiFieldBase* field0 = player(0)->getField();
        Nubi::Field::NubiFieldBase* field1 = player(1)->getField();
        field1->recordSharedState(10);
        field1->offsetFlag = 1;
        field1->recordSharedState(100);
        field1->offsetFlag = 0;
        field1->recordSharedState(110);
        const uint32_t lead = Nubi::NetPlay::leadLimit();
        player(1)->setFrame(c.otherAt);
        player(0)->setFrame(c.lossFrame + lead);
        field0->setFieldState(Nubi::Field::kFieldPlaying);
        field0->lose();
        EXPECT_EQ(field0->getFieldState(), Nubi::Field::kFieldLostWaiting) << "no choice on the loss frame";
        // The ticks after: the first one waits while the other's copy has not played the loss frame.
        for (uint32_t tick = 0; tick < 8 && field0->getFieldState() == Nubi::Field::kFieldLostWaiting; ++tick) {
            player(0)->setFrame(c.lossFrame + lead + 1);
            field0->tick();
            if (player(1)->getFrame() < c.lossFrame - 1) {
                EXPECT_EQ(player(0)->getFrame(), c.lossFrame + lead) << "the tick is undone while the other trails";
                player(1)->setFrame(player(1)->getFrame() + 2);
            } else {
                break;
            }
        }
        EXPECT_EQ(field0->getFieldState(), c.fieldState);
        TearDown();
        SetUp();
    }
}

// The winner's declaration ends a lost field (loseByAttack): a collapse, or a field blown away
// after a chain of two links or more. On one cabinet it comes before the lost field's decision
// tick, on the other after it, with the lost player played on some way: both end the field
// alike, as the loss frame decides (the other player's state a lead before it).
TEST_F(ManagerNetSync, ALostFieldEndsAlikeWhetherTheWinnerIsDeclaredBeforeOrAfterItsDecision)
{
    struct Case {
        const char* name;
        uint32_t lossFrame;
        int expected;
    };
    // Slot 1: a 3-link chain from frame 50 on, an offset from 100 to 109, its last chain 0 from 110.
    const Case cases[] = {
        // The decision collapses the field at once (the other was not offsetting).
        {"no offset at the loss, the last chain 3", 95, Nubi::Field::kFieldCollapsing},
        // The field waits for the declaration, which finds the last chain 3 as of the loss.
        {"an offset at the loss, the last chain 3", 105, Nubi::Field::kFieldBlownAway},
    };
    for (const Case& c : cases) {
        for (bool decisionFirst : {true, false}) {
            for (uint32_t playedOn : {0u, 40u}) {
                SCOPED_TRACE(testing::Message() << c.name << (decisionFirst ? ", decided first" : ", declared first")
                                                << ", played on " << playedOn);
                build(2);
                ExchangeRuns network;
                Nubi::Field::NubiFieldBase* field0 = player(0)->getField();
                Nubi::Field::NubiFieldBase* field1 = player(1)->getField();
                field1->recordSharedState(10);
                field1->lastChain = 3;
                field1->recordSharedState(50);
                field1->offsetFlag = 1;
                field1->recordSharedState(100);
                field1->offsetFlag = 0;
                field1->lastChain = 0;
                field1->recordSharedState(110);
                const uint32_t lead = Nubi::NetPlay::leadLimit();
                player(1)->setFrame(400);
                player(0)->setFrame(c.lossFrame + lead);
                field0->setFieldState(Nubi::Field::kFieldPlaying);
                field0->lose();
                ASSERT_EQ(field0->getFieldState(), Nubi::Field::kFieldLostWaiting);
                if (decisionFirst) {
                    player(0)->setFrame(c.lossFrame + lead + 1);
                    field0->tick();
                }
                player(0)->setFrame(c.lossFrame + lead + 1 + playedOn);
                field0->loseByAttack();
                EXPECT_EQ(field0->getFieldState(), c.expected);
                TearDown();
                SetUp();
            }
        }
    }
}

// In a four-player classic match the target points follow how many players are still in play.
// In network play a player counts another out only from the lead after its loss (in slot order,
// as the other field is read): a cabinet whose copy of the loser has already played the loss
// and one whose copy trails give a chain the same garbage. A single cabinet counts a loss at once.
TEST_F(ManagerNetSync, PlayersInPlayAreCountedAsOfTheLeadBeforeTheFrame)
{
    build(4);
    ExchangeRuns network;
    const uint32_t lead = 45;
    Nubi::NetPlay::setLeadLimit(lead);
    lose(0, 100);
    lose(3, 100);
    player(0)->setFrame(100);
    player(3)->setFrame(100);
    struct Case {
        uint32_t frame;  // slot 2's frame
        int expected;
    };
    // Slot 0 plays before slot 2 (out as of the frame 100 + lead), slot 3 after it (one later).
    const Case cases[] = {{100, 4}, {144, 4}, {145, 3}, {146, 2}, {400, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        EXPECT_EQ(manager->countPlayersInPlayAt(2, c.frame), c.expected);
    }
    // The target itself: a third more with four in play, two thirds with two.
    const uint32_t base = player(2)->targetPoints;
    player(1)->setFrame(140);
    player(2)->setFrame(140);
    EXPECT_EQ(player(2)->getTargetPoints(), base * 4 / 3);
    player(1)->setFrame(200);
    player(2)->setFrame(200);
    EXPECT_EQ(player(2)->getTargetPoints(), base * 2 / 3);

    Nubi::NetPlay::setExchangeRunning(false);
    EXPECT_EQ(manager->countPlayersInPlayAt(2, 100), 2) << "a single cabinet counts a loss at once";
}

} // namespace

} // namespace manager_net_sync_test
