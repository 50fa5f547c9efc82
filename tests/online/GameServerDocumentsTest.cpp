// One round trip per document through the game-server client and the stand-in: the stand-in
// reads what the game's builders wrote with its own code, and the game's readers take what
// the stand-in answered.

#include "kesto/gs/GsMain.h"
#include "online/ArcadePlayState.h"
#include "online/CardPlayerRecord.h"
#include "online/GameSettings.h"
#include "online/SavedataUpload.h"
#include "online/ServerDataDocuments.h"
#include "online/UserDocuments.h"
#include "platform/SysTime.h"
#include "support/GameServerDocuments.h"
#include "support/KestoTestKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace game_server_documents_test {

namespace {

// Each test builds a document with one of the game's builders, queues it on a slot of the GsMain
// client and runs finish() until that slot is done. It then checks both sides: what the store
// recorded from the request, and what the game's readers make of the answer. The answer string is
// handed over when the request is queued and read only after finish() returned true. The fixture
// holds the wall clock at kNow and the time zone at UTC, so the dates in the documents have fixed
// values.
constexpr int64_t kNow = 1551524400;  // 2019-03-02 11:00:00 UTC
// Above 2147483647, so an id that passed through a signed 32-bit number on the way would not come
// back equal.
constexpr uint32_t kUser = 3000000001u;

class GameServerDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The play log's dates are checked as text: in another zone 11:00:00 could be written as a
        // different hour.
        setenv("TZ", "UTC", 1);
        tzset();
        sysTimeTestSetWallClock(kNow, 0);
        ASSERT_TRUE(server.start());
        title.serverPort = server.port();
        client.zentikId = "A1234567890";
        client.locationId = 1;
        ASSERT_EQ(gs.setTitleServerConfig(title), 0);
        ASSERT_EQ(gs.setClientConfig(client), 0);
    }
    // The clock override is not part of the fixture, so without this it would stay in force for
    // later tests in the same process.
    void TearDown() override { sysTimeTestClearWallClock(); }

    // Drive the client as the online-service manager does until the slot's request is done;
    // true when it ended with HTTP 200 and server code 0.
    bool finish(uint8_t slot)
    {
        // status[0] takes the HTTP status and status[1] the server's code.
        uint16_t status[2] = {};
        // With a sleep of 1 ms a round, a request that never ends gives up after 20 seconds or
        // more and returns false, which fails the test instead of hanging it.
        for (int i = 0; i < 20000; ++i) {
            gs.update();
            const int result = gs.getResult(slot, status);
            // A result of 1 means the request is still running; any other value ends the wait, and
            // only 0 can count as success.
            if (result != 1)
                return result == 0 && status[0] == 200 && status[1] == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    ux::kesto::GsTitleServerConfig title = defaultTitleConfig();
    ux::kesto::GsClientConfig client;
    // The order of these members matters: the server's keys are derived from title, and the store
    // is built on the server. Destruction runs the other way, so the client goes before the server
    // it talks to.
    standin::GameServerStandIn server{standInKeys(title)};
    standin::GameServerDocuments store{server};
    ux::kesto::GsMain gs;
};

} // namespace

TEST_F(GameServerDocumentsTest, UserLoadSaveAndLoadAgain)
{
    standin::GameServerDocuments::User stored;
    stored.name = "Ann\xef\xa0\x80";  // with a text-writer control code, which must not arrive
    stored.savedata = {{"lastplaytime", "1551500000"}, {"rating_nubi2", "2100"}, {"mycharaid", "7"},
                       {"iconbody", "200"},           {"games_nubi2", "40"},    {"wins_nubi2", "21"}};
    store.putUser(kUser, stored);

    // The keys request: the stand-in answers the stored values of the keys it was asked for.
    std::string answer;
    ASSERT_EQ(gs.requestUserLoad(2, false, buildUserKeysRequest(kUser), answer), 0);
    ASSERT_TRUE(finish(2));
    EXPECT_FALSE(readOnlineControl(answer)) << answer;
    CardPlayerRecord record;
    record.reset(kUser);
    ASSERT_TRUE(readUserDocument(answer, record)) << answer;
    EXPECT_EQ(record.playerId, kUser);
    EXPECT_EQ(record.name, u"Ann");
    EXPECT_EQ(record.classicRating, 2100);
    EXPECT_EQ(record.favouriteChara, 7);
    EXPECT_EQ(record.iconChara, 0) << "200 is out of range";
    EXPECT_EQ(record.classicWins, 21u);

    // The user-id document starts the play; the answer's sequence id is read back.
    ASSERT_EQ(gs.requestUserLoadStartGame(1, buildUserIdDocument(kUser), answer), 0);
    ASSERT_TRUE(finish(1));
    // Exactly one start: the keys request before it opened no play.
    EXPECT_EQ(store.startedPlays(), std::vector<uint32_t>{kUser});
    record.seqId = readControlSeqId(answer);
    EXPECT_EQ(record.seqId, "SEQ-0001");

    // The savedata with profile keys: the stand-in keeps the pairs, and a second keys request
    // brings them back into a fresh record.
    record.iconChara = 42;
    // The stored savedata had no blaze values, so those read back below can only have come from
    // this upload.
    record.blazeRating = 2222;
    record.blazeGames = 3;
    ASSERT_EQ(gs.requestUserSave(1, false, buildSavedataUpload(record, true, false)), 0);
    ASSERT_TRUE(finish(1));
    const auto saved = store.user(kUser).savedata;
    // The save is stamped with the held clock, which replaces the stored 1551500000.
    EXPECT_EQ(saved.at("lastplaytime"), "1551524400");
    EXPECT_EQ(saved.at("iconbody"), "42");
    EXPECT_EQ(saved.at("rank_nubi2"), "13");  // 2100 lies in 2080-2119
    // 21 wins in 40 games: 21 / 40 = 52.5 percent.
    EXPECT_EQ(saved.at("winrate_nubi2"), "52.5");
    EXPECT_EQ(store.user(kUser).name, "Ann");
    EXPECT_TRUE(store.rankings().empty()) << "no rankings with the profile keys";

    ASSERT_EQ(gs.requestUserLoad(2, false, buildUserKeysRequest(kUser), answer), 0);
    ASSERT_TRUE(finish(2));
    CardPlayerRecord again;
    again.reset(kUser);
    ASSERT_TRUE(readUserDocument(answer, again));
    EXPECT_EQ(again.iconChara, 42);
    EXPECT_EQ(again.blazeRating, 2222);
    EXPECT_EQ(again.blazeGames, 3u);
    // The 40 games were in the first stored savedata and must survive the save.
    EXPECT_EQ(again.classicGames, 40u);
    EXPECT_TRUE(store.refused().empty());
}

TEST_F(GameServerDocumentsTest, HeartbeatAndTheEndOfAPlay)
{
    CardPlayerRecord record;
    record.reset(kUser);
    std::string answer;
    ASSERT_EQ(gs.requestUserLoadStartGame(1, buildUserIdDocument(kUser), answer), 0);
    ASSERT_TRUE(finish(1));
    // The heartbeat is built from the record, so the id must be in it before then for the store to
    // see SEQ-0001.
    record.seqId = readControlSeqId(answer);

    ASSERT_EQ(gs.requestUserHeartbeat(1, buildHeartbeatDocument(record)), 0);
    ASSERT_TRUE(finish(1));
    EXPECT_EQ(store.heartbeatUsers(), std::vector<uint32_t>{kUser});
    EXPECT_EQ(store.heartbeatSeqIds(), std::vector<std::string>{"SEQ-0001"});

    record.classicGames = 20;
    record.classicWins = 19;
    record.lastPlayTime = 1551517507;  // 09:05:07
    record.credits = 2;
    ASSERT_EQ(gs.requestUserSaveEnd(1, buildSavedataUpload(record, false, true)), 0);
    ASSERT_TRUE(finish(1));
    const auto logs = store.playLogs();
    ASSERT_EQ(logs.size(), 1u);
    // The start is the record's lastPlayTime, the end the held clock.
    EXPECT_EQ(logs[0].start, "20190302090507");
    EXPECT_EQ(logs[0].end, "20190302110000");
    EXPECT_EQ(logs[0].credit, 2);
    const auto rankings = store.rankings();
    ASSERT_EQ(rankings.size(), 2u);
    EXPECT_EQ(rankings[0].rankingId, 1);
    EXPECT_EQ(rankings[0].score, 2000);
    EXPECT_EQ(rankings[0].subScore, 19);
    EXPECT_EQ(rankings[1].rankingId, 5);
    // 19 wins in 20 games are 95 percent; the comparison allows for rounding.
    EXPECT_NEAR(rankings[1].subScore, 95.0, 1e-4);
    EXPECT_EQ(rankings[1].filter1, 1);

    // At exit the user-id document closes the play.
    ASSERT_EQ(gs.requestUserSaveEnd(1, buildUserIdDocument(kUser)), 0);
    ASSERT_TRUE(finish(1));
    EXPECT_TRUE(store.refused().empty());
}

TEST_F(GameServerDocumentsTest, SettingsStatisticsAndProperties)
{
    store.putSetting("misc_close_minutes_play", "25");
    // The largest 16-bit value must arrive whole, as 0xFFFF.
    store.putSetting("rule_nubi2_margin_time", "65535");
    store.putSetting("matching_range_rate_diff_0", "50");
    store.putSetting("matching_range_rate_diff_3", "200");
    // Matches none of the four patterns the game asks for.
    store.putSetting("other_key", "1");

    std::string answer;
    ASSERT_EQ(gs.requestDataLoad(3, buildSettingsKeysRequest(), answer), 0);
    ASSERT_TRUE(finish(3));
    EXPECT_EQ(store.requestedSettingPatterns(), (std::vector<std::string>{"misc_*", "penalty_*", "rule_*", "matching_*"}));
    GameSettings settings = builtInGameSettings;
    ASSERT_TRUE(readGameSettings(answer, settings)) << answer;
    EXPECT_EQ(settings.closeMinutesPlay, 25);
    EXPECT_EQ(settings.rules.classicMarginTime, 0xFFFF);
    // The number in the key is not the index: 0 lands in entry 2 and 3 in entry 8.
    EXPECT_EQ(settings.widening[2].rateDiff, 50);
    EXPECT_EQ(settings.widening[8].rateDiff, 200);

    ArcadePlayState play;
    play.reset();
    // Set after reset(), so that it cannot undo these values.
    play.rule = 1;
    play.cardPlayer.reset(kUser);
    play.stats.waitHistogram[7] = 3;
    ASSERT_EQ(gs.requestDataSave(3, buildCollectionsDocument(play)), 0);
    ASSERT_TRUE(finish(3));
    // Both saves use slot 3, so the first is finished before the second is queued; that also fixes
    // their order in dataSaves().
    ASSERT_EQ(gs.requestDataSave(3, buildCabinetPropertiesDocument()), 0);
    ASSERT_TRUE(finish(3));

    const auto saves = store.dataSaves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].kind, "collections");
    ASSERT_EQ(saves[0].entries.size(), 4u);
    EXPECT_EQ(saves[0].entries[0].at("key_name"), "kard_play");
    EXPECT_EQ(saves[0].entries[0].at("val1"), "1");
    EXPECT_EQ(saves[0].entries[2].at("key_name"), "nubi2_global");
    // The columns count from 1, so waitHistogram[7] arrives as val8.
    EXPECT_EQ(saves[0].entries[2].at("val8"), "3");
    EXPECT_EQ(saves[1].kind, "cabinet_properties");
    ASSERT_EQ(saves[1].entries.size(), 24u);
    EXPECT_EQ(saves[1].entries[0].at("id"), "0");
    EXPECT_EQ(saves[1].entries[0].at("value").size(), 11u) << "the platform's board id";
    // The ids have gaps: the fourth entry is id 9, and the last of the 24 is id 39.
    EXPECT_EQ(saves[1].entries[3].at("id"), "9");
    EXPECT_EQ(saves[1].entries[23].at("id"), "39");
    EXPECT_TRUE(store.refused().empty());
}

TEST_F(GameServerDocumentsTest, AUserOnlineElsewhereIsRefused)
{
    standin::GameServerDocuments::User stored;
    stored.name = "Cy";
    stored.online = 1;
    stored.savedata = {{"lastplaytime", "1"}};
    store.putUser(kUser, stored);
    std::string answer;
    ASSERT_EQ(gs.requestUserLoad(2, false, buildUserKeysRequest(kUser), answer), 0);
    // The exchange itself succeeds with HTTP 200 and code 0; the refusal stands only in the
    // answer's control part, so the caller must read it there.
    ASSERT_TRUE(finish(2));
    EXPECT_TRUE(readOnlineControl(answer));
}

} // namespace game_server_documents_test
