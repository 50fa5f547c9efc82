/*
 * Holds a project and the scene player built over it as one unit: both load paths drop the old
 * pair first, build the project, then let makePlayer add the player.
 */
#include "graphic/FlitmarkPrjScene.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "runtime/FileArchive.h"

// Inside a destructor the virtual call runs this class's unload, never an override in a derived
// class.
FlitmarkPrjScene::~FlitmarkPrjScene() { unload(); }

void FlitmarkPrjScene::makePlayer(TaskBase* owner, const char* sceneName)
{
    if (!project_)
        return;
    player_ = new FlitmarkScenePlayer(owner, project_, sceneName);
    if (!player_)
        return;
    player_->mode = 0;
    player_->layer = 120;
    player_->setVisible(true);
}

void FlitmarkPrjScene::load(TaskBase* owner, const char* sceneName, uint32_t archive, int layoutEntry, int packEntry)
{
    unload();
    project_ = new ResFlitmarkProject(owner, archive, layoutEntry, packEntry);
    makePlayer(owner, sceneName);
}

void FlitmarkPrjScene::loadFromPath(TaskBase* owner, const char* sceneName, const char* archivePath, int layoutEntry,
                                    int packEntry)
{
    unload();
    const uint32_t archive = fileOpenArchive(archivePath, 0, true);
    if (archive == 0xFFFFFFFFu)
        return;
    project_ = new ResFlitmarkProject(owner, archive, layoutEntry, packEntry);
    // The archive is open only while the project's constructor runs, so nothing may be read
    // through it later.
    fileCloseArchive(archive);
    makePlayer(owner, sceneName);
}

void FlitmarkPrjScene::unload()
{
    delete player_;
    player_ = nullptr;
    delete project_;
    project_ = nullptr;
}
