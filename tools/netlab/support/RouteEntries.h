#pragma once

// The entries of a link route as the link server hands it out: "host:port" entries joined by
// ",", the direct address first and the relayed one after it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

// The port of the entry at `index`; 0 when there is no such entry or it names no port.
uint16_t routeEntryPort(const std::string& route, size_t index);
// The route with the entry at `index` pointing at 127.0.0.1:`port` (unchanged without it).
std::string routeWithEntry(const std::string& route, size_t index, uint16_t port);

} // namespace support
