#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The demo scene (scene 4): sets up a computer-against-computer demo match, classic and
// Blaze in turn, and hands over to the match scene on its first frame.
class DemoPlay : public TaskBase {
public:
    struct Demo {
        int32_t rule;
        int32_t players;
    };
    static constexpr Demo kDemos[2] = {{1, 2}, {0, 2}};

    explicit DemoPlay(TaskBase* parent);
    void update() override;

    uint8_t done = 0;
};

// Which row of the demo table the next demo plays (alternates 0, 1; 0 at start-up).
extern uint8_t demoPlayIndex;
