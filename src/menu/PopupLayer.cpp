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

void popupCastWorldPosition(const Flitmark::CastHandle& cast, float out[2])
{
    out[0] = out[1] = 0.0f;
    if (!cast) return;
    if (cast->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast.get())->getWorldPosition();
        out[0] = p.x;
        out[1] = p.y;
    } else {
        const Flitmark::Vec2 p = static_cast<Flitmark::Cast2D*>(cast.get())->getWorldPosition();
        out[0] = p.x;
        out[1] = p.y;
    }
}

void popupCastWorldScale(const Flitmark::CastHandle& cast, float out[2])
{
    out[0] = out[1] = 1.0f;
    if (!cast) return;
    if (cast->is3D) {
        const Flitmark::Vec3 s = static_cast<Flitmark::Cast3D*>(cast.get())->getWorldScale();
        out[0] = s.x;
        out[1] = s.y;
    } else {
        const Flitmark::Vec2 s = static_cast<Flitmark::Cast2D*>(cast.get())->getWorldScale();
        out[0] = s.x;
        out[1] = s.y;
    }
}

void popupApplyPose(FlitmarkScenePlayer* player)
{
    if (!player) return;
    const float step = player->frameStep;
    player->frameStep = 0.0f;
    player->updateScene();
    player->frameStep = step;
}
