#pragma once

#include <cstdint>

// A loopback TCP port with nothing listening on it: bound once to learn a free port, then
// closed again, so a connection to it is refused.
uint16_t closedLoopbackPort();
