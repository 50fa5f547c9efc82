#include "PlayerHarness.h"

#include "online/NetworkManager.h"
#include "support/RecordingNetworkManager.h"

#include <deque>
#include <memory>

namespace network_operator_test {

// The operator of a match that runs the message exchange: the owner of a slot sends the
// commands of every frame, the other machines replay them and wait for them.

namespace {

class FakeExchange : public Nubi::NetPlay::IMessageExchange {
public:
    void processPlayerMessages(int slot) override { ++processed[slot & 3]; }
    bool isStateSyncMode() const override { return false; }
    int getMode() const override { return 1; }
    int getLinkSlot() const override { return 0; }
    bool isOwnedHere(int slot) const override { return slot == 0; }
    bool isSlotEmpty(int) const override { return false; }
    void pushInput(int slot, uint8_t command) override { pushed[slot & 3].push_back(command); }
    bool readInput(int slot, uint8_t* command) override
    {
        auto& q = incoming[slot & 3];
        if (q.empty()) return false;
        *command = q.front();
        q.pop_front();
        return true;
    }
    bool hasSentEnd(int slot) const override { return ended[slot & 3]; }
    int waitLimit() const override { return 30; }
    void sendInputsNow() override { ++sendNow; }

    std::deque<uint8_t> incoming[4];
    std::vector<uint8_t> pushed[4];
    bool ended[4] = {};
    int processed[4] = {};
    int sendNow = 0;
};

class NetworkOperator : public PlayerHarness {
protected:
    void SetUp() override
    {
        PlayerHarness::SetUp();
        Nubi::NetPlay::setMessageExchange(&exchange);
        saved = networkManager;
        networkManager = &net;
        local = addPlayer<Nubi::Operate::Network>(0);
        remote = addPlayer<Nubi::Operate::Network>(1);
        startAll();
    }
    void TearDown() override
    {
        Nubi::NetPlay::setMessageExchange(nullptr);
        networkManager = saved;
        PlayerHarness::TearDown();
    }

    Nubi::Operate::Network* op(Nubi::Player::NubiPlayerBase* p)
    {
        return static_cast<Nubi::Operate::Network*>(p->getOperator());
    }

    // Frames until the remote player's piece is in play, feeding it empty commands.
    void bringRemotePieceIn()
    {
        for (int i = 0; i < 200 && !remote->getOperator()->isActive(); ++i) {
            exchange.incoming[1].push_back(0);
            frame();
        }
        exchange.incoming[1].clear();
    }

    FakeExchange exchange;
    support::RecordingNetworkManager net;
    NetworkManager* saved = nullptr;
    Nubi::Player::NubiPlayer* local = nullptr;
    Nubi::Player::NubiPlayer* remote = nullptr;
};

} // namespace

TEST_F(NetworkOperator, OwnerPushesTheCommandsOfEveryFrame)
{
    for (int i = 0; i < 200 && !local->getOperator()->isActive(); ++i) frame();
    ASSERT_TRUE(local->getOperator()->isActive());
    exchange.pushed[0].clear();
    press(0, ::Input::kButtonRight);
    frame();
    frame();
    ASSERT_EQ(exchange.pushed[0].size(), 2u);
    EXPECT_EQ(exchange.pushed[0][0] & Nubi::Input::kCommandRight, Nubi::Input::kCommandRight);
    EXPECT_GT(exchange.processed[0], 0);
    EXPECT_TRUE(exchange.pushed[1].empty()) << "a slot owned elsewhere sends nothing from here";
}

TEST_F(NetworkOperator, RemotePlayerReplaysTheOwnersBytes)
{
    bringRemotePieceIn();
    ASSERT_TRUE(remote->getOperator()->isActive());
    const int column = remote->getOperator()->getColumn();
    // The local pad says left; the owner's byte says right.
    press(1, ::Input::kButtonLeft);
    exchange.incoming[1].push_back(Nubi::Input::kCommandRight);
    frame();
    EXPECT_EQ(remote->getOperator()->getColumn(), column + 1);
    EXPECT_EQ(op(remote)->getWaitCounter(), 0);
}

TEST_F(NetworkOperator, MissingByteRollsTheFieldBackAndWaitsThenAbortsOnce)
{
    bringRemotePieceIn();
    const float before = op(remote)->getY() + op(remote)->fallStep;
    for (int i = 0; i < 29; ++i) frame();
    EXPECT_EQ(op(remote)->getWaitCounter(), 29);
    EXPECT_FLOAT_EQ(op(remote)->getY() + op(remote)->fallStep, before) << "the piece waits for its byte";
    EXPECT_EQ(net.abortCalls, 0u);
    frame();
    EXPECT_EQ(net.abortCalls, 1u);
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(net.abortCalls, 1u) << "one abort";
    // The byte arrives: play goes on.
    exchange.incoming[1].push_back(0);
    frame();
    EXPECT_EQ(op(remote)->getWaitCounter(), 0);
}

TEST_F(NetworkOperator, SkipByteLetsAFramePassAndTheEndMessageStillWaitsForTheBytes)
{
    bringRemotePieceIn();
    // The classic pieces fall in whole cells: the fall step shows the progress.
    auto progress = [&] { return op(remote)->getY() + op(remote)->fallStep; };
    const float before = progress();
    exchange.incoming[1].push_back(Nubi::Operate::Network::kSkipStep);
    frame();
    EXPECT_FLOAT_EQ(progress(), before);
    EXPECT_EQ(op(remote)->getWaitCounter(), 0);
    // The owner's end message may overtake its last bytes: the copy still waits for them,
    // so it plays exactly what its owner played.
    exchange.ended[1] = true;
    frame();
    EXPECT_FLOAT_EQ(progress(), before) << "a missing byte is waited for, not taken as none";
    EXPECT_EQ(op(remote)->getWaitCounter(), 1);
    exchange.incoming[1].push_back(0);
    frame();
    EXPECT_GT(progress(), before);
    EXPECT_EQ(op(remote)->getWaitCounter(), 0);
}

// The replay of the match keeps the skipped frame, so that its playback skips it too.
TEST_F(NetworkOperator, SkipByteIsRecordedInTheReplay)
{
    struct Port : Nubi::Replay::IReplayPort {
        bool isPlaying() const override { return false; }
        bool isRecording() const override { return true; }
        uint8_t playbackCommands(int) override { return 0; }
        void recordCommands(int slot, uint8_t c) override
        {
            if (slot == 1) recorded.push_back(c);
        }
        std::vector<uint8_t> recorded;
    } port;
    bringRemotePieceIn();
    Nubi::Replay::setReplayPort(&port);
    for (uint8_t b : {uint8_t(0), Nubi::Operate::Network::kSkipStep, uint8_t(Nubi::Input::kCommandRight)})
        exchange.incoming[1].push_back(b);
    frame();
    frame();
    frame();
    Nubi::Replay::setReplayPort(nullptr);
    const std::vector<uint8_t> expected = {0, Nubi::Replay::IReplayPort::kSkippedStep, Nubi::Input::kCommandRight};
    EXPECT_EQ(port.recorded, expected);
}

TEST_F(NetworkOperator, NewPieceCountsSerialsAndLockSendsAtOnce)
{
    for (int i = 0; i < 200 && !local->getOperator()->isActive(); ++i) frame();
    EXPECT_EQ(op(local)->getPieceSerial(), 1);
    EXPECT_EQ(op(local)->getRemoteFrame(), local->getFrame());
    press(0, ::Input::kButtonDown);
    for (int i = 0; i < 200 && local->getOperator()->getPieceCounter() == 0; ++i) frame();
    EXPECT_EQ(local->getOperator()->getPieceCounter(), 1u);
    EXPECT_EQ(exchange.sendNow, 1);
}

TEST_F(NetworkOperator, AStepWithoutAPieceInPlayReadsNoByte)
{
    // The owner sends a byte only for a step that reads commands; a copy stepped while its
    // piece is not in play must leave the next byte for the step that uses it.
    ASSERT_FALSE(remote->getOperator()->isActive());
    exchange.incoming[1].push_back(Nubi::Input::kCommandRight);
    EXPECT_FALSE(op(remote)->step());
    ASSERT_EQ(exchange.incoming[1].size(), 1u);
    EXPECT_EQ(op(remote)->getWaitCounter(), 0);
}

} // namespace network_operator_test

namespace network_operator_test {

// The drop guide helps the person at this cabinet: the field of the slot played on the other
// cabinet shows none, whatever this cabinet's option says.
TEST_F(NetworkOperator, OnlyTheSlotPlayedHereShowsTheDropGuide)
{
    // Running only for this test, also when it stops at a failed check.
    struct Running {
        Running() { Nubi::NetPlay::setExchangeRunning(true); }
        ~Running() { Nubi::NetPlay::setExchangeRunning(false); }
    };
    auto running = std::make_unique<Running>();
    EXPECT_FALSE(local->isRemote());
    EXPECT_TRUE(remote->isRemote());
    for (int i = 0; i < 200 && !local->getOperator()->isActive(); ++i) frame();
    bringRemotePieceIn();
    ASSERT_TRUE(local->getOperator()->isActive());
    ASSERT_TRUE(remote->getOperator()->isActive());
    exchange.incoming[1].push_back(0);
    frame();
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(local->getOperator()->getPiece(i)->getGuideY(), 0.0f) << "blob " << i;
        EXPECT_LT(remote->getOperator()->getPiece(i)->getGuideY(), 0.0f) << "blob " << i;
    }
    running.reset();
    EXPECT_FALSE(remote->isRemote()) << "with no exchange running every slot is played here";
}

} // namespace network_operator_test
