#pragma once

// The frame of every body the library posts and every answer it reads: a 16-byte header
// (which is also the AES initialisation vector) and the payload, deflated and then
// encrypted with AES-256-CBC. All numbers are big-endian.

#include "kesto/gs/GsConfig.h"
#include "kesto/util/AesCrypt.h"
#include "kesto/util/Rand.h"
#include "kesto/util/ZlibCompression.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ux::kesto {

class HttpData : public util::Base {
public:
    // An answer's payload never exceeds this, whatever its header claims.
    static constexpr uint32_t kMaxPayloadBytes = 4u * 1024u * 1024u;

    HttpData();
    ~HttpData() override;
    HttpData(const HttpData&) = delete;
    HttpData& operator=(const HttpData&) = delete;

    // Install the version bytes, the game id (4 characters) and the AES key derived from
    // the title key (at least 32 bytes) and the mask: 0, or -1 when the key cannot be set.
    int setParam(uint8_t major, uint8_t minor, const std::string& id,
                 const std::vector<uint8_t>& titleKey, const GsKeyMask& mask);
    void setFlags(bool compression, bool encryption);

    // Build a request frame with fresh random header bytes: 0; -4 no parameters (the frame
    // is untouched); -1 any other failure.
    int makeRequestData(const std::string& payload, std::string& frame);
    // The same with the header's random bytes given.
    int makeRequestData(const std::string& payload, uint32_t randomBytes, std::string& frame);
    // Check and open an answer frame: 0 (also for a non-zero result code or a bare header);
    // -1 short frame, decryption, inflation or size failure; -6/-7 wrong first/second mark;
    // -8 CRC mismatch.
    int makeResponseData(const std::string& frame, std::string& payload, uint16_t& resultCode);

    // The writing steps: deflate at level 6; encrypt with padding under `iv`.
    int compress(const std::string& payload, std::string& packed);
    int encrypt(const std::string& plain, std::string& cipher, const uint8_t iv[16]);

private:
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    uint8_t gameId[4] = {};
    bool paramSet = false;
    bool useCompression = true;
    bool useEncryption = true;
    util::crypt::Aes* aes;
    util::rand::Bcrypt random;
    // One stream of each kind, kept from frame to frame (see Zlib): a frame then costs a
    // reset of the stream rather than setting up and freeing its buffers.
    util::compression::Zlib deflater;
    util::compression::Zlib inflater;
};

} // namespace ux::kesto
