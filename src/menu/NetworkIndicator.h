#pragma once

#include <cstdint>

#include "runtime/TaskBase.h"

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// The busy icon of the network error screen ("common/window_error_icon.narc"): it appears
// where it is shown, loops while the network is busy and disappears when hidden.
class NetworkIndicator : public TaskBase {
public:
    enum IconState : int32_t { kHidden = 0, kAppearing = 1, kLooping = 2, kDisappearing = 3 };

    NetworkIndicator(TaskBase* parent, uint8_t drawLayer);
    ~NetworkIndicator() override;
    // Start reading the icon's archive into the archive cache, so that an indicator made a
    // few frames later does not read it on its own frame.
    static void readAhead();

    void update() override;
    // Appear at a screen position (pixels, y down).
    void show(float x, float y);
    void hide();

    ResFlitmarkProject* project = nullptr;  // owned
    FlitmarkScenePlayer* player = nullptr;  // owned
    int32_t iconState = kHidden;

private:
    bool layerDone() const;
    void play(const char* animation);
};
