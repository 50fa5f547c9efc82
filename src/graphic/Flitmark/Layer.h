#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

// One tree of casts with its animations. (For now: the record, its flags and its place in
// a scene; casts, animations and the frame clock join it with the cast classes.)

namespace Flitmark {

class BinaryData;
class DrawInterface;
class Scene;

class Layer {
public:
    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    void addRef() { ++refCount_; }
    void release();
    int32_t refCount() const { return refCount_; }

    void build(const uint8_t* record, Scene* scene, BinaryData* data);
    // A copy that owns its record copy and belongs to no scene; empty for an empty source.
    static LayerHandle clone(const LayerHandle& source);
    // Unless hidden: recompute the owning scene's screen fit.
    void update(float dt);
    void draw(DrawInterface& drawInterface);
    void destroy();

    const char* getName() const;
    const uint8_t* record() const { return record_; }
    bool isHidden() const { return (flags_ & 0x100) != 0; }
    void setHidden(bool hidden) { flags_ = hidden ? (flags_ | 0x100u) : (flags_ & ~0x100u); }
    uint32_t flags() const { return flags_; }
    Scene* scene() const { return scene_; }
    void setScene(Scene* scene) { scene_ = scene; }
    bool ownsRecord() const { return ownsRecord_; }

private:
    const uint8_t* record_ = nullptr;
    int32_t refCount_ = 0;
    Scene* scene_ = nullptr;
    uint32_t flags_ = 0;
    BinaryData* data_ = nullptr;
    bool ownsRecord_ = false;
};

} // namespace Flitmark
