#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// The new-record effect of endless play: its own project, "in" with a fanfare, then "loop".

namespace Nubi::Endless {

class NewRecordEffect : public TaskBase {
public:
    static constexpr int32_t kFanfare = 61;

    explicit NewRecordEffect(TaskBase* scene);
    ~NewRecordEffect() override;

    void update() override;
    void releaseLayouts();
    // The effect has reached its loop.
    bool isLooping() const { return state == 1; }

    int32_t state = 0;

private:
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
};

} // namespace Nubi::Endless
