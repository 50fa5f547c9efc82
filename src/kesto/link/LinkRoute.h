#pragma once

// Reading the route texts of the match answer: a member's addresses as "host:port" tokens
// joined by ",". The server's texts are read with bounds and resolved numerically only, so
// that no name lookup can ever block the state-machine thread.

#include <cstddef>
#include <string>
#include <vector>

namespace ux::kesto {

// Split at every "," and trim spaces and tabs at both ends of each token; at most
// `maxTokens` tokens are returned (later ones are ignored).
std::vector<std::string> splitRoute(const std::string& route, size_t maxTokens);
// Host and port of one token, cut at its last ":" (brackets stay on the host). False when
// there is no ":" or a "]" stands at or after it (a bracketed IPv6 address without port).
bool splitRouteToken(const std::string& token, std::string& host, std::string& port);
// True for a dotted IPv4 address: four decimal parts of 1 to 3 digits, each at most 255.
bool isDottedIpv4(const std::string& text);

} // namespace ux::kesto
