#pragma once

// What the game gives the peer-to-peer link: the set-up record (once, to `setup`), the start
// record (to every `start`) and the receive handler. The facade checks the ranges noted
// beside each field before a record is taken.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ux::kesto {

struct LinkSetupConfig {
    std::string serverUri;     // link server host name; not empty
    std::string gameId;        // exactly 4 characters
    uint8_t majorVersion = 0;  // at most 99
    uint8_t minorVersion = 0;  // at most 99
    uint16_t locationId = 0;
    std::string countryCode;   // exactly 3 letters
    std::string zentikId;      // cabinet serial, exactly 11 characters
    std::string mainId;        // main board id, exactly 11 characters
};

// One access-control entry of the match request ("param" + N, "_type", "_list").
struct LinkAccessControl {
    static constexpr size_t kMaxList = 10;

    LinkAccessControl() { list.reserve(kMaxList); }

    uint32_t param = 0;
    uint8_t type = 1;            // 1 or 2
    std::vector<uint32_t> list;  // at most 10 values
};

struct LinkStartConfig {
    static constexpr size_t kTitleKeys = 6;
    static constexpr size_t kTitleKeyMaxLength = 20;
    static constexpr size_t kAccessControls = 3;

    uint32_t scope = 0;               // 0 to 2; with 2 a non-empty localIpAddress is reported
    uint32_t topology = 0;            // 0 everyone links with everyone; 1 member 0 hosts
    uint32_t userId = 0;
    int32_t rating = 0;
    int32_t ratingMax = 0;
    int32_t ratingMin = 0;
    uint16_t maxPlayer = 0;           // 1 to 4: most peers wanted (this machine not counted)
    uint16_t minPlayer = 0;           // 1 to 4: fewest peers wanted
    uint16_t worstLatency = 500;      // 100 to 500 ms
    uint16_t acceptableLossRate = 30; // 10 to 30 percent
    uint16_t qcInterval = 1000;       // 100 to 5000 ms between checks during play
    uint16_t qcFailedCount = 0;       // at most 20; 0 never marks a peer disconnected
    std::array<std::string, kTitleKeys> titleKeys;  // each at most 20 characters
    std::string localIpAddress;       // dotted IPv4 when scope is 2 and not empty
    std::array<LinkAccessControl, kAccessControls> accessControl;
};

struct LinkReceiveHandler {
    using Callback = std::function<void(uint32_t peer, const uint8_t* data, uint64_t size, void* userData)>;

    void* userData = nullptr;
    // When set, payloads from known peers go to it on the receive thread instead of the
    // per-peer queues.
    Callback onReceive;
};

} // namespace ux::kesto
