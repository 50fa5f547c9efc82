/*
 * Checks an address object that keeps up to 128 raw socket address bytes and a valid length, and
 * derives its host and port text from them. Equality works on the raw bytes, not on the text, so
 * two addresses that print alike can still differ. The later tests cover the two functions that
 * produce addresses, one from host and port text and one from the local side of a connection
 * towards a server. Both return a negative code on failure and leave the caller's pointer as it
 * was.
 */
#include "kesto/link/RemoteAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace remote_address_test {

using ux::kesto::RemoteAddress;
using ux::kesto::RemoteAddressPtr;

namespace {

// Takes numeric hosts only, since inet_pton does no lookup. The zeroed structure makes two calls
// with the same arguments compare equal.
RemoteAddressPtr ipv4(const char* host, uint16_t port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    inet_pton(AF_INET, host, &in.sin_addr);
    auto address = RemoteAddress::create();
    EXPECT_EQ(address->setSockAddr(&in, sizeof in), 0);
    return address;
}

} // namespace

TEST(RemoteAddressTest, NewAddressIsZeroWithFullLengthAndNoText)
{
    auto address = RemoteAddress::create();
    // Until something is set, the length is the full 128 bytes and not 0. Host and port texts are
    // empty, so toString yields only the colon between them.
    EXPECT_EQ(address->getLength(), 128u);
    for (uint32_t i = 0; i < 128; ++i)
        ASSERT_EQ(address->getSockAddr()[i], 0) << i;
    EXPECT_EQ(address->getHostText(), "");
    EXPECT_EQ(address->getPortText(), "");
    EXPECT_EQ(address->toString(), ":");
}

TEST(RemoteAddressTest, Ipv4AndIpv6Texts)
{
    // 40901 is above 32767, so a port read as a signed 16-bit number would print wrongly.
    EXPECT_EQ(ipv4("192.168.0.1", 40901)->toString(), "192.168.0.1:40901");
    EXPECT_EQ(ipv4("10.0.0.1", 0)->toString(), "10.0.0.1:0");

    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(3478);
    inet_pton(AF_INET6, "::1", &in6.sin6_addr);
    auto v6 = RemoteAddress::create();
    ASSERT_EQ(v6->setSockAddr(&in6, sizeof in6), 0);
    EXPECT_EQ(v6->getLength(), 28u);
    // IPv6 text is written in full, eight groups of four digits without the :: shortening, and the
    // brackets belong to the host text. Below, the group 12 becomes 0012.
    EXPECT_EQ(v6->toString(), "[0000:0000:0000:0000:0000:0000:0000:0001]:3478");
    inet_pton(AF_INET6, "fe80::abcd:12", &in6.sin6_addr);
    v6->setSockAddr(&in6, sizeof in6);
    EXPECT_EQ(v6->getHostText(), "[fe80:0000:0000:0000:0000:0000:abcd:0012]");
}

TEST(RemoteAddressTest, SetSockAddrKeepsLaterBytesAndRefusesBadInput)
{
    auto address = RemoteAddress::create();
    uint8_t full[128];
    std::memset(full, 0xAB, sizeof full);
    ASSERT_EQ(address->setSockAddr(full, 128), 0);
    uint8_t small[4] = {1, 2, 3, 4};
    // Only the four given bytes are copied: byte 4 keeps its 0xAB and the length alone marks where
    // the address ends. The first two bytes now form a family that is neither IPv4 nor IPv6, so
    // the host text is empty.
    ASSERT_EQ(address->setSockAddr(small, 4), 0);
    EXPECT_EQ(address->getLength(), 4u);
    EXPECT_EQ(address->getSockAddr()[3], 4);
    EXPECT_EQ(address->getSockAddr()[4], 0xAB);
    EXPECT_EQ(address->getHostText(), "");

    // One byte over the capacity. This call and the null one are refused with -2 before anything
    // changes, so the length of 4 and the first byte survive.
    uint8_t big[129] = {};
    EXPECT_EQ(address->setSockAddr(big, 129), -2);
    EXPECT_EQ(address->setSockAddr(nullptr, 4), -2);
    EXPECT_EQ(address->getLength(), 4u);
    EXPECT_EQ(address->getSockAddr()[0], 1);
}

TEST(RemoteAddressTest, EqualsComparesLengthAndEveryValidByte)
{
    auto a = ipv4("127.0.0.1", 5000);
    auto b = ipv4("127.0.0.1", 5000);
    EXPECT_TRUE(a->equals(*b));
    EXPECT_FALSE(a->equals(*ipv4("127.0.0.1", 5001)));
    EXPECT_FALSE(a->equals(*ipv4("127.0.0.2", 5000)));

    // Same address and port, different values in the structure's last eight bytes.
    uint8_t bytes[16];
    std::memcpy(bytes, b->getSockAddr(), 16);
    // Byte 12 lies in the unused tail of sockaddr_in, after 2 bytes of family, 2 of port and 4 of
    // address. The text ignores it but equals does not, so code that builds addresses to compare
    // must zero that tail.
    bytes[12] = 0x55;
    b->setSockAddr(bytes, 16);
    EXPECT_EQ(a->toString(), b->toString());
    EXPECT_FALSE(a->equals(*b));

    // A shorter length over the same bytes is another address.
    auto c = RemoteAddress::create();
    c->setSockAddr(a->getSockAddr(), 8);
    EXPECT_FALSE(a->equals(*c));

    RemoteAddress copy;
    // Assignment carries over the length along with the bytes, as equals needs both.
    copy = *a;
    EXPECT_TRUE(copy.equals(*a));
}

TEST(RemoteAddressTest, CreateRemoteAddressResolvesNumericLoopback)
{
    RemoteAddressPtr out;
    ASSERT_EQ(ux::kesto::createRemoteAddress(out, "127.0.0.1", "3478"), 0);
    ASSERT_TRUE(out);
    // 16 is the size of a sockaddr_in, so the length shrinks from the initial 128 to what the
    // family uses.
    EXPECT_EQ(out->getLength(), 16u);
    EXPECT_EQ(out->toString(), "127.0.0.1:3478");
}

TEST(RemoteAddressTest, CreateRemoteAddressFailures)
{
    auto keep = ipv4("127.0.0.1", 9);
    // out starts with a valid address, so the check in the loop shows that each failure leaves the
    // same object in place. Empty text gives -2; text that is present but cannot be resolved gives
    // -3.
    RemoteAddressPtr out = keep;
    struct Case {
        const char* host;
        const char* port;
        int expected;
    } cases[] = {
        {"", "3478", -2},
        {"127.0.0.1", "", -2},
        {"127.0.0.1", "stun", -3},   // the service must be a number
        {"10..0.0.1", "3478", -3},   // four pieces once the empty one is dropped, so no lookup
        {"127.0.0.256", "3478", -3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ux::kesto::createRemoteAddress(out, c.host, c.port), c.expected) << c.host << ":" << c.port;
        EXPECT_EQ(out, keep);
    }
}

TEST(RemoteAddressTest, CreateLocalAddressTowardsLoopbackCarriesTheGivenPort)
{
    RemoteAddressPtr out;
    // A null server is refused with -2, and out stays empty.
    EXPECT_EQ(ux::kesto::createLocalAddress(out, nullptr, 40900), -2);
    EXPECT_FALSE(out);

    auto server = ipv4("127.0.0.1", 3478);
    // The host comes from the local end of a connection towards the server, while the port is the
    // one passed in: 40905, not the server's 3478.
    ASSERT_EQ(ux::kesto::createLocalAddress(out, server, 40905), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->getLength(), 16u);
    EXPECT_EQ(out->toString(), "127.0.0.1:40905");

    // Port 0 keeps the probe socket's own port.
    RemoteAddressPtr ephemeral;
    ASSERT_EQ(ux::kesto::createLocalAddress(ephemeral, server, 0), 0);
    EXPECT_EQ(ephemeral->getHostText(), "127.0.0.1");
    EXPECT_NE(ephemeral->getPortText(), "0");

    // Connecting to a family the probe socket cannot reach fails and keeps `out`.
    auto bad = RemoteAddress::create();
    // The first two bytes are the family field, here 0xFFFF, which no socket family uses.
    uint8_t junk[16] = {0xFF, 0xFF};
    bad->setSockAddr(junk, 16);
    RemoteAddressPtr before = out;
    EXPECT_EQ(ux::kesto::createLocalAddress(out, bad, 1), -1);
    EXPECT_EQ(out, before);
}

} // namespace remote_address_test
