/*
 * Drives TurnPacketProcessor through allocation, refresh, channel binding and release with no
 * socket: requests land in a vector and answers are built by hand. A request method sends nothing
 * itself; the next update() sends the packet, and recvPacket() with a matching answer moves the
 * state on. Answers are built after that update(), because answer() copies the transaction ID in
 * flight when it is called. Timeouts are judged in update() against a frozen clock, which runFor()
 * moves one millisecond at a time. A client in "error" stays there until reset().
 */
#include "kesto/link/TurnPacketProcessor.h"

#include "kesto/link/LinkClock.h"
#include "platform/SysTime.h"
#include "support/Ipv4Address.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <vector>

namespace turn_client_test {

using namespace ux::kesto;

namespace {

// Works out the digest with OpenSSL directly, so that makeTurnKey() is checked against a second
// calculation. MD5 fills 16 bytes.
TurnKey md5(const std::string& text)
{
    TurnKey key{};
    unsigned length = 0;
    EVP_Digest(text.data(), text.size(), key.data(), &length, EVP_md5(), nullptr);
    return key;
}

// Drives the client with a frozen clock; every request it sends is kept.
class TurnClientTest : public ::testing::Test {
protected:
    void SetUp() override { sysTimeTestFreezeMonotonic(1'000'000'000ull); }
    void TearDown() override { sysTimeTestReleaseMonotonic(); }

    static void advanceMs(uint64_t ms) { sysTimeTestAdvanceMonotonic(ms * 1000); }

    const TurnStateInformationBlock& info() const { return turn.getInformation(); }
    std::string state() const { return turn.getStateName(); }

    // An answer from `from` (the server unless given) carrying `T` with the ID in flight.
    template <class T>
    ReceivePacketPtr answer(T record, int errorCode = 0, int lifetime = -1, RemoteAddressPtr from = nullptr)
    {
        auto packet = std::make_shared<ReceivePacket>();
        packet->remoteAddress = from ? from : server;
        // Code 0 means no error attribute, and a negative lifetime means no lifetime attribute. A
        // lifetime of 0 is still written, since it is a real value.
        if (errorCode)
            packet->addAttribute(LinkPacketAttrErrorCode{errorCode, "reason"});
        if (lifetime >= 0)
            packet->addAttribute(LinkPacketAttrResponseLifeTime{uint32_t(lifetime)});
        // Overwrites the record's ID with the one in flight at this moment. An answer built before
        // the next request goes out under a new ID would carry the old one and not be taken.
        std::memcpy(record.tid, info().transactionId, 12);
        packet->addAttribute(record);
        return packet;
    }

    // The nonce is raw bytes with its own length, without a closing zero. Two empty strings give a
    // blank record that the tests then fill in as a success.
    LinkPacketResponseAllocateTurn challenge(const std::string& realm, const std::string& nonce)
    {
        LinkPacketResponseAllocateTurn record;
        record.realm = realm;
        std::memcpy(record.nonce, nonce.data(), nonce.size());
        record.nonceLength = uint32_t(nonce.size());
        return record;
    }

    // Allocation up to "turnReady" with a challenge first.
    void allocate()
    {
        // Needs a client in "turnNone": from "error", requestAllocate() returns true but starts
        // nothing, so the tests call reset() first. The first request goes out without
        // credentials, the 401 brings realm and nonce, and the second request succeeds. The sent
        // list is emptied at the end so that callers count from zero.
        ASSERT_TRUE(turn.requestAllocate(server, "user", "pass"));
        turn.update();
        turn.recvPacket(answer(challenge("realm", "nonce1"), 401));
        turn.update();
        auto success = challenge("", "");
        success.relayedHost = "127.0.0.1";
        success.relayedPort = "50001";
        success.mappedHost = "127.0.0.1";
        success.mappedPort = "40000";
        turn.recvPacket(answer(success, 0, 600));
        ASSERT_EQ(state(), "turnReady");
        sent.clear();
    }

    // Steps the client through `ms` of time, one update a millisecond as the link's
    // thread does.
    void runFor(uint64_t ms)
    {
        // Small steps matter: one jump of 12 s would give a single update() and could not show
        // four sends 3 s apart.
        for (uint64_t t = 0; t < ms; ++t) {
            advanceMs(1);
            turn.update();
        }
    }

    std::vector<std::shared_ptr<SendPacket>> sent;
    TurnPacketProcessor turn{[this](const std::shared_ptr<SendPacket>& packet) { sent.push_back(packet); }};
    RemoteAddressPtr server = ipv4Address("127.0.0.1", 3479);
};

} // namespace

TEST_F(TurnClientTest, KeyIsTheDigestOfTheJoinedTexts)
{
    EXPECT_EQ(makeTurnKey("user", "realm", "pass"), md5("user:realm:pass"));
    // The colons stay when a part is empty, and a colon inside a name is not escaped: "a:b", "r"
    // and an empty password give "a:b:r:".
    EXPECT_EQ(makeTurnKey("user", "", "pass"), md5("user::pass"));
    EXPECT_EQ(makeTurnKey("a:b", "r", ""), md5("a:b:r:"));
}

TEST_F(TurnClientTest, AllocationAnswersTheChallengeWithIntegrity)
{
    EXPECT_FALSE(turn.requestAllocate(server, "user", ""));
    EXPECT_FALSE(turn.requestAllocate(nullptr, "user", "pass"));
    EXPECT_EQ(state(), "turnNone");

    ASSERT_TRUE(turn.requestAllocate(server, "user", "pass"));
    EXPECT_EQ(state(), "allocPre");
    EXPECT_EQ(info().retryCount, 10);
    EXPECT_TRUE(sent.empty());
    turn.update();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(state(), "allocWait");
    const auto first = sent[0]->getAttribute<LinkPacketAllcoateTurn>();
    EXPECT_EQ(first.userName, "");
    EXPECT_EQ(first.nonceLength, 0u);
    EXPECT_FALSE(sent[0]->hasAttribute<LinkPacketAttrHMAC>());
    EXPECT_TRUE(sent[0]->remoteAddress->equals(*server));
    EXPECT_EQ(0, std::memcmp(first.tid, info().transactionId, 12));

    // Both start as true to show that the call writes them even when it returns false. Return
    // value, finished and ok together tell the stages apart: false, false, false while waiting;
    // true, true, true when ready; true, true, false after an error; false, true, false after a
    // reset.
    bool finished = true, ok = true;
    EXPECT_FALSE(turn.getAllocateResult(finished, ok));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(ok);

    EXPECT_EQ(turn.recvPacket(answer(challenge("realm", "nonce1"), 401)), 0);
    EXPECT_EQ(state(), "allocMain");
    EXPECT_EQ(info().realm, "realm");
    EXPECT_EQ(info().retryCount, 9);
    turn.update();
    ASSERT_EQ(sent.size(), 2u);
    const auto second = sent[1]->getAttribute<LinkPacketAllcoateTurn>();
    EXPECT_NE(0, std::memcmp(first.tid, second.tid, 12));
    EXPECT_EQ(second.userName, "user");
    EXPECT_EQ(second.realm, "realm");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.nonce), second.nonceLength), "nonce1");
    const TurnKey expected = md5("user:realm:pass");
    EXPECT_EQ(0, std::memcmp(sent[1]->getAttribute<LinkPacketAttrHMAC>().key, expected.data(), 16));

    auto success = challenge("", "");
    success.relayedHost = "127.0.0.1";
    success.relayedPort = "50001";
    success.mappedHost = "127.0.0.1";
    success.mappedPort = "40000";
    // The same answer from another address, or for another request, is not taken.
    turn.recvPacket(answer(success, 0, 600, ipv4Address("127.0.0.1", 3480)));
    auto stray = answer(success, 0, 600);
    // This is a copy, so changing its ID leaves the packet as it was, and a new packet has to
    // carry the changed record. One flipped bit is enough for a refusal.
    auto strayRecord = stray->getAttribute<LinkPacketResponseAllocateTurn>();
    strayRecord.tid[0] ^= 1;
    auto strayPacket = std::make_shared<ReceivePacket>();
    strayPacket->remoteAddress = server;
    strayPacket->addAttribute(strayRecord);
    turn.recvPacket(strayPacket);
    EXPECT_EQ(state(), "allocWait");
    EXPECT_EQ(info().relayedHost, "");

    turn.recvPacket(answer(success, 0, 600));
    EXPECT_EQ(state(), "turnReady");
    EXPECT_EQ(info().lifetime, 600u);
    EXPECT_TRUE(turn.getAllocateResult(finished, ok));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(ok);
    std::string host, port;
    turn.getRelayedAddress(host, port);
    EXPECT_EQ(host + ":" + port, "127.0.0.1:50001");
    turn.getMappedAddress(host, port);
    EXPECT_EQ(host + ":" + port, "127.0.0.1:40000");

    // In "turnReady" a new allocate only replaces the stored credentials.
    EXPECT_TRUE(turn.requestAllocate(server, "other", "secret"));
    EXPECT_EQ(state(), "turnReady");
    EXPECT_EQ(info().userName, "other");
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(TurnClientTest, UnansweredAllocationGivesUpAfterEighteenSeconds)
{
    ASSERT_TRUE(turn.requestAllocate(server, "user", "pass"));
    turn.update();
    // Each send waits 3 s: requests go out at 0, 3, 6, 9, 12 and 15 s, and the error comes at 18
    // s. The checks at 17.9 and 18.1 s sit on either side of it.
    runFor(17900);
    EXPECT_EQ(state(), "allocWait");
    runFor(200);
    EXPECT_EQ(state(), "error");
    EXPECT_EQ(sent.size(), 6u);  // one without credentials, five with
    // The error comes with 3 still on the counter, so this path does not end by using it up.
    EXPECT_EQ(info().retryCount, 3);
    bool finished = false, ok = true;
    EXPECT_TRUE(turn.getAllocateResult(finished, ok));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(ok);

    // "error" holds until reset; then a new allocation starts afresh.
    EXPECT_TRUE(turn.requestAllocate(server, "user", "pass"));
    EXPECT_EQ(state(), "error");
    uint8_t before[12];
    std::memcpy(before, info().transactionId, 12);
    turn.reset();
    EXPECT_EQ(state(), "turnNone");
    EXPECT_TRUE(turn.getAllocateResult(finished, ok) == false && finished && !ok);
    ASSERT_TRUE(turn.requestAllocate(server, "user", "pass"));
    EXPECT_EQ(state(), "allocPre");
    EXPECT_EQ(info().retryCount, 10);
    EXPECT_NE(0, std::memcmp(before, info().transactionId, 12));
}

TEST_F(TurnClientTest, AServerThatAlwaysChallengesEndsInError)
{
    ASSERT_TRUE(turn.requestAllocate(server, "user", "pass"));
    turn.update();
    // Each challenge costs one of the ten retries and leads to one new request, so the first
    // request and ten more make 11. The 50 turns only stop the loop if the client never gives up.
    for (int i = 0; i < 50 && state() != "error"; ++i) {
        turn.recvPacket(answer(challenge("realm", "nonce"), i % 2 ? 438 : 401));
        turn.update();
    }
    EXPECT_EQ(state(), "error");
    EXPECT_EQ(sent.size(), 11u);
}

TEST_F(TurnClientTest, AllocationMismatchRefreshesAndOtherErrorsFail)
{
    ASSERT_TRUE(turn.requestAllocate(server, "user", "pass"));
    turn.update();
    // 437 means that the server still holds an allocation for this address pair. The client
    // answers with a refresh of lifetime 0, which asks the server to drop it.
    turn.recvPacket(answer(challenge("realm", "nonce"), 437));
    EXPECT_EQ(state(), "refresh");
    turn.update();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1]->hasAttribute<LinkPacketRefreshTurn>());
    EXPECT_EQ(sent[1]->getAttribute<LinkPacketRefreshTurn>().lifetime, 0u);
    EXPECT_EQ(info().retryCount, 10);
    EXPECT_EQ(state(), "refreshWait");

    turn.reset();
    ASSERT_TRUE(turn.requestAllocate(server, "user", "pass"));
    turn.update();
    // 486 reports a full quota. It leads straight to "error", with no retry and no refresh.
    turn.recvPacket(answer(challenge("", ""), 486));
    EXPECT_EQ(state(), "error");
}

TEST_F(TurnClientTest, SuccessWithoutLifetimeKeepsTheRequestedOne)
{
    allocate();
    // allocate() left a lifetime of 600, so the 300 checked below can only come from this request.
    ASSERT_TRUE(turn.requestRefresh(300));
    turn.update();
    turn.recvPacket(answer(LinkPacketResponseRefreshTurn{}));
    EXPECT_EQ(state(), "turnReady");
    EXPECT_EQ(info().lifetime, 300u);
}

TEST_F(TurnClientTest, RefreshRetriesWithNewIdsAndReleaseEndsInNone)
{
    allocate();
    ASSERT_TRUE(turn.requestRefresh(600));
    EXPECT_EQ(state(), "refresh");
    EXPECT_FALSE(turn.requestRefresh(600));
    turn.update();
    ASSERT_EQ(sent.size(), 1u);
    // After 3 s without an answer the refresh goes out again as a new request with its own ID, so
    // a late answer to the first would no longer match. The stored nonce is used again.
    runFor(3000);
    turn.update();
    ASSERT_EQ(sent.size(), 2u);
    const auto a = sent[0]->getAttribute<LinkPacketRefreshTurn>();
    const auto b = sent[1]->getAttribute<LinkPacketRefreshTurn>();
    EXPECT_NE(0, std::memcmp(a.tid, b.tid, 12));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.nonce), b.nonceLength), "nonce1");
    EXPECT_TRUE(sent[1]->hasAttribute<LinkPacketAttrHMAC>());

    // A stale nonce gets the new one and a new request.
    LinkPacketResponseRefreshTurn stale;
    std::memcpy(stale.nonce, "nonce2", 6);
    stale.nonceLength = 6;
    turn.recvPacket(answer(stale, 438));
    EXPECT_EQ(state(), "refresh");
    turn.update();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2]->getAttribute<LinkPacketRefreshTurn>().nonceLength, 6u);
    turn.recvPacket(answer(LinkPacketResponseRefreshTurn{}, 0, 600));
    EXPECT_EQ(state(), "turnReady");

    // Release: lifetime 0 answered without LIFETIME.
    ASSERT_TRUE(turn.requestRefresh(0));
    turn.update();
    EXPECT_EQ(sent.back()->getAttribute<LinkPacketRefreshTurn>().lifetime, 0u);
    // Without a lifetime in the answer the requested value holds, here 0, so the allocation is
    // gone and the client goes to "turnNone" instead of "turnReady".
    turn.recvPacket(answer(LinkPacketResponseRefreshTurn{}));
    EXPECT_EQ(state(), "turnNone");
    bool finished = false;
    EXPECT_TRUE(turn.getRefreshResult(finished));
    EXPECT_TRUE(finished);
}

TEST_F(TurnClientTest, UnansweredRefreshIsSentFourTimes)
{
    allocate();
    ASSERT_TRUE(turn.requestRefresh(600));
    turn.update();
    // Requests go out at 0, 3, 6 and 9 s, and the client gives up at 12 s.
    runFor(11900);
    EXPECT_EQ(state(), "refreshWait");
    bool finished = true;
    EXPECT_FALSE(turn.getRefreshResult(finished));
    EXPECT_FALSE(finished);
    runFor(200);
    EXPECT_EQ(state(), "error");
    EXPECT_EQ(sent.size(), 4u);
    // After a failure the return value is false but finished is true. While waiting both are
    // false, so finished must be read to tell the two apart.
    EXPECT_FALSE(turn.getRefreshResult(finished));
    EXPECT_TRUE(finished);
}

TEST_F(TurnClientTest, RefreshChallengedForEverEndsInError)
{
    allocate();
    ASSERT_TRUE(turn.requestRefresh(600));
    turn.update();
    for (int i = 0; i < 20 && state() != "error"; ++i) {
        turn.recvPacket(answer(LinkPacketResponseRefreshTurn{}, 401));
        turn.update();
    }
    EXPECT_EQ(state(), "error");
    EXPECT_LE(sent.size(), 5u);
}

TEST_F(TurnClientTest, ChannelBindRequestsAndAnswers)
{
    ASSERT_TRUE(turn.requestAllocate(server, "user", "pass"));
    EXPECT_FALSE(turn.requestChannelBind("10.0.0.2", "50000", 0x4001));  // not ready
    turn.reset();
    allocate();
    // The channel numbers just outside the range are refused here; its ends, 0x4000 and 0x7FFF,
    // are accepted in the loop below.
    EXPECT_FALSE(turn.requestChannelBind("10.0.0.2", "50000", 0x3FFF));
    EXPECT_FALSE(turn.requestChannelBind("10.0.0.2", "50000", 0x8000));
    EXPECT_FALSE(turn.requestChannelBind("", "50000", 0x4001));
    bool ok = true;
    // Refused requests leave the client in "turnReady", and there the result reads as success
    // although nothing was bound. Callers therefore have to look at the return value of
    // requestChannelBind() as well.
    EXPECT_TRUE(turn.getChannelBindResult(ok));
    EXPECT_TRUE(ok);

    for (uint16_t channel : {uint16_t(0x4000), uint16_t(0x7FFF)}) {
        ASSERT_TRUE(turn.requestChannelBind("10.0.0.2", "50000", channel));
        EXPECT_EQ(state(), "channelBind");
        EXPECT_FALSE(turn.getChannelBindResult(ok));
        turn.update();
        const auto record = sent.back()->getAttribute<LinkPacketChannelBind>();
        EXPECT_EQ(record.channelNumber, channel);
        EXPECT_EQ(record.peerHost, "10.0.0.2");
        EXPECT_EQ(record.peerPort, "50000");
        EXPECT_TRUE(sent.back()->hasAttribute<LinkPacketAttrHMAC>());
        turn.recvPacket(answer(LinkPacketResponseChannelBind{}));
        EXPECT_EQ(state(), "turnReady");
    }

    // A stale nonce leads to a new request with a new ID; a mismatch is an error.
    ASSERT_TRUE(turn.requestChannelBind("10.0.0.2", "50000", 0x4001));
    turn.update();
    const size_t before = sent.size();
    turn.recvPacket(answer(LinkPacketResponseChannelBind{}, 438));
    EXPECT_EQ(state(), "channelBind");
    turn.update();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_NE(0, std::memcmp(sent[before - 1]->getAttribute<LinkPacketChannelBind>().tid,
                             sent[before]->getAttribute<LinkPacketChannelBind>().tid, 12));
    // For a bind, 437 ends in "error", unlike for an allocation, where it leads to a refresh.
    turn.recvPacket(answer(LinkPacketResponseChannelBind{}, 437));
    EXPECT_EQ(state(), "error");
    EXPECT_TRUE(turn.getChannelBindResult(ok));
    EXPECT_FALSE(ok);
}

TEST_F(TurnClientTest, UnansweredChannelBindAndEndlessChallenges)
{
    allocate();
    ASSERT_TRUE(turn.requestChannelBind("10.0.0.2", "50000", 0x4001));
    turn.update();
    runFor(11900);
    EXPECT_EQ(state(), "channelBindWait");
    runFor(200);
    EXPECT_EQ(state(), "error");
    EXPECT_EQ(sent.size(), 4u);

    // Leaves "error" so that allocate() can start again. allocate() also empties the sent list, so
    // the last count covers only the second bind.
    turn.reset();
    allocate();
    ASSERT_TRUE(turn.requestChannelBind("10.0.0.2", "50000", 0x4001));
    turn.update();
    // Challenges end at the same limit as silence: the first request and three repeats.
    for (int i = 0; i < 20 && state() != "error"; ++i) {
        turn.recvPacket(answer(LinkPacketResponseChannelBind{}, 401));
        turn.update();
    }
    EXPECT_EQ(state(), "error");
    EXPECT_EQ(sent.size(), 4u);
}

} // namespace turn_client_test
