#pragma once

#include <cstdint>

// One of the eight seats of the bracket's first round.
struct BracketSeat {
    uint8_t entrant;  // roster index of the entrant seated here
    uint8_t taken;    // an entrant is seated here
    uint8_t closed;   // the seat is beyond the entrant count: nobody is ever seated here
};
