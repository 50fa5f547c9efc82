#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The dark fade between a match and its result: 18 frames down to half dark (level 128 of the
// dispatcher's fade overlay 0), and 18 frames back.

namespace Nubi::P2P {

class Effect2P;

class MatchEndFade : public TaskBase {
public:
    static constexpr uint8_t kSteps = 18;
    static constexpr uint8_t kLayer = 15;

    // The scene's one fade: made on first use; a later request only puts its layer back.
    static MatchEndFade* obtain(TaskBase* scene, Effect2P* effects);
    ~MatchEndFade() override;

    void fadeOut();
    void fadeIn();
    void update() override;

    // The overlay level of a step (0 to 128).
    static int levelAmount(int step);
    uint8_t step() const { return level_; }
    bool active() const { return active_ != 0; }

private:
    MatchEndFade(TaskBase* scene, Effect2P* effects);

    Effect2P* effects_;
    uint8_t level_ = 0;
    uint8_t layer_ = kLayer;
    uint8_t active_ = 0;
    uint8_t darkening_ = 0;
};

// The match-end fade while it lives (null otherwise).
extern MatchEndFade* matchEndFade;

} // namespace Nubi::P2P
