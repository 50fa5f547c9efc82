#include "kesto/link/LinkTask.h"
#include "kesto/link/SystemInfo.h"

#include "support/JsonDocument.h"
#include "support/LinkServerStandIn.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace link_server_task_test {

namespace {

using namespace ux::kesto;

LinkTitleServerConfig titleConfig()
{
    LinkTitleServerConfig title;
    EXPECT_TRUE(applyLinkKeySettings(KestoSettings{}, title));
    title.serverUri = "127.0.0.1";
    title.gameId = "ABCD";
    title.majorVersion = 1;
    title.minorVersion = 5;
    return title;
}

// Member order matters here. title comes before server, whose initializer reads the key mix from
// it, and task comes last, so it is destroyed before the server it talks to.
class LinkServerTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port is known once the server runs, so it is started before the title configuration
        // is completed and handed to the task.
        ASSERT_TRUE(server.start());
        http.moduleName = "";
        http.timeoutSec = 2;
        title.serverPort = server.port();
        client.zentikId = "A1234567890";
        client.locationId = 321;
        ASSERT_EQ(task.setLinkParam(http, title, client), 0);
    }

    // Drives the task and asks for the slot's result until it is no longer 2 (still running). The
    // limit of 20000 rounds, at least 20 s with the 1 ms sleeps, lies well above the 2 s transfer
    // timeout, so returning 2 means that the request never ended.
    int waitResult(link::Task& on, uint8_t slot, uint16_t status[2])
    {
        for (int i = 0; i < 20000; ++i) {
            EXPECT_EQ(on.update(), 0);
            const int result = on.getResult(slot, status);
            if (result != 2)
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 2;
    }

    int waitResult(uint8_t slot, uint16_t status[2]) { return waitResult(task, slot, status); }

    LinkHttpConfig http;
    LinkTitleServerConfig title = titleConfig();
    LinkClientConfig client;
    standin::LinkServerStandIn server{"ABCD", title.keyMix.maskedTable, title.keyMix.mask};
    link::Task task;
};

TEST_F(LinkServerTaskTest, AliveCheckSendsOnlyTheClientMemberUnderTheLinkKey)
{
    ASSERT_EQ(task.checkServer(0), 0);
    // The presets of 7 show that both fields are written: status[0] gets the HTTP status and
    // status[1] the server's own result code.
    uint16_t status[2] = {7, 7};
    ASSERT_EQ(waitResult(0, status), 0);
    EXPECT_EQ(status[0], 200);
    EXPECT_EQ(status[1], 0);

    const auto requests = server.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/alive");
    EXPECT_EQ(request.headers.at("user-agent"), "kestolink/ABCD/A1234567890");
    EXPECT_EQ(request.headers.at("content-type"), "application/octet-stream");
    ASSERT_TRUE(request.frame.ok) << request.frame.error;
    EXPECT_EQ(request.frame.majorVersion, 1);
    EXPECT_EQ(request.frame.minorVersion, 5);
    EXPECT_EQ(request.frame.gameId, "ABCD");

    const picojson::value body = standin::parsedJson(request.frame.payload);
    ASSERT_TRUE(body.is<picojson::object>());
    EXPECT_EQ(body.get<picojson::object>().size(), 1u);
    const picojson::value& member = body.get("client");
    EXPECT_EQ(member.get("serial").to_str(), "A1234567890");
    EXPECT_EQ(member.get("game_id").to_str(), "ABCD");
    EXPECT_EQ(member.get("game_ver").to_str(), "1.05");
    EXPECT_EQ(member.get("location_id").get<double>(), 321);
    EXPECT_EQ(member.get("create_time").to_str().size(), 14u);
    // The client member's values come in their own order: serial, game, version, location, time.
    const std::string prefix = "{\"client\":{\"serial\":\"A1234567890\",\"game_id\":\"ABCD\",\"game_ver\":\"1.05\","
                               "\"location_id\":321,\"create_time\":\"";
    EXPECT_EQ(request.frame.payload.substr(0, prefix.size()), prefix);
}

TEST_F(LinkServerTaskTest, RelayInformationAndMatchSettingsRoundTrip)
{
    server.setTurnInfo("127.0.0.1", 3479, "user", "secret");
    server.setPolling(3);

    // The answer string belongs to the caller and is filled while the task is driven, so it must
    // live until getResult stops giving 2.
    std::string answer;
    ASSERT_EQ(task.getTurnServerInfo(1, &answer), 0);
    uint16_t status[2] = {};
    ASSERT_EQ(waitResult(1, status), 0);
    TurnServerInfo info;
    ASSERT_EQ(link::parseTurnServerInfo(answer, info), 0);
    EXPECT_EQ(info.host, "127.0.0.1");
    EXPECT_EQ(info.port, 3479);
    EXPECT_EQ(info.id, "user");
    EXPECT_EQ(info.pw, "secret");

    SystemInfo report("/nonexistent-root");
    std::string body;
    report.makeJson(body);
    ASSERT_EQ(task.getMatchSetting(2, body, &answer), 0);
    ASSERT_EQ(waitResult(2, status), 0);
    LinkMatchSetting setting;
    ASSERT_EQ(link::parseMatchSetting(answer, setting), 0);
    EXPECT_EQ(setting.polling, 3);
    EXPECT_EQ(setting.xxPort, 8080);

    const auto requests = server.server().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/api/config");
    // The report, then the client member appended before its last brace.
    const std::string& payload = requests[1].frame.payload;
    // rfind with position 0 tests the start of the payload. The report is compared without its
    // closing brace, as the client member goes in front of it.
    EXPECT_EQ(payload.rfind(body.substr(0, body.size() - 1) + ",\"client\":{", 0), 0u) << payload;
}

TEST(LinkRequestBody, ClientMemberIsAppendedBeforeTheLastBrace)
{
    const picojson::value client = standin::oneMemberObject("serial", "S");
    const struct {
        std::string body, expected;
    } cases[] = {
        {"", "{\"client\":{\"serial\":\"S\"}}"},
        {"{\"a\":1}", "{\"a\":1,\"client\":{\"serial\":\"S\"}}"},
        {"{\"a\":{\"b\":2}}", "{\"a\":{\"b\":2},\"client\":{\"serial\":\"S\"}}"},
        {"no brace at all", "no brace at all"},
        {"{\"a\":1} tail", "{\"a\":1,\"client\":{\"serial\":\"S\"}} tail"},
    };
    // composeBody goes by the last closing brace in the text and accepts bodies that are not JSON:
    // an empty body becomes a new object, a body without a brace comes back unchanged, and text
    // after the last brace stays behind the inserted member.
    for (const auto& entry : cases)
        EXPECT_EQ(link::Request::composeBody(entry.body, client), entry.expected) << entry.body;
}

TEST(LinkRequestBody, ClientValuesCannotCloseTheirStringOrAddMembers)
{
    // Each value holds characters that would end the string, escape its closing quote, unbalance
    // the braces or be illegal in JSON if copied as they are. Parsing the result back must give
    // the same value, one client member and the original a beside it.
    for (const std::string value : {"a\",\"evil\":\"1", "back\\slash\\", "}{", "tab\tnul-free\x01"}) {
        const std::string json = link::Request::composeBody("{\"a\":1}", standin::oneMemberObject("serial", value));
        const picojson::value document = standin::parsedJson(json);
        ASSERT_TRUE(document.is<picojson::object>()) << json;
        EXPECT_EQ(document.get<picojson::object>().size(), 2u) << json;
        EXPECT_EQ(document.get("client").get("serial").to_str(), value) << json;
        EXPECT_EQ(document.get("client").get<picojson::object>().size(), 1u) << json;
    }
}

TEST_F(LinkServerTaskTest, MatchRequestNeedsAMatchObjectAndKeepsAGivenReady)
{
    std::string answer;
    // Return code 1 comes before anything is sent, which the request count of 0 below confirms:
    // match must be an object directly inside a top-level object, and the text must be complete
    // JSON.
    EXPECT_EQ(task.requestMatch(0, 1, "{\"match\":\"text\"}", &answer), 1);
    EXPECT_EQ(task.requestMatch(0, 1, "{\"other\":{}}", &answer), 1);
    EXPECT_EQ(task.requestMatch(0, 1, "[{\"match\":{}}]", &answer), 1);
    EXPECT_EQ(task.requestMatch(0, 1, "{\"match\":{}", &answer), 1);
    EXPECT_EQ(server.server().requestCount(), 0u);

    uint16_t status[2] = {};
    // The body's ready of 7 wins over the argument 1, which fills in the member only when it is
    // missing, as in the second request.
    ASSERT_EQ(task.requestMatch(0, 1, "{\"match\":{\"ready\":7,\"req_id\":\"zz\"}}", &answer), 0);
    ASSERT_EQ(waitResult(0, status), 0);
    ASSERT_EQ(task.requestMatch(0, 1, link::makeMatchRequestJson(LinkMatchRequest{}), &answer), 0);
    ASSERT_EQ(waitResult(0, status), 0);

    const auto requests = server.server().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/match");
    EXPECT_EQ(standin::parsedJson(requests[0].frame.payload).get("match").get("ready").get<double>(), 7);
    EXPECT_EQ(standin::parsedJson(requests[1].frame.payload).get("match").get("ready").get<double>(), 1);
    EXPECT_EQ(requests[1].frame.payload.rfind("{\"match\":{\"country\":\"\",", 0), 0u);
    const picojson::value whole = standin::parsedJson(requests[1].frame.payload);
    ASSERT_TRUE(whole.is<picojson::object>());
    EXPECT_EQ(whole.get<picojson::object>().size(), 2u);
    EXPECT_TRUE(whole.get("client").is<picojson::object>());
}

TEST_F(LinkServerTaskTest, BusySlotRefusesAndFreeSlotReportsNothing)
{
    uint16_t status[2] = {11, 12};
    // An idle slot also gives 0, without touching status, so 0 by itself does not prove that a
    // request succeeded.
    EXPECT_EQ(task.getResult(3, status), 0);
    EXPECT_EQ(status[0], 11);
    EXPECT_EQ(status[1], 12);

    // The stalled reply keeps the slot busy: a second request of either kind gets 2, and the first
    // stays in place.
    server.server().queueReply(standin::Reply::stall());
    std::string answer = "untouched";
    ASSERT_EQ(task.getTurnServerInfo(3, &answer), 0);
    EXPECT_EQ(task.getTurnServerInfo(3, &answer), 2);
    EXPECT_EQ(task.checkServer(3), 2);
    // The transfer moves only when the task is driven.
    for (int i = 0; i < 5000 && server.server().requestCount() == 0; ++i) {
        EXPECT_EQ(task.update(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.server().requestCount(), 1u);
    EXPECT_EQ(task.getResult(3, status), 2);
    // clearRequest gives up the running transfer. The answer string is left alone, and the slot
    // takes a new request at once.
    EXPECT_EQ(task.clearRequest(3), 0);
    EXPECT_EQ(answer, "untouched");
    // The slot is free again.
    ASSERT_EQ(task.checkServer(3), 0);
    ASSERT_EQ(waitResult(3, status), 0);
    EXPECT_EQ(status[0], 200);
}

TEST_F(LinkServerTaskTest, ServerResultCodesAndBrokenAnswers)
{
    std::string answer = "before";
    uint16_t status[2] = {};
    // HTTP succeeded and the reply could be read, so getResult gives 0 although the server
    // reported code 2. Callers must look at status[1] too, since the answer string keeps its old
    // text.
    server.server().queueReply(standin::Reply::resultCodeOnly(2));
    ASSERT_EQ(task.getTurnServerInfo(0, &answer), 0);
    EXPECT_EQ(waitResult(0, status), 0);
    EXPECT_EQ(status[0], 200);
    EXPECT_EQ(status[1], 2);
    EXPECT_EQ(answer, "before");

    // Right marks and result code 0, but a body that cannot be decrypted.
    std::vector<uint8_t> broken(40, 0x5A);
    broken[0] = broken[1] = 0x01;
    broken[2] = broken[3] = 0x00;
    server.server().queueReply(standin::Reply::rawBytes(broken));
    ASSERT_EQ(task.getTurnServerInfo(0, &answer), 0);
    EXPECT_EQ(waitResult(0, status), 1);

    server.server().queueReply(standin::Reply::close());
    ASSERT_EQ(task.getTurnServerInfo(0, &answer), 0);
    EXPECT_EQ(waitResult(0, status), 4);
}

TEST_F(LinkServerTaskTest, UnreachableServerIsReportedAsSuch)
{
    // With the server stopped, nothing listens on the port the task was given; the result is 4, as
    // for a connection closed early.
    server.stop();
    uint16_t status[2] = {};
    ASSERT_EQ(task.checkServer(5), 0);
    EXPECT_EQ(waitResult(5, status), 4);
}

TEST_F(LinkServerTaskTest, AnotherKeyMixCannotOpenTheFrames)
{
    LinkTitleServerConfig other = title;
    // One changed bit in the table makes another key. Neither side can open the other's frames,
    // yet the HTTP exchange itself completes, so the result is 1 and not 4.
    other.keyMix.maskedTable[0] ^= 0x80;
    link::Task wrong;
    ASSERT_EQ(wrong.setLinkParam(http, other, client), 0);
    ASSERT_EQ(wrong.checkServer(0), 0);
    uint16_t status[2] = {};
    // The stand-in answers under its key, which the client cannot open either.
    EXPECT_EQ(waitResult(wrong, 0, status), 1);
    const auto requests = server.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].frame.ok);
}

TEST(LinkServerTaskConfig, RefusedSettingsLeaveTheTaskUnconfigured)
{
    // The plus sign turns each lambda into a plain function pointer; without it the entries would
    // have different types and the list would not compile.
    const auto setups = {
        +[](LinkHttpConfig& http, LinkTitleServerConfig&) { http.timeoutSec = 0; },
        +[](LinkHttpConfig& http, LinkTitleServerConfig&) { http.timeoutSec = -3; },
        +[](LinkHttpConfig& http, LinkTitleServerConfig&) { http.maxSpeedKiB = -1; },
        +[](LinkHttpConfig&, LinkTitleServerConfig& title) { title.keyMix.maskedTable.pop_back(); },
        +[](LinkHttpConfig&, LinkTitleServerConfig& title) { title.keyMix.maskedTable.clear(); },
    };
    for (auto change : setups) {
        LinkHttpConfig http;
        LinkTitleServerConfig title = titleConfig();
        change(http, title);
        link::Task task;
        EXPECT_EQ(task.setLinkParam(http, title, LinkClientConfig{}), 1);
        EXPECT_EQ(task.update(), -4);
        EXPECT_EQ(task.checkServer(0), 1);
        std::string answer;
        EXPECT_EQ(task.getTurnServerInfo(0, &answer), 1);
    }
}

TEST(LinkServerTaskConfig, SettingsCarryTheKeyMixAndRefuseMalformedValues)
{
    KestoSettings settings;
    settings.linkServerHost = "link.example";
    LinkTitleServerConfig title;
    ASSERT_TRUE(applyLinkKeySettings(settings, title));
    EXPECT_EQ(title.serverUri, "link.example");
    EXPECT_EQ(title.keyMix.maskedTable.size(), 32u);
    EXPECT_EQ(title.keyMix.mask, 0x64);

    for (auto change : {+[](KestoSettings& s) { s.linkKeyMixHex.pop_back(); },
                        +[](KestoSettings& s) { s.linkKeyMixHex[3] = 'g'; },
                        +[](KestoSettings& s) { s.linkKeyMixHex += "00"; },
                        +[](KestoSettings& s) { s.linkKeyMaskHex.resize(1); },
                        +[](KestoSettings& s) { s.linkKeyMaskHex.clear(); }}) {
        // The changes give an odd digit count, a letter outside hex, 33 bytes instead of 32, a
        // mask of one digit and no mask at all.
        KestoSettings broken;
        change(broken);
        // Starts from a config with a good key mix, so the empty table afterwards shows that a
        // refusal clears it. setLinkParam refuses an empty table, so the old key cannot be used by
        // mistake.
        LinkTitleServerConfig config = titleConfig();
        EXPECT_FALSE(applyLinkKeySettings(broken, config));
        EXPECT_TRUE(config.keyMix.maskedTable.empty());
    }
}

TEST(LinkServerTaskConfig, VersionTextAndBaseUrl)
{
    // The minor version is padded to two digits and the major is not, so 1 and 5 give 1.05, and 10
    // and 2 give 10.02. Port 80 stays in the URL although it is the HTTP default.
    const struct {
        uint8_t major, minor;
        const char* text;
    } cases[] = {{1, 0, "1.00"}, {1, 5, "1.05"}, {9, 99, "9.99"}, {10, 2, "10.02"}};
    for (const auto& entry : cases) {
        LinkTitleServerConfig title = titleConfig();
        title.majorVersion = entry.major;
        title.minorVersion = entry.minor;
        title.serverUri = "host.example";
        title.serverPort = 80;
        link::Task task;
        ASSERT_EQ(task.setLinkParam(LinkHttpConfig{}, title, LinkClientConfig{}), 0);
        EXPECT_EQ(task.info().gameVer, entry.text);
        EXPECT_EQ(task.getBaseUrl(), "http://host.example:80");
    }
}

// Two pollers of the stand-in become one match: both learn the same key and both routes,
// and the one who polls ready last learns that every member is ready.
TEST_F(LinkServerTaskTest, StandInPairsTwoPollers)
{
    link::Task second;
    ASSERT_EQ(second.setLinkParam(http, title, client), 0);
    LinkMatchRequest first;
    first.route = "127.0.0.1:40900,127.0.0.1:50001";
    LinkMatchRequest other;
    other.route = "127.0.0.1:40901,127.0.0.1:50002";

    // Each member sees the other's route through a stand-in proxy address.
    server.setRouteRewrite([](size_t member, size_t viewer, const std::string& route) {
        // The first member, index 0, appears to the other as port 60000 and the second as 60001,
        // while each sees its own route unchanged.
        return member == viewer ? route : "127.0.0.9:" + std::to_string(60000 + member);
    });

    std::string answer;
    uint16_t status[2] = {};
    LinkMatchResult a, b;
    ASSERT_EQ(task.requestMatch(0, 0, link::makeMatchRequestJson(first), &answer), 0);
    ASSERT_EQ(waitResult(0, status), 0);
    ASSERT_EQ(link::parseMatchResult(answer, a), 0);
    EXPECT_EQ(a.status, 0);
    ASSERT_FALSE(a.reqId.empty());

    ASSERT_EQ(second.requestMatch(0, 0, link::makeMatchRequestJson(other), &answer), 0);
    ASSERT_EQ(waitResult(second, 0, status), 0);
    ASSERT_EQ(link::parseMatchResult(answer, b), 0);
    // The second poll makes the match, so its sender hears of it at once, while the first one
    // learns of it at its next poll.
    EXPECT_EQ(b.status, 1);
    EXPECT_EQ(b.num, 2);
    ASSERT_EQ(b.members.size(), 2u);
    EXPECT_EQ(b.members[0].route, "127.0.0.9:60000");
    EXPECT_EQ(b.members[1].route, other.route);
    EXPECT_EQ(b.key.size(), 64u);

    first.reqId = a.reqId;
    ASSERT_EQ(task.requestMatch(0, 0, link::makeMatchRequestJson(first), &answer), 0);
    ASSERT_EQ(waitResult(0, status), 0);
    ASSERT_EQ(link::parseMatchResult(answer, a), 0);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.members[0].route, first.route);
    EXPECT_EQ(a.members[1].route, "127.0.0.9:60001");

    ASSERT_EQ(task.requestMatch(0, 1, link::makeMatchRequestJson(first), &answer), 0);
    ASSERT_EQ(waitResult(0, status), 0);
    ASSERT_EQ(link::parseMatchResult(answer, a), 0);
    // Status 0 now has another meaning: the match exists, this member is ready, and the other is
    // not yet. The unchanged req_id shows that the match still stands.
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.reqId, first.reqId);

    other.reqId = b.reqId;
    ASSERT_EQ(second.requestMatch(0, 1, link::makeMatchRequestJson(other), &answer), 0);
    ASSERT_EQ(waitResult(second, 0, status), 0);
    ASSERT_EQ(link::parseMatchResult(answer, b), 0);
    EXPECT_EQ(b.status, 10);
    EXPECT_EQ(b.members[0].ready, 1);
    EXPECT_EQ(b.members[1].ready, 1);
    ASSERT_EQ(server.matches().size(), 1u);
}

// Searches as the game words them: the version tag, the rule word (none when either family
// will do), the rule settings' key, and in a shop its matching group; a rating window and the
// recently met opponents.
LinkMatchRequest search(std::vector<std::string> keys, uint32_t user, int32_t rating, int32_t window,
                        std::vector<uint32_t> recent = {0})
{
    static int machines = 0;  // every search from a machine of its own unless told otherwise
    ++machines;
    LinkMatchRequest request;
    request.userId = user;
    // The route stands for the machine, so a port derived from the counter gives each search its
    // own. onMachine uses 40000 and 50000 plus its small number, which stays clear of these ports.
    request.route = "127.0.0.1:" + std::to_string(41000 + machines) + ",127.0.0.1:" + std::to_string(51000 + machines);
    request.rating = rating;
    // The window is kept within 0 to 50000: rating 2000 with window 200 gives 1800 to 2200, and
    // with window 50000 it gives 0 to 50000.
    request.ratingMin = std::max(rating - window, 0);
    request.ratingMax = std::min(rating + window, 50000);
    request.minPlayer = request.maxPlayer = 1;
    // Keys fill the slots from the first, and the rest stay empty. An omitted rule word therefore
    // moves the settings' key up to the second slot.
    for (size_t i = 0; i < keys.size(); ++i) request.titleKeys[i] = keys[i];
    request.accessControl[0].param = user;
    request.accessControl[0].type = 2;
    request.accessControl[0].list = std::move(recent);
    return request;
}

LinkMatchRequest onMachine(LinkMatchRequest request, int machine)
{
    request.route = "127.0.0.1:" + std::to_string(40000 + machine) + ",127.0.0.1:" + std::to_string(50000 + machine);
    return request;
}

LinkMatchRequest inShop(std::vector<std::string> keys, uint32_t user)
{
    // The full window leaves rating out of the decision, and the reset access control removes the
    // list of recent opponents, so scope and title keys are what remains to be compared.
    LinkMatchRequest request = search(std::move(keys), user, 2000, 50000);
    request.scope = 2;
    request.accessControl[0] = LinkMatchAccessControl{};
    return request;
}

// One poll through its own task (`ready` as a link waiting for its match's members sends
// it); the parsed answer.
LinkMatchResult pollOnce(link::Task& task, const LinkMatchRequest& request, uint8_t ready = 0)
{
    std::string answer;
    LinkMatchResult result;
    EXPECT_EQ(task.requestMatch(0, ready, link::makeMatchRequestJson(request), &answer), 0);
    uint16_t status[2] = {};
    for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(task.update(), 0);
        const int code = task.getResult(0, status);
        if (code == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(link::parseMatchResult(answer, result), 0);
        break;
    }
    return result;
}

TEST_F(LinkServerTaskTest, StandInPairsOnlySearchesTheServiceWouldPair)
{
    const std::string tag = "BDFF20190225";
    const std::string classicKey = "0460b40201";  // the rule settings' keys
    const std::string blazeKey = "0460b4030201";
    const std::string otherClassicKey = "0460b40301";
    const std::string shopKey = "0460b40211";
    // Each pair is listed with the reason it should or should not meet. Windows must hold in both
    // directions: 2000 with 500 reaches 2300, but 2300 with 100 covers 2200 to 2400 and leaves
    // 2000 out, so that pair stays apart. A recent opponent in one list is enough to keep two
    // apart, and two searches without a rule word meet each other but not one that names a family.
    const struct {
        const char* what;
        LinkMatchRequest a, b;
        bool meet;
    } cases[] = {
        {"two classic searches of one rating", search({tag, "CLASSIC", classicKey}, 101, 2000, 200),
         search({tag, "CLASSIC", classicKey}, 102, 2100, 200), true},
        {"a search open to either family and a classic one (a league with both rules, a classic club)",
         search({tag, classicKey}, 101, 2000, 200), search({tag, "CLASSIC", classicKey}, 102, 2000, 200), false},
        {"two searches open to either family", search({tag, classicKey}, 101, 2000, 200),
         search({tag, classicKey}, 102, 2000, 200), true},
        {"classic and Blaze", search({tag, "CLASSIC", classicKey}, 101, 2000, 200),
         search({tag, "BLAZE", blazeKey}, 102, 2000, 200), false},
        {"other rule settings", search({tag, "CLASSIC", classicKey}, 101, 2000, 200),
         search({tag, "CLASSIC", otherClassicKey}, 102, 2000, 200), false},
        {"another version", search({tag, "CLASSIC", classicKey}, 101, 2000, 200),
         search({"BDFF20180101", "CLASSIC", classicKey}, 102, 2000, 200), false},
        {"ratings outside both windows", search({tag, "CLASSIC", classicKey}, 101, 2000, 100),
         search({tag, "CLASSIC", classicKey}, 102, 2300, 100), false},
        {"inside one window only", search({tag, "CLASSIC", classicKey}, 101, 2000, 500),
         search({tag, "CLASSIC", classicKey}, 102, 2300, 100), false},
        {"inside each other's wide windows", search({tag, "CLASSIC", classicKey}, 101, 2000, 500),
         search({tag, "CLASSIC", classicKey}, 102, 2300, 500), true},
        {"an opponent met recently", search({tag, "CLASSIC", classicKey}, 101, 2000, 200, {7, 102}),
         search({tag, "CLASSIC", classicKey}, 102, 2000, 200), false},
        {"two guests (no recent opponents)", search({tag, "CLASSIC", classicKey}, 0xFFFFFFFFu, 2000, 200),
         search({tag, "CLASSIC", classicKey}, 0xFFFFFFFFu, 2000, 200), true},
        {"one machine's two searches", onMachine(search({tag, "CLASSIC", classicKey}, 101, 2000, 200), 99),
         onMachine(search({tag, "CLASSIC", classicKey}, 102, 2000, 200), 99), false},
        {"a shop's search and a nationwide one", inShop({tag, "CLASSIC", classicKey}, 101),
         search({tag, "CLASSIC", classicKey}, 102, 2000, 200), false},
        {"one shop's matching group", inShop({tag, "CLASSIC", shopKey, "A"}, 101),
         inShop({tag, "CLASSIC", shopKey, "A"}, 102), true},
        {"one shop, far apart in rating", inShop({tag, "CLASSIC", shopKey}, 101),
         [&] {
             LinkMatchRequest far = inShop({tag, "CLASSIC", shopKey}, 102);
             far.rating = 40000;
             return far;
         }(),
         true},
        {"two matching groups", inShop({tag, "CLASSIC", shopKey, "A"}, 101), inShop({tag, "CLASSIC", shopKey, "B"}, 102),
         false},
        {"a matching group and none", inShop({tag, "CLASSIC", shopKey, "A"}, 101), inShop({tag, "CLASSIC", shopKey}, 102),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case keeps searches still waiting from an earlier case out of the
        // pairing.
        standin::LinkServerStandIn fresh{"ABCD", title.keyMix.maskedTable, title.keyMix.mask};
        ASSERT_TRUE(fresh.start());
        LinkTitleServerConfig freshTitle = title;
        freshTitle.serverPort = fresh.port();
        link::Task first, second;
        ASSERT_EQ(first.setLinkParam(http, freshTitle, client), 0);
        ASSERT_EQ(second.setLinkParam(http, freshTitle, client), 0);
        LinkMatchRequest a = c.a;
        const LinkMatchResult waiting = pollOnce(first, a);
        EXPECT_EQ(waiting.status, 0);
        // The first search waits and the second one's poll decides. The third poll needs the
        // req_id so that it asks about the same search, and it must learn the same outcome.
        a.reqId = waiting.reqId;
        EXPECT_EQ(pollOnce(second, c.b).status, c.meet ? 1 : 0);
        EXPECT_EQ(pollOnce(first, a).status, c.meet ? 1 : 0);
        EXPECT_EQ(fresh.matches().size(), c.meet ? 1u : 0u);
    }
}

// A machine whose search starts again (a wider window, a new rule) is met on its new search,
// and never with its own earlier one.
TEST_F(LinkServerTaskTest, StandInMeetsAMachineOnItsLatestSearch)
{
    const std::vector<std::string> keys = {"BDFF20190225", "CLASSIC", "0460b40201"};
    link::Task second;
    ASSERT_EQ(second.setLinkParam(http, title, client), 0);
    // This window ends at 2100 and the wide one below at 2500. The newcomer's rating is 2300, so a
    // match proves that the wider search was used.
    LinkMatchRequest narrow = search(keys, 101, 2000, 100);
    const LinkMatchResult before = pollOnce(task, narrow);
    ASSERT_EQ(before.status, 0);
    // The same machine (same route) asks afresh, without the earlier req_id.
    LinkMatchRequest wide = search(keys, 101, 2000, 500);
    // search gives each request a new machine, so the earlier route is copied to make it the same
    // one.
    wide.route = narrow.route;
    const LinkMatchResult again = pollOnce(task, wide);
    EXPECT_EQ(again.status, 0);
    ASSERT_NE(again.reqId, before.reqId);

    EXPECT_EQ(pollOnce(second, search(keys, 102, 2300, 500)).status, 1);
    const auto matches = server.matches();
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].reqIds[0], again.reqId);
    ASSERT_EQ(matches[0].requests.size(), 2u);
    EXPECT_EQ(matches[0].requests[0].ratingMax, 2500);
}

// A standing room's link is met by a partner at the partner's first poll, and goes on to
// wait for the match's members to be ready. When the partner leaves before he is ready (he
// stops polling, or his machine searches anew), the service ends the match and answers the
// room's next poll an empty req_id, so that the room searches again and meets the next
// newcomer. A partner who keeps polling, however slowly, keeps the match, and a match whose
// members were all ready is never taken back: they stop polling to check the line between
// them and play.
TEST_F(LinkServerTaskTest, StandInEndsAMatchAMemberLeftBeforeItWasReady)
{
    const std::vector<std::string> keys = {"BDFF20190225", "CLASSIC", "0460b40201"};
    struct Party {
        std::atomic<int64_t> aheadMs{0};
        standin::LinkServerStandIn server;
        link::Task room, partner, newcomer;
        LinkMatchRequest roomSearch, partnerSearch, newcomerSearch;
        Party(const LinkTitleServerConfig& title) : server("ABCD", title.keyMix.maskedTable, title.keyMix.mask) {}
        void ahead(std::chrono::steady_clock::duration by)
        {
            aheadMs += std::chrono::duration_cast<std::chrono::milliseconds>(by).count();
        }
    };
    using std::chrono::seconds;
    const struct {
        const char* what;
        std::function<void(Party&)> partnerDoes;
        bool ended;
    } cases[] = {
        {"the partner is never heard again after his one poll",
         [](Party& p) { p.ahead(p.server.quietLimit() + seconds(1)); }, true},
        {"the partner comes back after he was taken to have left (he is told the end too)",
         [](Party& p) {
             p.ahead(p.server.quietLimit() + seconds(1));
             // The match is already over when this poll arrives, so being ready no longer helps:
             // status 0 with an empty req_id tells the partner the same as the room.
             const LinkMatchResult back = pollOnce(p.partner, p.partnerSearch, 1);
             EXPECT_EQ(back.status, 0);
             EXPECT_EQ(back.reqId, "");
         },
         true},
        {"the partner's machine starts a search of another rule",
         [](Party& p) {
             // The same route with an empty req_id marks a new search from the partner's machine,
             // which by itself ends the match he was in, without the clock being moved.
             LinkMatchRequest blaze = p.partnerSearch;
             blaze.reqId.clear();
             blaze.titleKeys[1] = "BLAZE";
             EXPECT_EQ(pollOnce(p.partner, blaze).status, 0);
         },
         true},
        {"the partner polls, each time well within the silence allowed",
         [](Party& p) {
             // Three rounds of half the limit and the half after them add up to twice the limit,
             // but each poll starts the silence anew, so it stays near half of it. The partner
             // does not say he is ready, so he goes on hearing status 1 while the room is told to
             // wait.
             for (int i = 0; i < 3; ++i) {
                 p.ahead(p.server.quietLimit() / 2);
                 EXPECT_EQ(pollOnce(p.partner, p.partnerSearch).status, 1);
                 const LinkMatchResult still = pollOnce(p.room, p.roomSearch, 1);
                 EXPECT_EQ(still.status, 0);
                 EXPECT_EQ(still.reqId, p.roomSearch.reqId);
             }
             p.ahead(p.server.quietLimit() / 2);
         },
         false},
        {"the partner is ready too, and then both are quiet (they check the line, then play), "
         "his machine's next search after the match",
         [](Party& p) {
             // The room was ready already, so this poll completes the match. After that, neither
             // three times the limit nor a new search from the partner's machine may end it.
             EXPECT_EQ(pollOnce(p.partner, p.partnerSearch, 1).status, 10);
             p.ahead(p.server.quietLimit() * 3);
             LinkMatchRequest afterwards = p.partnerSearch;
             afterwards.reqId.clear();
             EXPECT_EQ(pollOnce(p.partner, afterwards).status, 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Party p(title);
        p.server.setClock([&p] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(p.aheadMs.load()); });
        ASSERT_TRUE(p.server.start());
        LinkTitleServerConfig partyTitle = title;
        partyTitle.serverPort = p.server.port();
        for (link::Task* task : {&p.room, &p.partner, &p.newcomer})
            ASSERT_EQ(task->setLinkParam(http, partyTitle, client), 0);
        // All three are guests with the same user ID, so nothing but the route tells them apart.
        p.roomSearch = onMachine(search(keys, 0xFFFFFFFFu, 2000, 200), 1);
        p.partnerSearch = onMachine(search(keys, 0xFFFFFFFFu, 2000, 200), 2);
        p.newcomerSearch = onMachine(search(keys, 0xFFFFFFFFu, 2000, 200), 3);

        // The room waits; the partner's one poll makes the match; the room hears of it and
        // waits for the partner to be ready.
        const LinkMatchResult waiting = pollOnce(p.room, p.roomSearch);
        ASSERT_EQ(waiting.status, 0);
        p.roomSearch.reqId = waiting.reqId;
        const LinkMatchResult made = pollOnce(p.partner, p.partnerSearch);
        ASSERT_EQ(made.status, 1);
        p.partnerSearch.reqId = made.reqId;
        ASSERT_EQ(pollOnce(p.room, p.roomSearch).status, 1);
        // Status 0 with the unchanged req_id means waiting for the partner; an empty one would
        // mean that the match had ended.
        const LinkMatchResult notYet = pollOnce(p.room, p.roomSearch, 1);
        ASSERT_EQ(notYet.status, 0);
        ASSERT_EQ(notYet.reqId, p.roomSearch.reqId);

        c.partnerDoes(p);

        const LinkMatchResult next = pollOnce(p.room, p.roomSearch, 1);
        ASSERT_EQ(p.server.matches().size(), 1u);
        EXPECT_EQ(p.server.matches()[0].ended, c.ended);
        if (!c.ended) {
            // The match stands: the room waits on, or is told the match is on (however late
            // it asks), and so is the partner once he is ready.
            EXPECT_EQ(next.reqId, p.roomSearch.reqId);
            if (next.status != 10) {
                EXPECT_EQ(next.status, 0);
                EXPECT_EQ(pollOnce(p.partner, p.partnerSearch, 1).status, 10);
                EXPECT_EQ(pollOnce(p.room, p.roomSearch, 1).status, 10);
            }
            EXPECT_FALSE(p.server.matches()[0].ended);
            continue;
        }
        // The empty req_id ends the room's attempt; it searches afresh and the next newcomer
        // meets it.
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.reqId, "");
        // With the old req_id the poll would still ask about the ended match.
        p.roomSearch.reqId.clear();
        const LinkMatchResult again = pollOnce(p.room, p.roomSearch);
        ASSERT_EQ(again.status, 0);
        ASSERT_NE(again.reqId, "");
        p.roomSearch.reqId = again.reqId;
        const LinkMatchResult met = pollOnce(p.newcomer, p.newcomerSearch);
        EXPECT_EQ(met.status, 1);
        const LinkMatchResult roomMet = pollOnce(p.room, p.roomSearch);
        EXPECT_EQ(roomMet.status, 1);
        EXPECT_EQ(roomMet.key, met.key);
        // The ended match stays in the list, so the new one is at index 1; its routes name the
        // room first because it was waiting.
        const auto matches = p.server.matches();
        ASSERT_EQ(matches.size(), 2u);
        EXPECT_EQ(matches[1].routes, (std::vector<std::string>{p.roomSearch.route, p.newcomerSearch.route}));
        EXPECT_FALSE(matches[1].ended);
    }
}

} // namespace

namespace {

// Shows the codes of link::Request beneath those of link::Task: -4 without a configuration, -3 for
// a slot beyond 0 to 5. Sends are refused before the URL is used, so nothing has to listen on that
// address.
TEST(LinkRequestCodes, UnconfiguredAndOutOfRangeSlots)
{
    link::Request request;
    uint16_t status[2] = {3, 4};
    std::string answer;
    EXPECT_EQ(request.sendData(0, "http://127.0.0.1:9/", picojson::value(picojson::object()), "", &answer), -4);
    EXPECT_EQ(request.sendDataInternal(0, "http://127.0.0.1:9/", picojson::value(picojson::object()), ""), -4);
    EXPECT_EQ(request.update(), -4);
    EXPECT_EQ(request.getResult(0, status), -4);
    EXPECT_EQ(request.clearRequest(0), -4);
    EXPECT_FALSE(request.isConfigured());

    ASSERT_EQ(request.setConfig(LinkHttpConfig{}, titleConfig(), LinkClientConfig{}), 0);
    EXPECT_TRUE(request.isConfigured());
    EXPECT_EQ(request.sendData(6, "http://127.0.0.1:9/", picojson::value(picojson::object()), "", &answer), -3);
    EXPECT_EQ(request.getResult(6, status), -3);
    EXPECT_EQ(request.clearRequest(6), -3);
    EXPECT_EQ(request.getResult(0, status), 0);  // idle slot
    EXPECT_EQ(status[0], 3);
    EXPECT_EQ(status[1], 4);

    // A refused second configuration keeps the first one.
    LinkHttpConfig broken;
    broken.timeoutSec = 0;
    EXPECT_EQ(request.setConfig(broken, titleConfig(), LinkClientConfig{}), -1);
    EXPECT_TRUE(request.isConfigured());

    link::Task task;
    // The same bad slot goes unreported by Task::clearRequest, which gives 0, while
    // Task::getResult turns it into 1.
    EXPECT_EQ(task.getResult(9, status), 1);
    EXPECT_EQ(task.clearRequest(9), 0);
}

} // namespace

} // namespace link_server_task_test
