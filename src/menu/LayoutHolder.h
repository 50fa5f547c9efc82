#pragma once

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class TaskBase;

// Where a layout holder finds its layout: the archive (and a second one to open with it),
// the scene to play and the project's and textures' members.
struct LayoutDesc {
    int32_t archiveCount;  // 2: archive2 is opened too
    const char* archive;
    const char* sceneName;
    int32_t projectEntry;
    int32_t textureEntry;  // negative: none
    int32_t spare[2];
    const char* archive2;
};

// One UI layout played by one scene player on a fixed draw layer: the menu background, the
// button-guide bar and scene backgrounds. A plain object owned by the screen that builds it.
class LayoutHolder {
public:
    // Draw kind 3 puts the player on draw layer 110, any other kind on 127 (drawn first).
    static constexpr int32_t kDrawKindFront = 3;
    static constexpr uint8_t kLayerFront = 110;
    static constexpr uint8_t kLayerBack = 127;

    // From an archive the caller opened (project member 0, textures member 1, start scene).
    void create(TaskBase* owner, uint32_t archiveHandle, int32_t drawKind);
    // The same with a named scene (null: the start scene), on draw layer 127.
    void createFromArchive(TaskBase* owner, uint32_t archiveHandle, const char* sceneName);
    // Open the descriptor's archives, build from the first and close them again. An archive
    // that does not open builds nothing (ready stays 0).
    void createFromFiles(TaskBase* owner, int32_t drawKind, const LayoutDesc* desc);
    // Delete the scene player, then the project.
    void release();

    uint8_t ready = 0;
    ResFlitmarkProject* project = nullptr;
    FlitmarkScenePlayer* scenePlayer = nullptr;

private:
    void build(TaskBase* owner, uint32_t archiveHandle, int32_t projectEntry, int32_t textureEntry,
               const char* sceneName, uint8_t drawLayer);
};

// A holder in allocator memory built from an open archive's start scene (null when out of
// memory); freed with layoutHolderDestroy.
LayoutHolder* layoutHolderCreate(TaskBase* owner, uint32_t archiveHandle, int32_t drawKind);
void layoutHolderDestroy(LayoutHolder* holder);
