#pragma once

// One cabinet of a headless network match in a process of its own: it joins its peer over a
// connected datagram socket (the least matching object) and sends its NetCabinetReport back
// through a pipe.

#include "ForkedChild.h"
#include "match/NetCabinet.h"

#include <functional>

namespace support {

// A cabinet whose match has made no progress this long writes its state (NetCabinetWatch), as
// does one that its alarm ends.
constexpr unsigned kStallSeconds = 60;

// Fork the cabinet: it plays on `socket` and closes `otherEnd` (the peer's end, -1: none), so
// that only its own end of the link stays open in it. `adjust` changes the config once the
// link is set; the alarm ends a cabinet that hangs after `alarmSeconds`.
ForkedChild spawnNetCabinet(int socket, int otherEnd, const Nubi::NetCabinet::Config& base, unsigned alarmSeconds,
                            const std::function<void(Nubi::NetCabinet::Config&)>& adjust = {});

} // namespace support
