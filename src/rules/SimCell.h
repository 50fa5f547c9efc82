#pragma once

#include <cstdint>

namespace Nubi::ChainSimulate {

// A cell of the chain simulator's private copy of a field (stored width x height cells, by
// cell index): the kind in the simulator's codes, the link mask in the low nibble of the
// link byte (its high nibble carries the simulator's own marks), and the cell's own index.
struct SimCell {
    uint8_t kind = 0;
    uint8_t links = 0;
    uint16_t index = 0;
};

} // namespace Nubi::ChainSimulate
