#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// The match-point sign of a set: a pulsing sign between the plates, shown while more than
// one side stands one set short of the match (the manager's match-point flag). Hidden while
// no stage background stands.

namespace Nubi::P2P {

class MatchPointDrawer : public TaskBase {
public:
    static constexpr int kSigns = 4;
    // Main-archive member of the sign.
    static constexpr int kSignEntry = 32;
    static constexpr float kCentreX = 960.0f;
    static constexpr float kCentreY = 846.0f;
    // 8-player archive member of the signs above the fields (three or four players).
    static constexpr int kSignEntry8P = 1;
    // Where sign i stands with three or four players.
    static void centre8P(int i, float* x, float* y);

    MatchPointDrawer(TaskBase* parent, uint32_t archive, int playerCount);
    ~MatchPointDrawer() override;

    void update() override;

    const Sprite* sign(int i) const { return i >= 0 && i < kSigns ? signs_[i] : nullptr; }
    float signScale() const { return scale_; }

private:
    ResTex* texture_ = nullptr;
    Sprite* signs_[kSigns] = {};
    float scale_ = 1.0f;
    float angle_ = 0.0f;
    uint8_t moreThanTwo_;
    int count_;
};

} // namespace Nubi::P2P
