#pragma once

#include "presentation/WinBase2P.h"
#include "runtime/TaskBase.h"

class ResTex;
class Sprite;

// The star of a won game: it flies in five times its size and shrinks onto its place on the
// win-point bar; when it lands a ring flashes, the win is counted on the bar and the voice of
// a won point sounds. A star that dies before it lands (the scene was left) still counts the
// win, through the program-wide pointers only, since its scene may be half gone.

namespace Nubi::P2P {

class NubiField2P;

class AddWinPointEffTask2 : public TaskBase {
public:
    static constexpr uint8_t kLayer = 53;
    static constexpr float kDelay = 38.0f;
    static constexpr int kWinVoice = 17;

    AddWinPointEffTask2(NubiField2P* view, ResTex* texture, const WinBase2P::Cell& star, float x, float y, int side);
    ~AddWinPointEffTask2() override;

    void update() override;

    bool counted() const { return counted_ != 0; }
    float scale() const { return scale_; }

private:
    // The win goes onto the bar and the scene takes the manager's counts.
    void count();

    NubiField2P* view_;
    Sprite* sprite_ = nullptr;
    float delay_ = kDelay;
    float alpha_ = 0.0f;
    float scale_ = 5.0f;
    float depth_;
    int side_;
    uint8_t counted_ = 0;
};

} // namespace Nubi::P2P
