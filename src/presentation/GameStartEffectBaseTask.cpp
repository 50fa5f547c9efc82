#include "presentation/GameStartEffectBaseTask.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"

namespace Nubi::P2P {

namespace {
constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
}

GameStartEffectBaseTask::GameStartEffectBaseTask(TaskBase* scene, uint32_t archive, int projectEntry, int textureEntry,
                                                 const char* sceneName)
    : TaskBase(6, scene)
{
    if (archive == kNoArchive) return;
    project_ = new ResFlitmarkProject(this, archive, projectEntry, textureEntry);
    if (!project_) return;
    player_ = new FlitmarkScenePlayer(this, project_, sceneName);
    // The task advances the scene itself, by the match speed.
    if (player_) player_->playerFlags |= playerflag::kNoUpdateOnEnqueue;
}

GameStartEffectBaseTask::~GameStartEffectBaseTask()
{
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
}

void GameStartEffectBaseTask::advance(float speed)
{
    frames_ += speed;
    // Whole frames only; a long step (a seek at high speed) is still at most a few frames.
    while (frames_ >= 1.0f) {
        frames_ -= 1.0f;
        if (player_) player_->updateScene();
    }
}

} // namespace Nubi::P2P
