#include "presentation/Bg8P.h"

#include "presentation/cBgBase.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "presentation/PresentGfx.h"
#include "runtime/SceneId.h"

#include <cstring>

namespace Nubi::P8P {

Bg8P* bg8P = nullptr;

Bg8P::Bg8P(TaskBase* scene, ResTex* frameTexture) : Bg2P(scene)
{
    bg8P = this;
    // The stage frame is a work item of this task and goes with it at the match end.
    frame_ = new cBgBase(this, frameTexture);
}

Bg8P::~Bg8P()
{
    if (Graphic_if* g = presentGfx()) g->forgetRetained(this);
    if (bg8P == this) bg8P = nullptr;
}

bool Bg8P::stageKey(StageKey* key) const
{
    std::memset(key, 0, sizeof *key);
    FlitmarkScenePlayer* player = holder().scenePlayer;
    if (!player || !player->scene() || !frame_ || !frame_->texture) return false;
    // A playing animation moves something every frame; the stencil and texture overrides
    // bring in what the key does not hold.
    if (!player->isAnimationEndAll() || player->stencilShift != 0 || player->textureOverrides()) return false;
    // A texture still to be made is made by its first draw.
    if (frame_->texture->changed) return false;
    key->player = player;
    key->frameSheet = frame_->texture->texture.serial;
    for (int i = 0; i < 2; ++i) {
        key->position[i] = player->position[i];
        key->offset[i] = player->offset[i];
        key->scale[i] = player->scale[i];
        key->pivot[i] = player->pivot[i];
    }
    key->background = index();
    key->playerFlags = player->playerFlags;
    key->rotation = player->rotation;
    key->alpha = player->alpha;
    key->places = static_cast<uint8_t>(cBgBase::occupiedPlaces());
    return true;
}

void Bg8P::beforeStage(void* self)
{
    Bg8P& bg = *static_cast<Bg8P*>(self);
    bg.frameWithStage_ = false;
    Graphic_if* g = presentGfx();
    // Only where the pass draws nothing between them does drawing the frame now change
    // nothing on the screen.
    if (!g || !bg.frame_ || !drawListDrawnNext(bg.holder().scenePlayer, bg.frame_)) return;
    StageKey key;
    if (!bg.stageKey(&key)) return;
    bg.frameWithStage_ = true;
    const Display* display = g->getCurrentDisplay();
    if (!display) return;
    g->beginRetained(&bg, &key, sizeof key, 0.0f, 0.0f, static_cast<float>(display->getWidth()),
                     static_cast<float>(display->getHeight()));
}

void Bg8P::afterStage(void* self)
{
    Bg8P& bg = *static_cast<Bg8P*>(self);
    if (!bg.frameWithStage_) return;
    bg.frameWithStage_ = false;
    bg.frame_->drawNow();
    bg.frame_->drawnWithStage = drawListFrameSerial;
    if (Graphic_if* g = presentGfx()) g->endRetained(&bg);
}

int Bg8P::selectIndex(const Choice& c)
{
    int result = -1;
    if (c.sceneKind == SceneKind::Roster) {
        result = kDefault;
    } else if (c.matchKind == MatchKind::Replay) {
        // A replay's background is outside data: one no table knows shows the default.
        result = c.hasReplay && c.replayBackground >= 0 && c.replayBackground <= kLastDownloadable ? c.replayBackground
                                                                                                    : kDefault;
    } else if (c.hasDecoration) {
        if (!c.randomBackground) {
            result = c.decorationBackground;
        } else if (c.perMatchBackground >= 0) {
            result = c.perMatchBackground;
        } else if (c.lists && c.lists->backgroundCount > 0) {
            const auto count = static_cast<uint32_t>(c.lists->backgroundCount);
            const uint32_t pick = c.random ? c.random(static_cast<uint16_t>(count)) : 0;
            result = c.lists->backgrounds[pick < count ? pick : 0];
        }
    }
    if (result < 0 || result > 255) result = kDefault;
    return result;
}

void Bg8P::prepare(const Choice& choice)
{
    prepareIndex(choice.sceneKind == SceneKind::AttractDemo ? kDefault : selectIndex(choice));
    if (FlitmarkScenePlayer* player = holder().scenePlayer) player->setDrawBrackets(beforeStage, afterStage, this);
}

} // namespace Nubi::P8P
