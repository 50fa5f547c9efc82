#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// The base of the match's start announcements: one layout project and the scene player that
// plays it, advanced in whole frames by the match speed (a frame accumulator).

namespace Nubi::P2P {

class GameStartEffectBaseTask : public TaskBase {
public:
    // A task of the scene (group 6) with the project of an archive's members.
    GameStartEffectBaseTask(TaskBase* scene, uint32_t archive, int projectEntry, int textureEntry, const char* sceneName);
    // Deletes the scene player, then the project.
    ~GameStartEffectBaseTask() override;

    FlitmarkScenePlayer* scenePlayer() const { return player_; }
    ResFlitmarkProject* project() const { return project_; }

protected:
    // Advance the scene by the frames the speed adds up to.
    void advance(float speed);

    float frames_ = 0.0f;
    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
};

} // namespace Nubi::P2P
