#pragma once

#include <cstdint>

#include "graphic/DrawList.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Flitmark/Handle.h"

class ResFlitmarkProject;
class ResTex;

namespace Flitmark {
class Scene;
}

// The draw-object side of every UI player: its place on the screen, its clock and its
// visibility.
class FlitmarkPlayerObjBase : public DrawList::Obj {
public:
    using DrawList::Obj::Obj;
};

// Flags of a player.
namespace playerflag {
constexpr uint16_t kMirrorX = 0x1;
constexpr uint16_t kMirrorY = 0x2;
constexpr uint16_t kPaused = 0x8;
constexpr uint16_t kNoUpdateOnEnqueue = 0x20;
constexpr uint16_t kFlipFollowedX = 0x40;
constexpr uint16_t kFlipFollowedY = 0x80;
} // namespace playerflag

class FlitmarkPlayerBase : public FlitmarkPlayerObjBase {
public:
    FlitmarkPlayerBase(TaskBase* owner, uint8_t mode) : FlitmarkPlayerObjBase(owner, mode) {}

    // Hidden players are neither advanced nor drawn (they stay queued).
    void setVisible(bool visible) override;
    // Advance the scene by one update of the frame step (the player's animation clock).
    virtual void updateScene() = 0;
    virtual void playAnimationAll(int32_t id, bool force) = 0;
    virtual void playAnimationAllByName(const char* name, bool force) = 0;
    virtual bool isAnimationEndAll() = 0;
    // Place the scene on the screen: rotation, scale and mirroring about the pivot on the
    // renderer's matrix, and the position as the UI shader's clip-space offset.
    virtual void setMatrices();

    float offset[2] = {0.0f, 0.0f};
    float position[2] = {0.0f, 0.0f};
    float pivot[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    // Animation frames per update: the scene advances by frameStep / 60 seconds.
    float frameStep = 1.0f;
    uint16_t playerFlags = 0;
    uint8_t alpha = 255;
    int16_t rotation = 0;
    uint32_t stencilShift = 0;
};

// A draw object that shows one scene of a UI project: its own clone of the scene, advanced
// every frame and drawn through the global draw back end in its draw-list layer.
class FlitmarkScenePlayer : public FlitmarkPlayerBase {
public:
    // The named scene of the resource's project (none: the start scene). Without a project
    // or such a scene the player has no scene and draws nothing.
    FlitmarkScenePlayer(TaskBase* owner, ResFlitmarkProject* resource, const char* sceneName);
    ~FlitmarkScenePlayer() override;

    FlitmarkScenePlayer(const FlitmarkScenePlayer&) = delete;
    FlitmarkScenePlayer& operator=(const FlitmarkScenePlayer&) = delete;

    // Queue for this frame's draw pass (not while the loading screen is shown), then advance
    // unless flag 0x20 is set.
    void enqueue() override;
    // The scene learns it too: texts placed on its casts go and come with the player.
    void setVisible(bool visible) override;
    void draw() override;
    void updateScene() override;
    void playAnimationAll(int32_t id, bool force) override;
    void playAnimationAllByName(const char* name, bool force) override;
    bool isAnimationEndAll() override;

    Flitmark::LayerHandle findLayer(const char* name) const;
    // A copy of the layer appended to the scene (drawn last).
    Flitmark::LayerHandle appendLayerCopy(const Flitmark::LayerHandle& layer);
    // A copy of the layer put in front of it; empty when the layer is not in the scene.
    Flitmark::LayerHandle insertLayerCopy(const Flitmark::LayerHandle& layer);
    // Frame 0 on every layer that plays an animation.
    void rewindAll();
    // The layer "pos_picset" at its end frame.
    void setPicsetToEnd();
    // Put the casts of a layer into the pose of an animation (at a frame, with the flag) and
    // let the layer play on as it did; the pose holds until the next update.
    void applyAnimationPose(const Flitmark::LayerHandle& layer, const char* animation, bool setFrame, float frame);
    void applyLayerAnimationPose(const char* layerName, const char* animation);
    // The same pose on one layer alone (its own update, the rest of the scene untouched):
    // for screens that pose many copied layers in one frame.
    static void applyPoseToLayer(const Flitmark::LayerHandle& layer, const char* animation, float frame);
    // Draw `texture` in place of the project's texture of this index; with `owned` the
    // player deletes it. Ignored for an index the project's first texture list lacks.
    void setTextureOverride(int index, ResTex* texture, bool owned);

    ResFlitmarkProject* resource() const { return resource_; }
    Flitmark::Scene* scene() const { return sceneAddress_; }
    const Flitmark::SceneHandle& sceneHandle() const { return scene_; }
    const Flitmark::TextureOverrideTable* textureOverrides() const { return overrides_.count ? &overrides_ : nullptr; }

    // Where the scene follows a cast to (empty: it does not).
    Flitmark::CastHandle followedCast;
    bool mirrorFollowedPosition = false;
    FlitmarkScenePlayer* nextFollowedPlayer = nullptr;

private:
    // A followed cast's world position with this player's sign rule.
    void addFollowedPosition(Flitmark::Cast* cast, float* out) const;

    ResFlitmarkProject* resource_ = nullptr;
    // The project the clone lives in, held for as long as the player lives.
    Flitmark::ProjectHandle project_;
    Flitmark::SceneHandle scene_;
    Flitmark::Scene* sceneAddress_ = nullptr;
    Flitmark::TextureOverrideTable overrides_;
};
