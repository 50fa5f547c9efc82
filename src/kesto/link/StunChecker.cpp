/*
 * Finds out how a NAT maps and filters this client's traffic by sending STUN binding requests one
 * at a time. Tests 1 to 3 compare the mapped addresses seen from different server addresses; tests
 * 4 to 6 ask for answers from changed addresses and see which arrive. Control moves on either from
 * onReceive, when a matching answer comes, or from update, when the retries run out, so update
 * must be called regularly. The mapping phase leads into the filtering phase whatever its result,
 * and finish reports both.
 */
#include "kesto/link/StunChecker.h"

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkPacket.h"

#include <cstring>

namespace ux::kesto {

namespace {

// Resends after the first transmission, so a request goes out up to four times.
constexpr int32_t kRetries = 3;

// The results are compared as text, so localAddress must have the same "host:port" form for the
// no-NAT check to match.
std::string hostPort(const LinkPacketBindingResponseStun& answer)
{
    return answer.mappedHost + ":" + answer.mappedPort;
}

} // namespace

StunChecker::StunChecker(LinkSendFunction send) : LinkPacketProcessorBase(std::move(send)) {}

bool StunChecker::start()
{
    // A check already in progress is left alone; 0 means idle, and 1 to 6 name the running test.
    if (currentTest != 0)
        return false;
    mappingDone = false;
    checkDone = false;
    requestMappingTest1();
    return true;
}

// Drops the old resend and restarts the interval, so a new test gets its full number of tries.
void StunChecker::resetRetry()
{
    resend = nullptr;
    lastSendTicks = linkNowTicks();
    retriesLeft = kRetries;
}

void StunChecker::startTest(int32_t test)
{
    currentTest = test;
    resetRetry();
}

std::shared_ptr<SendPacket> StunChecker::makeBindingRequest(bool changeIp, bool changePort)
{
    LinkPacketBindingRequestStun record;
    random.GenRandom(record.tid, sizeof record.tid);
    record.changeIp = changeIp;
    record.changePort = changePort;
    // The new ID replaces the old one, so a late answer to an earlier test no longer matches and
    // cannot be taken for this test's result.
    std::memcpy(expectedTid, record.tid, sizeof expectedTid);
    auto packet = std::make_shared<SendPacket>();
    packet->addAttribute(record);
    return packet;
}

void StunChecker::sendTest(const RemoteAddressPtr& destination, bool changeIp, bool changePort)
{
    auto packet = makeBindingRequest(changeIp, changePort);
    packet->remoteAddress = destination;
    if (sendFunction)
        sendFunction(packet);
    // A resend is the same packet, with the same transaction ID.
    resend = [this, packet] {
        if (sendFunction)
            sendFunction(packet);
    };
}

void StunChecker::requestMappingTest1()
{
    startTest(1);
    sendTest(server, false, false);
}

// Asks the server's other host on the same port as test 1, so only the destination address
// differs.
void StunChecker::requestMappingTest2()
{
    startTest(2);
    RemoteAddressPtr destination;
    // Without a server the port text is empty, createRemoteAddress refuses it and the error path
    // below is taken.
    if (createRemoteAddress(destination, otherHost, server ? server->getPortText() : std::string()) != 0) {
        KESTO_REPORT_AT("ux::kesto::StunChecker::requestMappingTest2", 298, "Error: createRemoteAddress\n");
        mappingType = MappingEndpointIndependent;
        endMappingPhase();
        return;
    }
    sendTest(destination, false, false);
}

// Differs from test 2 only in the destination port, which separates mappings that depend on the
// address from those that depend on the port too.
void StunChecker::requestMappingTest3()
{
    startTest(3);
    RemoteAddressPtr destination;
    if (createRemoteAddress(destination, otherHost, otherPort) != 0) {
        KESTO_REPORT_AT("ux::kesto::StunChecker::requestMappingTest3", 347, "Error: createRemoteAddress\n");
        mappingType = MappingEndpointIndependent;
        endMappingPhase();
        return;
    }
    sendTest(destination, false, false);
}

void StunChecker::requestFilteringTest1()
{
    startTest(4);
    sendTest(server, false, false);
}

// Asks for the answer to come from another address and another port; only a filter that lets any
// sender through will pass it.
void StunChecker::requestFilteringTest2()
{
    startTest(5);
    sendTest(server, true, true);
}

// Asks for the answer from the same address but another port, which a filter that looks at the
// address alone lets through.
void StunChecker::requestFilteringTest3()
{
    startTest(6);
    sendTest(server, false, true);
}

// With an interval T, an unanswered test sends at 0, T, 2T and 3T, and unanswered is called at the
// first update from 4T on.
void StunChecker::update()
{
    if (currentTest == 0)
        return;
    const int64_t now = linkNowTicks();
    if (now - lastSendTicks < resendTicks)
        return;
    if (retriesLeft > 0 && resend) {
        --retriesLeft;
        lastSendTicks = now;
        resend();
        return;
    }
    if (retriesLeft == 0)
        unanswered();
}

// Turns silence into a result or the next test. For tests 1 to 4 it is a timeout, but in tests 5
// and 6 it is informative: the filter kept the answer out. So test 5 goes on to the narrower test
// 6, and silence there means the strictest filter type.
void StunChecker::unanswered()
{
    switch (currentTest) {
    case 1:
        mappingType = MappingServerTimeout;
        endMappingPhase();
        break;
    case 2:
    case 3:
        mappingType = MappingAlternateTimeout;
        endMappingPhase();
        break;
    case 4:
        filteringType = FilterServerTimeout;
        finish();
        break;
    case 5:
        requestFilteringTest3();
        break;
    default:
        filteringType = FilterAddressAndPortDependent;
        finish();
        break;
    }
}

void StunChecker::endMappingPhase()
{
    mappingDone = true;
    resetRetry();
    requestFilteringTest1();
}

void StunChecker::finish()
{
    checkDone = true;
    // The checker is idle again before onResult is called, so the callback may start a new check.
    currentTest = 0;
    resetRetry();
    if (onResult)
        onResult(mappingType, filteringType);
}

// Accepts only an answer with the current transaction ID. Resends share that ID, so an answer to
// any of them counts. On false, out is untouched and the test goes on waiting.
bool StunChecker::getBindingResponse(const ReceivePacketPtr& packet, LinkPacketBindingResponseStun& out)
{
    if (packet && packet->hasAttribute<LinkPacketBindingResponseStun>()) {
        LinkPacketBindingResponseStun answer = packet->getAttribute<LinkPacketBindingResponseStun>();
        if (std::memcmp(answer.tid, expectedTid, sizeof expectedTid) == 0) {
            out = answer;
            return true;
        }
    }
    KESTO_REPORT_AT("ux::kesto::StunChecker::getBindingResponse", 220, "Response : Transaction ID is not expected.\n");
    return false;
}

int StunChecker::onReceive(const ReceivePacketPtr& packet)
{
    if (!packet || currentTest == 0)
        return 0;
    switch (currentTest) {
    case 1: responseMappingTest1(packet); break;
    case 2: responseMappingTest2(packet); break;
    case 3: responseMappingTest3(packet); break;
    case 4: responseFilteringTest1(packet); break;
    case 5: responseFilteringTest2(packet); break;
    // Only test 6 is left here, since startTest is called with 1 to 6 and idle has returned above.
    default: responseFilteringTest3(packet); break;
    }
    return 1;
}

void StunChecker::responseMappingTest1(const ReceivePacketPtr& packet)
{
    LinkPacketBindingResponseStun answer;
    if (!getBindingResponse(packet, answer))
        return;
    resend = nullptr;
    mappedTest1 = hostPort(answer);
    // The server sees the address the client itself uses, so nothing translates it and tests 2 and
    // 3 are not needed.
    if (mappedTest1 == localAddress) {
        mappingType = MappingNoNat;
        endMappingPhase();
        return;
    }
    otherHost = answer.otherHost;
    otherPort = answer.otherPort;
    // Tests 2 and 3 need a second server address. Without one the mapping is recorded as endpoint
    // independent and the filtering phase begins.
    if ((server && server->getHostText() == otherHost) || otherHost.empty() || otherPort.empty()) {
        KESTO_REPORT_AT("ux::kesto::StunChecker::responseMappingTest1", 280,
                        "Stun Server does not have a secondary IP.\n");
        mappingType = MappingEndpointIndependent;
        endMappingPhase();
        return;
    }
    requestMappingTest2();
}

void StunChecker::responseMappingTest2(const ReceivePacketPtr& packet)
{
    LinkPacketBindingResponseStun answer;
    if (!getBindingResponse(packet, answer))
        return;
    resend = nullptr;
    mappedTest2 = hostPort(answer);
    // The same mapping towards two different hosts does not depend on the destination, so test 3
    // is skipped.
    if (mappedTest2 == mappedTest1) {
        mappingType = MappingEndpointIndependent;
        endMappingPhase();
        return;
    }
    requestMappingTest3();
}

void StunChecker::responseMappingTest3(const ReceivePacketPtr& packet)
{
    LinkPacketBindingResponseStun answer;
    if (!getBindingResponse(packet, answer))
        return;
    resend = nullptr;
    mappedTest3 = hostPort(answer);
    // Tests 2 and 3 use the same host and different ports. Mapped ports of 4000, 4001 and 4001
    // over the three tests mean address dependent; 4000, 4001 and 4002 mean address and port
    // dependent.
    mappingType = mappedTest3 == mappedTest2 ? MappingAddressDependent : MappingAddressAndPortDependent;
    endMappingPhase();
}

// This answer proves only that the server can be reached; without it, the silence of tests 5 and 6
// would say nothing about the filter.
void StunChecker::responseFilteringTest1(const ReceivePacketPtr& packet)
{
    LinkPacketBindingResponseStun answer;
    if (!getBindingResponse(packet, answer))
        return;
    resend = nullptr;
    requestFilteringTest2();
}

void StunChecker::responseFilteringTest2(const ReceivePacketPtr& packet)
{
    LinkPacketBindingResponseStun answer;
    if (!getBindingResponse(packet, answer))
        return;
    resend = nullptr;
    // The answer came through from an address and port this test did not send to, so test 6 is not
    // needed.
    filteringType = FilterEndpointIndependent;
    finish();
}

void StunChecker::responseFilteringTest3(const ReceivePacketPtr& packet)
{
    LinkPacketBindingResponseStun answer;
    if (!getBindingResponse(packet, answer))
        return;
    // Reached only after test 5 went unanswered: a changed port passes, a changed address as well
    // does not.
    filteringType = FilterAddressDependent;
    finish();
}

} // namespace ux::kesto
