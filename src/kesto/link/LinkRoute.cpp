/*
 * Takes address text apart without any name lookup: a route is cut into trimmed tokens, a token
 * into host and port, and a text can be tested for dotted IPv4 form.
 */
#include "kesto/link/LinkRoute.h"

namespace ux::kesto {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::vector<std::string> splitRoute(const std::string& route, size_t maxTokens)
{
    std::vector<std::string> tokens;
    size_t begin = 0;
    // Empty tokens are kept: "a,,b" gives three, an empty route gives one, and a maxTokens of 0
    // gives none.
    while (tokens.size() < maxTokens) {
        size_t end = route.find(',', begin);
        const size_t stop = end == std::string::npos ? route.size() : end;
        size_t first = begin, last = stop;
        while (first < last && isBlank(route[first]))
            ++first;
        while (last > first && isBlank(route[last - 1]))
            --last;
        tokens.push_back(route.substr(first, last - first));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return tokens;
}

bool splitRouteToken(const std::string& token, std::string& host, std::string& port)
{
    const size_t colon = token.rfind(':');
    if (colon == std::string::npos)
        return false;
    // The last colon of "[::1]" lies inside the brackets and separates no port, whereas "[::1]:80"
    // is cut after the "]".
    if (token.find(']', colon) != std::string::npos)
        return false;
    host = token.substr(0, colon);
    port = token.substr(colon + 1);
    return true;
}

bool isDottedIpv4(const std::string& text)
{
    size_t position = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (position >= text.size() || text[position] != '.')
                return false;
            ++position;
        }
        size_t digits = 0;
        int value = 0;
        // A fourth digit is read just so that the length test below refuses it; value therefore
        // stays at or below 9999 and cannot overflow.
        while (position < text.size() && isDigit(text[position]) && digits < 4) {
            value = value * 10 + (text[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
    }
    return position == text.size();
}

} // namespace ux::kesto
