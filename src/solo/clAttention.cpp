/*
 * Steps the notice pictures through load, fade in, hold and fade out, one state per update.
 * fadeLevel runs from -16 (black) to 0 (clear), and each fade-out returns to kStateLoad until
 * imagesLoaded reaches kImages.
 */
#include "solo/clAttention.h"

#include <cmath>

#include "graphic/Fade.h"
#include "graphic/Sprite.h"
#include "runtime/FileArchive.h"
#include "runtime/Scene.h"
#include "solo/AttractImage.h"

namespace {

constexpr char kArchive[] = "logo/Attention.narc";
// The first picture is member 1, the second member 0.
constexpr int kImageEntries[clAttention::kImages] = {1, 0};
constexpr float kFadeEpsilon = 1.1920929e-7f;
constexpr float kStripWidth = 400.0f;

} // namespace

clAttention::clAttention(TaskBase* parent) : TaskBase(1, parent)
{
    gfxSetClearColor555(0, 0);
    fadeLevel = -16.0f;
}

void clAttention::loadNextImage()
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        ResTex* texture = attractImageTexture(this, archive, kImageEntries[imagesLoaded]);
        // The sprites of the first picture stay alive under those of the second.
        Sprite* full = attractImageSprite(this, texture, 1920.0f);
        attractImageSprite(this, texture, kStripWidth);
        if (full) currentSprite = full;
        fileCloseArchive(archive);
    }
    // Counted even when the archive doesn't open, so the scene still reaches kStateLeave.
    ++imagesLoaded;
}

void clAttention::update()
{
    switch (state) {
    case kStateLoad:
        loadNextImage();
        fadeLevel = -16.0f;
        state = kStateFadeIn;
        break;
    case kStateFadeIn: {
        const float step = fadeLevel < 0.0f ? 1.0f : -1.0f;
        // Moves by 1 a frame and snaps to 0 within the last step, so it can't swing around 0: from
        // -16 it reaches -1 after 15 frames and 0 on the 16th.
        fadeLevel = std::fabs(fadeLevel) <= 1.0f ? 0.0f : fadeLevel + step;
        if (std::fabs(fadeLevel) <= kFadeEpsilon) {
            state = kStateShow;
            counter = 0;
        }
        break;
    }
    case kStateShow:
        if (++counter >= kShowFrames) state = kStateFadeOut;
        break;
    case kStateFadeOut:
        // imagesLoaded already includes the picture fading out: 1 loads the second, 2 leaves.
        if (fadeStep(-1.0f)) state = imagesLoaded >= kImages ? kStateLeave : kStateLoad;
        break;
    case kStateLeave:
        sceneChangeUnwind(SceneId::Logo);
        break;
    default:
        break;
    }
}
