#pragma once

// The default cabinet key settings, as both the client under test and the stand-in use them.

#include "kesto/gs/GsConfig.h"

#include "GameServerStandIn.h"

#include <algorithm>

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
