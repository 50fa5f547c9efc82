#pragma once

// Addresses taken from the link server's route texts ("host:port" tokens). The server is
// outside input and the link's state thread must never wait on a name lookup, so a route
// host is accepted only as a numeric IPv4 address: nothing is ever looked up.

#include "kesto/link/RemoteAddress.h"

#include <string>

namespace ux::kesto {

// A numeric IPv4 host and a numeric port (1-65535) into a new address: 0; -1 no route to
// it; -2 host or port empty; -3 the host is not a dotted IPv4 address or the port not a
// number in range; -4 out of memory. `out` is replaced only on success.
int createNumericRemoteAddress(RemoteAddressPtr& out, const std::string& host, const std::string& port);

} // namespace ux::kesto
