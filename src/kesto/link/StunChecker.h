#pragma once

// The NAT check: how this machine's NAT maps its UDP address (three mapping tests) and whom
// it lets through (three filtering tests), asked of a STUN server that has a second address
// and port. Each test is a Binding request resent once a second, three times at most. Runs
// on the link's state-machine thread: `update` every turn, `onReceive` from the dispatcher.

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkPacketProcessorBase.h"
#include "kesto/link/RemoteAddress.h"
#include "kesto/util/Rand.h"

#include <functional>
#include <string>

namespace ux::kesto {

class StunChecker : public LinkPacketProcessorBase<StunChecker> {
public:
    enum NATMappingType : int32_t {
        MappingAlternateTimeout = -4,
        MappingServerTimeout = -3,
        MappingNoNat = -2,
        MappingUndetermined = -1,
        MappingEndpointIndependent = 0,
        MappingAddressDependent = 1,
        MappingAddressAndPortDependent = 2,
    };
    enum NATFilterType : int32_t {
        FilterServerTimeout = -2,
        FilterUndetermined = -1,
        FilterEndpointIndependent = 0,
        FilterAddressDependent = 1,
        FilterAddressAndPortDependent = 2,
    };
    using ResultCallback = std::function<void(NATMappingType mapping, NATFilterType filtering)>;

    explicit StunChecker(LinkSendFunction send);
    ~StunChecker() override {}

    void setResultCallback(ResultCallback callback) { onResult = std::move(callback); }
    void setServerAddress(const RemoteAddressPtr& address) { server = address; }
    void setLocalAddress(const std::string& hostPort) { localAddress = hostPort; }

    // False while a test runs; otherwise starts the whole check with test 1.
    bool start();
    // Resends or gives up on the running test once the resend gap (a second) has passed.
    void update();
    // The gap between the sends of one probe, in link ticks (a second unless set).
    void setResendTicks(int64_t ticks) { resendTicks = ticks > 0 ? ticks : kTicksPerSecond; }
    // 0 for a null packet or when no test runs; otherwise 1 (every packet is taken).
    int onReceive(const ReceivePacketPtr& packet);

    bool getBindingResponse(const ReceivePacketPtr& packet, struct LinkPacketBindingResponseStun& out);
    std::shared_ptr<SendPacket> makeBindingRequest(bool changeIp, bool changePort);

    NATMappingType getMappingType() const { return mappingType; }
    NATFilterType getFilteringType() const { return filteringType; }
    int32_t getCurrentTest() const { return currentTest; }
    bool isMappingDone() const { return mappingDone; }
    bool isCheckDone() const { return checkDone; }

private:
    void resetRetry();
    void startTest(int32_t test);
    void unanswered();
    void endMappingPhase();
    void finish();

    void requestMappingTest1();
    void requestMappingTest2();
    void requestMappingTest3();
    void requestFilteringTest1();
    void requestFilteringTest2();
    void requestFilteringTest3();
    void responseMappingTest1(const ReceivePacketPtr& packet);
    void responseMappingTest2(const ReceivePacketPtr& packet);
    void responseMappingTest3(const ReceivePacketPtr& packet);
    void responseFilteringTest1(const ReceivePacketPtr& packet);
    void responseFilteringTest2(const ReceivePacketPtr& packet);
    void responseFilteringTest3(const ReceivePacketPtr& packet);
    void sendTest(const RemoteAddressPtr& destination, bool changeIp, bool changePort);

    NATMappingType mappingType = MappingUndetermined;
    NATFilterType filteringType = FilterUndetermined;
    ResultCallback onResult;
    std::string localAddress;
    util::rand::Bcrypt random;
    int32_t currentTest = 0;
    bool mappingDone = false;
    bool checkDone = false;
    RemoteAddressPtr server;
    std::string otherHost, otherPort;
    std::string mappedTest1, mappedTest2, mappedTest3;
    std::function<void()> resend;
    int64_t lastSendTicks = 0;
    int64_t resendTicks = kTicksPerSecond;
    int32_t retriesLeft = 3;
    uint8_t expectedTid[12] = {};
};

} // namespace ux::kesto
