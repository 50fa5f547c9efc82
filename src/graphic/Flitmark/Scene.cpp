/*
 * Builds a scene from its file record and runs its layers in array order, which is also the
 * drawing order. build() stores the record, project and buffer before the camera, layers and
 * screen fit are derived from them. The layer array holds a counted reference to each layer it
 * builds or clones, given back by removeLayer() or destroy(). Layers point back at their scene
 * without keeping it alive, so that link is cleared when they leave.
 */
#include "graphic/Flitmark/Scene.h"
#include "platform/AssetReport.h"

#include <cmath>
#include <cstring>

#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/PointerArray.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Track.h"

namespace Flitmark {

void Scene::release()
{
    // A new scene has a count of 0, so an addRef() must come before the first release(); otherwise
    // the count goes to -1 and nothing is freed.
    if (--refCount_ == 0) {
        destroy();
        deleteObject(this);
    }
}

// Meant for a fresh scene: fields are overwritten without releasing earlier layers or data.
void Scene::build(const uint8_t* record, Project* project, BinaryData* data)
{
    record_ = record;
    cameraIndex_ = rec::u16(record, rec::scene::kCameraIndex);
    project_ = project;
    layerCount_ = rec::u32(record, rec::scene::kLayerCount);
    priority = 0.0f;
    fitScaleX = fitScaleY = fitScale = 1.0f;
    fit = false;
    flags_ = rec::u32(record, rec::scene::kFlags);
    data_ = data;
    // The record lies in the loaded buffer, so the scene holds a reference to the buffer until
    // destroy().
    data_->addRef();
    ownsRecord_ = false;
    setupCamera();
    buildLayers();
    updateScreenFit();
}

void Scene::setupCamera()
{
    const uint8_t* cameras = rec::ptr(record_, rec::scene::kCameras);
    // Camera records are 64 bytes, so index 2 starts at byte 128 of the table. The project's
    // default serves only when the record has no table.
    if (cameras)
        buildCameraBlock(camera_, cameras + static_cast<size_t>(cameraIndex_) * rec::camera::kSize);
    else if (project_)
        camera_ = project_->defaultCamera();
}

void Scene::buildLayers()
{
    layers_ = static_cast<Layer**>(allocateCountedArray(layerCount_, sizeof(Layer*)));
    if (!layers_) {
        // A zero count keeps the loops over layers_ from indexing the null array.
        layerCount_ = 0;
        return;
    }
    const uint8_t* records = rec::ptr(record_, rec::scene::kLayers);
    for (uint32_t i = 0; i < layerCount_; ++i) {
        Layer* layer = newObject<Layer>();
        if (!layer)
            continue;
        // The array's reference is taken before build(), so a handle made and dropped during the
        // build cannot bring the count to 0.
        layer->addRef();
        layer->build(records + static_cast<size_t>(i) * rec::layer::kSize, this, data_);
        layers_[i] = layer;
    }
}

const char* Scene::getName() const { return record_ ? rec::str(record_, rec::scene::kName) : nullptr; }

LayerHandle Scene::findLayer(const char* name) const
{
    for (uint32_t i = 0; i < layerCount_; ++i) {
        if (layers_[i] && rec::sameName(layers_[i]->getName(), name)) {
            assetLookup(AssetLookupKind::Layer, getName(), name, -1, true);
            return LayerHandle(layers_[i]);
        }
    }
    assetLookup(AssetLookupKind::Layer, getName(), name, -1, false);
    return {};
}

LayerHandle Scene::findLayerByRecord(const uint8_t* layerRecord) const
{
    // Layers are matched by the address of their record, not its contents, so the pointer must
    // come from the same loaded buffer.
    for (uint32_t i = 0; i < layerCount_; ++i)
        if (layers_[i] && layers_[i]->record() == layerRecord)
            return LayerHandle(layers_[i]);
    return {};
}

void Scene::insertLayer(LayerIterator& position, const LayerHandle& layer)
{
    // An iterator that names another array is refused, be it from another scene or from before
    // this array was replaced.
    if (!layer || position.array != layers_)
        return;
    uint32_t index = position.index > layerCount_ ? layerCount_ : position.index;
    if (!insertIntoArray(layers_, layerCount_, index, layer.get()))
        return;
    layer->setScene(this);
    // Renewed because the array and count may have changed. Inserting N at 1 in A, B gives A, N, B
    // and leaves the iterator at 2, on B.
    position = {layers_, layerCount_, index + 1};
}

void Scene::appendLayer(const LayerHandle& layer)
{
    LayerIterator end = layersEnd();
    insertLayer(end, layer);
}

bool Scene::removeLayer(const LayerHandle& layer)
{
    if (!layer || !removeFromArray(layers_, layerCount_, layer.get()))
        return false;
    // A layer that has since been given to another scene keeps that link.
    if (layer->scene() == this)
        layer->setScene(nullptr);
    layer->release();
    return true;
}

SceneHandle Scene::clone(const SceneHandle& source)
{
    if (!source)
        return {};
    const Scene& from = *source;
    Scene* scene = newObjectWithRecordOf(from, rec::scene::kSize);
    if (!scene)
        return {};
    // The handle owns the scene from here on, so the early return below still hands back a valid
    // scene, only without layers.
    SceneHandle handle(scene);
    scene->camera_ = from.camera_;
    scene->cameraIndex_ = from.cameraIndex_;
    scene->priority = from.priority;
    scene->fitScaleX = from.fitScaleX;
    scene->fitScaleY = from.fitScaleY;
    scene->fitScale = from.fitScale;
    scene->fit = from.fit;
    scene->flags_ = from.flags_;
    scene->layers_ = static_cast<Layer**>(allocateCountedArray(from.layerCount_, sizeof(Layer*)));
    if (!scene->layers_)
        return handle;
    // Set only once the array exists, so count and array agree if the allocation fails.
    scene->layerCount_ = from.layerCount_;
    for (uint32_t i = 0; i < from.layerCount_; ++i) {
        LayerHandle copy = Layer::clone(LayerHandle(from.layers_[i]));
        if (!copy)
            continue;
        copy->setScene(scene);
        // The local handle drops its reference at the end of each pass; this one belongs to the
        // array.
        copy->addRef();
        scene->layers_[i] = copy.get();
    }
    return handle;
}

void Scene::update(float dt)
{
    // Time skipped while hidden is not made up: the layers resume where they stopped.
    if (isHidden())
        return;
    for (uint32_t i = 0; i < layerCount_; ++i)
        if (layers_[i])
            layers_[i]->update(dt);
}

void Scene::draw(DrawInterface& drawInterface)
{
    if (isHidden())
        return;
    drawInterface.beginScene();
    for (uint32_t i = 0; i < layerCount_; ++i)
        if (layers_[i])
            layers_[i]->draw(drawInterface);
    drawInterface.endScene();
}

void Scene::updateScreenFit()
{
    const float aspect = getAspectRatio();
    const uint64_t screen = getScreenSize();
    // The size is packed with the width in the low 32 bits and the height in the high 32.
    const uint32_t width = static_cast<uint32_t>(screen), height = static_cast<uint32_t>(screen >> 32);
    const int32_t designWidth = floatToI32(rec::f32(record_, rec::scene::kDesignWidth));
    const int32_t designHeight = floatToI32(rec::f32(record_, rec::scene::kDesignHeight));
    // Widening to 64 bits keeps a negative design size from comparing equal to a large unsigned
    // screen size.
    if (aspect == 1.0f && static_cast<int64_t>(width) == designWidth && static_cast<int64_t>(height) == designHeight) {
        fit = false;
        fitScaleX = fitScaleY = fitScale = 1.0f;
        return;
    }
    fit = true;
    if (designWidth <= 0 || designHeight <= 0) {
        // No usable design size to fit: draw at the design scale rather than divide by 0.
        fitScaleX = fitScaleY = fitScale = 1.0f;
        return;
    }
    // The aspect factor enlarges one axis only: 1.25 multiplies the width by 1.25, while 0.8
    // multiplies the height by 1.25.
    const float sx = static_cast<float>(width) * (aspect > 1.0f ? aspect : 1.0f);
    const float sy = static_cast<float>(height) * (aspect < 1.0f ? 1.0f / aspect : 1.0f);
    fitScaleX = sx / static_cast<float>(designWidth);
    fitScaleY = sy / static_cast<float>(designHeight);
    const int64_t area = static_cast<int64_t>(designWidth) * designHeight;
    // This is the geometric mean of the two scales. A 1280x720 screen and design with aspect 1.25
    // give 1.25, 1.0 and about 1.118. The area is computed in 64 bits because the product could
    // overflow 32.
    fitScale = std::sqrt(sx * sy / static_cast<float>(area));
}

void Scene::destroy()
{
    // A layer that outlives the scene (someone still holds it) must not point at it.
    for (uint32_t i = 0; i < layerCount_; ++i)
        if (layers_[i]) {
            if (layers_[i]->scene() == this)
                layers_[i]->setScene(nullptr);
            layers_[i]->release();
        }
    freeCountedArray(layers_);
    layers_ = nullptr;
    layerCount_ = 0;
    if (ownsRecord_)
        freeMemory(const_cast<uint8_t*>(record_));
    // The fields are reset so that a second destroy() finds nothing left to release.
    record_ = nullptr;
    ownsRecord_ = false;
    // The buffer goes last, after the layers and record that may point into it.
    if (data_)
        data_->release();
    data_ = nullptr;
}

} // namespace Flitmark
