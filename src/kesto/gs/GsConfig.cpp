/*
 * Turns the cabinet's text settings into the binary key material and address of the client's
 * configuration, accepting the keys only as a complete set, and formats the game version.
 */
#include "kesto/gs/GsConfig.h"

#include <cstdio>

namespace ux::kesto {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (text.size() % 2 != 0)
        return false;
    // Collected apart, so a bad digit halfway leaves the caller's output empty.
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "5c" gives 5 * 16 + 12 = 92.
        out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    bytes = std::move(out);
    return true;
}

bool applyKestoSettings(const KestoSettings& settings, GsTitleServerConfig& config)
{
    config.strServerURI = settings.gameServerHost;
    config.serverPort = settings.gameServerPort;
    std::vector<uint8_t> key, table, constant;
    // Empty text decodes successfully to no bytes, so the size checks are what reject a missing
    // key.
    const bool ok = parseHex(settings.titleKeyHex, key) && key.size() == 32
                    && parseHex(settings.keyMaskHex, table) && table.size() == 32
                    && parseHex(settings.keyMaskConstantHex, constant) && constant.size() == 1;
    if (!ok) {
        // Old keys are dropped too, though the new host and port stay.
        config.titleKey.clear();
        config.keyMask = GsKeyMask{};
        return false;
    }
    config.titleKey = std::move(key);
    config.keyMask.table = std::move(table);
    config.keyMask.constant = constant[0];
    return true;
}

std::string gameVersionText(uint8_t majorVersion, uint8_t minorVersion)
{
    // The longest text, "255.255", needs 8 bytes with its terminator.
    char version[16];
    std::snprintf(version, sizeof version, "%d.%02d", majorVersion, minorVersion);
    return version;
}

} // namespace ux::kesto
