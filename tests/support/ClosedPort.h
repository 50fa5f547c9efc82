#pragma once

#include <cstdint>

// A loopback TCP port with nothing listening on it: bound once to learn a free port, then
// closed again, so a connection to it is refused.
uint16_t closedLoopbackPort();

// A listening loopback TCP socket on a free port (written to *port); -1 when none could be
// made. Connections wait in its backlog until the caller accepts them; the caller closes it.
int listenOnLoopback(uint16_t* port, int backlog);
