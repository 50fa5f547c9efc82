// Two cabinets matched over the real peer link: the stand-in link server pairs their
// searches, the coturn fixture relays, the matching objects exchange profiles, play a match in
// lock-step with identical frames, and part again. The first cabinet runs as the game does:
// its matching object uses the online-service manager's link client, and the manager uploads
// the card player's data to the game-server stand-in around the match. (The links pause as
// briefly as the test allows; their quality checks still take a few seconds.)

#include "online/MatchingInet_Win.h"

#include "kesto/link/LinkMain.h"
#include "kesto/link/LinkMainImpl.h"
#include "online/ArcadePlayState.h"
#include "online/KestoManager.h"
#include "online/KestoMatchingLink.h"
#include "online/LinkSetupExchange.h"
#include "platform/SysThread.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/PlayerTable.h"
#include "support/FreshCardPlayer.h"
#include "support/GameServerStandIn.h"
#include "support/KestoTestKeys.h"
#include "support/LinkServerStandIn.h"
#include "support/ScopedNetworkManager.h"
#include "support/ShortLinkPauses.h"
#include "support/TurnServerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace matching_inet_udp40900_test {

namespace matching_inet_udp_test {
namespace {

// The cabinet's own game id (the default of its settings).
constexpr const char* kGameId = "TMBL";

struct Cabinet {
    std::unique_ptr<ux::kesto::LinkMain> link;  // the second cabinet's own link
    std::unique_ptr<KestoMatchingLink> facade;
    std::unique_ptr<MatchingInet_Win> matching;
};

class MatchingInetUdp40900Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        support::seatFreshCardPlayer(42);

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
        gameServer = std::make_unique<standin::GameServerStandIn>(standInKeys(defaultTitleConfig()));
        ASSERT_TRUE(gameServer->start());

        // The first cabinet's data folder points both servers at the stand-ins.
        char pattern[] = "/tmp/tumbalo-matching-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
        std::ofstream(folder + "cabinet_settings.txt")
            << "game_server_port = " << gameServer->port() << "\nlink_server_port = " << server->port() << "\n";
        VynTest::reset(folder.c_str());
        // Both links pause only as briefly as the test allows (what it checks is what they carry).
        KestoManager::setLinkPauses(support::shortLinkPauses());
        kesto = std::make_unique<KestoManager>();
        kestoManager = kesto.get();

        manager = std::make_unique<NetworkManager_Win>();
        scoped = std::make_unique<support::ScopedNetworkManager>(manager.get());

        cabinets[0].matching = std::make_unique<MatchingInet_Win>(nullptr);
        Cabinet& second = cabinets[1];
        settings.linkServerPort = server->port();
        // A port the system chooses, as the first cabinet's (other programs may hold the ten).
        settings.linkFirstPort = 0;
        settings.linkPauses = support::shortLinkPauses();
        second.link = std::make_unique<ux::kesto::LinkMain>(settings);
        ux::kesto::LinkSetupConfig config;
        config.serverUri = "127.0.0.1";
        config.gameId = kGameId;
        config.majorVersion = 1;
        config.minorVersion = 0;
        config.locationId = 78;
        config.countryCode = "JPN";
        config.zentikId = "ABCDEFGHIJL";
        config.mainId = "01234567891";
        ASSERT_EQ(second.link->setup(config, ux::kesto::LinkReceiveHandler{}), 0);
        second.facade = std::make_unique<KestoMatchingLink>(*second.link);
        second.matching = std::make_unique<MatchingInet_Win>(nullptr, second.facade.get());
        for (Cabinet& c : cabinets) c.matching->start();
    }

    void TearDown() override
    {
        for (Cabinet& c : cabinets) {
            c.matching.reset();
            c.facade.reset();
            c.link.reset();
        }
        kestoManager = nullptr;
        kesto.reset();
        KestoManager::setLinkPauses(ux::kesto::LinkPauses{});
        scoped.reset();
        if (server) server->stop();
        relay.reset();
        vynShutdown();
        if (!folder.empty())
            nftw(folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 8,
                 FTW_DEPTH | FTW_PHYS);
        arcadePlayState.reset();
        playerTableClear();
    }

    // The link of a cabinet: the online-service manager's for the first.
    ux::kesto::LinkMain* linkOf(int cabinet) { return cabinet == 0 ? kesto->linkClient : cabinets[1].link.get(); }

    // Frames of both cabinets (`frameMs` apart) until `done`, at most `limitMs`.
    bool runUntil(const std::function<bool()>& done, int limitMs, int frameMs = 2)
    {
        for (int waited = 0; waited < limitMs; waited += frameMs) {
            kesto->update();
            for (Cabinet& c : cabinets)
                if (c.matching) c.matching->update();
            if (done()) return true;
            sysSleepMs(static_cast<uint32_t>(frameMs));
        }
        return done();
    }

    // Both links stand by, both cabinets search for the classic rule, and frames run at the
    // game's pace until each holds the other's profile (one side may report the link up well
    // before the other, and the block channel's patience is counted in frames). False when
    // either wait ran out.
    bool linkBoth()
    {
        const auto ready = [&](int i) { return linkOf(i) && linkOf(i)->isEnded() && linkOf(i)->isServerAvailable(); };
        if (!runUntil([&] { return ready(0) && ready(1); }, 30000)) return false;
        MatchingInet_Win& a = *cabinets[0].matching;
        MatchingInet_Win& b = *cabinets[1].matching;
        a.setRuleChoice(1);
        b.setRuleChoice(1);
        return runUntil([&] { return a.isPeerProfileReceived() && b.isPeerProfileReceived(); }, 40000, 16);
    }

    size_t requestsTo(const std::string& path) const
    {
        size_t count = 0;
        for (const auto& request : gameServer->requests()) count += request.path == path;
        return count;
    }

    std::unique_ptr<support::TurnServerFixture> relay;
    std::unique_ptr<standin::LinkServerStandIn> server;
    std::unique_ptr<standin::GameServerStandIn> gameServer;
    std::string folder;
    std::unique_ptr<KestoManager> kesto;
    ux::kesto::KestoSettings settings;
    std::unique_ptr<NetworkManager_Win> manager;
    std::unique_ptr<support::ScopedNetworkManager> scoped;
    Cabinet cabinets[2];
};

TEST_F(MatchingInetUdp40900Test, TwoCabinetsMatchPlayInLockStepUploadAndLeave)
{
    ASSERT_TRUE(linkBoth()) << "searching " << cabinets[0].matching->isSearching() << cabinets[1].matching->isSearching()
                                << ", link states " << linkOf(0)->getImpl()->getCurrentStateId() << "/"
                                << linkOf(1)->getImpl()->getCurrentStateId();
    MatchingInet_Win& a = *cabinets[0].matching;
    MatchingInet_Win& b = *cabinets[1].matching;
    EXPECT_NE(a.getLocalPlayerIndex(), b.getLocalPlayerIndex());
    EXPECT_EQ(server->matches().size(), 1u);
    EXPECT_EQ(a.lastMatchRequest().titleKeys[0], "BDFF20190225");
    EXPECT_EQ(a.lastMatchRequest().titleKeys[1], "CLASSIC");
    MatchProfile peer;
    ASSERT_TRUE(a.getPeerProfile(a.getLocalPlayerIndex() ^ 1, peer));
    EXPECT_EQ(std::u16string(peer.name), u"CABINET");
    EXPECT_EQ(a.profileSlot(a.getLocalPlayerIndex() ^ 1).playerId, 42);

    const size_t savesBefore = requestsTo("/api/user/save");
    a.beginMatch();
    b.beginMatch();
    MatchingInet_Win* both[2] = {&a, &b};
    std::vector<std::vector<uint8_t>> played[2];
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
            // The next frame's own record: who and which frame.
            if (uint8_t* own = m.getLocalFrameRecord()) {
                own[0] = static_cast<uint8_t>(m.getLocalPlayerIndex() + 1);
                own[1] = static_cast<uint8_t>(now);
                own[2] = static_cast<uint8_t>(now * 5);
            }
        }
        return played[0].size() >= 240 && played[1].size() >= 240;
    }, 30000));
    const size_t common = std::min(played[0].size(), played[1].size());
    for (size_t f = 0; f < common; ++f) ASSERT_EQ(played[0][f], played[1][f]) << "frame " << f;
    bool sawPeer = false;
    for (const auto& pair : played[0]) sawPeer = sawPeer || pair[0] != pair[24];
    EXPECT_TRUE(sawPeer) << "both cabinets' records are played";

    matchSettings.entries[a.getLocalPlayerIndex()].slotFlags = kSlotSetWinner;
    a.endMatch(true, false, true);
    b.endMatch(false, false, false);
    EXPECT_EQ(playerTable.entries[0].net.rating, 2018) << "the win was booked";
    ASSERT_TRUE(runUntil([&] { return a.isIdle() && b.isIdle(); }, 10000)) << "the uploads were answered";
    EXPECT_GE(requestsTo("/api/user/save"), savesBefore + 2) << "after the match began and after it ended";

    a.cancelMatching();
    ASSERT_TRUE(runUntil([&] { return a.isIdle() && b.isIdle() && linkOf(0)->isEnded() && linkOf(1)->isEnded(); }, 10000));
    EXPECT_EQ(manager->abortCalls, 0u);
}

// The setup screens' exchange over the real link: both cabinets greet each other with the
// same version, pass a synchronisation point together, read each other's screen message and
// finish a round of user data.
TEST_F(MatchingInetUdp40900Test, SetupScreensExchangeCrossesTheRealLink)
{
    ASSERT_TRUE(linkBoth());
    MatchingInet_Win& a = *cabinets[0].matching;
    MatchingInet_Win& b = *cabinets[1].matching;
    LinkSetupExchange* sides[2] = {&a.setupExchange(), &b.setupExchange()};
    bool passed[2] = {};
    const uint8_t* seen[2] = {};
    bool rounds = false;
    ASSERT_TRUE(runUntil([&] {
        for (int s = 0; s < 2; ++s) {
            LinkSetupExchange& x = *sides[s];
            const int peer = (s == 0 ? a : b).getLocalPlayerIndex() ^ 1;
            if (!passed[s]) passed[s] = x.syncPoint(50);
            if (passed[s]) {
                std::memset(x.exchangeBuffer(), 0, LockstepExchange::kMessageBytes);
                x.exchangeBuffer()[0] = 49;
                x.exchangeBuffer()[8] = static_cast<uint8_t>(10 + s);
                seen[s] = x.peerBuffer(peer);
            }
            if (!x.exchangePending()) x.outgoing()[0] = static_cast<uint8_t>(3);
        }
        rounds = sides[0]->peersBeginWith(3) && sides[1]->peersBeginWith(3);
        return seen[0] && seen[1] && rounds;
    }, 20000, 16));
    EXPECT_TRUE(sides[0]->peerGreeted() && sides[1]->peerGreeted());
    EXPECT_EQ(seen[0][8], 11) << "the host reads the guest's message";
    EXPECT_EQ(seen[1][8], 10);
    EXPECT_EQ(sides[0]->refusedMessages() + sides[1]->refusedMessages(), 0u);
    a.cancelMatching();
    ASSERT_TRUE(runUntil([&] { return a.isIdle() && b.isIdle() && linkOf(0)->isEnded() && linkOf(1)->isEnded(); }, 10000));
    EXPECT_EQ(manager->abortCalls, 0u);
}

} // namespace
} // namespace matching_inet_udp_test

} // namespace matching_inet_udp40900_test
