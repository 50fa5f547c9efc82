#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

// A handicap window: the frame and the five level rows, opening and closing by its openness
// and growing while a player is focused on it. The selectors set its focus and the
// highlighted row each frame.

class ResTex;

namespace Nubi {

class HandiDrawerTex : public DrawList::Obj {
public:
    static constexpr int kRows = 5;
    // Level rows stand this many pixels apart at full size; the selectors' markers keep to
    // the same rows.
    static constexpr float kRowSpacing = 28.0f;

    HandiDrawerTex(TaskBase* owner, int index, ResTex* texture, int mode);

    void draw() override;
    // Openness and scale toward their targets, once a frame.
    void step();
    void clearFocus();

    int32_t index = 0;
    int32_t mode = 5;
    float scale = 2.0f / 3.0f;
    float openness = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    int32_t focusedPlayerPlusOne = 0;
    uint8_t closing = 0;
    uint8_t computerWindow = 0;
    uint8_t highlight[kRows] = {};
    ResTex* texture = nullptr;
};

} // namespace Nubi
