#pragma once

#include <cstdint>

#include "menu/LayoutHolder.h"
#include "runtime/TaskBase.h"

class Sprite;

// The stage background behind the pre-game settings screen: the chosen stage, and a black
// cover that fades in, lets the stage be rebuilt and fades out again when the choice changes.
class PreGameSettingBg : public TaskBase {
public:
    static constexpr uint8_t kCoverLayer = 122;
    static constexpr int kAlphaStep = 16;
    static constexpr int32_t kSettleFrames = 8;

    enum State : uint8_t {
        kStart = 0,
        kBuild = 1,
        kSettle = 2,
        kUncover = 3,
        kIdle = 4,
        kCover = 5,
    };

    PreGameSettingBg(TaskBase* parent, int stage);
    ~PreGameSettingBg() override;

    void update() override;
    // Fade the cover in, then show `stage`.
    void change(int stage);

    uint8_t state = kStart;
    uint8_t current = 0;
    uint8_t next = 0;
    Sprite* cover = nullptr;
    LayoutHolder stage;
    int16_t alpha = 0;
    int32_t frames = 0;

private:
    bool buildStage(int id);
};
