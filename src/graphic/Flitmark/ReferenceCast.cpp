/*
 * Lets a cast stand for a whole layer found through the address in its record. The constructor
 * resolves that address to a layer handle, and prepare() then allocates the private transforms and
 * cells that the layer is updated and drawn with. Both families place themselves through their
 * base class, then hand over to the shared updateReferenced() and drawReferenced(). Drawing
 * depends on an earlier update, which sets cellsBuilt.
 */
#include "graphic/Flitmark/ReferenceCast.h"

#include <cstring>
#include <new>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Transform.h"

namespace Flitmark {

namespace {

// The first layer of the owner's project, scene by scene in the project's order, that was
// built from `layerRecord`. A scene joins its project only once it is built, so the scene
// being built (which follows every scene built before it) is searched after them.
LayerHandle findProjectLayer(const Layer* owner, const uint8_t* layerRecord)
{
    Scene* own = owner ? owner->scene() : nullptr;
    if (!own || !layerRecord)
        return {};
    bool ownSearched = false;
    if (const Project* project = own->project()) {
        for (SceneIterator it = project->scenesBegin(); it.notEqual(project->scenesEnd()); it.next()) {
            Scene* candidate = it.get();
            if (!candidate)
                continue;
            // The owner's scene may already be in the project; remembering that saves a second
            // search of it after the loop.
            ownSearched = ownSearched || candidate == own;
            LayerHandle found = candidate->findLayerByRecord(layerRecord);
            if (found)
                return found;
        }
    }
    return ownSearched ? LayerHandle() : own->findLayerByRecord(layerRecord);
}

} // namespace

ReferenceCast::ReferenceCast(const uint8_t* kindData, const Layer* owner) : data_(kindData)
{
    if (!data_)
        return;
    keptWord_ = rec::u32(data_, 12);
    // The field is a signed integer converted by value, not a float's bits: a stored -3 becomes
    // -3.0f.
    keptValue_ = static_cast<float>(rec::s32(data_, 16));
    layer_ = findProjectLayer(owner, rec::ptr(data_, rec::reference::kLayer));
}

// The arrays stay null in the copy, since sharing the source's would free them twice; the copy
// needs its own prepare().
ReferenceCast::ReferenceCast(const ReferenceCast& source)
    : Base(), layer_(source.layer_), keptWord_(source.keptWord_), keptValue_(source.keptValue_)
{
    if (!source.data_)
        return;
    auto* copy = static_cast<uint8_t*>(allocateMemory(rec::reference::kSize));
    if (!copy)
        return; // the copy then shows its layer without reference data of its own
    // The layer address inside the block is copied as it stands and still names the same layer
    // record.
    std::memcpy(copy, source.data_, rec::reference::kSize);
    data_ = copy;
    ownsData_ = true;
}

ReferenceCast::~ReferenceCast()
{
    freeArrays();
    layer_.release();
    // Without ownership data_ points into the caller's record, which must not be freed here.
    if (ownsData_)
        freeMemory(const_cast<uint8_t*>(data_));
    data_ = nullptr;
    ownsData_ = false;
}

// The array is held through the base pointer, but its elements must be destroyed as their real
// type. The first element tells which; it exists because prepare() allocates only for a count
// above 0.
void ReferenceCast::freeArrays()
{
    if (transforms_) {
        if (transforms_->is3D())
            deleteCountedArray(static_cast<Transform3D*>(transforms_));
        else
            deleteCountedArray(static_cast<Transform2D*>(transforms_));
    }
    transforms_ = nullptr;
    freeCountedArray(cells_); // cells are plain records
    cells_ = nullptr;
}

void ReferenceCast::prepare()
{
    if (!layer_)
        return;
    // Dropping the old arrays first lets prepare() run again without a leak, even if the layer's
    // counts have changed.
    freeArrays();
    Layer& shown = *layer_;
    const uint32_t count = shown.castCount();
    if (count) {
        if (shown.is3D())
            transforms_ = newCountedArray<Transform3D>(count);
        else
            transforms_ = newCountedArray<Transform2D>(count);
        if (transforms_)
            shown.copyRootTransforms(transforms_);
    }
    // Cells are only allocated here; unlike the transforms, nothing is copied into them from the
    // layer.
    if (const uint32_t cells = shown.cellCount()) {
        if (shown.is3D())
            cells_ = newCountedArray<FMS_CELL3D>(cells);
        else
            cells_ = newCountedArray<FMS_CELL2D>(cells);
    }
}

void ReferenceCast::updateReferenced(Cast& self)
{
    // A nested call through a ring of layers finds updating_ set and skips the layer, so the
    // recursion ends after one pass.
    if (layer_ && !updating_) {
        updating_ = true;
        layer_->updateWith(0.0f, &self, transforms_, cells_);
        updating_ = false;
    }
    // Set even when there is no layer or the call was nested; drawReferenced() refuses to draw
    // until this has happened.
    self.cellsBuilt = true;
}

void ReferenceCast::drawReferenced(Cast& self, DrawInterface& drawInterface, Transform* transforms)
{
    if (!layer_ || drawing_ || !self.cellsBuilt || self.isHidden())
        return;
    // The caller's array supplies this cast's own transform for the display test, while the layer
    // below is drawn with the private arrays.
    const Transform* t = self.transformAt(transforms);
    if (!t || !t->worldDisplay)
        return;
    drawing_ = true;
    layer_->drawWith(drawInterface, &self, transforms_, cells_);
    drawing_ = false;
}

// ---------------------------------------------------------------------------------------

ReferenceCast2D::ReferenceCast2D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner,
                                 BinaryData* fileData)
    : Cast2D(castRecord, data, parentCast, owner, fileData),
      ReferenceCast(castRecord ? rec::ptr(castRecord, rec::cast::kKindData) : nullptr, owner)
{
}

void ReferenceCast2D::updateTransform(Cast* reference, Transform* transforms, void* cells)
{
    // A layer that holds a reference to itself is not updated again from inside.
    if (reference == this)
        return;
    // This cast is placed first because the layer is then updated with it as the reference.
    Cast2D::updateTransform(reference, transforms, cells);
    updateReferenced(*this);
}

void ReferenceCast2D::draw(DrawInterface& drawInterface, Transform* transforms, void*)
{
    drawReferenced(*this, drawInterface, transforms);
}

Cast* ReferenceCast2D::newCopy() const
{
    // Placement new keeps the memory with the library's allocator; a failed allocation gives null
    // instead of an exception.
    void* block = allocateMemory(sizeof(ReferenceCast2D));
    return block ? new (block) ReferenceCast2D(*this) : nullptr;
}

ReferenceCast3D::ReferenceCast3D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner,
                                 BinaryData* fileData)
    : Cast3D(castRecord, data, parentCast, owner, fileData),
      ReferenceCast(castRecord ? rec::ptr(castRecord, rec::cast::kKindData) : nullptr, owner)
{
}

void ReferenceCast3D::updateTransform(Cast* reference, Transform* transforms, void* cells)
{
    if (reference == this)
        return;
    Cast3D::updateTransform(reference, transforms, cells);
    updateReferenced(*this);
}

void ReferenceCast3D::draw(DrawInterface& drawInterface, Transform* transforms, void*)
{
    drawReferenced(*this, drawInterface, transforms);
}

Cast* ReferenceCast3D::newCopy() const
{
    void* block = allocateMemory(sizeof(ReferenceCast3D));
    return block ? new (block) ReferenceCast3D(*this) : nullptr;
}

ReferenceCast* asReferenceCast(Cast* cast)
{
    if (!cast || cast->getKind() != rec::cast::kReference)
        return nullptr;
    // ReferenceCast does not derive from Cast, so only a dynamic_cast can cross from one base to
    // the other.
    return dynamic_cast<ReferenceCast*>(cast);
}

} // namespace Flitmark
