#pragma once

#include <cstdint>

#include "graphic/Flitmark/CameraBlock.h"
#include "graphic/Flitmark/Handle.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/TextureList.h"

// What one layout file becomes: its texture lists and its scenes.

namespace Flitmark {

class BinaryData;

using SceneIterator = ArrayIterator<Scene>;

class Project {
public:
    Project() = default;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    void addRef() { ++refCount_; }
    // Drops one reference; at 0 the project is torn down and its memory freed.
    void release();
    int32_t refCount() const { return refCount_; }

    // The scene the project record names as start; empty without record or scenes.
    SceneHandle getStartScene() const;
    // The first scene in array order with this name (byte compare); empty if none.
    SceneHandle findScene(const char* name) const;
    float getFrameRate() const;
    uint16_t getTextureListCount() const;
    const TextureListTable& textureLists() const { return textureLists_; }
    const CameraBlock& defaultCamera() const { return defaultCamera_; }
    const uint8_t* record() const { return record_; }
    uint32_t sceneCount() const { return sceneCount_; }
    // The loaded layout the project was read from (null when it was never read).
    BinaryData* binaryData() const { return data_; }

    SceneIterator scenesBegin() const { return {scenes_, sceneCount_, 0}; }
    SceneIterator scenesEnd() const { return {scenes_, sceneCount_, sceneCount_}; }
    // Put the scene before `position`; the iterator then names the element that was at the
    // position. The scenes are kept in ascending draw priority (stable).
    void insertScene(SceneIterator& position, const SceneHandle& scene);
    void appendScene(const SceneHandle& scene);
    // False for an empty handle or a scene of another project.
    bool removeScene(const SceneHandle& scene);
    void destroy();

    // Reading (BinaryData::readProject).
    void setTextureLists(const uint8_t* firstRecord, uint32_t count, BinaryData* data);
    void build(const uint8_t* record, BinaryData* data, BinaryData* copy);

private:
    CameraBlock defaultCamera_;
    const uint8_t* record_ = nullptr;
    int32_t refCount_ = 0;
    TextureListTable textureLists_;
    Scene** scenes_ = nullptr;
    uint32_t sceneCount_ = 0;
    BinaryData* data_ = nullptr;
    // With a copying read: the data over the project's own copy of the chunk body.
    BinaryData* copy_ = nullptr;
};

} // namespace Flitmark
