#include "kesto/gs/GsMain.h"

#include "support/KestoTestKeys.h"
#include "platform/SysTime.h"
#include "support/ClosedPort.h"
#include "support/JsonDocument.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace gs_main_test {

namespace {

using ux::kesto::GsMain;

// 2019-01-02 03:04:05 local time at offset 0.
constexpr int64_t kFixedClock = 1546398245;
// kFixedClock written as year, month, day, hour, minute and second without separators, the form
// create_time is sent in.
const std::string kStamp = "20190102030405";

class GsMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sysTimeTestSetWallClock(kFixedClock, 0);
        ASSERT_TRUE(server.start());
        // The port exists only after start. The settings reach the client later, in makeReady, so
        // a test can still change title or client before that call.
        title.serverPort = server.port();
        client.zentikId = "A1234567890";
        client.locationId = 1234;
    }
    void TearDown() override { sysTimeTestClearWallClock(); }

    // A failed ASSERT here leaves this helper only, not the test that called it.
    void makeReady()
    {
        ASSERT_EQ(gs.setTitleServerConfig(title), 0);
        ASSERT_EQ(gs.setClientConfig(client), 0);
    }

    // Drive the client as the online-service manager does until the slot's outcome is in.
    int waitResult(uint8_t slot, uint16_t status[2])
    {
        // At least a minute of polling, well beyond the client's own 15-second time-out, so a
        // stalled request ends with its real code and not with this bound.
        for (int i = 0; i < 60000; ++i) {
            EXPECT_EQ(gs.update(), 0);
            const int result = gs.getResult(slot, status);
            if (result != 1)
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 1;
    }

    // The JSON text the stand-in opened from the last request.
    std::string lastPayload()
    {
        const auto requests = server.requests();
        if (requests.empty())
            return "no request";
        EXPECT_TRUE(requests.back().frame.ok) << requests.back().frame.error;
        return requests.back().frame.payload;
    }
    std::string lastPath() { const auto r = server.requests(); return r.empty() ? "" : r.back().path; }

    std::string clientMember() const
    {
        // Version 1 and 2 is printed as "1.02", with the minor number padded to two digits. The
        // location id is a bare number, the other values are strings.
        return "\"client\":{\"serial\":\"A1234567890\",\"game_id\":\"ABCD\",\"game_ver\":\"1.02\","
               "\"location_id\":1234,\"create_time\":\"" + kStamp + "\"}";
    }

    // Has to stay above server: members are initialised in declaration order, and the server's
    // keys are made from this configuration.
    ux::kesto::GsTitleServerConfig title = defaultTitleConfig();
    ux::kesto::GsClientConfig client;
    standin::GameServerStandIn server{standInKeys(title)};
    GsMain gs;
};

TEST_F(GsMainTest, NotReadyUntilBothConfigurations)
{
    uint16_t status[2] = {7, 8};
    std::string answer;
    EXPECT_EQ(gs.requestServerAlive(0), -3);
    EXPECT_EQ(gs.requestUserLoad(0, true, "", answer), -3);
    // Before both configurations are in, getResult answers -3 and leaves the status pair alone,
    // hence the 7 checked next.
    EXPECT_EQ(gs.getResult(0, status), -3);
    EXPECT_EQ(status[0], 7);
    EXPECT_EQ(gs.update(), -4);

    auto shortSerial = client;
    // Ten characters where the accepted serial has eleven.
    shortSerial.zentikId = "A123456789";
    EXPECT_EQ(gs.setClientConfig(shortSerial), -2);
    EXPECT_EQ(gs.setTitleServerConfig(title), 0);
    EXPECT_EQ(gs.requestServerAlive(0), -3) << "the bad serial was not stored";
    EXPECT_EQ(gs.setClientConfig(client), 0);
    EXPECT_EQ(gs.requestServerAlive(0), 0);
    EXPECT_EQ(waitResult(0, status), 0);
    // A count of one shows that the calls refused earlier sent nothing.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(GsMainTest, TitleConfigurationChecks)
{
    // Each row breaks or stretches one field of a good configuration. The game id has to be four
    // characters, 99 is the highest version number accepted, and the title key may be neither
    // shorter nor longer than its fixed size.
    const struct {
        void (*change)(ux::kesto::GsTitleServerConfig&);
        int expected;
    } cases[] = {
        {[](auto& c) { c.gameId = "ABC"; }, -2},
        {[](auto& c) { c.gameId = "ABCDE"; }, -2},
        {[](auto& c) { c.majorVersion = 100; }, -2},
        {[](auto& c) { c.majorVersion = 99; }, 0},
        {[](auto& c) { c.minorVersion = 100; }, -2},
        {[](auto& c) { c.minorVersion = 99; }, 0},
        {[](auto& c) { c.strServerURI.clear(); }, -2},
        {[](auto& c) { c.titleKey.resize(31); }, -2},
        {[](auto& c) { c.titleKey.push_back(0); }, -2},
        {[](auto& c) { c.keyMask.table.clear(); }, -2},
    };
    for (const auto& c : cases) {
        // A new client for each row, so a configuration accepted earlier cannot affect the result.
        GsMain fresh;
        auto config = title;
        c.change(config);
        EXPECT_EQ(fresh.setTitleServerConfig(config), c.expected);
    }
}

TEST_F(GsMainTest, MissingKeySettingRefusesTheConfiguration)
{
    // The unary plus turns each lambda into a plain function pointer; without it the braced list
    // would hold four different types and not compile. The rows are an empty key, a character that
    // is no hex digit, a mask one digit short and a constant cut to one digit.
    for (auto change : {+[](ux::kesto::KestoSettings& s) { s.titleKeyHex.clear(); },
                        +[](ux::kesto::KestoSettings& s) { s.titleKeyHex[5] = 'x'; },
                        +[](ux::kesto::KestoSettings& s) { s.keyMaskHex.pop_back(); },
                        +[](ux::kesto::KestoSettings& s) { s.keyMaskConstantHex.resize(1); }}) {
        ux::kesto::KestoSettings settings;
        change(settings);
        auto config = title;
        // config starts as a good copy, so the -2 below shows that settings which fail to apply
        // leave it unusable and do not let the earlier keys stay in force.
        EXPECT_FALSE(ux::kesto::applyKestoSettings(settings, config));
        GsMain fresh;
        EXPECT_EQ(fresh.setTitleServerConfig(config), -2);
        // The client configuration is accepted on its own, but requests stay refused until the
        // title configuration is in as well.
        EXPECT_EQ(fresh.setClientConfig(client), 0);
        EXPECT_EQ(fresh.requestServerAlive(0), -3);
    }
}

TEST_F(GsMainTest, ServerAliveSendsTheClientMemberAlone)
{
    makeReady();
    ASSERT_EQ(gs.requestServerAlive(3), 0);
    uint16_t status[2] = {9, 9};
    EXPECT_EQ(waitResult(3, status), 0);
    EXPECT_EQ(status[0], 200);
    EXPECT_EQ(status[1], 0);
    EXPECT_EQ(lastPath(), "/api/server/alive");
    // With no text from the caller and no control member, the client member is the whole object,
    // with no stray comma.
    EXPECT_EQ(lastPayload(), "{" + clientMember() + "}");
    const auto request = server.requests().back();
    EXPECT_EQ(request.headers.at("user-agent"), "KestoGS/ABCD/A1234567890");
    // The version and game id travel in the frame too, the version as numbers, apart from the JSON
    // text.
    EXPECT_EQ(request.frame.majorVersion, 1);
    EXPECT_EQ(request.frame.minorVersion, 2);
    EXPECT_EQ(request.frame.gameId, "ABCD");
}

TEST_F(GsMainTest, PlayerRecordSequenceCarriesSequenceIdAndToken)
{
    makeReady();
    server.setRouteAnswer("/api/user/load", "{\"user\":{},\"seq_id\":\"S-17\",\"token\":\"T-9\"}");
    std::string answer;
    uint16_t status[2];
    // The answer arrives while polling, so the string passed here has to live until the outcome is
    // in.
    ASSERT_EQ(gs.requestUserLoadStartGame(1, "{\"card\":\"c1\"}", answer), 0);
    ASSERT_EQ(waitResult(1, status), 0);
    EXPECT_EQ(answer, "{\"user\":{},\"seq_id\":\"S-17\",\"token\":\"T-9\"}");
    EXPECT_EQ(lastPath(), "/api/user/load");
    // The order is fixed: the caller's members without their outer braces, then client, then
    // control.
    EXPECT_EQ(lastPayload(), "{\"card\":\"c1\"," + clientMember() + ",\"control\":{\"start_game\":1}}");
    EXPECT_EQ(lastPayload().rfind("{\"card\":\"c1\",\"client\":{", 0), 0u) << "the body's text first, as written";

    // The slot holds both a sequence id and a token by now, yet only the sequence id is sent. The
    // two save calls share a path and differ in end_game alone. The heartbeat between them does
    // not lose the id: the last save still sends S-17.
    const struct {
        int (GsMain::*call)(uint8_t, const std::string&);
        const char* path;
        const char* control;
    } steps[] = {
        {&GsMain::requestUserSaveContinue, "/api/user/save", "\"control\":{\"seq_id\":\"S-17\",\"end_game\":0}"},
        {&GsMain::requestUserHeartbeat, "/api/user/heartbeat", "\"control\":{\"seq_id\":\"S-17\"}"},
        {&GsMain::requestUserSaveEnd, "/api/user/save", "\"control\":{\"seq_id\":\"S-17\",\"end_game\":1}"},
    };
    // The save answers the same sequence id again, so it stays for the next call.
    server.setRouteAnswer("/api/user/save", "{\"seq_id\":\"S-17\",\"token\":\"T-9\"}");
    for (const auto& step : steps) {
        ASSERT_EQ((gs.*step.call)(1, "{\"rec\":2}"), 0);
        ASSERT_EQ(waitResult(1, status), 0);
        EXPECT_EQ(lastPath(), step.path);
        EXPECT_EQ(lastPayload(), "{\"rec\":2," + clientMember() + "," + step.control + "}");
    }

    // Another slot keeps its own values: none yet.
    ASSERT_EQ(gs.requestUserHeartbeat(2, ""), 0);
    ASSERT_EQ(waitResult(2, status), 0);
    EXPECT_EQ(lastPayload(), "{" + clientMember() + ",\"control\":{}}");

    // An answer without a sequence id: the save sends the token alone.
    server.setRouteAnswer("/api/user/load", "{\"token\":\"only\"}");
    // This load replaces what the slot held: S-17 is gone afterwards. The empty body adds no
    // members of its own, and the false flag becomes start_game 0.
    ASSERT_EQ(gs.requestUserLoad(1, false, "", answer), 0);
    ASSERT_EQ(waitResult(1, status), 0);
    EXPECT_EQ(lastPayload(), "{" + clientMember() + ",\"control\":{\"start_game\":0}}");
    ASSERT_EQ(gs.requestUserSaveEnd(1, "{\"rec\":3}"), 0);
    ASSERT_EQ(waitResult(1, status), 0);
    // When the token stands in for the sequence id, end_game is left out as well.
    EXPECT_EQ(lastPayload(), "{\"rec\":3," + clientMember() + ",\"control\":{\"token\":\"only\"}}");
}

TEST_F(GsMainTest, KeyedDataCalls)
{
    makeReady();
    server.setRouteAnswer("/api/data/load", "{\"data\":[1,2,3]}");
    std::string answer;
    uint16_t status[2];
    // The data calls get the client member but no control member, so they depend on no earlier
    // answer.
    ASSERT_EQ(gs.requestDataLoad(0, "{\"key\":\"k\"}", answer), 0);
    ASSERT_EQ(waitResult(0, status), 0);
    EXPECT_EQ(answer, "{\"data\":[1,2,3]}");
    EXPECT_EQ(lastPath(), "/api/data/load");
    EXPECT_EQ(lastPayload(), "{\"key\":\"k\"," + clientMember() + "}");

    ASSERT_EQ(gs.requestDataSave(0, "{\"key\":\"k\",\"value\":5}"), 0);
    ASSERT_EQ(waitResult(0, status), 0);
    EXPECT_EQ(lastPath(), "/api/data/save");
    EXPECT_EQ(lastPayload(), "{\"key\":\"k\",\"value\":5," + clientMember() + "}");
}

TEST_F(GsMainTest, SlotRules)
{
    makeReady();
    uint16_t status[2] = {5, 5};
    // Slots run from 0 to 5. Slot 6 is refused by each of these calls, and getResult leaves the
    // status pair untouched.
    EXPECT_EQ(gs.requestServerAlive(6), -2);
    EXPECT_EQ(gs.getResult(6, status), -2);
    EXPECT_EQ(gs.clearRequest(6), -2);
    EXPECT_EQ(status[0], 5);
    // An idle slot is no error: the code is 0 and both status values are overwritten with zero.
    EXPECT_EQ(gs.getResult(4, status), 0);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);

    ASSERT_EQ(gs.requestServerAlive(4), 0);
    // A slot carries one request at a time; 1 means busy here, just as it does from getResult.
    EXPECT_EQ(gs.requestDataSave(4, ""), 1);
    EXPECT_EQ(waitResult(4, status), 0);
    EXPECT_EQ(gs.requestDataSave(4, ""), 0);
    // This drops a request that has not been collected. Clearing the now idle slot again also
    // gives 0, and the slot takes a new request straight away.
    EXPECT_EQ(gs.clearRequest(4), 0);
    EXPECT_EQ(gs.clearRequest(4), 0);
    EXPECT_EQ(gs.requestServerAlive(4), 0);
    EXPECT_EQ(waitResult(4, status), 0);
}

TEST_F(GsMainTest, ServerFailuresAndResultCodes)
{
    makeReady();
    uint16_t status[2];
    server.queueReply(standin::Reply::status(503));
    ASSERT_EQ(gs.requestServerAlive(0), 0);
    // An HTTP error gives -5 and keeps the status, so the caller can tell 503 from a connection
    // that gave no answer, where the status is 0.
    EXPECT_EQ(waitResult(0, status), -5);
    EXPECT_EQ(status[0], 503);
    EXPECT_EQ(status[1], 0);

    server.queueReply(standin::Reply::emptyBody());
    ASSERT_EQ(gs.requestServerAlive(0), 0);
    // HTTP 200 alone is not success: without a body there is no frame to open, and the code is -1.
    EXPECT_EQ(waitResult(0, status), -1);
    EXPECT_EQ(status[0], 200);

    // A result code is a finished request; the manager judges the code.
    server.queueReply(standin::Reply::resultCodeOnly(3));
    std::string answer = "previous \"seq_id\":\"OLD\"";
    ASSERT_EQ(gs.requestDataLoad(0, "", answer), 0);
    EXPECT_EQ(waitResult(0, status), 0);
    EXPECT_EQ(status[0], 200);
    EXPECT_EQ(status[1], 3);
    // An answer that has only a result code leaves the caller's string as it was, so old text must
    // not be taken for new data.
    EXPECT_EQ(answer, "previous \"seq_id\":\"OLD\"");

    server.queueReply(standin::Reply::close());
    ASSERT_EQ(gs.requestServerAlive(0), 0);
    EXPECT_EQ(waitResult(0, status), -5);
    EXPECT_EQ(status[0], 0);
}

TEST_F(GsMainTest, UnreachableServer)
{
    // Has to come before makeReady, which hands the configuration to the client.
    title.serverPort = closedLoopbackPort();
    makeReady();
    ASSERT_EQ(gs.requestServerAlive(0), 0);
    uint16_t status[2] = {9, 9};
    EXPECT_EQ(waitResult(0, status), -5);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
}

// The client's time-out is fixed at 15 seconds below 1024 bytes per second.
TEST_F(GsMainTest, StalledServerTimesOut)
{
    makeReady();
    server.queueReply(standin::Reply::stall());
    ASSERT_EQ(gs.requestServerAlive(0), 0);
    uint16_t status[2] = {9, 9};
    // A time-out has its own code, -4, apart from the -5 of a failed connection. This test really
    // waits out the client's limit.
    EXPECT_EQ(waitResult(0, status), -4);
    EXPECT_EQ(status[0], 0);
}

TEST_F(GsMainTest, InsertedValuesAreEscaped)
{
    // Still eleven characters, so the length check passes, but with a quote and a backslash that
    // would break the JSON if copied in unescaped.
    client.zentikId = "A12\"4\\67890";
    title.majorVersion = 10;
    makeReady();
    // A token from the server that tries to close its string and add a member.
    server.setRouteAnswer("/api/user/load", "{\"token\":\"x\\\\\",\"evil\":1}");
    std::string answer;
    uint16_t status[2];
    ASSERT_EQ(gs.requestUserLoad(0, false, "", answer), 0);
    ASSERT_EQ(waitResult(0, status), 0);
    const picojson::value load = standin::parsedJson(lastPayload());
    EXPECT_EQ(load.get("client").get("serial").to_str(), "A12\"4\\67890") << lastPayload();
    EXPECT_EQ(load.get("client").get("game_ver").to_str(), "10.02") << "printed in full";
    ASSERT_EQ(gs.requestUserSaveEnd(0, ""), 0);
    ASSERT_EQ(waitResult(0, status), 0);
    // The token is the answer's text up to its next quote; it stays one string value.
    const picojson::value save = standin::parsedJson(lastPayload());
    // Between its quotes the answer holds x and two backslashes. The client takes these three
    // characters as they stand and escapes each backslash, so four are sent and parsing gives two
    // back. Sent unescaped, the pair would parse as a single backslash.
    EXPECT_EQ(save.get("control").get("token").to_str(), "x\\\\") << lastPayload();
    EXPECT_EQ(save.get("control").get<picojson::object>().size(), 1u) << lastPayload();
    EXPECT_EQ(save.get<picojson::object>().size(), 2u) << "only client and control: " << lastPayload();
}

TEST_F(GsMainTest, ReconfiguringKeepsWorking)
{
    makeReady();
    // The client configuration comes first this time: once ready, either one can be set again in
    // any order.
    EXPECT_EQ(gs.setClientConfig(client), 0);
    EXPECT_EQ(gs.setTitleServerConfig(title), 0);
    uint16_t status[2];
    ASSERT_EQ(gs.requestServerAlive(0), 0);
    EXPECT_EQ(waitResult(0, status), 0);
}

} // namespace

} // namespace gs_main_test
