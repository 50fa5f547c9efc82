#pragma once

// The link server's frame codec: the game-server frame (16-byte header, deflated payload,
// AES-256-CBC), with the key derived at run time from the game id: SHA-256 of the id
// combined byte by byte with the unmasked key-mixing constant.

#include "kesto/gs/GsConfig.h"
#include "kesto/gs/HttpData.h"
#include "kesto/link/LinkServerJson.h"

#include <cstdint>
#include <string>

namespace ux::kesto::link {

class HttpData : public util::Base {
public:
    HttpData() = default;
    ~HttpData() override = default;
    HttpData(const HttpData&) = delete;
    HttpData& operator=(const HttpData&) = delete;

    // Version bytes, game id (4 characters) and the derived key: 0, or -1 when the digest
    // or the key cannot be made (also for a key-mixing table that is not 32 bytes).
    int setParam(uint8_t major, uint8_t minor, const std::string& id, const LinkKeyMix& keyMix);
    void setFlags(bool compression, bool encryption);

    // As the game-server codec: 0; -4 no parameters; -1 other failures.
    int makeRequestData(const std::string& payload, std::string& frame);
    int makeRequestData(const std::string& payload, uint32_t randomBytes, std::string& frame);
    // 0 (also for a non-zero result code); -1 unusable; -6/-7 wrong marks; -8 CRC mismatch.
    int makeResponseData(const std::string& frame, std::string& payload, uint16_t& resultCode);

    bool isParamSet() const { return paramSet; }

private:
    // The frame itself is the game-server codec's; only the key differs.
    ux::kesto::HttpData frameCodec;
    bool paramSet = false;
};

} // namespace ux::kesto::link

namespace ux::kesto {

// Put the settings' link-server host and key-mixing constant into `config`. A missing or
// malformed constant leaves the table empty, so the link refuses its set-up; false then.
bool applyLinkKeySettings(const KestoSettings& settings, LinkTitleServerConfig& config);

} // namespace ux::kesto
