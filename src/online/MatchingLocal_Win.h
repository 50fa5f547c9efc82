#pragma once

#include "online/NetworkManager.h"

// Least form until the local matching lands: the matching object of a local connection,
// with no link of its own (the matching base's answers: nothing matched, never busy).
class MatchingLocal_Win : public BaseMatching {
public:
    bool isSyncFrameReady() override { return true; }
};
