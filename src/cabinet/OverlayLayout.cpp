/*
 * Opens an archive just long enough to build a layout project, then builds players on it, with
 * null as the one sign of failure, so the result of the first call can go unchecked into the
 * second.
 */
#include "cabinet/OverlayLayout.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "runtime/FileArchive.h"

ResFlitmarkProject* overlayProject(TaskBase* owner, const char* archive)
{
    const uint32_t handle = fileOpenArchive(archive, 0, true);
    if (handle == kArchiveHandleNone) return nullptr;
    auto* project = new ResFlitmarkProject(owner, handle, 0, 1);
    // The handle serves only the project's construction, so the caller has none to close.
    fileCloseArchive(handle);
    return project;
}

FlitmarkScenePlayer* overlayPlayer(TaskBase* owner, ResFlitmarkProject* project, const char* scene, uint8_t layer,
                                   bool selfUpdated, bool visible)
{
    if (!project) return nullptr;
    auto* player = new FlitmarkScenePlayer(owner, project, scene);
    if (!player) return nullptr;
    // A player can be constructed without finding its scene, so it is deleted here.
    if (!player->scene()) {
        delete player;
        return nullptr;
    }
    player->layer = layer;
    player->mode = 0;
    if (selfUpdated) player->playerFlags |= playerflag::kNoUpdateOnEnqueue;
    else player->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
    player->setVisible(visible);
    return player;
}
