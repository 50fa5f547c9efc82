#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// The ring that flashes where a won game's star lands: it grows and fades out.

namespace Nubi::P2P {

class AddWinPointEffTask3 : public TaskBase {
public:
    AddWinPointEffTask3(TaskBase* parent, uint8_t view, float x, float y, uint8_t layer);
    void update() override;

private:
    Sprite* sprite_ = nullptr;
    float timer_ = 0.0f;
    float alpha_ = 255.0f;
    float scale_ = 1.0f;
};

} // namespace Nubi::P2P
