#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// The notice scene (scene 1), entered at start-up: two full-screen notice pictures, each
// faded in from black, shown for 300 frames and faded out, then the logo scene.
class clAttention : public TaskBase {
public:
    enum State : int32_t {
        kStateLoad = 0,
        kStateFadeIn = 1,
        kStateShow = 2,
        kStateFadeOut = 3,
        kStateLeave = 4,
    };
    static constexpr int32_t kShowFrames = 300;
    static constexpr int32_t kImages = 2;

    explicit clAttention(TaskBase* parent);
    void update() override;

    int32_t state = kStateLoad;
    int32_t counter = 0;
    int32_t imagesLoaded = 0;
    Sprite* currentSprite = nullptr;

private:
    void loadNextImage();
};
