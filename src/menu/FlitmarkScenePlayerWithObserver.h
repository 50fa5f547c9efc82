#pragma once

#include "graphic/FlitmarkScenePlayer.h"

class FMCObserverProtocol;

// The scene player of the menu screens: before it draws it tells its observer, then applies
// the scene's current pose again (no time passes) so the observer's changes show at once.
class FlitmarkScenePlayerWithObserver : public FlitmarkScenePlayer {
public:
    FlitmarkScenePlayerWithObserver(TaskBase* owner, ResFlitmarkProject* resource, const char* sceneName,
                                    FMCObserverProtocol* watcher)
        : FlitmarkScenePlayer(owner, resource, sceneName), observer(watcher)
    {
    }
    ~FlitmarkScenePlayerWithObserver() override { observer = nullptr; }

    void draw() override;

    FMCObserverProtocol* observer;
};
