/*
 * Plays a cloned scene of a UI project as a draw-list object. The constructor puts the clone into
 * the project, enqueue queues the player and lets updateScene advance it, and draw places it
 * through setMatrices and hands it to the shared back end. Hiding sets the pause flag, which stops
 * both the clock and the following of casts. The pose calls borrow a layer's animation and then
 * give the old one back. Without a scene, the calls that walk the layers do nothing or report the
 * animation as ended.
 */
#include "graphic/FlitmarkScenePlayer.h"

#include "graphic/Display.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Geometry.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/TextureList.h"
#include "graphic/Graphic.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "graphic/clsBasicShader.h"
#include "runtime/Memory.h"
#include "graphic/NowloadingScreen.h"
#include "platform/AssetReport.h"

using Flitmark::LayerHandle;

// [SECTION] Player base

void FlitmarkPlayerBase::setVisible(bool visible)
{
    DrawList::Obj::setVisible(visible);
    // Pause follows visibility, so showing a player also ends a pause that other code has set.
    if (visible)
        playerFlags &= static_cast<uint16_t>(~playerflag::kPaused);
    else
        playerFlags |= playerflag::kPaused;
}

void FlitmarkPlayerBase::setMatrices()
{
    if (!graphic)
        return;
    Display* display = graphic->getCurrentDisplay();
    // Negated and kept to 16 bits, 65536 units being a full turn: rotation 16384 gives -16384 * pi
    // / 32768, or -pi / 2.
    const int16_t turn = static_cast<int16_t>(-rotation);
    graphic->rotateZ(static_cast<float>(turn) * Flitmark::kPi / 32768.0f);
    const float sx = (playerFlags & playerflag::kMirrorX) ? -scale[0] : scale[0];
    const float sy = (playerFlags & playerflag::kMirrorY) ? -scale[1] : scale[1];
    graphic->scale(sx, sy, 1.0f);
    // A pivot of (100, 50) stands for the point (100, -50) in y-up space, which this brings to the
    // origin.
    graphic->translate(-pivot[0], pivot[1], 0.0f);
    float vector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Clip space is two units wide: on a 1920-wide display, with no offset or camera shift, x 480
    // gives 2 * 480 / 1920 = 0.5. Without a display, or with a zero size, the vector stays zero
    // and nothing is divided.
    if (display && display->getWidth() && display->getHeight()) {
        const float cameraX = display->getCameraXY()[0];
        // Mirroring in x turns the camera's shift round as well: its x is then added, not
        // subtracted.
        const float sign = (playerFlags & playerflag::kMirrorX) ? -1.0f : 1.0f;
        vector[0] = 2.0f * (position[0] + offset[0] - cameraX * sign) / static_cast<float>(display->getWidth());
        vector[1] = 2.0f * (position[1] - offset[1]) / static_cast<float>(display->getHeight());
    }
    // Sent even when zero, because the shader is shared and would otherwise keep the last player's
    // place.
    basicShaderFM.setVectorA(vector);
}

// [SECTION] Scene player

FlitmarkScenePlayer::FlitmarkScenePlayer(TaskBase* owner, ResFlitmarkProject* resource, const char* sceneName)
    : FlitmarkPlayerBase(owner, DrawList::defaultMode), resource_(resource)
{
    if (!resource || !resource->project())
        return;
    project_ = resource->project();
    Flitmark::SceneHandle source = sceneName ? project_->findScene(sceneName) : project_->getStartScene();
    if (!source)
        return;
    scene_ = Flitmark::Scene::clone(source);
    sceneAddress_ = scene_.get();
    if (scene_)
        project_->appendScene(scene_);
}

FlitmarkScenePlayer::~FlitmarkScenePlayer()
{
    // The constructor put the clone into the project, so it is taken out while both handles are
    // still held.
    if (scene_ && project_)
        project_->removeScene(scene_);
    // Entries not marked as owned belong to their callers and are left alone.
    for (uint32_t i = 0; i < overrides_.count; ++i)
        if (overrides_.owned[i])
            delete overrides_.textures[i];
    memFree(overrides_.textures);
    memFree(overrides_.owned);
    overrides_ = Flitmark::TextureOverrideTable();
    followedCast.release();
    scene_.release();
    sceneAddress_ = nullptr;
    // The project (and with it the layout's bytes) goes last.
    project_.release();
}

void FlitmarkScenePlayer::setVisible(bool visible)
{
    FlitmarkPlayerBase::setVisible(visible);
    if (sceneAddress_)
        sceneAddress_->shownByPlayer = visible;
}

void FlitmarkScenePlayer::enqueue()
{
    // Under the loading screen the scene is not advanced either, as the return skips updateScene
    // too.
    if (nowloadingHolder && nowloadingHolder->screen)
        return;
    DrawList::Obj::enqueue();
    if (!(playerFlags & playerflag::kNoUpdateOnEnqueue))
        updateScene();
}

void FlitmarkScenePlayer::addFollowedPosition(Flitmark::Cast* cast, float* out) const
{
    float x, y;
    if (cast->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast)->getWorldPosition();
        x = p.x, y = p.y;
    } else {
        const Flitmark::Vec2 p = static_cast<Flitmark::Cast2D*>(cast)->getWorldPosition();
        x = p.x, y = p.y;
    }
    if (mirrorFollowedPosition) {
        // Either flag is enough and both together still flip once: x 30 becomes -30 with 0x40,
        // with 0x1 or with both.
        if (playerFlags & (playerflag::kFlipFollowedX | playerflag::kMirrorX))
            x = -x;
        if (playerFlags & (playerflag::kFlipFollowedY | playerflag::kMirrorY))
            y = -y;
    }
    out[0] += x;
    out[1] += y;
}

void FlitmarkScenePlayer::updateScene()
{
    if (playerFlags & playerflag::kPaused)
        return;
    // A frameStep of 1 advances by 1/60 second and 2 by 1/30; 0 applies the tracks without moving
    // the clock, which applyAnimationPose relies on.
    if (scene_)
        scene_->update(frameStep / 60.0f);
    if (followedCast) {
        // A followed cast replaces any position set from outside, and the sum starts from zero on
        // each update.
        position[0] = position[1] = 0.0f;
        addFollowedPosition(followedCast.get(), position);
    }
    // A chain that leads back to a player already passed stops there.
    int guard = 0;
    // This player's flags decide the signs for the casts of the whole chain. The limit of 64 also
    // ends a loop that never returns to this player, such as A to B to C to B.
    for (FlitmarkScenePlayer* next = nextFollowedPlayer; next && next != this && guard < 64;
         next = next->nextFollowedPlayer, ++guard)
        if (next->followedCast)
            addFollowedPosition(next->followedCast.get(), position);
}

void FlitmarkScenePlayer::draw()
{
    if (!graphic)
        return;
    graphic->pushMatrix();
    setMatrices();
    Flitmark::setAspectRatio(1.0f);
    if (scene_) {
        Display* display = graphic->getCurrentDisplay();
        if (display)
            Flitmark::setScreenSize(Flitmark::packScreenSize(display->getWidth(), display->getHeight()));
        Flitmark::DrawInterfaceImpl& backEnd = Flitmark::drawInterfaceImpl();
        // The back end is shared, so each scene drawn sets its own values. A player without
        // overrides passes null, which keeps another player's textures out.
        backEnd.setTextureOverrides(textureOverrides());
        backEnd.setSceneAlpha(static_cast<float>(alpha) / 255.0f);
        backEnd.setStencilShift(stencilShift);
        scene_->draw(backEnd);
    }
    // Undoes the one push above, so that this player's rotation and scale do not reach the next
    // draw object.
    graphic->popMatrix(1);
}

void FlitmarkScenePlayer::playAnimationAll(int32_t id, bool force)
{
    if (!scene_)
        return;
    for (auto it = scene_->layersBegin(); it.notEqual(scene_->layersEnd()); it.next()) {
        Flitmark::Layer* layer = it.get();
        // Without force, a layer that is already on this animation is not started again.
        if (layer && (force || layer->getCurrentAnimationId() != id))
            layer->playAnimationById(static_cast<uint32_t>(id));
    }
}

void FlitmarkScenePlayer::playAnimationAllByName(const char* name, bool force)
{
    if (!scene_)
        return;
    // The layers that have no animation of the name keep theirs; only a name that no layer
    // has is a miss.
    bool found = false;
    for (auto it = scene_->layersBegin(); it.notEqual(scene_->layersEnd()); it.next()) {
        Flitmark::Layer* layer = it.get();
        // Ids are looked up layer by layer, since the same name may have a different id in each.
        const int32_t id = layer ? layer->getAnimationId(name, false) : -1;
        if (id < 0)
            continue;
        found = true;
        if (force || layer->getCurrentAnimationId() != id)
            layer->playAnimationById(static_cast<uint32_t>(id));
    }
    if (!found)
        assetLookup(AssetLookupKind::Animation, scene_->getName(), name, -1, false);
}

bool FlitmarkScenePlayer::isAnimationEndAll()
{
    // With no scene there is nothing to wait for, so a caller waiting for the end goes on.
    if (!scene_)
        return true;
    for (auto it = scene_->layersBegin(); it.notEqual(scene_->layersEnd()); it.next())
        if (it.get() && !it.get()->ended())
            return false;
    return true;
}

LayerHandle FlitmarkScenePlayer::findLayer(const char* name) const
{
    return scene_ ? scene_->findLayer(name) : LayerHandle();
}

LayerHandle FlitmarkScenePlayer::appendLayerCopy(const LayerHandle& layer)
{
    if (!scene_ || !layer)
        return {};
    LayerHandle copy = Flitmark::Layer::clone(layer);
    if (copy)
        scene_->appendLayer(copy);
    return copy;
}

LayerHandle FlitmarkScenePlayer::insertLayerCopy(const LayerHandle& layer)
{
    if (!scene_ || !layer)
        return {};
    for (auto it = scene_->layersBegin(); it.notEqual(scene_->layersEnd()); it.next()) {
        // The match is by address, so another layer of the same name does not count.
        if (it.get() != layer.get())
            continue;
        LayerHandle copy = Flitmark::Layer::clone(layer);
        if (copy)
            scene_->insertLayer(it, copy);
        // Leaves straight after the insertion, so the iterator is not used on the changed list.
        return copy;
    }
    return {};
}

void FlitmarkScenePlayer::rewindAll()
{
    if (!scene_)
        return;
    for (auto it = scene_->layersBegin(); it.notEqual(scene_->layersEnd()); it.next())
        if (it.get() && it.get()->getCurrentAnimationId() != -1)
            it.get()->setFrame(0.0f);
}

void FlitmarkScenePlayer::setPicsetToEnd()
{
    LayerHandle layer = findLayer("pos_picset");
    if (layer)
        layer->setFrame(layer->endFrame());
}

void FlitmarkScenePlayer::applyAnimationPose(const LayerHandle& layer, const char* animation, bool setFrame, float frame)
{
    if (!layer)
        return;
    const int32_t previousId = layer->getCurrentAnimationId();
    const float previousFrame = layer->frame();
    layer->playAnimationById(static_cast<uint32_t>(layer->getAnimationId(animation)));
    if (setFrame)
        layer->setFrame(frame);
    // One update that does not move the clock applies the new animation's tracks.
    // A hidden player is not updated, so its casts keep their pose.
    const float step = frameStep;
    // The update covers the whole scene, so the other layers and the followed position are
    // refreshed too, at a step of 0.
    frameStep = 0.0f;
    updateScene();
    frameStep = step;
    layer->playAnimationById(static_cast<uint32_t>(previousId));
    layer->setFrame(previousFrame);
}

void FlitmarkScenePlayer::applyPoseToLayer(const LayerHandle& layer, const char* animation, float frame)
{
    if (!layer)
        return;
    const int32_t previousId = layer->getCurrentAnimationId();
    const float previousFrame = layer->frame();
    if (!layer->playAnimationByName(animation))
        return;
    layer->setFrame(frame);
    // Goes straight to the layer, past the player's pause flag, so this works for a hidden player
    // too, unlike applyAnimationPose.
    layer->update(0.0f);
    layer->playAnimationById(static_cast<uint32_t>(previousId));
    layer->setFrame(previousFrame);
}

void FlitmarkScenePlayer::applyLayerAnimationPose(const char* layerName, const char* animation)
{
    applyAnimationPose(findLayer(layerName), animation, false, 0.0f);
}

void FlitmarkScenePlayer::setTextureOverride(int index, ResTex* texture, bool owned)
{
    // The table is made on first use and sized by the first texture list. While that list is
    // missing or empty nothing is allocated, and a later call tries again.
    if (!overrides_.textures) {
        const Flitmark::Project* project = project_.get();
        const Flitmark::TextureListTable* lists = project ? &project->textureLists() : nullptr;
        const uint32_t count = lists && lists->count && lists->lists[0] ? lists->lists[0]->getTextureCount() : 0;
        if (count == 0)
            return;
        // Both arrays must start as zeros: owned is read below, and by the destructor for each
        // entry, possibly before anything was stored there.
        overrides_.textures = static_cast<ResTex**>(memAlloc(sizeof(ResTex*) * count, kHeapThreadDefault, 8, 1));
        overrides_.owned = static_cast<bool*>(memAlloc(count, kHeapThreadDefault, 8, 1));
        if (!overrides_.textures || !overrides_.owned) {
            memFree(overrides_.textures);
            memFree(overrides_.owned);
            overrides_ = Flitmark::TextureOverrideTable();
            return;
        }
        overrides_.count = count;
    }
    // With 10 textures, indexes 0 to 9 are accepted. A texture refused here or by an earlier
    // return stays with the caller, even when owned is set.
    if (index < 0 || static_cast<uint32_t>(index) >= overrides_.count)
        return;
    // Setting the same texture again must not delete it, because the entry goes on pointing to it.
    if (overrides_.owned[index] && overrides_.textures[index] != texture)
        delete overrides_.textures[index];
    overrides_.textures[index] = texture;
    overrides_.owned[index] = owned;
}
