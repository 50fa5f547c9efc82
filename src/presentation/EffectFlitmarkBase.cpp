/*
 * Drives a one-shot scene from its task's updates. The first update only runs start(), which asks
 * the subclass for names, builds the player and places it; the next one shows it and steps it. A
 * failed start kills the task, and the destructor frees whatever player was made by then.
 */
#include "presentation/EffectFlitmarkBase.h"

#include "graphic/Display.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Graphic.h"
#include "graphic/ResFlitmarkProject.h"
#include "presentation/Effect2P.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P2P {

EffectFlitmarkBase::EffectFlitmarkBase(TaskBase* parent, ResFlitmarkProject* effectProject, float px, float py)
    : TaskBase(6, parent), project(effectProject), x(px), y(py)
{
}

EffectFlitmarkBase::~EffectFlitmarkBase()
{
    delete player;
}

bool EffectFlitmarkBase::start()
{
    prepare();
    if (!project || !sceneName || !layerName || !animationName) return false;
    player = new FlitmarkScenePlayer(this, project, sceneName);
    if (!player || !player->scene()) return false;
    // The pose is the one optional name.
    if (poseName) player->applyLayerAnimationPose(layerName, poseName);
    player->playerFlags |= playerflag::kNoUpdateOnEnqueue;
    // Hidden until the second update, so the scene is not shown before update() steps it.
    player->setVisible(false);
    Graphic_if* g = presentGfx();
    Display* display = g ? g->getCurrentDisplay() : nullptr;
    const float w = display ? static_cast<float>(display->getWidth()) : 1920.0f;
    const float h = display ? static_cast<float>(display->getHeight()) : 1080.0f;
    // The scene's origin is the screen centre; the player's offset runs up the screen.
    player->position[0] = x - w / 2.0f;
    // On a 1920 x 1080 display the point (1920, 0) becomes (960, 540): right and up from the
    // centre.
    player->position[1] = -(y - h / 2.0f);
    player->layer = kLayer;
    Flitmark::LayerHandle layer = player->findLayer(layerName);
    if (!layer) return false;
    const int32_t id = layer.get()->getAnimationId(animationName);
    if (id < 0) return false;
    // A layer already on this animation is not started again.
    if (id != layer.get()->getCurrentAnimationId()) layer.get()->playAnimationById(static_cast<uint32_t>(id));
    started = 1;
    afterStart();
    return true;
}

void EffectFlitmarkBase::update()
{
    if (!started) {
        if (!start()) TaskBase::kill(this);
        return;
    }
    if (player->isHidden()) player->setVisible(true);
    player->frameStep = Effect2P::speedFactor();
    player->updateScene();
    Flitmark::LayerHandle layer = player->findLayer(layerName);
    const bool wrapped = layer && layer.get()->passCount() > 0;
    // A layer that is no longer found counts as not wrapped; the player's own end test then
    // decides.
    if (player->isAnimationEndAll() || wrapped) {
        player->setVisible(false);
        TaskBase::kill(this);
    }
}

} // namespace Nubi::P2P
