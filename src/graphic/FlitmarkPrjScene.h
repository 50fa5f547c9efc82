#pragma once

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class TaskBase;

// A UI project and one scene player over it, loaded and released together.
class FlitmarkPrjScene {
public:
    FlitmarkPrjScene() = default;
    virtual ~FlitmarkPrjScene();
    FlitmarkPrjScene(const FlitmarkPrjScene&) = delete;
    FlitmarkPrjScene& operator=(const FlitmarkPrjScene&) = delete;

    // The project from two members of an open archive and a shown player of the named
    // scene in draw layer 120 (anything held before is released first).
    virtual void load(TaskBase* owner, const char* sceneName, uint32_t archive, int layoutEntry, int packEntry);
    // The same from an archive opened by path for the time of the load.
    virtual void loadFromPath(TaskBase* owner, const char* sceneName, const char* archivePath, int layoutEntry,
                              int packEntry);
    // Delete the player, then the project.
    virtual void unload();

    ResFlitmarkProject* project() const { return project_; }
    FlitmarkScenePlayer* player() const { return player_; }

private:
    void makePlayer(TaskBase* owner, const char* sceneName);

    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
};
