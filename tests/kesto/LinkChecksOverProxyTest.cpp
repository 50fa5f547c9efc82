// The connectivity and line-quality checks between two real UDP endpoints on loopback, with
// the test UDP proxy between them adding delay and loss. The proxy runs on real time, so
// these tests wait on outcomes, never on durations.

#include "kesto/link/ConnectivityChecker.h"
#include "kesto/link/LineQualityChecker.h"

#include "LinkEndpoint.h"
#include "support/UdpProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace link_checks_over_proxy_test {

namespace {

using namespace ux::kesto;

struct CheckPeer {
    // The sender and the receiver count their millisecond stamps from one start, as the link
    // gives them: a probe's round trip is the receiver's stamp less the sender's, so a later
    // start for the receiver (a pre-empted constructor on a loaded machine) would shorten it.
    explicit CheckPeer(int64_t startTicks = linkNowTicks())
        : udp(LinkEndpoint::open()),
          sender(udp, startTicks),
          receiver(udp, startTicks, nullptr, nullptr, nullptr),
          checker(send()),
          responder(send()),
          quality(send())
    {
        dispatcher.addHandler([this](const ReceivePacketPtr& p) { return responder.recvCheckConnectivity(p); });
        dispatcher.addHandler([this](const ReceivePacketPtr& p) { return checker.recvResponseConnectivity(p); });
        dispatcher.addHandler([this](const ReceivePacketPtr& p) { return quality.onPacket(p); });
        receiver.start();
    }

    LinkSendFunction send()
    {
        return [this](const std::shared_ptr<SendPacket>& packet) { sender.send(packet, 0); };
    }

    void turnOnce()
    {
        std::vector<ReceivePacketPtr> packets;
        receiver.getReceivePackets(packets);
        for (auto& packet : packets)
            dispatcher.dispatch(packet);
        checker.update();
        sender.sendAll();
    }

    // Peer 0 of this machine is the other machine, seen at `other`.
    void aim(const RemoteAddressPtr& other)
    {
        ASSERT_EQ(checker.setTarget(0, 0, other, nullptr), 0);
        ASSERT_EQ(responder.setTarget(0, 0, other, nullptr), 0);
        quality.setPath(0, 0, other, 0);
        quality.setProbeTarget(0, other, 0);
    }

    uint16_t port() const { return udp->localPort(); }

    std::shared_ptr<Udp> udp;
    LinkSend sender;
    LinkReceiveThread receiver;
    LinkPacketDispatcher dispatcher;
    ConnectivityChecker checker;
    ConnectivityResponder responder;
    LineQualityChecker quality;
};

class ChecksOverProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(proxy.start(a.port(), b.port()));
        a.aim(ipv4Address("127.0.0.1", proxy.portFacingA()));
        b.aim(ipv4Address("127.0.0.1", proxy.portFacingB()));
    }

    // Both machines turn until `done` holds (at most about `limitMs` of turns).
    bool run(const std::function<bool()>& done, int limitMs = 10000)
    {
        for (int i = 0; i < limitMs; ++i) {
            if (done())
                return true;
            a.turnOnce();
            b.turnOnce();
            sysSleepMs(1);
        }
        return done();
    }

    CheckPeer a;
    CheckPeer b;
    support::UdpProxy proxy{7};
};

TEST_F(ChecksOverProxy, DelayedLineIsReachableAndMeasured)
{
    proxy.setRules({20, 0, 0, false, false});
    ASSERT_EQ(a.checker.requestConnectivity(1), 0);
    ASSERT_TRUE(run([&] { return a.checker.isFinished(); }));
    uint8_t reached[2] = {};
    ASSERT_EQ(a.checker.resultConnectivity(0, reached), 0);
    EXPECT_EQ(reached[0], 1);
    EXPECT_EQ(reached[1], 0);

    a.quality.checkQuality(0);
    int32_t latency = 0;
    ASSERT_TRUE(run([&] { return a.quality.getQualityResult(0, latency); }));
    // Each way waits at least 20 ms in the proxy.
    EXPECT_GE(latency, 40);
    EXPECT_GT(proxy.forwarded(), 0u);
}

TEST_F(ChecksOverProxy, BlockedLineFailsBothChecks)
{
    proxy.setRules({0, 0, 0, true, false});
    ASSERT_EQ(a.checker.setTimeout(300), 0);
    ASSERT_EQ(a.checker.requestConnectivity(1), 0);
    ASSERT_TRUE(run([&] { return a.checker.isFinished(); }));
    uint8_t reached[2] = {1, 1};
    ASSERT_EQ(a.checker.resultConnectivity(0, reached), 0);
    EXPECT_EQ(reached[0], 0);

    a.quality.setTimeoutFromLatency(100);
    a.quality.checkQuality(0);
    int32_t latency = 0;
    ASSERT_TRUE(run([&] { return a.quality.getQualityResult(0, latency); }));
    EXPECT_EQ(latency, -1);
    EXPECT_GT(proxy.dropped(), 0u);
}

TEST_F(ChecksOverProxy, LossyLineLosesSomeProbesOnly)
{
    proxy.setRules({0, 0, 300, false, false});
    a.quality.setTimeoutFromLatency(50);
    int answered = 0, lost = 0;
    for (int i = 0; i < 16; ++i) {
        a.quality.checkQuality(0);
        int32_t latency = 0;
        ASSERT_TRUE(run([&] { return a.quality.getQualityResult(0, latency); }));
        (latency >= 0 ? answered : lost) += 1;
        a.quality.clearQualityResult(0);
    }
    // Each probe crosses twice at 30 % loss; the seeded proxy gives both outcomes.
    EXPECT_GT(answered, 0);
    EXPECT_GT(lost, 0);
}

TEST(UdpProxy, ForwardsBothWaysAndOnlyBetweenThePeers)
{
    auto open = [](uint16_t& port) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        timeval wait{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        return fd;
    };
    auto sendTo = [](int fd, uint16_t port, const char* text) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        sendto(fd, text, strlen(text), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    auto receive = [](int fd, uint16_t& fromPort) {
        char buffer[64] = {};
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(fd, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr*>(&from), &length);
        fromPort = ntohs(from.sin_port);
        return got > 0 ? std::string(buffer, size_t(got)) : std::string();
    };

    uint16_t portA = 0, portB = 0, portC = 0;
    const int a = open(portA), b = open(portB), stranger = open(portC);
    support::UdpProxy proxy;
    ASSERT_TRUE(proxy.start(portA, portB));

    uint16_t from = 0;
    sendTo(a, proxy.portFacingA(), "to b");
    EXPECT_EQ(receive(b, from), "to b");
    EXPECT_EQ(from, proxy.portFacingB());  // B sees A at the proxy's port
    sendTo(b, proxy.portFacingB(), "to a");
    EXPECT_EQ(receive(a, from), "to a");
    EXPECT_EQ(from, proxy.portFacingA());

    // A third party is not forwarded; a blocked direction is dropped. The counters move on
    // the proxy's thread, so they are waited for.
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    sendTo(stranger, proxy.portFacingA(), "intruder");
    EXPECT_TRUE(waitFor([&] { return proxy.dropped() == 1; }));
    proxy.setRules({0, 0, 0, false, true});
    sendTo(b, proxy.portFacingB(), "blocked");
    EXPECT_TRUE(waitFor([&] { return proxy.dropped() == 2; }));
    proxy.setRules({});
    sendTo(b, proxy.portFacingB(), "after");
    EXPECT_EQ(receive(a, from), "after");
    EXPECT_TRUE(waitFor([&] { return proxy.forwarded() == 3; }));
    proxy.stop();
    close(a);
    close(b);
    close(stranger);
}

} // namespace

} // namespace link_checks_over_proxy_test
