#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// The endless scene's score display: the best-score plate leaves when play starts, and at
// the end of a run the final win count shows until the player confirms it.

namespace Nubi::Endless {

class VsRecordDisp : public TaskBase {
public:
    enum State : int32_t { kStart = 0, kBestLeaving = 1, kWaiting = 2, kScoreIn = 3, kScoreShown = 4, kConfirmed = 5 };

    VsRecordDisp(TaskBase* scene, ResFlitmarkProject* project);
    ~VsRecordDisp() override;

    void update() override;
    // The final count with "%03d" in "num_score", shown, "in" played.
    void showScore(int wins);
    void releaseLayouts();
    bool isConfirmed() const { return state == kConfirmed; }

    int32_t state = kStart;

private:
    FlitmarkScenePlayer* best_ = nullptr;
    FlitmarkScenePlayer* score_ = nullptr;
};

} // namespace Nubi::Endless
