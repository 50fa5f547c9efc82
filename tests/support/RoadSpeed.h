#pragma once

// The pace of the online road's forked cabinets against the game's own. Each road checks where
// the two cabinets go and what they agree on, counted in frames and messages, and most of its
// time went in waiting out the game's own time (fades, countdowns, the match itself) at 60
// frames a second. So both cabinets of a road run their whole game twice as fast, frames,
// timers and link waits alike (OnlineRoadWalker::Options::speed): what one cabinet waits for
// from the other comes at the same pace, and the lab's servers answer at once whatever it is.
// The cabinets are hardly drawn, so twice the frames still leaves most of a core to the rest
// of the suite.

#include <cstdint>

namespace support {

constexpr uint32_t kRoadSpeed = 2;

} // namespace support
