#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;

// A field effect authored as a layout scene: it plays one scene of one of the match's
// effect projects once, centred on a screen point, and removes itself when the animation
// has ended. A missing project, scene, layer or animation ends it at once; an animation that
// loops ends after its first pass.

namespace Nubi::P2P {

class EffectFlitmarkBase : public TaskBase {
public:
    // Effect tasks live in the effect block pool.
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 30;

    EffectFlitmarkBase(TaskBase* parent, ResFlitmarkProject* project, float x, float y);
    // Deletes the scene player with the task.
    ~EffectFlitmarkBase() override;

    void update() override;

    // Set the scene, layer, animation and pose names (the subclasses' choice).
    virtual void prepare() {}
    // Runs once the scene has started.
    virtual void afterStart() {}

    int started = 0;
    const char* sceneName = nullptr;
    const char* layerName = nullptr;
    const char* animationName = nullptr;
    const char* poseName = nullptr;
    FlitmarkScenePlayer* player = nullptr;
    ResFlitmarkProject* project;
    float x, y;
    int variant = 0;

private:
    bool start();
};

} // namespace Nubi::P2P
