/*
 * Derives the link server's frame key from the game id and leaves the framing itself to the
 * game-server codec. setParam hashes the id, lets the codec mix in the masked constant and marks
 * the object ready once both have succeeded; the request and response calls pass on the current
 * log level and delegate. The settings helper at the end supplies the constant, and turns a
 * malformed one into an empty table, which setParam refuses.
 */
#include "kesto/link/LinkHttpData.h"

#include "kesto/util/Hash.h"

#include <openssl/crypto.h>

#include <cstring>
#include <memory>

namespace ux::kesto::link {

int HttpData::setParam(uint8_t major, uint8_t minor, const std::string& id, const LinkKeyMix& keyMix)
{
    static const char* const kName = "ux::kesto::link::HttpData::setParam";
    // Cleared first, so that a failed second call does not leave isParamSet() true from an earlier
    // one.
    paramSet = false;
    // The digest of the game id (the set-up guarantees four characters; a shorter id is
    // hashed as it stands, an empty one cannot be).
    const std::string gameId = id.substr(0, 4);
    std::vector<uint8_t> digest(32, 0);
    {
        // The hash object lives in this block alone, so its result is copied out before the object
        // and the buffer behind the pointer go.
        auto hash = std::make_unique<util::hash::Calcurator>(util::hash::SHA256, false);
        hash->setLogLevel(logLevel);
        int ret = hash->init(nullptr, 0);
        if (ret != 0) {
            KESTO_REPORT(kName, "ERROR: hash init (%d)\n", ret);
            return -1;
        }
        ret = hash->execute(reinterpret_cast<const uint8_t*>(gameId.data()), static_cast<int32_t>(gameId.size()));
        if (ret != 0) {
            KESTO_REPORT(kName, "ERROR: hash execute (%d)\n", ret);
            return -1;
        }
        const uint8_t* result = hash->getResult();
        if (!result || hash->getLength() != 32) {
            KESTO_REPORT(kName, "ERROR: hash getResult\n");
            return -1;
        }
        std::memcpy(digest.data(), result, 32);
    }
    // The digest is already filled here, so this exit has to wipe it; the exits above leave while
    // it is still all zeros.
    if (keyMix.maskedTable.size() != 32) {
        OPENSSL_cleanse(digest.data(), digest.size());
        KESTO_REPORT(kName, "ERROR: set encrypt key (%d)\n", -5);
        return -1;
    }
    // The game-server codec's key step is exactly digest ^ (table ^ mask): the digest takes
    // the title key's place and the masked constant the mask table's.
    GsKeyMask mask;
    mask.table = keyMix.maskedTable;
    mask.constant = keyMix.mask;
    frameCodec.setLogLevel(logLevel);
    const int ret = frameCodec.setParam(major, minor, id, digest, mask);
    // Both copies of key material are wiped before the codec's result is looked at, so success and
    // failure leave equally little behind.
    OPENSSL_cleanse(digest.data(), digest.size());
    OPENSSL_cleanse(mask.table.data(), mask.table.size());
    if (ret != 0)
        return -1;
    paramSet = true;
    return 0;
}

void HttpData::setFlags(bool compression, bool encryption) { frameCodec.setFlags(compression, encryption); }

int HttpData::makeRequestData(const std::string& payload, std::string& frame)
{
    frameCodec.setLogLevel(logLevel);
    return frameCodec.makeRequestData(payload, frame);
}

int HttpData::makeRequestData(const std::string& payload, uint32_t randomBytes, std::string& frame)
{
    frameCodec.setLogLevel(logLevel);
    return frameCodec.makeRequestData(payload, randomBytes, frame);
}

int HttpData::makeResponseData(const std::string& frame, std::string& payload, uint16_t& resultCode)
{
    frameCodec.setLogLevel(logLevel);
    return frameCodec.makeResponseData(frame, payload, resultCode);
}

} // namespace ux::kesto::link

namespace ux::kesto {

bool applyLinkKeySettings(const KestoSettings& settings, LinkTitleServerConfig& config)
{
    // The host is taken over even when the constant turns out to be malformed.
    config.serverUri = settings.linkServerHost;
    std::vector<uint8_t> table, mask;
    if (!parseHex(settings.linkKeyMixHex, table) || table.size() != 32 || !parseHex(settings.linkKeyMaskHex, mask)
        || mask.size() != 1) {
        // Replaces whatever constant `config` held before, so a failed call cannot leave an older
        // key in use.
        config.keyMix = LinkKeyMix{};
        return false;
    }
    config.keyMix.maskedTable = std::move(table);
    config.keyMix.mask = mask[0];
    return true;
}

} // namespace ux::kesto
