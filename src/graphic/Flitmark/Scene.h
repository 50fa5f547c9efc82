#pragma once

#include <cstddef>
#include <cstdint>

#include "graphic/Flitmark/CameraBlock.h"
#include "graphic/Flitmark/Handle.h"

// One screen of a layout: a camera, a design size and an ordered list of layers.

namespace Flitmark {

class BinaryData;
class DrawInterface;
class Layer;
class Project;

using LayerIterator = ArrayIterator<Layer>;

class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void addRef() { ++refCount_; }
    // Drops one reference; at 0 the scene is torn down and its memory freed.
    void release();
    int32_t refCount() const { return refCount_; }

    // Build from a scene record of `project`'s file (record not owned).
    void build(const uint8_t* record, Project* project, BinaryData* data);

    // First layer in array order with this name; empty if none.
    LayerHandle findLayer(const char* name) const;
    // First layer built from this layer record.
    LayerHandle findLayerByRecord(const uint8_t* layerRecord) const;
    LayerIterator layersBegin() const { return {layers_, layerCount_, 0}; }
    LayerIterator layersEnd() const { return {layers_, layerCount_, layerCount_}; }
    // Put the layer before `position` (drawn before the layer there); the iterator then
    // names the layer that was at the position.
    void insertLayer(LayerIterator& position, const LayerHandle& layer);
    void appendLayer(const LayerHandle& layer);
    // False for an empty handle or a layer that is not in this scene.
    bool removeLayer(const LayerHandle& layer);

    // An independent copy of a scene and all its layers; empty for an empty source.
    static SceneHandle clone(const SceneHandle& source);
    // Unless hidden, every layer advances by `dt` seconds in array order.
    void update(float dt);
    // Unless hidden, draw every layer between the interface's begin and end of scene.
    void draw(DrawInterface& drawInterface);
    // Recompute the screen-fit values from the library's aspect factor and screen size.
    void updateScreenFit();
    // Release every layer (a layer kept by someone else is left in no scene) and the record.
    void destroy();

    const uint8_t* record() const { return record_; }
    const char* getName() const;
    const CameraBlock& camera() const { return camera_; }
    uint32_t cameraIndex() const { return cameraIndex_; }
    Project* project() const { return project_; }
    void setProject(Project* project) { project_ = project; }
    uint32_t layerCount() const { return layerCount_; }
    bool isHidden() const { return (flags_ & 1) != 0; }
    void setHidden(bool hidden) { flags_ = hidden ? (flags_ | 1u) : (flags_ & ~1u); }
    uint32_t flags() const { return flags_; }
    bool ownsRecord() const { return ownsRecord_; }
    BinaryData* binaryData() const { return data_; }

    // Screens and players order scenes by this (set before the scene joins a project).
    float priority = 0.0f;
    // Whether the player that shows the scene shows it (a hidden player neither updates nor
    // draws it). Set by the player; texts placed on the scene's casts read it.
    bool shownByPlayer = true;
    float fitScaleX = 1.0f;
    float fitScaleY = 1.0f;
    float fitScale = 1.0f;
    bool fit = false;

private:
    template <typename T>
    friend T* newObjectWithRecordOf(const T& from, size_t size);

    void setupCamera();
    void buildLayers();

    const uint8_t* record_ = nullptr;
    int32_t refCount_ = 0;
    CameraBlock camera_;
    uint32_t cameraIndex_ = 0;
    Project* project_ = nullptr;
    Layer** layers_ = nullptr;
    uint32_t layerCount_ = 0;
    uint32_t flags_ = 0;
    BinaryData* data_ = nullptr;
    bool ownsRecord_ = false;
};

} // namespace Flitmark
