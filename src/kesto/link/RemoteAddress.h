#pragma once

// A socket address the link sends to or hears from (relay, STUN server, peers, the sender
// of a datagram), shared between the link's components and threads. An address is filled
// only by its creator before it is published and only read afterwards.

#include "kesto/util/Base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ux::kesto {

class RemoteAddress : public util::Base {
public:
    static constexpr uint32_t kStorageBytes = 128;

    RemoteAddress();
    ~RemoteAddress() override;
    RemoteAddress(const RemoteAddress& other);
    RemoteAddress& operator=(const RemoteAddress& other);

    // A new shared address: all storage bytes zero, length 128.
    static std::shared_ptr<RemoteAddress> create();

    const uint8_t* getSockAddr() const { return storage; }
    uint32_t getLength() const { return length; }
    // Copy `size` bytes to the start of the storage (later bytes keep their values):
    // 0, or -2 for a null pointer or a size above 128.
    int setSockAddr(const void* address, uint32_t size);

    bool equals(const RemoteAddress& other) const;
    // Dotted decimal for IPv4; eight 4-digit lower-case hex groups in brackets for IPv6;
    // empty for anything else.
    std::string getHostText() const;
    // The port in decimal, or empty when the length is not that of an IPv4 or IPv6 address.
    std::string getPortText() const;
    std::string toString() const;

private:
    uint8_t storage[kStorageBytes];
    uint32_t length;
};

using RemoteAddressPtr = std::shared_ptr<RemoteAddress>;

// Resolve a host text and a numeric port text to the first IPv4 address that has a route:
// 0; -1 no usable address; -2 host or port empty; -3 resolution failed; -4 out of memory.
// `out` is replaced only on success.
int createRemoteAddress(RemoteAddressPtr& out, const std::string& host, const std::string& port);
// The local address the system uses towards `server`, carrying `port` when it is not 0:
// 0; -1 no socket or no route; -2 no server. `out` is replaced only on success.
int createLocalAddress(RemoteAddressPtr& out, const RemoteAddressPtr& server, uint16_t port);

} // namespace ux::kesto
