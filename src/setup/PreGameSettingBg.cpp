/*
 * Steps once per update() through build, settle, uncover and idle, and change() sends it back
 * through cover to build. After a change the stage is replaced only once the cover is opaque, so
 * the swap isn't seen. The working alpha is a signed 16-bit number, which lets it pass below 0 or
 * above 255 before it is clamped and copied to the sprite.
 */
#include "setup/PreGameSettingBg.h"

#include "graphic/Sprite.h"
#include "presentation/Bg2P.h"

PreGameSettingBg::PreGameSettingBg(TaskBase* parent, int stageId) : TaskBase(1, parent)
{
    current = static_cast<uint8_t>(stageId < 0 || stageId > 255 ? 0 : stageId);
    next = current;
    cover = new Sprite(this, nullptr);
    cover->layer = kCoverLayer;
    cover->red = cover->green = cover->blue = 0;
    cover->width = 1920.0f;
    cover->height = 1080.0f;
    cover->updateQuad();
    cover->alpha = 0;
}

PreGameSettingBg::~PreGameSettingBg() { stage.release(); }

bool PreGameSettingBg::buildStage(int id)
{
    stage.release();
    const LayoutDesc* desc = Nubi::P2P::Bg2P::tableRow(id);
    if (!desc) return false;
    stage.createFromFiles(this, 0, desc);
    return stage.scenePlayer != nullptr;
}

void PreGameSettingBg::change(int stageId)
{
    next = static_cast<uint8_t>(stageId < 0 || stageId > 255 ? 0 : stageId);
    state = kCover;
}

void PreGameSettingBg::update()
{
    switch (state) {
    case kStart: state = kBuild; break;
    case kBuild:
        // A stage that cannot be built leaves the first one.
        if (!buildStage(current)) {
            current = 0;
            buildStage(0);
        }
        frames = 0;
        state = kSettle;
        break;
    case kSettle:
        if (++frames >= kSettleFrames) state = kUncover;
        break;
    case kUncover:
        // From 255, 15 steps lead to 15 and the 16th to -1, clamped to 0. On the first run alpha
        // is already 0, so this ends at once.
        alpha = static_cast<int16_t>(alpha - kAlphaStep);
        if (alpha <= 0) {
            alpha = 0;
            state = kIdle;
        }
        if (cover) cover->alpha = static_cast<uint8_t>(alpha);
        break;
    case kIdle: break;
    case kCover:
        alpha = static_cast<int16_t>(alpha + kAlphaStep);
        if (alpha >= 255) {
            alpha = 255;
            // next is taken only here, so another change() while the cover is rising just replaces
            // the target.
            current = next;
            state = kBuild;
        }
        if (cover) cover->alpha = static_cast<uint8_t>(alpha);
        break;
    default: break;
    }
}
