/*
 * Checks the JSON the link sends to its server and the parsers for the server's answers, without a
 * network. makeMatchRequestJson is compared as whole text, so member order, escaping and number
 * form all count. The parsers write into a struct the caller supplies: a member of the wrong type
 * leaves its field as it was, and an answer refused with -1 leaves the struct unchanged. Several
 * tests therefore preset fields or reuse one struct for successive answers.
 */
#include "kesto/link/LinkServerJson.h"

#include <gtest/gtest.h>

namespace link_server_json_test {

namespace {

using namespace ux::kesto;

// The values stand at the edges where number form could go wrong, and the three access controls
// cover a full entry, a type without a list and a list without a type.
LinkMatchRequest sampleRequest()
{
    LinkMatchRequest request;
    request.userId = 3000000000u;  // above 2^31: written unsigned
    request.reqId = "r7";
    request.route = "1.2.3.4:40900,5.6.7.8:50000";
    request.country = "JPN";
    request.rating = -15;
    request.ratingMin = -100;
    request.ratingMax = 200;
    request.minPlayer = 1;
    request.maxPlayer = 3;
    request.scope = 2;
    request.natMappingType = 1;
    request.natFilteringType = 2;
    // Empty title keys are sent as empty strings rather than left out, and the quote must come out
    // escaped.
    request.titleKeys = {"k1", "", "k\"3", "", "", "k6"};
    request.accessControl[0].param = 0x80000001u;  // written negative
    request.accessControl[0].type = 2;
    request.accessControl[0].list = {1, 0xFFFFFFFFu};
    request.accessControl[1].param = 5;
    request.accessControl[1].type = 2;  // written 0: the list is empty
    request.accessControl[2].list = {7};
    return request;
}

TEST(LinkServerJson, MatchRequestHasEveryMemberInNameOrder)
{
    // The expected text has no ready member: Task::requestMatch adds it when the request is sent.
    // 0x80000001 is written as signed 32-bit, -2147483647, while user_id keeps its unsigned value.
    const std::string json = link::makeMatchRequestJson(sampleRequest());
    EXPECT_EQ(json,
              "{\"match\":{\"country\":\"JPN\",\"member_max\":3,\"member_min\":1,\"nat_ftype\":2,\"nat_mtype\":1,"
              "\"param1\":-2147483647,\"param1_list\":[1,-1],\"param1_type\":2,"
              "\"param2\":5,\"param2_list\":[],\"param2_type\":0,"
              "\"param3\":0,\"param3_list\":[7],\"param3_type\":1,"
              "\"rating\":-15,\"rating_max\":200,\"rating_min\":-100,\"req_id\":\"r7\","
              "\"route\":\"1.2.3.4:40900,5.6.7.8:50000\",\"scope\":2,"
              "\"title_key1\":\"k1\",\"title_key2\":\"\",\"title_key3\":\"k\\\"3\",\"title_key4\":\"\","
              "\"title_key5\":\"\",\"title_key6\":\"k6\",\"user_id\":3000000000}}");
}

TEST(LinkServerJson, AccessListIsCutToTenValues)
{
    LinkMatchRequest request;
    // Fifteen values, 0 to 14, go in; the closing bracket in the searched text proves that nothing
    // follows the tenth.
    for (uint32_t i = 0; i < 15; ++i)
        request.accessControl[0].list.push_back(i);
    const std::string json = link::makeMatchRequestJson(request);
    EXPECT_NE(json.find("\"param1_list\":[0,1,2,3,4,5,6,7,8,9]"), std::string::npos) << json;
}

TEST(LinkServerJson, TurnInfoReadsTypedMembersOnly)
{
    TurnServerInfo info;
    info.port = 1234;
    ASSERT_EQ(link::parseTurnServerInfo("{\"host\":\"relay.example\",\"port\":70000,\"id\":\"u\",\"pw\":\"p\"}", info), 0);
    EXPECT_EQ(info.host, "relay.example");
    EXPECT_EQ(info.port, 70000 & 0xFFFF);  // cut to 16 bits
    EXPECT_EQ(info.id, "u");
    EXPECT_EQ(info.pw, "p");

    // A port given as text, or a host given as a number, leaves the field as it was.
    ASSERT_EQ(link::parseTurnServerInfo("{\"host\":5,\"port\":\"3478\",\"id\":null}", info), 0);
    EXPECT_EQ(info.host, "relay.example");
    EXPECT_EQ(info.port, 70000 & 0xFFFF);
    EXPECT_EQ(info.id, "u");
}

TEST(LinkServerJson, NumbersAreTruncatedAndCut)
{
    const struct {
        const char* text;
        uint8_t polling;
    } cases[] = {
        {"{\"polling\":300}", 44},       // cut to 8 bits
        {"{\"polling\":2.9}", 2},        // truncated toward zero
        {"{\"polling\":-1}", 255},       // -1 cut to 8 bits
        {"{\"polling\":1e300}", 0},      // beyond 64 bits: no undefined conversion
        {"{\"polling\":-2.5}", 254},
    };
    for (const auto& entry : cases) {
        LinkMatchSetting setting;
        // 99 is none of the expected values, so a parser that left the field alone would be
        // noticed, above all where 0 is right.
        setting.polling = 99;
        ASSERT_EQ(link::parseMatchSetting(entry.text, setting), 0) << entry.text;
        EXPECT_EQ(setting.polling, entry.polling) << entry.text;
    }
}

TEST(LinkServerJson, MalformedAnswersFailAndChangeNothing)
{
    // The brackets are balanced, so the nesting depth alone is what makes this text fail.
    const std::string deep = "{\"a\":" + std::string(500, '[') + std::string(500, ']') + "}";
    const std::string texts[] = {
        "", "[1,2]", "\"text\"", "{\"polling\":",
        "{\"polling\":1e999}",  // beyond the double range: the parser throws inside
        deep,                     // deeper than the parser's nesting limit
    };
    for (const std::string& text : texts) {
        LinkMatchSetting setting;
        setting.polling = 7;
        EXPECT_EQ(link::parseMatchSetting(text, setting), -1) << text;
        EXPECT_EQ(setting.polling, 7);
        TurnServerInfo info;
        EXPECT_EQ(link::parseTurnServerInfo(text, info), -1) << text;
        LinkMatchResult result;
        EXPECT_EQ(link::parseMatchResult(text, result), -1) << text;
    }
}

TEST(LinkServerJson, MatchResultReadsMembersAndKeepsEarlierOnEmptyList)
{
    LinkMatchResult result;
    ASSERT_EQ(link::parseMatchResult("{\"status\":1,\"req_id\":\"r1\",\"match\":{\"id\":9,\"key\":\"0a1\",\"num\":3,"
                                     "\"members\":[{\"route\":\"a\",\"ready\":1},{\"route\":\"b\"},{\"ready\":1}]}}",
                                     result),
              0);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.reqId, "r1");
    EXPECT_EQ(result.id, 9);
    EXPECT_EQ(result.key, "0a1");
    EXPECT_EQ(result.num, 3);
    ASSERT_EQ(result.members.size(), 3u);
    EXPECT_EQ(result.members[0].route, "a");
    EXPECT_EQ(result.members[0].ready, 1);
    EXPECT_EQ(result.members[1].route, "b");
    // A member without ready or route still takes its place in the list, with 0 or an empty text,
    // so indexes agree with the server's order.
    EXPECT_EQ(result.members[1].ready, 0);
    EXPECT_EQ(result.members[2].route, "");
    EXPECT_EQ(result.members[2].ready, 1);

    // The same struct is parsed into again: the status changes, but an empty list does not clear
    // the three members, so the caller keeps the peers it learned earlier.
    ASSERT_EQ(link::parseMatchResult("{\"status\":10,\"match\":{\"members\":[]}}", result), 0);
    EXPECT_EQ(result.status, 10);
    EXPECT_EQ(result.members.size(), 3u);

    // "match" that is no object, and "members" that is no array, are not read.
    ASSERT_EQ(link::parseMatchResult("{\"match\":\"x\"}", result), 0);
    ASSERT_EQ(link::parseMatchResult("{\"match\":{\"members\":{\"route\":\"z\"},\"num\":1}}", result), 0);
    EXPECT_EQ(result.num, 1);
    EXPECT_EQ(result.members.size(), 3u);
}

TEST(LinkServerJson, MatchResultRefusesBadMembersWhole)
{
    LinkMatchResult result;
    // The preset values reveal a partial write: in the text below, status and num come before the
    // bad element, so a parser that stored while reading would change them.
    result.status = 4;
    result.members.resize(1);
    // An element that is no object refuses the whole answer.
    EXPECT_EQ(link::parseMatchResult("{\"status\":1,\"match\":{\"num\":2,\"members\":[{\"route\":\"a\"},5]}}", result), -1);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.num, 0);
    EXPECT_EQ(result.members.size(), 1u);
}

TEST(LinkServerJson, MatchResultReadsMembersOfAnyNumber)
{
    // More members than a match holds are still read, each in its place; the matching takes
    // its peers from them.
    const size_t counts[] = {5, 6, 9};
    for (size_t count : counts) {
        SCOPED_TRACE(count);
        // The text is put together with routes r0, r1 and so on; for count 9 the last must be r8,
        // which shows that the tail is not cut off.
        std::string text = "{\"status\":1,\"match\":{\"num\":" + std::to_string(count) + ",\"members\":[";
        for (size_t i = 0; i < count; ++i)
            text += std::string(i ? "," : "") + "{\"ready\":1,\"route\":\"r" + std::to_string(i) + "\"}";
        text += "]}}";
        LinkMatchResult result;
        ASSERT_EQ(link::parseMatchResult(text, result), 0);
        EXPECT_EQ(result.num, count);
        ASSERT_EQ(result.members.size(), count);
        EXPECT_EQ(result.members.back().route, "r" + std::to_string(count - 1));
        EXPECT_EQ(result.members.back().ready, 1);
    }
}

} // namespace

} // namespace link_server_json_test
