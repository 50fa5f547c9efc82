#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// A puff of dust under a field sliding in (a task of group 6 under the field display): it
// waits a few frames, then plays the eight smoke cells of the effect sheet, four frames each,
// and dies.

namespace Nubi::P2P {

class NubiField2P;

class FieldMoveSmokeEff : public TaskBase {
public:
    static constexpr int kDelayFrames = 7;
    static constexpr int kLastCounter = 31;

    // A puff at the leading edge of `view`, drawn from `texture` (none: an invisible puff
    // that still keeps its time).
    FieldMoveSmokeEff(NubiField2P* view, ResTex* texture);

    void update() override;
    // The smoke cell (0..7) of a cell counter.
    static int cellOf(int counter) { return counter / 4; }

    int32_t delay = 0;
    int32_t counter = 0;
    Sprite* sprite = nullptr;

private:
    void showCell();
};

} // namespace Nubi::P2P
