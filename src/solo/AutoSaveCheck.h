#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

#include "menu/LayoutHolder.h"

class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;

// The auto-save check scene (scene 2): one message of the error text table in a popup window
// over the menu background, shown for 120 frames, then a fade to white and the title.
class AutoSaveCheck : public TaskBase {
public:
    enum State : int32_t {
        kStateFadeIn = 0,
        kStateWindowIn = 2,
        kStateShow = 3,
        kStateWindowOut = 4,
        kStateWaitOut = 5,
        kStateFadeOut = 6,
        kStateLeave = 7,
    };
    static constexpr int32_t kShowFrames = 120;

    explicit AutoSaveCheck(TaskBase* parent);
    // Releases the menu background, then the scene player and the project.
    ~AutoSaveCheck() override;
    void update() override;

    int32_t state = kStateFadeIn;
    int32_t counter = 0;
    ResFlitmarkProject* project = nullptr;
    FlitmarkScenePlayer* scenePlayer = nullptr;
    LayoutHolder menuBackground;
    MessageManager* message = nullptr;
    bool windowAnimating = false;

private:
    // Whether the window layer's animation ended (true without the layer).
    bool windowAnimationEnded() const;
    void playWindow(const char* animation);
};
