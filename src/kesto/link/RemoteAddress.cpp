/*
 * Holds socket addresses as raw bytes and creates them by asking the system. The length alone
 * tells the text functions which family they have, and any other length gives empty text. Both
 * create functions connect a short-lived probe socket to find out whether a route exists, and
 * close it again before they return. They fill a new address completely before assigning it to the
 * caller's pointer, so a failure leaves the old one in place.
 */
#include "kesto/link/RemoteAddress.h"

#include "kesto/util/StringUtil.h"
#include "platform/ByteReader.h"
#include "platform/SysSocket.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace ux::kesto {

namespace {

// The sizes of sockaddr_in and sockaddr_in6.
constexpr uint32_t kIpv4Length = 16;
constexpr uint32_t kIpv6Length = 28;

// A host of four dot-separated runs of digits needs no name lookup.
bool isNumericIpv4(const std::string& host)
{
    std::u16string wide;
    util::string::toWide(host, wide);
    std::vector<std::u16string> pieces;
    util::string::split(wide, u".", pieces);
    if (pieces.size() != 4)
        return false;
    for (const auto& piece : pieces)
        for (char16_t c : piece)
            if (c < u'0' || c > u'9')
                return false;
    return true;
}

} // namespace

// The full length of 128 marks an address not yet filled in: it matches neither family's size, so
// toString gives just ":".
RemoteAddress::RemoteAddress() : length(kStorageBytes) { std::memset(storage, 0, sizeof storage); }

RemoteAddress::~RemoteAddress()
{
    // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
    // about to be released.
    volatile uint8_t* p = storage;
    for (uint32_t i = 0; i < kStorageBytes; ++i)
        p[i] = 0;
}

RemoteAddress::RemoteAddress(const RemoteAddress& other) : util::Base(other), length(other.length)
{
    std::memcpy(storage, other.storage, sizeof storage);
}

RemoteAddress& RemoteAddress::operator=(const RemoteAddress& other)
{
    if (this != &other) {
        std::memcpy(storage, other.storage, sizeof storage);
        length = other.length;
    }
    return *this;
}

std::shared_ptr<RemoteAddress> RemoteAddress::create() { return std::make_shared<RemoteAddress>(); }

int RemoteAddress::setSockAddr(const void* address, uint32_t size)
{
    // The size is checked before the copy, so a refused call leaves the address unchanged.
    if (!address || size > kStorageBytes)
        return -2;
    std::memcpy(storage, address, size);
    length = size;
    return 0;
}

// Compares the whole stored structure, so two addresses on one host with different ports are not
// equal.
bool RemoteAddress::equals(const RemoteAddress& other) const
{
    return length == other.length && length <= kStorageBytes &&
           std::memcmp(storage, other.storage, length) == 0;
}

std::string RemoteAddress::getHostText() const
{
    char text[64];
    if (length == kIpv4Length) {
        // In sockaddr_in the four address bytes follow the 2-byte family and the 2-byte port.
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", storage[4], storage[5], storage[6], storage[7]);
        return text;
    }
    if (length == kIpv6Length) {
        std::string out = "[";
        // In sockaddr_in6 the 16 address bytes start at offset 8, after family, port and flow
        // information. Zero groups are written in full: the loopback address ends in
        // ":0000:0001]".
        ByteReader groups(storage + 8, 16, ByteReader::Order::Big);
        for (int group = 0; group < 8; ++group) {
            const unsigned value = groups.u16();
            std::snprintf(text, sizeof text, group ? ":%04x" : "%04x", value);
            out += text;
        }
        return out + "]";
    }
    return {};
}

std::string RemoteAddress::getPortText() const
{
    if (length != kIpv4Length && length != kIpv6Length)
        return {};
    ByteReader port(storage, length, ByteReader::Order::Big);
    // Both families keep the port at offset 2 in network order; bytes 0x1F 0x90 give 8080.
    port.seek(2);
    return std::to_string(port.u16());
}

std::string RemoteAddress::toString() const { return getHostText() + ":" + getPortText(); }

int createRemoteAddress(RemoteAddressPtr& out, const std::string& host, const std::string& port)
{
    if (host.empty() || port.empty())
        return -2;
    RemoteAddressPtr address;
    try {
        address = RemoteAddress::create();
    } catch (const std::bad_alloc&) {
        return -4;
    }
    SysResolveHints hints;
    hints.numericService = true;
    // The configured-families filter fails on a host whose only interface is loopback, and a
    // numeric host needs no filter: only names are looked up with it.
    hints.numericHost = isNumericIpv4(host);
    hints.addressConfig = !hints.numericHost;
    std::vector<SysResolvedAddress> results;
    const int status = sysResolve(host.c_str(), port.c_str(), hints, results);
    if (status == kSysResolveNoMemory)
        return -4;
    if (status != kSysResolveOk)
        return -3;
    // Candidates are tried in the resolver's order and the first that connects wins. One whose
    // socket cannot be created or connected is passed over, and -1 is returned only when none is
    // left.
    for (const auto& result : results) {
        const int probe = sysSocketCreate(result.family, result.type, result.protocol);
        if (probe < 0)
            continue;
        const bool routed = sysSocketConnect(probe, result.bytes, result.length);
        if (routed)
            address->setSockAddr(result.bytes, result.length);
        sysSocketClose(probe);
        if (routed) {
            out = address;
            return 0;
        }
    }
    return -1;
}

int createLocalAddress(RemoteAddressPtr& out, const RemoteAddressPtr& server, uint16_t port)
{
    if (!server)
        return -2;
    const int probe = sysUdpSocketCreate();
    if (probe < 0)
        return -1;
    // Connecting a UDP socket sends nothing; it makes the system choose the route and with it the
    // local address that is read below.
    if (!sysSocketConnect(probe, server->getSockAddr(), server->getLength())) {
        sysSocketClose(probe);
        return -1;
    }
    uint8_t buffer[RemoteAddress::kStorageBytes] = {};
    uint32_t size = sizeof buffer;
    if (sysSocketLocalAddress(probe, buffer, &size)) {
        // The port is written over bytes 2 and 3 in network order: 5000 is 0x1388, stored as 0x13
        // 0x88. With port 0 the probe's own port stays.
        if (port != 0) {
            buffer[2] = static_cast<uint8_t>(port >> 8);
            buffer[3] = static_cast<uint8_t>(port);
        }
    } else {
        // If the system does not give the address, the result is a blank one of full length with
        // empty host and port texts, and the call still returns 0.
        std::memset(buffer, 0, sizeof buffer);
        size = sizeof buffer;
    }
    auto address = RemoteAddress::create();
    address->setSockAddr(buffer, size);
    out = address;
    sysSocketClose(probe);
    return 0;
}

} // namespace ux::kesto
