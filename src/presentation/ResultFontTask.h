#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// The common part of the win and the lose font of a game's end: one sprite of the result
// fonts' sheet, at the field's local scale, 85 pixels above the middle of the field, and the
// dispatcher's dismiss flag of its slot.

namespace Nubi::P2P {

class Effect2P;

class ResultFontTask : public TaskBase {
public:
    static constexpr uint8_t kLayer = 31;
    static constexpr int kTexture = 3;
    static constexpr float kWidth = 456.0f;
    static constexpr float kHeight = 256.0f;
    static constexpr float kAboveMiddle = 85.0f;

    // `row` 0: the win font, 1: the lose font. Under the player task of the slot.
    ResultFontTask(Effect2P& effects, TaskBase* player, int slot, int row);

    Sprite* sprite() const { return sprite_; }
    float baseX() const { return baseX_; }
    float baseY() const { return baseY_; }

protected:
    bool dismissed() const;

    Sprite* sprite_ = nullptr;
    float baseX_ = 0.0f;
    float baseY_ = 0.0f;
    float baseScaleX_ = 1.0f;
    float baseScaleY_ = 1.0f;
    int slot_;
    const uint8_t* dismiss_ = nullptr;
};

} // namespace Nubi::P2P
