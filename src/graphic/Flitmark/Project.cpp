/*
 * Builds the scenes and texture lists of one layout file and keeps them under reference counts.
 * build() reads the project record and creates a scene per scene record; the texture lists arrive
 * separately through setTextureLists(), in either order. Each filled scene slot holds one
 * reference, which destroy() or removeScene() gives back. The record pointer is borrowed, so the
 * project keeps a reference on the data for as long as it uses the record.
 */
#include "graphic/Flitmark/Project.h"
#include "platform/AssetReport.h"

#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/PointerArray.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"

namespace Flitmark {

void Project::release()
{
    // The count starts at 0, so an owner must call addRef() before its first release().
    if (--refCount_ == 0) {
        destroy();
        deleteObject(this);
    }
}

SceneHandle Project::getStartScene() const
{
    if (!record_ || !scenes_)
        return {};
    uint32_t start = rec::u16(record_, rec::project::kStartScene);
    // The index comes from the file: with 3 scenes, a start of 3 gives an empty handle.
    return start < sceneCount_ ? SceneHandle(scenes_[start]) : SceneHandle();
}

SceneHandle Project::findScene(const char* name) const
{
    for (uint32_t i = 0; i < sceneCount_; ++i) {
        if (scenes_[i] && rec::sameName(scenes_[i]->getName(), name)) {
            assetLookup(AssetLookupKind::Scene, nullptr, name, -1, true);
            return SceneHandle(scenes_[i]);
        }
    }
    assetLookup(AssetLookupKind::Scene, nullptr, name, -1, false);
    return {};
}

float Project::getFrameRate() const { return record_ ? rec::f32(record_, rec::project::kFrameRate) : 0.0f; }

uint16_t Project::getTextureListCount() const
{
    return record_ ? rec::u16(record_, rec::project::kTextureListCount) : 0;
}

void Project::insertScene(SceneIterator& position, const SceneHandle& scene)
{
    // Insertion and removal replace the array, so an iterator taken before either no longer
    // matches and is refused.
    if (!scene || !position.array || position.array != scenes_)
        return;
    // Clamped here too because the iterator is set from it: with 3 scenes, position 9 becomes 3
    // and the iterator ends at 4, the new end.
    uint32_t index = position.index > sceneCount_ ? sceneCount_ : position.index;
    if (!insertIntoArray(scenes_, sceneCount_, index, scene.get()))
        return;
    scene->setProject(this);
    position = {scenes_, sceneCount_, index + 1};
    // Keep the scenes in ascending draw priority; equal priorities keep their order.
    for (uint32_t i = 1; i < sceneCount_; ++i) {
        Scene* moving = scenes_[i];
        uint32_t j = i;
        // Priorities 1, 3, 3 with a 2 appended: the 2 passes both 3s and stops after the 1. The
        // strict comparison keeps equals in order; an empty slot stops the shift.
        while (j > 0 && scenes_[j - 1] && moving && scenes_[j - 1]->priority > moving->priority) {
            scenes_[j] = scenes_[j - 1];
            --j;
        }
        scenes_[j] = moving;
    }
}

void Project::appendScene(const SceneHandle& scene)
{
    SceneIterator end = scenesEnd();
    insertScene(end, scene);
}

bool Project::removeScene(const SceneHandle& scene)
{
    if (!scene || scene->project() != this)
        return false;
    Scene* removed = scene.get();
    if (!removeFromArray(scenes_, sceneCount_, removed))
        return false;
    removed->setProject(nullptr);
    // removeFromArray handed over the slot's reference, dropped here after the back pointer is
    // cleared.
    removed->release();
    return true;
}

void Project::destroy()
{
    for (uint32_t i = 0; i < sceneCount_; ++i)
        if (scenes_[i]) {
            // A scene that now names another project keeps that link.
            if (scenes_[i]->project() == this)
                scenes_[i]->setProject(nullptr);
            scenes_[i]->release();
        }
    freeCountedArray(scenes_);
    scenes_ = nullptr;
    sceneCount_ = 0;
    releaseTextureLists(textureLists_);
    if (copy_)
        copy_->release();
    copy_ = nullptr;
    if (data_)
        data_->release();
    data_ = nullptr;
    record_ = nullptr;
}

void Project::setTextureLists(const uint8_t* firstRecord, uint32_t count, BinaryData* data)
{
    // A later texture list chunk replaces the table of an earlier one.
    releaseTextureLists(textureLists_);
    textureLists_ = buildTextureLists(firstRecord, count, data);
}

void Project::build(const uint8_t* record, BinaryData* data, BinaryData* copy)
{
    // A file with a second project chunk: the later one replaces what the earlier built.
    TextureListTable lists = textureLists_;
    // Emptied first so that destroy() doesn't release the lists, which may have been read before
    // this record.
    textureLists_ = TextureListTable();
    destroy();
    textureLists_ = lists;

    record_ = record;
    data_ = data;
    data_->addRef();
    copy_ = copy;
    if (copy_)
        copy_->addRef();
    buildCameraBlock(defaultCamera_, record + rec::project::kCamera);

    const uint32_t count = rec::u16(record, rec::project::kSceneCount);
    scenes_ = static_cast<Scene**>(allocateCountedArray(count, sizeof(Scene*)));
    if (!scenes_)
        return;
    sceneCount_ = count;
    const uint8_t* records = rec::ptr(record, rec::project::kScenes);
    for (uint32_t i = 0; i < count; ++i) {
        Scene* scene = newObject<Scene>();
        if (!scene)
            continue;
        scene->addRef();
        scene->build(records + static_cast<size_t>(i) * rec::scene::kSize, this, copy ? copy : data);
        scenes_[i] = scene;
    }
}

} // namespace Flitmark
