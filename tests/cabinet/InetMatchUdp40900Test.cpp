// Two cabinet processes over the real peer link (the link-server stand-in pairs them, the
// coturn relay allocates) play the internet match as the game opens it: a search started as
// the matching wait screen starts it, the network-versus transit opening the match and taking
// the drawn rule, the match in lock-step, the result booked on both cabinets and uploaded to
// the game-server stand-in; and a peer that vanishes in the match.

#include "online/MatchingInet_Win.h"

#include "match/MatchSetup.h"
#include "match/NetCabinet.h"
#include "match/NubiManager.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "platform/SysTime.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "support/InetCabinetPair.h"
#include "support/NetCabinetReport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace inet_match_udp40900_test {
namespace {

using support::InetCabinet;

struct Report {
    int32_t linked = 0;
    int32_t succeeded = 0;          // where a search that did not link stands
    int32_t heard = 0;
    int32_t searching = 0;
    int32_t linkState = -1;
    uint32_t refused = 0;
    int32_t transitScene = -1;      // the scene the transit went to
    int32_t rule = -1;              // the match's rule (1 classic, 0 Blaze)
    int32_t matchOpened = 0;
    int32_t frameSyncRan = 0;
    int32_t idleAfter = 0;          // the uploads after the match were answered
    int32_t leftSettled = 0;        // the link ended after the leave
    uint16_t rating = 0;
    uint16_t careerMatches = 0;
    uint16_t careerWins = 0;
    uint8_t ratedOpen = 0;
    uint32_t games = 0;             // of the card record, of the match's rule
    uint32_t wins = 0;
    uint16_t cardRating = 0;
    int32_t errorScene = -1;        // the scene the network result leads to (vanish case)
    uint64_t vanishedAtUs = 0;      // the peer that vanishes: when it went
    uint64_t abortedAtUs = 0;       // the one that stays: when its match ended
    int32_t localSlot = -1;         // the cabinet's player index as the result is booked
    support::NetCabinetReport match;
};

Nubi::NetCabinet::Config matchConfig(InetCabinet& cabinet)
{
    Nubi::NetCabinet::Config config;
    config.rule = matchSettings.rule;
    config.localSlot = cabinet.matching().getLocalPlayerIndex();
    config.seed = 0x2417;
    config.gamesPerSet = 1;
    config.inputSeed = 0x51DE + static_cast<uint32_t>(cabinet.slot()) * 7919;
    config.frameLimit = 200000;
    config.sleepMillis = 1;
    config.matching = &cabinet.matching();
    config.network = &cabinet.network();
    config.onTurn = [&cabinet](uint32_t) { cabinet.updateServices(); };
    return config;
}

void takeRecords(Report& report)
{
    const PlayerSaveNet& net = playerTable.entries[0].net;
    const CardPlayerRecord& card = arcadePlayState.cardPlayer;
    report.rating = net.rating;
    report.careerMatches = net.careerMatches;
    report.careerWins = net.careerWins;
    report.ratedOpen = net.onlineFlags & 1;
    const bool classic = matchSettings.rule == 1;
    report.games = classic ? card.classicGames : card.blazeGames;
    report.wins = classic ? card.classicWins : card.blazeWins;
    report.cardRating = classic ? card.classicRating : card.blazeRating;
}

// The search, the transit and the match, as far as both cabinets go together.
bool openMatch(InetCabinet& cabinet, Report& report, int ruleChoice)
{
    report.linked = cabinet.search(ruleChoice, 60000);
    report.succeeded = cabinet.matching().isSucceeded();
    report.heard = cabinet.matching().isPeerHeard();
    report.searching = cabinet.matching().isSearching();
    report.refused = cabinet.matching().refusedMessages();
    report.linkState = cabinet.linkState();
    if (!report.linked) return false;
    report.transitScene = cabinet.runTransit();
    report.rule = matchSettings.rule;
    report.matchOpened = cabinet.matching().isMatchOpen();
    report.frameSyncRan = cabinet.matching().isFrameSyncRunning();
    return report.transitScene == SceneId::CharacterSelect;
}

// The value of a save-data key in an upload's text ("key":value or "key":"value").
long savedValue(const std::string& payload, const std::string& key)
{
    const size_t at = payload.find("\"" + key + "\"");
    if (at == std::string::npos) return -1;
    size_t i = payload.find(':', at) + 1;
    while (i < payload.size() && (payload[i] == '"' || payload[i] == ' ')) ++i;
    return std::strtol(payload.c_str() + i, nullptr, 10);
}

// The save uploads of one card player, in order.
std::vector<std::string> savesOf(standin::GameServerStandIn& server, uint32_t playerId)
{
    std::vector<std::string> out;
    const std::string id = "\"user_id\":" + std::to_string(playerId);
    for (const auto& request : server.requests())
        if (request.path == "/api/user/save" && request.frame.payload.find(id) != std::string::npos) out.push_back(request.frame.payload);
    return out;
}

class InetMatchUdp40900Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pair.start(support::InetCabinetPair::Options{})) << pair.failure(); }

    support::InetCabinetPair pair;
};

TEST_F(InetMatchUdp40900Test, AFoundOpponentPlaysARatedMatchBookedAndUploadedOnBothCabinets)
{
    const auto body = [](InetCabinet& cabinet, int fd) {
        Report report;
        if (openMatch(cabinet, report, 3)) {
            Nubi::NetCabinet::Config config = matchConfig(cabinet);
            // The match scene books the result with the winner's bit in its entry on the frame
            // the set is decided, before the cabinets part (booked after the match, the peer's
            // leave could come first).
            config.onGameEnd = [&cabinet, &report](int) {
                const Nubi::Manager* manager = Nubi::managerInstance;
                if (!manager || !manager->isSetDecided()) return;
                for (int slot = 0; slot < 2; ++slot) matchSettings.entries[slot].slotFlags &= static_cast<uint16_t>(~kSlotSetWinner);
                const int winner = manager->getWinnerTeam();
                if (winner == 0 || winner == 1) matchSettings.entries[winner].slotFlags |= kSlotSetWinner;
                report.localSlot = cabinet.matching().getLocalPlayerIndex();
                cabinet.network().endMatch(true);
            };
            report.match.take(Nubi::NetCabinet::run(config));
            cabinet.network().matching = &cabinet.matching();
            report.idleAfter = cabinet.runUntil([&] { return cabinet.matching().isIdle(); }, 20000);
            takeRecords(report);
            cabinet.matching().cancelMatching();
            report.leftSettled = cabinet.runUntil([&] { return cabinet.matching().isIdle(); }, 10000);
        }
        return support::writeReport(fd, &report, sizeof report);
    };
    auto children = pair.spawn(200, body);
    Report reports[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(support::collectReport(children[i], reports[i], 210)) << "cabinet " << i << " " << pair.failure();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Report& r = reports[i];
        ASSERT_TRUE(r.linked) << "succeeded " << r.succeeded << " heard " << r.heard << " searching " << r.searching
                              << " refused " << r.refused << " link state " << r.linkState << "; the other: linked "
                              << reports[1 - i].linked << " link state " << reports[1 - i].linkState;
        EXPECT_EQ(r.transitScene, SceneId::CharacterSelect);
        EXPECT_TRUE(r.matchOpened) << "the transit opened the match";
        EXPECT_TRUE(r.frameSyncRan) << "and waited for frame sync";
        EXPECT_TRUE(r.match.handshakeDone);
        EXPECT_TRUE(r.match.finished);
        EXPECT_FALSE(r.match.aborted);
        EXPECT_TRUE(r.idleAfter);
        EXPECT_TRUE(r.leftSettled);
    }
    EXPECT_EQ(reports[0].rule, reports[1].rule) << "both drew the same family of an either search";
    // Both links took the direct path the link server showed them, through the proxy (which
    // passes everything here): a match of some seconds sends it thousands of datagrams, a
    // handful pass when one link was shown the other's own address and fell back to the relay.
    EXPECT_GT(pair.proxyForwarded(), 500u);
    ASSERT_EQ(reports[0].match.games, reports[1].match.games);
    for (int g = 0; g < reports[0].match.games; ++g) {
        EXPECT_EQ(reports[0].match.hashes[g], reports[1].match.hashes[g]) << "game " << g;
        EXPECT_EQ(reports[0].match.winners[g], reports[1].match.winners[g]);
    }
    // Both ratings moved by the formula from 2000 against 2000: the winner 2018, the loser 1982.
    const int winner = reports[0].match.winners[reports[0].match.games - 1];
    ASSERT_TRUE(winner == 0 || winner == 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The child's local index is its link role; cabinet i plays the slot the report says.
        const bool won = reports[i].match.winners[0] >= 0 && reports[i].careerWins == 1;
        EXPECT_EQ(reports[i].rating, won ? 2018 : 1982);
        EXPECT_EQ(reports[i].cardRating, reports[i].rating);
        EXPECT_EQ(reports[i].careerMatches, 1);
        EXPECT_EQ(reports[i].games, 1u);
        EXPECT_EQ(reports[i].wins, won ? 1u : 0u);
        EXPECT_EQ(reports[i].ratedOpen, 0);
    }
    EXPECT_EQ(reports[0].careerWins + reports[1].careerWins, 1)
        << "one winner; games " << reports[0].match.games << ", the last game's winner team "
        << reports[0].match.winners[reports[0].match.games - 1] << ", the players booked as " << reports[0].localSlot
        << " and " << reports[1].localSlot;

    // Each card player's data went up when the match began (with the pending penalty of its
    // rule) and when it ended (the penalty cleared, the new rating).
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto saves = savesOf(pair.gameServer(), support::InetCabinetPair::kPlayerIdBase + i);
        ASSERT_GE(saves.size(), 2u);
        const long pending = reports[i].rule == 1 ? 1 : 2;
        EXPECT_EQ(savedValue(saves[0], "discnct_flg"), pending) << saves[0];
        EXPECT_EQ(savedValue(saves.back(), "discnct_flg"), 0) << saves.back();
        EXPECT_EQ(savedValue(saves.back(), reports[i].rule == 1 ? "rating_nubi2" : "rating_blaze"), reports[i].rating);
    }
}

TEST_F(InetMatchUdp40900Test, APeerThatVanishesInTheMatchEndsItOnTheOtherWithTheSilentOpponentsResult)
{
    const auto body = [](InetCabinet& cabinet, int fd) {
        Report report;
        if (openMatch(cabinet, report, 1)) {
            Nubi::NetCabinet::Config config = matchConfig(cabinet);
            if (cabinet.slot() == 1) {
                // The second cabinet's power goes a few seconds into play: nothing more leaves it.
                config.onTurn = [&cabinet, &report, fd](uint32_t turn) {
                    cabinet.updateServices();
                    if (turn < 1500) return;
                    report.vanishedAtUs = sysMonotonicUs();
                    support::writeReport(fd, &report, sizeof report);
                    _exit(0);
                };
            }
            report.match.take(Nubi::NetCabinet::run(config));
            report.abortedAtUs = sysMonotonicUs();
            cabinet.network().matching = &cabinet.matching();
            // The result leads to the network error scene.
            nextSceneId = -1;
            if (cabinet.network().results && !cabinet.network().results->empty()) cabinet.network().results->dispatch();
            report.errorScene = nextSceneId;
            report.idleAfter = cabinet.runUntil([&] { return cabinet.matching().isIdle(); }, 20000);
            takeRecords(report);
        }
        return support::writeReport(fd, &report, sizeof report);
    };
    auto children = pair.spawn(200, body);
    Report stays, vanished;
    ASSERT_TRUE(support::collectReport(children[0], stays, 210)) << pair.failure();
    ASSERT_TRUE(support::collectReport(children[1], vanished, 210)) << pair.failure();
    ASSERT_TRUE(stays.linked && vanished.linked);
    ASSERT_NE(vanished.vanishedAtUs, 0u) << "the peer vanished in the match";
    EXPECT_TRUE(stays.match.aborted);
    EXPECT_FALSE(stays.match.finished);
    EXPECT_EQ(stays.errorScene, SceneId::NetworkError);
    // Within the silence limit of an internet match (600 frames) and the link's own, with room
    // for a loaded machine.
    ASSERT_GT(stays.abortedAtUs, vanished.vanishedAtUs);
    EXPECT_LT(stays.abortedAtUs - vanished.vanishedAtUs, 20'000'000u);
    // The silent opponent's match counts as won here; nothing of the card player is lost.
    EXPECT_EQ(stays.rating, 2018);
    EXPECT_EQ(stays.cardRating, 2018);
    EXPECT_EQ(stays.ratedOpen, 0);
    EXPECT_TRUE(stays.idleAfter);
    const auto staying = savesOf(pair.gameServer(), support::InetCabinetPair::kPlayerIdBase);
    ASSERT_GE(staying.size(), 2u);
    EXPECT_EQ(savedValue(staying.back(), "discnct_flg"), 0);
    EXPECT_EQ(savedValue(staying.back(), "rating_nubi2"), 2018);
    // The one that vanished left its pending penalty on the server: its last upload is the one
    // made when the match began.
    const auto gone = savesOf(pair.gameServer(), support::InetCabinetPair::kPlayerIdBase + 1);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(savedValue(gone[0], "discnct_flg"), 1);
}

} // namespace
} // namespace inet_match_udp40900_test
