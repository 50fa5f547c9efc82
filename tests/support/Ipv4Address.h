#pragma once

// A link address for tests and benches from a dotted IPv4 host and a port.

#include "kesto/link/RemoteAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

inline ux::kesto::RemoteAddressPtr ipv4Address(const char* host, uint16_t port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    inet_pton(AF_INET, host, &in.sin_addr);
    auto address = ux::kesto::RemoteAddress::create();
    address->setSockAddr(&in, sizeof in);
    return address;
}
