#pragma once

#include <cstddef>
#include <cstdint>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Handle.h"

// One tree of casts with its animations: the unit that screens look up by name, animate
// ("play the animation named in") and hide. A layer plays one animation at a time; its
// frame advances with the frame time, and the animation's tracks drive the casts.

namespace Flitmark {

class BinaryData;
class DrawInterface;
class Scene;
class Transform;

class Layer {
public:
    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    void addRef() { ++refCount_; }
    void release();
    int32_t refCount() const { return refCount_; }

    // Build from a layer record of the file: the cast tree, its transforms, and the
    // record's initial animation.
    void build(const uint8_t* record, Scene* scene, BinaryData* data);
    // A copy with its own record, casts and cast data, in no scene; the frame values stay
    // those of the source. Empty for an empty source or when out of memory.
    static LayerHandle clone(const LayerHandle& source);

    // Select the first animation with this id / name and start it from frame 0; false,
    // and nothing changed, when there is none.
    bool playAnimationById(uint32_t id);
    bool playAnimationByName(const char* name);
    // Id of the first animation with this name, or -1.
    // -1 when the layer has no animation of that name; the miss is noted for the asset
    // report unless `noteMiss` is false (a caller that asks every layer in turn).
    int32_t getAnimationId(const char* name, bool noteMiss = true) const;
    // Id of the current animation; -1 for a layer without animations.
    int32_t getCurrentAnimationId() const;
    // Name of the current animation; null for a layer without animations.
    const char* getCurrentAnimationName() const;
    // Jump to a frame of the current animation (tracks are forced at the next update).
    void setFrame(float frame);

    // First cast in cast-index order with this name; empty if none.
    CastHandle findCast(const char* name) const;
    // Over the root casts.
    CastIterator castsBegin() const;
    CastIterator castsEnd() const;

    // Unless hidden: advance the frame clock, refit the owning scene to the screen, write
    // the current animation's track values into the casts and update the cast tree with
    // the given arrays (the layer's own for update).
    void update(float dt);
    void updateWith(float dt, Cast* reference, Transform* transforms, void* cells);
    // Unless hidden: draw the cast tree between the draw interface's layer brackets.
    void draw(DrawInterface& drawInterface);
    void drawWith(DrawInterface& drawInterface, Cast* reference, Transform* transforms, void* cells);
    // Give the elements of `transforms` at the root casts' indices private copies of the
    // root casts' data blocks.
    void copyRootTransforms(Transform* transforms);
    void destroy();

    const char* getName() const;
    const uint8_t* record() const { return record_; }
    bool isHidden() const { return (flags_ & 0x100) != 0; }
    void setHidden(bool hidden) { flags_ = hidden ? (flags_ | 0x100u) : (flags_ & ~0x100u); }
    bool is3D() const { return (flags_ & 1) != 0; }
    uint32_t flags() const { return flags_; }
    Scene* scene() const { return scene_; }
    void setScene(Scene* scene) { scene_ = scene; }
    bool ownsRecord() const { return ownsRecord_; }

    Transform* transforms() const { return transforms_; }
    void* cells() const { return cells_; }
    uint32_t castCount() const { return castCount_; }
    uint32_t cellCount() const { return cellCount_; }
    // The cast in slot `index` (null when out of range or empty).
    Cast* castAt(uint32_t index) const;
    const CastHandle& firstRoot() const { return firstRoot_; }
    const CastHandle& lastRoot() const { return lastRoot_; }

    uint32_t currentAnimationIndex() const { return currentAnimation_; }
    float frame() const { return frame_; }
    float previousFrame() const { return previousFrame_; }
    float startFrame() const { return startFrame_; }
    float endFrame() const { return endFrame_; }
    float trackTime() const { return trackTime_; }
    int32_t passCount() const { return passCount_; }
    bool restarted() const { return restarted_; }
    bool ended() const { return ended_; }

    // Set by screens.
    float speed = 1.0f;
    bool paused = false;
    bool loop = false;
    bool keepLoop = false; // selecting an animation leaves `loop` alone
    bool reverse = false;

private:
    template <typename T>
    friend T* newObjectWithRecordOf(const T& from, size_t size);

    struct Run;
    Run buildRun(int32_t first, Cast* parent, int depth);
    const uint8_t* animationRecord(uint32_t index) const;
    uint32_t animationCount() const;
    void selectAnimation(uint32_t index);
    void rebindCasts();
    // Let every reference cast among the root casts build its private arrays.
    void prepareReferences();
    void advanceClock(float dt);
    void applyCurrentAnimation();
    bool allocateArrays(uint32_t count);
    // A counted array of `count` empty cells of the layer's family (null for none).
    void* allocateCells(uint32_t count) const;
    // Bind the casts of a run and their subtrees to their cells from `index` on; returns
    // the index after them.
    uint32_t handOutCells(Cast* first, uint32_t index);

    const uint8_t* record_ = nullptr;
    int32_t refCount_ = 0;
    Scene* scene_ = nullptr;
    CastHandle* casts_ = nullptr;
    uint32_t castCount_ = 0;
    Transform* transforms_ = nullptr;
    uint32_t cellCount_ = 0;
    void* cells_ = nullptr;
    // The layer's own copy of the record's cast data blocks, which its tracks and setters
    // write.
    uint8_t* castData_ = nullptr;
    CastHandle firstRoot_;
    CastHandle lastRoot_;
    uint32_t currentAnimation_ = 0;
    float frame_ = 0.0f;
    float previousFrame_ = 0.0f;
    float startFrame_ = 0.0f;
    float endFrame_ = 0.0f;
    float trackTime_ = 0.0f;
    int32_t passCount_ = 0;
    uint32_t flags_ = 0;
    BinaryData* data_ = nullptr;
    bool ownsRecord_ = false;
    bool restarted_ = false;
    bool ended_ = false;
};

} // namespace Flitmark
