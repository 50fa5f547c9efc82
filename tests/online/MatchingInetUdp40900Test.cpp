// Two cabinets matched over the real peer link: the stand-in link server pairs their
// searches, the coturn fixture relays, the matching objects exchange profiles, play a match in
// lock-step with identical frames, and part again. (The link's quality checks run at their
// default interval of a second, so the pairing alone takes several seconds.)

#include "online/MatchingInet_Win.h"

#include "cabinet/ArcadePlayState.h"
#include "kesto/link/LinkMain.h"
#include "kesto/link/LinkMainImpl.h"
#include "online/KestoMatchingLink.h"
#include "online/ReliableChannel.h"
#include "platform/SysThread.h"
#include "runtime/PlayerTable.h"
#include "support/LinkServerStandIn.h"
#include "support/ScopedNetworkManager.h"
#include "support/TurnServerFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace matching_inet_udp_test {
namespace {

constexpr const char* kGameId = "TBLO";

ux::kesto::LinkSetupConfig setupConfig(const char* serial)
{
    ux::kesto::LinkSetupConfig config;
    config.serverUri = "127.0.0.1";
    config.gameId = kGameId;
    config.majorVersion = 1;
    config.minorVersion = 0;
    config.locationId = 77;
    config.countryCode = "JPN";
    config.zentikId = serial;
    config.mainId = "01234567890";
    return config;
}

struct Cabinet {
    std::unique_ptr<ux::kesto::LinkMain> link;
    std::unique_ptr<KestoMatchingLink> facade;
    std::unique_ptr<MatchingInet_Win> matching;
};

class MatchingInetUdp40900Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        playerTableClear();
        playerTable.count = 1;
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
        playerSaveNetDefaults(&playerTable.entries[0].net);
        const char16_t name[] = u"CABINET";
        std::memcpy(playerTable.entries[0].secondName, name, sizeof name);
        arcadePlayState.reset();
        arcadePlayState.cardPlayer.playerId = 42;

        relay = std::make_unique<support::TurnServerFixture>();
        relay->start();
        ASSERT_TRUE(relay->running()) << "the relay is needed: " << relay->failure();
        ux::kesto::KestoSettings defaults;
        std::vector<uint8_t> mix, mask;
        ASSERT_TRUE(ux::kesto::parseHex(defaults.linkKeyMixHex, mix));
        ASSERT_TRUE(ux::kesto::parseHex(defaults.linkKeyMaskHex, mask));
        server = std::make_unique<standin::LinkServerStandIn>(kGameId, mix, mask.at(0));
        ASSERT_TRUE(server->start());
        server->setTurnInfo("127.0.0.1", relay->port(), support::TurnServerFixture::kUser, support::TurnServerFixture::kPassword);
        server->setPolling(1);
        settings.linkServerPort = server->port();
        manager = std::make_unique<NetworkManager_Win>();
        scoped = std::make_unique<support::ScopedNetworkManager>(manager.get());

        for (int i = 0; i < 2; ++i) {
            Cabinet& c = cabinets[i];
            c.link = std::make_unique<ux::kesto::LinkMain>(settings);
            c.link->getImpl()->getContext().retryWaitSeconds[0] = 0;
            ASSERT_EQ(c.link->setup(setupConfig(i == 0 ? "ABCDEFGHIJK" : "ABCDEFGHIJL"), ux::kesto::LinkReceiveHandler{}), 0);
            c.facade = std::make_unique<KestoMatchingLink>(*c.link);
            c.matching = std::make_unique<MatchingInet_Win>(nullptr, c.facade.get());
            c.matching->start();
        }
    }

    void TearDown() override
    {
        for (Cabinet& c : cabinets) {
            c.matching.reset();
            c.facade.reset();
            c.link.reset();
        }
        scoped.reset();
        if (server) server->stop();
        relay.reset();
        arcadePlayState.reset();
        playerTableClear();
    }

    // Frames of both cabinets (about 2 ms apart) until `done`, at most `limitMs`.
    bool runUntil(const std::function<bool()>& done, int limitMs)
    {
        for (int waited = 0; waited < limitMs; waited += 2) {
            for (Cabinet& c : cabinets)
                if (c.matching) c.matching->update();
            if (done()) return true;
            sysSleepMs(2);
        }
        return done();
    }

    // Both search and link; their profiles cross.
    void matchBoth()
    {
        ASSERT_TRUE(runUntil([&] { return cabinets[0].link->isEnded() && cabinets[1].link->isEnded() &&
                                          cabinets[0].link->isServerAvailable() && cabinets[1].link->isServerAvailable(); },
                             30000));
        for (Cabinet& c : cabinets) c.matching->setRuleChoice(1);
        ASSERT_TRUE(runUntil([&] { return cabinets[0].matching->isPeerProfileReceived() &&
                                          cabinets[1].matching->isPeerProfileReceived(); },
                             40000));
    }

    std::unique_ptr<support::TurnServerFixture> relay;
    std::unique_ptr<standin::LinkServerStandIn> server;
    ux::kesto::KestoSettings settings;
    std::unique_ptr<NetworkManager_Win> manager;
    std::unique_ptr<support::ScopedNetworkManager> scoped;
    Cabinet cabinets[2];
};

TEST_F(MatchingInetUdp40900Test, TwoCabinetsMatchPlayInLockStepAndLeave)
{
    matchBoth();
    MatchingInet_Win& a = *cabinets[0].matching;
    MatchingInet_Win& b = *cabinets[1].matching;
    EXPECT_NE(a.getLocalPlayerIndex(), b.getLocalPlayerIndex());
    EXPECT_EQ(server->matches().size(), 1u);
    // The request carried the version tag, the rule word and the condition key.
    EXPECT_EQ(a.lastMatchRequest().titleKeys[0], "BDFF20190225");
    EXPECT_EQ(a.lastMatchRequest().titleKeys[1], "CLASSIC");
    MatchProfile peer;
    ASSERT_TRUE(a.getPeerProfile(a.getLocalPlayerIndex() ^ 1, peer));
    EXPECT_EQ(std::u16string(peer.name), u"CABINET");
    EXPECT_EQ(a.profileSlot(a.getLocalPlayerIndex() ^ 1).playerId, 42);

    a.beginMatch();
    b.beginMatch();
    MatchingInet_Win* both[2] = {&a, &b};
    std::vector<std::vector<uint8_t>> played[2];
    const auto playing = [&] {
        for (int side = 0; side < 2; ++side) {
            MatchingInet_Win& m = *both[side];
            const int32_t frame = m.getLocalFrameCount();
            if (uint8_t* own = m.getLocalFrameRecord()) {
                own[0] = static_cast<uint8_t>(m.getLocalPlayerIndex() + 1);
                own[1] = static_cast<uint8_t>(frame);
                own[2] = static_cast<uint8_t>(frame * 5);
            }
        }
        return played[0].size() >= 240 && played[1].size() >= 240;
    };
    // The frames played are read back after every update.
    int32_t seen[2] = {0, 0};
    ASSERT_TRUE(runUntil([&] {
        for (int side = 0; side < 2; ++side) {
            MatchingInet_Win& m = *both[side];
            const int32_t now = m.getLocalFrameCount();
            if (now > seen[side] && m.isFrameSyncRunning()) {
                seen[side] = now;
                std::vector<uint8_t> pair;
                for (int p = 0; p < 2; ++p) {
                    const uint8_t* r = m.getPlayerFrameRecord(p, now);
                    if (!r) return false;
                    pair.insert(pair.end(), r, r + FrameSync::kRecordSize);
                }
                played[side].push_back(pair);
            }
        }
        return playing();
    }, 30000));
    const size_t common = std::min(played[0].size(), played[1].size());
    for (size_t f = 0; f < common; ++f) ASSERT_EQ(played[0][f], played[1][f]) << "frame " << f;

    a.endMatch(false, false, false);
    b.endMatch(false, false, false);
    a.cancelMatching();
    ASSERT_TRUE(runUntil([&] { return a.isIdle() && b.isIdle(); }, 10000));
    EXPECT_TRUE(cabinets[0].link->isEnded());
    ASSERT_TRUE(runUntil([&] { return cabinets[1].link->isEnded(); }, 10000));
    EXPECT_EQ(manager->abortCalls, 0u);
}

} // namespace
} // namespace matching_inet_udp_test
