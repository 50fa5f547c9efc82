#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// The logo scene (scene 0): two logo pictures with the jingle, between white fades. It is
// where the attract cycle comes back to after each demo and the first place where a start
// press (with the press-start prompt shown) leaves for the cabinet entry (scene 25).
class clLogo : public TaskBase {
public:
    enum State : int32_t {
        kStateWaitPrevious = 0,
        kStateFirst = 1,
        kStateShow = 2,
        kStateFadeOut = 3,
        kStateFadeIn = 4,
        kStateWaitLeave = 5,
        kStateLeave = 6,
    };
    static constexpr int32_t kImages = 3;
    static constexpr int32_t kShowFrames = 120;
    static constexpr uint64_t kWaitMs = 1000;
    // A prompt or start sound that never ends does not hold the logo longer than this.
    static constexpr int32_t kLeaveWaitLimit = 120;
    static constexpr uint32_t kStartButtons = 0x2009;  // key 0, key 7, pointer
    static constexpr int32_t kSeJingle = 159;
    static constexpr int32_t kSeStart = 77;

    explicit clLogo(TaskBase* parent);
    // Empties the list of requested sound-effect groups.
    ~clLogo() override;
    void update() override;

    int32_t state = kStateWaitPrevious;
    int32_t counter = 0;
    uint8_t startAccepted = 0;
    int32_t startSoundSerial = -1;
    ResTex* textures[kImages] = {};
    Sprite* sprites[kImages] = {};
    int32_t currentImage = 1;
    int32_t baseImage = 0;
    uint64_t timestamp = 0;
    int32_t leaveWait = 0;

private:
    void loadImages();
    void showImages();
    void watchStart();
};
