#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// One win count of an endless run: it comes in, stays until a newer count takes over (then
// leaves with a call once its exit has passed frame 26) or the run ends (then it plays
// "lose"), and removes itself.

namespace Nubi::Endless {

class TokoVsWinsDisp : public TaskBase {
public:
    enum State : int32_t { kIn = 0, kShown = 1, kLeave = 2, kLeaving = 3, kLose = 4, kLosing = 5 };
    static constexpr int kCallFrame = 26;
    static constexpr int kCallVoice = 58;

    // `wins` and `ended` are the scene's and outlive the display (it is the scene's child).
    TokoVsWinsDisp(TaskBase* scene, ResFlitmarkProject* project, int count, const int32_t* wins, const uint8_t* ended);
    ~TokoVsWinsDisp() override;

    void update() override;
    // The "Opener" scene it plays (null when the layout is missing).
    FlitmarkScenePlayer* scenePlayer() const { return player_; }

    int32_t shown;
    int32_t state = kIn;
    uint8_t callPlayed = 0;

private:
    FlitmarkScenePlayer* player_ = nullptr;
    const int32_t* wins_;
    const uint8_t* ended_;
};

} // namespace Nubi::Endless
