#include "kesto/link/Udp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace link_ports_udp40900_test {

using ux::kesto::Udp;
using ux::kesto::UdpPortConfig;

namespace {

// The configuration the link opens its socket with: the wildcard address and one of its
// ten ports.
UdpPortConfig linkConfig(uint16_t port)
{
    UdpPortConfig config;
    config.family = AF_INET;
    config.reuseAddress = false;
    config.receiveTimeoutMs = 60000;
    config.sendTimeoutMs = 60000;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(INADDR_ANY);
    std::memcpy(config.address, &in, sizeof in);
    config.addressLength = sizeof in;
    return config;
}

// The first port of 40900..40909 that opens, as the link's set-up walks them.
int openFirstFree(Udp& udp)
{
    for (uint16_t port = 40900; port <= 40909; ++port)
        if (udp.open(linkConfig(port)) == 0)
            return port;
    return -1;
}

} // namespace

TEST(LinkPortsTest, ABusyLinkPortFailsAndTheNextOneOpens)
{
    Udp first;
    const int firstPort = openFirstFree(first);
    ASSERT_GE(firstPort, 40900) << "no link port free";
    EXPECT_EQ(first.localPort(), firstPort);

    Udp second;
    EXPECT_EQ(second.open(linkConfig(uint16_t(firstPort))), -4);
    EXPECT_FALSE(second.isOpen());
    const int secondPort = openFirstFree(second);
    ASSERT_GT(secondPort, firstPort);
    EXPECT_TRUE(second.isOpen());
}

} // namespace link_ports_udp40900_test
