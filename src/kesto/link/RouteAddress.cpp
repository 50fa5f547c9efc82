/*
 * Checks that a host and port are plain numbers in range before handing them to
 * createRemoteAddress, so text that is not a dotted address never reaches the resolver.
 */
#include "kesto/link/RouteAddress.h"

namespace ux::kesto {

namespace {

// Four dot-separated decimal numbers of 1 to 3 digits, each at most 255.
bool isDottedIpv4(const std::string& host)
{
    int parts = 0;
    size_t i = 0;
    // The loop also runs with i at the end of the text, so "1.2.3." comes round once more, finds
    // no digit and is refused.
    while (i <= host.size()) {
        size_t digits = 0;
        unsigned value = 0;
        // Reading stops after a fourth digit, enough to refuse the number as too long while value
        // stays at or below 9999.
        while (i < host.size() && host[i] >= '0' && host[i] <= '9' && digits < 4) {
            value = value * 10 + unsigned(host[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        ++parts;
        if (i == host.size())
            break;
        // A dot after the fourth number is refused here, while a text that ends after three fails
        // the final count.
        if (host[i] != '.' || parts == 4)
            return false;
        ++i;
    }
    return parts == 4;
}

bool isPort(const std::string& port)
{
    // At most five digits keeps value at or below 99999, so it cannot overflow.
    if (port.empty() || port.size() > 5)
        return false;
    unsigned value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    return value >= 1 && value <= 65535;
}

} // namespace

int createNumericRemoteAddress(RemoteAddressPtr& out, const std::string& host, const std::string& port)
{
    if (host.empty() || port.empty())
        return -2;
    if (!isDottedIpv4(host) || !isPort(port))
        return -3;
    // A dotted host is resolved numerically: nothing is looked up.
    return createRemoteAddress(out, host, port);
}

} // namespace ux::kesto
