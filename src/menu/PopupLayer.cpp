/*
 * Wraps single operations on scene players, layers and casts in the checks their callers would
 * otherwise repeat. The functions keep no state of their own; a failed search comes back as an
 * empty handle and a failed play or name test as false, so calls can be chained without testing
 * each step.
 */
#include "menu/PopupLayer.h"

#include <cstring>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"

bool menuLayerPlayDone(const Flitmark::Layer& layer)
{
    if (layer.getCurrentAnimationId() < 0) return true;
    return layer.ended() || (layer.loop && layer.passCount() > 0);
}

Flitmark::LayerHandle popupFindLayer(const FlitmarkScenePlayer* player, const char* name)
{
    if (!player || !name) return Flitmark::LayerHandle();
    return player->findLayer(name);
}

bool popupIsCurrent(const Flitmark::LayerHandle& layer, const char* animation)
{
    if (!layer || !animation) return false;
    const char* current = layer->getCurrentAnimationName();
    // strcmp must not be given null, so the name is tested first.
    return current && std::strcmp(current, animation) == 0;
}

bool popupPlay(const Flitmark::LayerHandle& layer, const char* animation)
{
    return layer && animation && layer->playAnimationByName(animation);
}

void popupPlayUnlessCurrent(const Flitmark::LayerHandle& layer, const char* animation)
{
    if (!popupIsCurrent(layer, animation)) popupPlay(layer, animation);
}

void popupSetImageCell(const Flitmark::CastHandle& cast, int cell)
{
    if (!cast) return;
    if (Flitmark::ImageCast* image = Flitmark::asImageCast(cast.get())) image->setCropIndex(cell);
}

namespace {

// A cast's world position or world scale, x and y, of its 2D or 3D form.
void castWorldVector(const Flitmark::CastHandle& cast, bool scale, float out[2])
{
    // Without a cast these neutral values are the answer: position 0, 0 or scale 1, 1.
    Flitmark::Vec2 v{scale ? 1.0f : 0.0f, scale ? 1.0f : 0.0f};
    // The flag decides which type the pointer is cast to, so it has to match the object's real
    // form.
    if (cast && cast->is3D) {
        auto* c = static_cast<Flitmark::Cast3D*>(cast.get());
        const Flitmark::Vec3 w = scale ? c->getWorldScale() : c->getWorldPosition();
        v = {w.x, w.y};
    } else if (cast) {
        auto* c = static_cast<Flitmark::Cast2D*>(cast.get());
        v = scale ? c->getWorldScale() : c->getWorldPosition();
    }
    out[0] = v.x;
    out[1] = v.y;
}

} // namespace

void popupCastWorldPosition(const Flitmark::CastHandle& cast, float out[2]) { castWorldVector(cast, false, out); }
void popupCastWorldScale(const Flitmark::CastHandle& cast, float out[2]) { castWorldVector(cast, true, out); }

void popupApplyPose(FlitmarkScenePlayer* player)
{
    if (!player) return;
    // The step is zero for this one update only; if it were not put back, later updates would not
    // advance the scene either.
    const float step = player->frameStep;
    player->frameStep = 0.0f;
    player->updateScene();
    player->frameStep = step;
}

void popupStepAndHide(FlitmarkScenePlayer* player)
{
    if (!player) return;
    player->updateScene();
    player->setVisible(false);
}
