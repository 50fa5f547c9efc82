/*
 * Builds a project and a scene player from an archive and tears them down again. The three create
 * methods differ in where the archive, scene and draw layer come from, and all end in build, which
 * sets ready only after both objects exist. layoutHolderCreate and layoutHolderDestroy wrap the
 * same steps for a holder in allocator memory.
 */
#include "menu/LayoutHolder.h"

#include <new>

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"

namespace {

constexpr int32_t kProjectEntry = 0;
constexpr int32_t kTextureEntry = 1;

} // namespace

void LayoutHolder::build(TaskBase* owner, uint32_t archiveHandle, int32_t projectEntry, int32_t textureEntry,
                         const char* sceneName, uint8_t drawLayer)
{
    if (archiveHandle == kArchiveHandleNone) return;
    // Every negative texture entry is passed on as -1.
    project = new ResFlitmarkProject(owner, archiveHandle, projectEntry, textureEntry < 0 ? -1 : textureEntry);
    if (!project) return;
    scenePlayer = new FlitmarkScenePlayer(owner, project, sceneName);
    if (!scenePlayer) return;
    // Clears this one bit and leaves the player's other flags as they are.
    scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
    scenePlayer->setVisible(true);
    scenePlayer->layer = drawLayer;
    scenePlayer->mode = 0;
    ready = 1;
}

void LayoutHolder::create(TaskBase* owner, uint32_t archiveHandle, int32_t drawKind)
{
    build(owner, archiveHandle, kProjectEntry, kTextureEntry, nullptr,
          drawKind == kDrawKindFront ? kLayerFront : kLayerBack);
}

void LayoutHolder::createFromArchive(TaskBase* owner, uint32_t archiveHandle, const char* sceneName)
{
    build(owner, archiveHandle, kProjectEntry, kTextureEntry, sceneName, kLayerBack);
}

void LayoutHolder::createFromFiles(TaskBase* owner, int32_t drawKind, const LayoutDesc* desc)
{
    if (!desc || !desc->archive) return;
    const uint32_t first = fileOpenArchive(desc->archive, 0, true);
    // The second archive is only held open while build runs on the first; it needs both a count of
    // 2 and a path.
    const uint32_t second =
        desc->archiveCount == 2 && desc->archive2 ? fileOpenArchive(desc->archive2, 0, true) : kArchiveHandleNone;
    build(owner, first, desc->projectEntry, desc->textureEntry, desc->sceneName,
          drawKind == kDrawKindFront ? kLayerFront : kLayerBack);
    // Closed archives stay in the archive cache; what was built keeps its own data.
    if (second != kArchiveHandleNone) fileCloseArchive(second);
    if (first != kArchiveHandleNone) fileCloseArchive(first);
}

void LayoutHolder::release()
{
    // The player was built on the project, so it goes first. Null pointers are fine here, which
    // covers a build that stopped early.
    delete scenePlayer;
    scenePlayer = nullptr;
    delete project;
    project = nullptr;
    ready = 0;
}

LayoutHolder* layoutHolderCreate(TaskBase* owner, uint32_t archiveHandle, int32_t drawKind)
{
    void* memory = memAlloc(sizeof(LayoutHolder), 32, alignof(LayoutHolder), 0);
    if (!memory) return nullptr;
    LayoutHolder* holder = new (memory) LayoutHolder();
    // The holder is returned even when build made nothing; ready then stays 0.
    holder->create(owner, archiveHandle, drawKind);
    return holder;
}

void layoutHolderDestroy(LayoutHolder* holder)
{
    if (!holder) return;
    holder->release();
    // Placement new on memAlloc memory calls for an explicit destructor and memFree, not delete.
    holder->~LayoutHolder();
    memFree(holder);
}
