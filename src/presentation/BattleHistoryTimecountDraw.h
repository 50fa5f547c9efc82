#pragma once

#include "graphic/DrawList.h"
#include "presentation/TimecountDraw.h"

// The replay's time counter in the bottom-right corner: the local player's frame count while
// the match runs, as minutes, seconds and hundredths (or as a plain number).

class Graphic_if;

namespace Nubi::P2P {

class BattleHistoryTimecountDraw : public DrawList::Obj, public TimecountDraw {
public:
    static constexpr float kX = 1834.0f;
    static constexpr float kY = 996.0f;

    explicit BattleHistoryTimecountDraw(TaskBase* owner);
    void draw() override;
    // Take the frame (while the match runs) and draw through `g`.
    void render(Graphic_if& g, bool running, int32_t localFrame);
};

} // namespace Nubi::P2P
