#pragma once

// The records the link server's requests and answers carry, and the functions that write
// the matching poll's JSON and read the answers. Every answer is outside input: a member
// of the wrong type is ignored, a root or member element that is not an object fails the
// parse, and every list the server gives is bounded.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ux::kesto {

// [SECTION] Request layer settings

struct LinkHttpConfig {
    int32_t timeoutSec = 15;      // connect time-out and low-speed window; 0 is refused
    int32_t maxSpeedKiB = 128;    // 0: no cap
    std::string moduleName = "kestolink";
    bool useCompression = true;
    bool useEncryption = true;
};

// The 32-byte constant the link codec mixes into its key, stored masked: every byte
// combined with `mask` by exclusive or. Key material shared with the link server; it comes
// from the cabinet settings (see applyLinkKeySettings).
struct LinkKeyMix {
    std::vector<uint8_t> maskedTable;  // 32 bytes
    uint8_t mask = 0;
};

struct LinkTitleServerConfig {
    std::string serverUri;        // the link server's host name
    std::string gameId;           // exactly 4 characters
    uint8_t majorVersion = 0;     // 0-99
    uint8_t minorVersion = 0;     // 0-99
    // The server's port ("http://host:port"), 80 on a cabinet.
    uint16_t serverPort = 80;
    LinkKeyMix keyMix;
};

struct LinkClientConfig {
    uint16_t locationId = 0;
    std::string zentikId;         // the cabinet serial, 11 characters
};

// [SECTION] Answers

struct TurnServerInfo {
    std::string host;
    uint16_t port = 0;
    std::string id;
    std::string pw;
};

struct LinkMatchSetting {
    uint8_t polling = 0;          // seconds between matching polls
    std::string xxHost;
    uint16_t xxPort = 0;
};

struct LinkMatchMember {
    std::string route;
    uint8_t ready = 0;
};

struct LinkMatchResult {
    uint8_t status = 0;
    std::string reqId;
    uint8_t id = 0;
    std::string key;
    uint16_t num = 0;
    std::vector<LinkMatchMember> members;
};

// [SECTION] Matching poll

struct LinkMatchAccessControl {
    static constexpr size_t kMaxListEntries = 10;
    uint32_t param = 0;
    uint8_t type = 1;             // 1 or 2; written as 0 while `list` is empty
    std::vector<uint32_t> list;   // at most 10 values are written
};

struct LinkMatchRequest {
    uint32_t userId = 0;
    std::string reqId;
    std::string route;
    std::string country;
    int32_t rating = 0;
    int32_t ratingMin = 0;
    int32_t ratingMax = 0;
    uint16_t minPlayer = 0;
    uint16_t maxPlayer = 0;
    uint8_t scope = 0;
    uint8_t natMappingType = 0;
    uint8_t natFilteringType = 0;
    std::array<std::string, 6> titleKeys;
    std::array<LinkMatchAccessControl, 3> accessControl;
};

namespace link {

// The poll body: an object whose only member is "match", compact, members sorted by name.
std::string makeMatchRequestJson(const LinkMatchRequest& request);

// Read an answer into `out`: members present with the expected JSON type are stored,
// numbers truncated toward zero and cut to the field's width; others leave the field as
// it was. 0; -1 when the text is not a JSON object, a "members" element is not an object,
// or more members are listed than a match holds. On -1 `out` is left exactly as it was.
int parseTurnServerInfo(const std::string& text, TurnServerInfo& out);
int parseMatchSetting(const std::string& text, LinkMatchSetting& out);
int parseMatchResult(const std::string& text, LinkMatchResult& out);

} // namespace link

} // namespace ux::kesto
