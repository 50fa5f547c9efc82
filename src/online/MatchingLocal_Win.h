#pragma once

#include "online/NetworkManager.h"

// The matching object of a local connection (connect kind 0). Cabinets on this platform meet
// only through the internet matching object (MatchingInet_Win); the local kind keeps the
// matching base's fixed answers (nothing matched, never busy, every frame ready) and carries
// no link of its own.
class MatchingLocal_Win : public BaseMatching {
public:
    bool isSyncFrameReady() override { return true; }
};
