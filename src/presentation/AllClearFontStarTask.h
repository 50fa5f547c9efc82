#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// One of the five stars an all-clear font throws: it waits, grows in, drifts sideways for its
// hold time and shrinks away.

namespace Nubi::P2P {

class AllClearFontStarTask : public TaskBase {
public:
    // The five stars: offset from the font, start delay and hold time (frames).
    struct Row {
        float x, y, delay, hold;
    };
    static const Row kRows[5];

    AllClearFontStarTask(TaskBase* player, ResTex* texture, int index, float x, float y, uint8_t view, uint8_t layer);
    void update() override;
    void step(float a);

    int state() const { return state_; }
    const Sprite* sprite() const { return sprite_; }

    // The five stars of a font at a screen position.
    static void throwStars(TaskBase* player, ResTex* texture, float x, float y, uint8_t view, uint8_t layer);

private:
    Sprite* sprite_ = nullptr;
    int state_ = 0;
    float hold_;
    float timer_;
    float alpha_;
    float scale_;
    float speedX_;
};

} // namespace Nubi::P2P
