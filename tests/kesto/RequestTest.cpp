/*
 * Sends game server requests through Request to a test server on loopback and checks what goes
 * over the wire and what comes back. A request occupies a numbered slot: sendData fills it, update
 * has to be called repeatedly to move it along, and getResult returns -2 until it ends. The
 * outcome has three parts: the return code for the transfer, a status pair with the HTTP status
 * and the server's result code, and the answer text written into the caller's string. The last
 * tests call composeBody directly, without a server.
 */
#include "kesto/gs/Request.h"

#include "support/KestoTestKeys.h"
#include "support/ClosedPort.h"
#include "support/JsonDocument.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace request_test {

namespace {

using ux::kesto::Request;

// Starts a fresh server and a configured Request for every test.
class RequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to be running before its port is read into base below.
        ASSERT_TRUE(server.start());
        http.moduleName = "KestoGS";
        // Bounds the wait for a server that does not answer; the stalled reply in the failure
        // table ends after these two seconds.
        http.timeoutSec = 2;
        client.zentikId = "A1234567890";
        client.locationId = 1234;
        ASSERT_EQ(request.setConfig(http, title, client), 0);
        base = "http://127.0.0.1:" + std::to_string(server.port());
    }

    // Calls update and polls about once a millisecond until the slot has a result. The 30000
    // passes last far longer than the two-second timeout, so a returned -2 means that the request
    // never finished.
    int waitResult(uint8_t slot, uint16_t status[2])
    {
        for (int i = 0; i < 30000; ++i) {
            EXPECT_EQ(request.update(), 0);
            const int result = request.getResult(slot, status);
            if (result != -2)
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -2;
    }

    ux::kesto::GsHttpConfig http;
    // Must stay above the server, which takes its keys from it while the members are initialised
    // in order.
    ux::kesto::GsTitleServerConfig title = defaultTitleConfig();
    ux::kesto::GsClientConfig client;
    standin::GameServerStandIn server{standInKeys(title)};
    // Declared after the server and so destroyed before it, which ends open requests while the
    // server still exists.
    Request request;
    std::string base;
    const picojson::value clientMember = standin::oneMemberObject("serial", "A1234567890");
};

TEST_F(RequestTest, ComposesTheJsonObject)
{
    // A null control value adds no control member, while an empty object adds one as {}. With an
    // empty body the result is a new object holding only the added members.
    const struct {
        std::string body;
        picojson::value control;
        std::string expected;
    } cases[] = {
        {"{\"m\":1}", standin::oneMemberObject("k", 2.0),
         "{\"m\":1,\"client\":{\"serial\":\"A1234567890\"},\"control\":{\"k\":2}}"},
        {"", picojson::value(), "{\"client\":{\"serial\":\"A1234567890\"}}"},
        {"", picojson::value(picojson::object()), "{\"client\":{\"serial\":\"A1234567890\"},\"control\":{}}"},
        {"{\"m\":1}", picojson::value(), "{\"m\":1,\"client\":{\"serial\":\"A1234567890\"}}"},
    };
    uint16_t status[2] = {};
    for (const auto& c : cases) {
        std::string answer;
        ASSERT_EQ(request.sendData(1, base + "/api/user/load", clientMember, c.control, c.body, &answer), 0);
        EXPECT_EQ(waitResult(1, status), 0);
        EXPECT_EQ(answer, "{}");
    }
    const auto requests = server.requests();
    // Each request finishes before the next is sent, so the server's list matches the cases by
    // index. ASSERT guards that indexing.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i].frame.ok) << requests[i].frame.error;
        EXPECT_EQ(requests[i].frame.payload, cases[i].expected);
        EXPECT_EQ(requests[i].path, "/api/user/load");
    }
    // The first part is the module name and the last the client id, both set in SetUp.
    EXPECT_EQ(requests[0].headers.at("user-agent"), "KestoGS/ABCD/A1234567890");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/octet-stream");
}

TEST_F(RequestTest, AnswerIntoCallerTextOrDropped)
{
    server.setRouteAnswer("/api/data/load", "{\"data\":\"value\"}");
    // The old text and the two sevens show that the answer replaces the string, not appends to it,
    // and that both status fields are written.
    std::string answer = "old";
    uint16_t status[2] = {7, 7};
    ASSERT_EQ(request.sendData(0, base + "/api/data/load", clientMember, picojson::value(), "", &answer), 0);
    EXPECT_EQ(waitResult(0, status), 0);
    EXPECT_EQ(answer, "{\"data\":\"value\"}");
    EXPECT_EQ(status[0], 200);
    EXPECT_EQ(status[1], 0);

    // Without a string to fill, the answer is dropped but the status is still reported.
    ASSERT_EQ(request.sendData(0, base + "/api/data/load", clientMember, picojson::value(), ""), 0);
    EXPECT_EQ(waitResult(0, status), 0);
    EXPECT_EQ(status[0], 200);
}

TEST_F(RequestTest, SlotRules)
{
    std::string answer;
    uint16_t status[2] = {5, 6};
    // A slot with no request also returns 0, but leaves the status pair untouched. A caller
    // therefore cannot tell from the 0 alone that a request succeeded.
    EXPECT_EQ(request.getResult(3, status), 0);
    EXPECT_EQ(status[0], 5);
    EXPECT_EQ(status[1], 6);
    // Slots run from 0 to 5, and a number outside them gives -3 from all three calls.
    EXPECT_EQ(request.sendData(6, base + "/x", clientMember, picojson::value(), "", &answer), -3);
    EXPECT_EQ(request.getResult(6, status), -3);
    EXPECT_EQ(request.clearRequest(6), -3);

    // The stalled reply keeps slot 2 busy, so the second sendData on it is refused with -2.
    server.queueReply(standin::Reply::stall());
    ASSERT_EQ(request.sendData(2, base + "/api/user/load", clientMember, picojson::value(), "", &answer), 0);
    EXPECT_EQ(request.sendData(2, base + "/api/user/load", clientMember, picojson::value(), "", &answer), -2);
    // Waits for the request to reach the server, so that it uses up the queued stall. If it were
    // cleared sooner, the later request in this slot could meet the stall instead.
    for (int i = 0; i < 10000 && server.requestCount() == 0; ++i) {
        request.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(request.clearRequest(2), 0);
    EXPECT_EQ(request.getResult(2, status), 0) << "a cleared slot has no request";
    ASSERT_EQ(request.sendData(2, base + "/api/user/load", clientMember, picojson::value(), "", &answer), 0);
    EXPECT_EQ(waitResult(2, status), 0);
}

TEST_F(RequestTest, NotConfigured)
{
    // Without a configuration all four calls give -4, whatever their other arguments.
    Request bare;
    std::string answer;
    uint16_t status[2] = {};
    EXPECT_EQ(bare.sendData(0, base, clientMember, picojson::value(), "", &answer), -4);
    EXPECT_EQ(bare.update(), -4);
    EXPECT_EQ(bare.getResult(0, status), -4);
    EXPECT_EQ(bare.clearRequest(0), -4);

    auto badTitle = title;
    // A title key of 16 bytes is refused, and the object stays unconfigured.
    badTitle.titleKey.resize(16);
    EXPECT_EQ(bare.setConfig(http, badTitle, client), -1);
    EXPECT_FALSE(bare.isConfigured());
}

TEST_F(RequestTest, ResultCodeLeavesTheAnswerAlone)
{
    // The transfer itself succeeds, so the return value is 0 and the HTTP status 200; only
    // status[1] tells of the 501. A caller has to check it before using the answer, which still
    // holds the earlier text.
    server.queueReply(standin::Reply::resultCodeOnly(501, true));
    std::string answer = "untouched";
    uint16_t status[2] = {};
    ASSERT_EQ(request.sendData(0, base + "/api/user/save", clientMember, picojson::value(), "", &answer), 0);
    EXPECT_EQ(waitResult(0, status), 0);
    EXPECT_EQ(status[0], 200);
    EXPECT_EQ(status[1], 501);
    EXPECT_EQ(answer, "untouched");
}

TEST_F(RequestTest, TransferFailuresMapToTheirCodes)
{
    // -1 stands for an answer that arrived but could not be opened, so its HTTP status is still
    // reported. When the connection closes (-7) or the time runs out (-5) there is no status, and
    // it becomes 0.
    const struct {
        standin::Reply reply;
        int expected;
        uint16_t httpStatus;
    } cases[] = {
        {standin::Reply::emptyBody(), -1, 200},
        {standin::Reply::rawBytes({1, 1, 0, 0, 9}), -1, 200},
        {standin::Reply::rawBytes(std::vector<uint8_t>(32, 2)), -1, 200},
        {standin::Reply::status(503), -1, 503},  // the status comes; the empty body does not open
        {standin::Reply::close(), -7, 0},
        {standin::Reply::stall(), -5, 0},
    };
    for (const auto& c : cases) {
        server.queueReply(c.reply);
        std::string answer = "untouched";
        // The nines prove that a failure overwrites both fields. Every case uses slot 4, so a
        // failed request must also free its slot once the result is read.
        uint16_t status[2] = {9, 9};
        ASSERT_EQ(request.sendData(4, base + "/api/user/load", clientMember, picojson::value(), "", &answer), 0);
        const int result = waitResult(4, status);
        EXPECT_EQ(result, c.expected) << int(c.reply.kind);
        EXPECT_EQ(status[0], c.httpStatus);
        EXPECT_EQ(status[1], 0);
        EXPECT_EQ(answer, "untouched");
    }
}

TEST_F(RequestTest, RefusedConnection)
{
    std::string answer;
    uint16_t status[2] = {9, 9};
    ASSERT_EQ(request.sendData(5, "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/api/server/alive",
                               clientMember, picojson::value(), "", &answer), 0);
    // A connection that is never made gives -6, apart from the -7 for one that the server closes.
    EXPECT_EQ(waitResult(5, status), -6);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
}

} // namespace

namespace {

// The members of the top-level object of `json`, as picojson reads them.
picojson::object topMembers(const std::string& json)
{
    const picojson::value document = standin::parsedJson(json);
    // picojson's get fails on a value of another type, so anything but an object becomes an empty
    // one and the caller's member count reports it.
    return document.is<picojson::object>() ? document.get<picojson::object>() : picojson::object();
}

} // namespace

TEST(GsRequestBody, MembersAreInsertedBeforeTheBodysLastCharacter)
{
    const struct {
        std::string body;
        picojson::value control;
        std::string expected;
    } cases[] = {
        {"", picojson::value(), "{\"client\":{\"serial\":\"S\"}}"},
        {"{\"a\":1}", picojson::value(), "{\"a\":1,\"client\":{\"serial\":\"S\"}}"},
        {"{\"a\":1}", standin::oneMemberObject("start_game", 1.0),
         "{\"a\":1,\"client\":{\"serial\":\"S\"},\"control\":{\"start_game\":1}}"},
        {"{\"a\":{\"b\":2}}", standin::oneMemberObject("seq_id", "Q"),
         "{\"a\":{\"b\":2},\"client\":{\"serial\":\"S\"},\"control\":{\"seq_id\":\"Q\"}}"},
        // The body is the caller's text: numbers past a double's precision, member order and
        // blanks pass as written.
        {"{ \"z\": 18446744073709551615, \"a\": 2 }", picojson::value(picojson::object()),
         "{ \"z\": 18446744073709551615, \"a\": 2 ,\"client\":{\"serial\":\"S\"},\"control\":{}}"},
    };
    // For {"a":1} the closing brace is taken off, the client member and any control member are
    // added after a comma, and the brace is put back. Nested braces do not matter, as only the
    // last character moves. In the final case the blank before that brace stays, which explains
    // the space ahead of the comma.
    for (const auto& c : cases)
        EXPECT_EQ(Request::composeBody(c.body, standin::oneMemberObject("serial", "S"), c.control), c.expected)
            << c.body;
}

TEST(GsRequestBody, ValuesCannotCloseTheirStringOrAddMembers)
{
    // Pasted in without escaping, the second value would end the string early and give
    // {"serial":"a","evil":"1"}, two members where one is expected. The others try backslashes,
    // control characters, braces and multi-byte text.
    const std::string values[] = {
        "plain", "a\",\"evil\":\"1", "back\\slash\\", "line\nbreak\ttab\x01", "}{", "slash/and\x7f", "\xe3\x81\x82",
    };
    for (const std::string& value : values) {
        const std::string json = Request::composeBody("{\"m\":1}", standin::oneMemberObject("serial", value),
                                                      standin::oneMemberObject("token", value));
        const picojson::object members = topMembers(json);
        // Exactly three members at the top and one in each inner object mean that no value broke
        // out of its string. Reading the values back unchanged shows that the escaping loses
        // nothing.
        ASSERT_EQ(members.size(), 3u) << json;
        EXPECT_EQ(members.at("m").get<double>(), 1) << json;
        EXPECT_EQ(members.at("client").get("serial").to_str(), value) << json;
        EXPECT_EQ(members.at("client").get<picojson::object>().size(), 1u) << json;
        EXPECT_EQ(members.at("control").get("token").to_str(), value) << json;
        EXPECT_EQ(members.at("control").get<picojson::object>().size(), 1u) << json;
    }
}

} // namespace request_test
