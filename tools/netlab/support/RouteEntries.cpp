/*
 * Reads or rewrites one entry of a comma-joined route, picked by its position counted from 0.
 */
#include "RouteEntries.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace support {

uint16_t routeEntryPort(const std::string& route, size_t index)
{
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = route.find(',', start);
        if (start == std::string::npos) return 0;
        ++start;
    }
    // For the last entry find gives npos, the largest size_t, so min settles on the end of the
    // route.
    const size_t end = std::min(route.find(',', start), route.size());
    if (end == start) return 0;
    // The search runs back from the entry's last character and may reach an earlier entry: in
    // "a:1,b" index 1 has start 4 and end 5, and the colon found at 1 is refused.
    const size_t colon = route.rfind(':', end - 1);
    if (colon == std::string::npos || colon < start) return 0;
    const unsigned long port = std::strtoul(route.substr(colon + 1, end - colon - 1).c_str(), nullptr, 10);
    return port > 65535 ? 0 : static_cast<uint16_t>(port);
}

std::string routeWithEntry(const std::string& route, size_t index, uint16_t port)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (true) {
        const size_t comma = route.find(',', start);
        entries.push_back(route.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (index < entries.size()) entries[index] = "127.0.0.1:" + std::to_string(port);
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
    return out;
}

} // namespace support
