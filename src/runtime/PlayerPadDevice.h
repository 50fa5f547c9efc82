#pragma once

#include "runtime/Input.h"

// A player's pad as the platform library gathers it: game controller n (in the order they
// were attached) for player n, and player 2's block of keys for player 1. It is always
// there; a pad with nothing attached reads as centred with no button down.
class PlayerPadDevice : public Input::PadDevice {
public:
    explicit PlayerPadDevice(int player) : player_(player) {}

    bool acquire() override { return true; }
    bool needsPoll() const override { return false; }
    void poll() override {}
    // False for a player the platform has no pad for.
    bool read(Input::PadReading* out) override;

    // The stick's rest value on both axes.
    static float centre();

private:
    int player_;
};
