#include "graphic/Flitmark/Layer.h"

#include <cstring>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"

namespace Flitmark {

void Layer::release()
{
    if (--refCount_ == 0) {
        destroy();
        deleteObject(this);
    }
}

void Layer::build(const uint8_t* record, Scene* scene, BinaryData* data)
{
    record_ = record;
    scene_ = scene;
    flags_ = rec::u32(record, rec::layer::kFlags);
    data_ = data;
    if (data_)
        data_->addRef();
    ownsRecord_ = false;
}

LayerHandle Layer::clone(const LayerHandle& source)
{
    if (!source)
        return {};
    auto* record = static_cast<uint8_t*>(allocateMemory(rec::layer::kSize));
    Layer* layer = record ? newObject<Layer>() : nullptr;
    if (!layer) {
        freeMemory(record);
        return {};
    }
    std::memcpy(record, source->record_, rec::layer::kSize);
    layer->record_ = record;
    layer->ownsRecord_ = true;
    layer->flags_ = source->flags_;
    return LayerHandle(layer);
}

void Layer::update(float)
{
    if (isHidden())
        return;
    if (scene_)
        scene_->updateScreenFit();
}

void Layer::draw(DrawInterface&) {}

void Layer::destroy()
{
    if (ownsRecord_)
        freeMemory(const_cast<uint8_t*>(record_));
    record_ = nullptr;
    ownsRecord_ = false;
    if (data_)
        data_->release();
    data_ = nullptr;
}

const char* Layer::getName() const { return record_ ? rec::str(record_, rec::layer::kName) : nullptr; }

} // namespace Flitmark
