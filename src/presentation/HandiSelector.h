#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// One player slot's choice in the handicap menu: its level, moved by the controlling
// player's keys (or taken from a peer's blocks), confirmed with a short blink, and two
// sprites (a marker and a label) that show the choice on the slot's window.

class Sprite;

namespace Nubi {

class HandiMenu;

class HandiSelector : public TaskBase {
public:
    enum State : int32_t { kChoosing = 0, kConfirming = 1, kConfirmed = 2 };
    static constexpr int kBlinkFrames = 16;

    HandiSelector(HandiMenu* menu, int slot, int level);

    void update() override;
    // Open this selector for choosing (controlled by `player`), after `delay` frames.
    void activate(int player, int delay, bool spritesShown);
    // Confirmed at once (the all-OK of player 1).
    void confirmNow();
    void showSprites(bool shown);
    // Apply the level (and variant) to the slot's player.
    void applyLevel();
    // The level row of this selector's window that a pointer at (x, y) presses (only the rows
    // the window shows), or -1.
    int levelAtPointer(float x, float y) const;
    // The player whose buttons this selector reads: the controlling player, or the menu
    // player while the match is linked.
    int inputPlayer() const;
    // The all-OK button's area, which a pointer press confirms every remaining choice with.
    static bool onAllOkButton(float x, float y) { return x >= 928.0f && x <= 992.0f && y >= 1024.0f && y <= 1056.0f; }

    int32_t frames = 0;
    int32_t state = kChoosing;
    int32_t slot = 0;
    int32_t controller = 0;
    int32_t level = 2;
    int32_t windowIndex = 0;
    int32_t delay = 0;
    uint8_t active = 0;
    uint8_t decided = 0;
    uint8_t variant = 0;
    uint8_t spritesShown = 0;
    Sprite* marker = nullptr;
    Sprite* label = nullptr;

private:
    // The choosing step; true when a decision (or all-OK) was made.
    bool input(bool* allOk);
    // Cancel rules; true when this selector cancelled.
    bool cancel();
    void placeSprites();
    bool isComputerSlotChoosing() const;

    HandiMenu* menu_;
};

} // namespace Nubi
