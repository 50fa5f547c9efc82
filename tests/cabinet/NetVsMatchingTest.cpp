// The transit's face of the network manager's internet matching object, over an in-process
// pair of links: matched once the opponent's profile came, ready only once frame sync runs,
// the match opened (with the pending penalty of the rule it is played by) when the slots are
// set up, and the rule of each rule choice.

#include "cabinet/NetVsMatching.h"

#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "online/MatchingInet_Win.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "support/FakeMatchingLink.h"
#include "support/FreshCardPlayer.h"
#include "support/ScopedNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace net_vs_matching_test {
namespace {

void receiveNothing(int, const uint8_t*, size_t, void*) {}

class NetVsMatchingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        support::seatFreshCardPlayer(31);
        matchSettings = MatchSettings{};
        network.connectionKind = NetworkManager::kConnectionInternet;
    }
    void TearDown() override
    {
        network.matching = nullptr;
        arcadePlayState.reset();
        playerTableClear();
    }

    // Both cabinets search with `choice` and are linked; the host is the one the face sees.
    void link(int choice)
    {
        host.reset();
        guest.reset();
        hostLink = support::FakeLink{};
        guestLink = support::FakeLink{};
        host = std::make_unique<MatchingInet_Win>(nullptr, &hostLink);
        guest = std::make_unique<MatchingInet_Win>(nullptr, &guestLink);
        for (MatchingInet_Win* m : {host.get(), guest.get()}) {
            m->start();
            m->setRuleChoice(choice);
            m->update();
        }
        support::linkFakePair(hostLink, guestLink);
        network.matching = host.get();
    }
    void frame()
    {
        host->update();
        guest->update();
    }

    NetworkManager_Win network;
    support::ScopedNetworkManager scoped{&network};
    support::FakeLink hostLink, guestLink;
    std::unique_ptr<MatchingInet_Win> host, guest;
};

TEST_F(NetVsMatchingTest, MatchedOnTheProfileReadyOnlyOnceFrameSyncRuns)
{
    link(1);
    NetVsMatching* face = netVsMatching();
    ASSERT_NE(face, nullptr);
    frame();
    EXPECT_EQ(face->getPlayerCount(), 2);
    EXPECT_FALSE(face->isMatched()) << "linked, but the opponent's profile has not come";
    for (int i = 0; i < 10 && !face->isMatched(); ++i) frame();
    ASSERT_TRUE(face->isMatched());
    EXPECT_FALSE(face->isReady()) << "matched is not ready: frame sync has not started";
    EXPECT_FALSE(host->isMatchOpen());

    host->setReceiveCallback(&receiveNothing, nullptr);
    host->setSecondCallback(&receiveNothing, nullptr);
    ASSERT_TRUE(face->setPlayerSlots(1, 1));
    EXPECT_TRUE(host->isMatchOpen());
    EXPECT_EQ(host->matchingState(), MatchingInet_Win::kUploadAfterBegin) << "the card player's data goes up";
    EXPECT_EQ(playerTable.entries[0].net.onlineFlags & 1, 1) << "the rated match is open";
    EXPECT_EQ(arcadePlayState.searchStep, -1);
    EXPECT_FALSE(face->isReady()) << "the peer has not begun its frame sync yet";
    ASSERT_TRUE(guest->beginMatch(1, 1));
    for (int i = 0; i < 30 && !face->isReady(); ++i) frame();
    EXPECT_TRUE(face->isReady());
    EXPECT_EQ(face->getLocalSlot(), 0);

    face->clearReceiveHandlers();
    EXPECT_EQ(host->secondCallbackFunction(), nullptr) << "both handlers are cleared";
}

TEST_F(NetVsMatchingTest, TheRuleComesFromTheMatchInformationOfEachRuleChoice)
{
    const struct {
        int choice;
        uint32_t generator;
        int rule;  // -1: either, the same on both cabinets
    } cases[] = {{1, 0x00000000u, 1}, {1, 0xFFFFFFFFu, 1}, {2, 0x00000000u, 0}, {2, 0xFFFFFFFFu, 0},
                 {3, 0x00000000u, -1}, {3, 0xFFFFFFFFu, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice * 10 + (c.generator != 0));
        SetUp();
        link(c.choice);
        for (int i = 0; i < 10 && !(host->isPeerProfileReceived() && guest->isPeerProfileReceived()); ++i) frame();
        NetVsMatching* face = netVsMatching();
        ASSERT_NE(face, nullptr);
        ASSERT_TRUE(guest->isPeerProfileReceived());
        randState = c.generator;
        matchSettings.rule = 7;  // whatever the last match left
        ASSERT_TRUE(face->setPlayerSlots(1, 1));
        const uint8_t byte = face->matchRuleByte();
        const int rule = byte == 0 ? 1 : 0;
        if (c.rule >= 0) {
            EXPECT_EQ(rule, c.rule);
        } else {
            MatchingInet_Win::RuleInfo onGuest;
            randState = ~c.generator;
            guest->makeRuleInfo(onGuest);
            EXPECT_EQ(byte, onGuest.rule.bytes[0]) << "the peer draws the same family";
        }
        EXPECT_EQ(matchSettings.rule, rule);
        // The pending penalty is the one of the rule the match is played by.
        EXPECT_EQ(arcadePlayState.cardPlayer.penaltyKind,
                  rule == 1 ? CardPlayerRecord::kPenaltyClassic : CardPlayerRecord::kPenaltyBlaze);
        EXPECT_EQ(face->matchRuleByte(), byte) << "one draw a match";
        TearDown();
    }
}

} // namespace
} // namespace net_vs_matching_test
