#pragma once

#include <cstdint>

class ResTex;

namespace Nubi::P2P {

// What a time counter shows: its digit sheet, the frame count and how (1: as a time, else as
// a plain number).
struct TimecountDraw {
    ResTex* texture = nullptr;
    int32_t frame = 0;
    int32_t mode = 1;
};

} // namespace Nubi::P2P
