#pragma once

// The default cabinet key settings, as both the client under test and the stand-in use them.

#include "kesto/gs/GsConfig.h"

#include "GameServerStandIn.h"

#include <algorithm>
#include <cstdint>
#include <vector>

inline ux::kesto::GsTitleServerConfig defaultTitleConfig()
{
    ux::kesto::GsTitleServerConfig config;
    ux::kesto::applyKestoSettings(ux::kesto::KestoSettings{}, config);
    config.gameId = "ABCD";
    config.majorVersion = 1;
    config.minorVersion = 2;
    return config;
}

inline standin::FrameKeys standInKeys(const ux::kesto::GsTitleServerConfig& config)
{
    standin::FrameKeys keys;
    keys.titleKey = config.titleKey;
    std::copy_n(config.keyMask.table.begin(), 32, keys.maskTable.begin());
    keys.maskConstant = config.keyMask.constant;
    return keys;
}

// The link server's key settings of a cabinet with default settings: the masked mixing table
// and its mask byte. False when the built-in hex does not read.
inline bool defaultLinkKeys(std::vector<uint8_t>& maskedMix, uint8_t& mask)
{
    const ux::kesto::KestoSettings defaults;
    std::vector<uint8_t> maskBytes;
    if (!ux::kesto::parseHex(defaults.linkKeyMixHex, maskedMix) || !ux::kesto::parseHex(defaults.linkKeyMaskHex, maskBytes) ||
        maskBytes.size() != 1)
        return false;
    mask = maskBytes[0];
    return true;
}
