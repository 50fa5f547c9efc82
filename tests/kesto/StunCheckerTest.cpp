/*
 * Runs a StunChecker without sockets or real waiting: what it sends lands in a queue, and
 * deliver() turns each queued request into bytes, lets a scripted NAT and server answer it, and
 * feeds the parsed reply back. Timeouts come from update() on a frozen clock that the tests move
 * by hand. run() repeats these steps until the check ends, while the later tests make the calls
 * themselves to look between the steps. configure() has to come first, since it creates the
 * responder and gives the checker its callback and addresses.
 */
#include "kesto/link/StunChecker.h"

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkPacket.h"
#include "platform/SysTime.h"
#include "support/StunResponder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace stun_checker_test {

using namespace ux::kesto;
using support::NatScript;
using support::StunResponder;

namespace {

std::vector<std::string> gLog;
void collect(const char* text) { gLog.emplace_back(text); }

// Runs the check against the scripted responder on a frozen clock, one turn each 10 ms.
class StunCheckerTest : public ::testing::Test {
protected:
    void SetUp() override { sysTimeTestFreezeMonotonic(2'000'000'000ull); }
    void TearDown() override
    {
        sysTimeTestReleaseMonotonic();
        util::logCallback = nullptr;
    }

    // Starts with values that no case expects, so a result callback that does not run shows up as
    // a mismatch instead of passing as type 0.
    struct Outcome {
        int mapping = 99;
        int filtering = 99;
        int64_t elapsedMs = -1;
        int requests = 0;
    };

    void configure(const NatScript& script)
    {
        responder = std::make_unique<StunResponder>(script, kLocal);
        checker.setResultCallback([this](StunChecker::NATMappingType m, StunChecker::NATFilterType f) {
            outcome.mapping = m;
            outcome.filtering = f;
            outcome.elapsedMs = (linkNowTicks() - startTicks) / kTicksPerMs;
        });
        RemoteAddressPtr server;
        createRemoteAddress(server, StunResponder::kPrimaryHost, std::to_string(StunResponder::kPrimaryPort));
        checker.setServerAddress(server);
        checker.setLocalAddress(kLocal);
    }

    // Delivers the answers to the requests sent so far (not to those they lead to).
    void deliver()
    {
        // The count is taken before the loop because onReceive() can queue the next test's request
        // at once. Looping until the queue is empty would run several tests in one call, and the
        // late-answer test relies on one step per call.
        for (size_t count = sent.size(); count > 0; --count) {
            auto packet = sent.front();
            sent.pop_front();
            std::vector<uint8_t> bytes(65536);
            uint32_t length = 0;
            ASSERT_EQ(buildLinkPacket(packet, bytes.data(), 65536, &length, nullptr, 0, 0), 0);
            bytes.resize(length);
            const auto reply = responder->answer(bytes, packet->remoteAddress->getHostText(),
                                                 uint16_t(std::stoi(packet->remoteAddress->getPortText())));
            if (reply.empty())
                continue;
            ReceivePacketPtr answer;
            ASSERT_EQ(parseLinkPacket(answer, reply.data(), uint32_t(reply.size()), nullptr, 0), 0);
            // The reply is stamped with the address the request went to, also when the request
            // asked for an answer from another address or port.
            answer->remoteAddress = packet->remoteAddress;
            if (holdAnswers)
                held.push_back(answer);
            else
                EXPECT_EQ(checker.onReceive(answer), 1);
        }
    }

    Outcome run(const NatScript& script)
    {
        configure(script);
        startTicks = linkNowTicks();
        EXPECT_TRUE(checker.start());
        // Caps the run at 2000 turns of 10 ms, 20 s of test time; the longest case needs about 8
        // s. Answers go in before update(), so a reply is taken before a timeout is judged at the
        // same clock reading.
        for (int turn = 0; turn < 2000 && !checker.isCheckDone(); ++turn) {
            deliver();
            checker.update();
            sysTimeTestAdvanceMonotonic(10'000);
        }
        outcome.requests = responder->requestsSeen();
        return outcome;
    }

    static constexpr const char* kLocal = "192.168.1.20:40900";
    std::deque<std::shared_ptr<SendPacket>> sent;
    StunChecker checker{[this](const std::shared_ptr<SendPacket>& packet) { sent.push_back(packet); }};
    std::unique_ptr<StunResponder> responder;
    Outcome outcome;
    int64_t startTicks = 0;
    bool holdAnswers = false;
    std::vector<ReceivePacketPtr> held;
};

} // namespace

TEST_F(StunCheckerTest, ScriptedNatsAreClassified)
{
    using M = NatScript::Mapping;
    using F = NatScript::Filtering;
    // An unanswered test costs four sends (one and three resends) and 4 s, an answered one costs a
    // single send. Symmetric: three mapping tests and test 4 are answered, 3 + 1, and two
    // filtering tests run out, 4 + 4, which makes 12 requests and about 8 s. With no server, tests
    // 1 and 4 both run out: 4 + 4 = 8.
    struct Case {
        const char* name;
        NatScript script;
        int mapping, filtering, requests;
        int64_t minMs, maxMs;
    } cases[] = {
        {"no NAT", {M::None, F::Open}, -2, 0, 3, 0, 100},
        {"full cone", {M::EndpointIndependent, F::Open}, 0, 0, 4, 0, 100},
        {"restricted", {M::AddressDependent, F::AddressDependent}, 1, 1, 9, 3900, 4200},
        {"symmetric", {M::AddressAndPortDependent, F::AddressAndPortDependent}, 2, 2, 12, 7900, 8200},
        {"endpoint mapping, port filter", {M::EndpointIndependent, F::AddressAndPortDependent}, 0, 2, 11, 7900, 8200},
        {"no server", {M::EndpointIndependent, F::Open, false, false}, -3, -2, 8, 7900, 8200},
        {"second address silent", {M::AddressDependent, F::Open, true, false}, -4, 0, 7, 3900, 4200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture and one checker, so the clock, outcome and queue are put
        // back by hand. This also shows that a finished checker can be started again.
        StunCheckerTest::TearDown();
        StunCheckerTest::SetUp();
        outcome = Outcome{};
        sent.clear();
        const Outcome got = run(c.script);
        EXPECT_EQ(got.mapping, c.mapping);
        EXPECT_EQ(got.filtering, c.filtering);
        EXPECT_EQ(got.requests, c.requests);
        EXPECT_GE(got.elapsedMs, c.minMs);
        EXPECT_LE(got.elapsedMs, c.maxMs);
        EXPECT_EQ(checker.getCurrentTest(), 0);
        EXPECT_TRUE(checker.isMappingDone());
    }
}

TEST_F(StunCheckerTest, AServerWithoutSecondAddressGivesEndpointIndependentMapping)
{
    gLog.clear();
    util::logCallback = collect;
    checker.setLogLevel(1);
    NatScript script;
    // With no second address to ask, tests 2 and 3 are skipped, and the mapping is reported as 0,
    // the same value as for a full cone.
    script.offersOtherAddress = false;
    const Outcome got = run(script);
    EXPECT_EQ(got.mapping, 0);
    EXPECT_EQ(got.filtering, 0);
    EXPECT_EQ(got.requests, 3);  // tests 1, 4, 5
    ASSERT_FALSE(gLog.empty());
    EXPECT_NE(gLog[0].find("ux::kesto::StunChecker::responseMappingTest1: Line280  Stun Server does not have a secondary IP."),
              std::string::npos)
        << gLog[0];
}

TEST_F(StunCheckerTest, RequestsAreResentWithTheSameIdOnceASecond)
{
    NatScript silent;
    silent.serverAnswers = silent.alternateAnswers = false;
    configure(silent);
    ASSERT_TRUE(checker.start());
    EXPECT_FALSE(checker.start());
    ASSERT_EQ(sent.size(), 1u);
    const auto first = sent.front()->getAttribute<LinkPacketBindingRequestStun>();
    EXPECT_FALSE(first.changeIp || first.changePort);
    sysTimeTestAdvanceMonotonic(999'000);
    checker.update();
    EXPECT_EQ(sent.size(), 1u);
    sysTimeTestAdvanceMonotonic(1'000);
    checker.update();
    ASSERT_EQ(sent.size(), 2u);
    // Compares pointers: a resend hands over the same packet object, so the transaction ID cannot
    // differ.
    EXPECT_EQ(sent[1], sent[0]);
    for (int i = 0; i < 2; ++i) {
        sysTimeTestAdvanceMonotonic(1'000'000);
        checker.update();
    }
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(checker.getCurrentTest(), 1);
    // The fourth send also gets its full second. At 4 s a single update() gives up on test 1,
    // records the timeout and sends test 4 under a new ID; tests 2 and 3 are skipped.
    sysTimeTestAdvanceMonotonic(1'000'000);
    checker.update();
    EXPECT_EQ(checker.getMappingType(), StunChecker::MappingServerTimeout);
    EXPECT_EQ(checker.getCurrentTest(), 4);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_NE(0, std::memcmp(sent[4]->getAttribute<LinkPacketBindingRequestStun>().tid, first.tid, 12));
}

// A shorter resend gap (a test's link) keeps the three resends and the give-up after them,
// each at the gap instead of a second.
TEST_F(StunCheckerTest, AShorterResendGapResendsThreeTimesAtItsGapThenGivesUp)
{
    NatScript silent;
    silent.serverAnswers = silent.alternateAnswers = false;
    configure(silent);
    checker.setResendTicks(200 * kTicksPerMs);
    ASSERT_TRUE(checker.start());
    ASSERT_EQ(sent.size(), 1u);
    for (size_t resend = 1; resend <= 3; ++resend) {
        sysTimeTestAdvanceMonotonic(199'000);
        checker.update();
        EXPECT_EQ(sent.size(), resend) << "not before the gap";
        sysTimeTestAdvanceMonotonic(1'000);
        checker.update();
        ASSERT_EQ(sent.size(), resend + 1);
        EXPECT_EQ(sent[resend], sent[0]);
    }
    // The third resend goes out at 600 ms and waits one more gap, so the give-up comes at 800 ms.
    sysTimeTestAdvanceMonotonic(200'000);
    checker.update();
    EXPECT_EQ(checker.getMappingType(), StunChecker::MappingServerTimeout);
    EXPECT_EQ(checker.getCurrentTest(), 4);
}

TEST_F(StunCheckerTest, ALateAnswerToAnEarlierTestDoesNotCount)
{
    NatScript script;
    script.mapping = NatScript::Mapping::AddressDependent;
    configure(script);
    holdAnswers = true;
    ASSERT_TRUE(checker.start());
    deliver();
    ASSERT_EQ(held.size(), 1u);
    // Test 1 answered, with a copy kept back.
    EXPECT_EQ(checker.onReceive(held[0]), 1);
    EXPECT_EQ(checker.getCurrentTest(), 2);
    // The copy is still reported as taken, so a return of 1 does not mean that the test moved on.
    EXPECT_EQ(checker.onReceive(held[0]), 1);
    EXPECT_EQ(checker.getCurrentTest(), 2);
    EXPECT_EQ(checker.onReceive(nullptr), 0);
    // The change-request flags of the filtering tests.
    holdAnswers = false;
    deliver();
    EXPECT_EQ(checker.getCurrentTest(), 3);
    deliver();
    EXPECT_EQ(checker.getCurrentTest(), 4);
    deliver();
    EXPECT_EQ(checker.getCurrentTest(), 5);
    // deliver() has removed the request of test 4, which leaves that of test 5 in front. It asks
    // for a reply from both another address and another port.
    const auto test5 = sent.front()->getAttribute<LinkPacketBindingRequestStun>();
    EXPECT_TRUE(test5.changeIp && test5.changePort);
    deliver();
    EXPECT_TRUE(checker.isCheckDone());
    EXPECT_EQ(checker.onReceive(held[0]), 0);  // idle: nothing is taken
}

} // namespace stun_checker_test
