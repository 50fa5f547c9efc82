#pragma once

// The link's pauses for tests that run whole links on one machine and check what the links
// carry and what the cabinets do with it, not how long the link waits: no wait before the
// set-up's first request, a second or two before a retry, a line-quality run of about three
// seconds (room for about nine probes, each lost only after twice the worst latency, a second
// at most, so that a loaded machine's stall does not fail a clean line) and NAT-type probes
// resent every 200 ms. Tests of the pauses themselves, and of what a quality run decides,
// keep the game's (KestoSettings' defaults).

#include "kesto/gs/GsConfig.h"

namespace support {

inline ux::kesto::LinkPauses shortLinkPauses()
{
    ux::kesto::LinkPauses pauses;
    pauses.retryWaitSeconds = {0, 1, 1, 2, 2};
    pauses.qualityRunSeconds = 2;
    pauses.stunResendMs = 200;
    return pauses;
}

} // namespace support
