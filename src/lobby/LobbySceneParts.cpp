/*
 * Builds a screen's scene from an archive and tears it down again, keeping the results in the
 * screen's own project and player pointers. Loading overwrites those pointers without deleting
 * what they held, so a release belongs between two loads.
 */
#include "lobby/LobbySceneParts.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "runtime/FileArchive.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr uint8_t kLobbySceneDrawLayer = 80;

} // namespace

void lobbySceneLoad(CommonPopupOwnerMenuTask* screen, const char* archive, const char* scene)
{
    const uint32_t handle = fileOpenArchive(archive, 0, true);
    if (handle == kArchiveHandleNone) return;
    screen->project = new ResFlitmarkProject(screen, handle, 0, 1);
    fileCloseArchive(handle);
    FlitmarkScenePlayer* player =
        CommonMenuFMTask::createScenePlayerWithObserver(screen, screen, screen->project, scene);
    player->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
    player->layer = kLobbySceneDrawLayer;
    player->mode = 0;
    player->setVisible(true);
    // Both pointers name one player, so the release deletes it through scenePlayer alone and nulls
    // both.
    screen->scenePlayer = player;
    screen->windowPlayer = player;
}

void lobbySceneRelease(CommonPopupOwnerMenuTask* screen)
{
    screen->deletePopups();
    // The player was built from the project, so it goes first.
    delete screen->scenePlayer;
    screen->scenePlayer = nullptr;
    screen->windowPlayer = nullptr;
    delete screen->project;
    screen->project = nullptr;
    if (soundSystem) {
        for (int32_t& group : soundSystem->seGroups) group = -1;
        soundSystem->unloadVoiceBanks();
    }
}
