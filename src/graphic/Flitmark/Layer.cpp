/*
 * Builds, copies, plays and tears down one tree of casts described by a layer record. The casts,
 * their transforms and their data blocks sit in parallel arrays addressed by cast index, and the
 * cells form one shared array handed out after the tree exists. Selecting an animation first
 * matches its bindings to the casts; each update then moves the clock, applies the matched tracks
 * and updates the tree, and drawing walks the same tree with the same arrays. Record fields are
 * read here without bounds tests, so a record has to pass the layout check before it is built.
 */
#include "graphic/Flitmark/Layer.h"
#include "platform/AssetReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/LayoutCheck.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/ReferenceCast.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Track.h"
#include "graphic/Flitmark/Transform.h"

namespace Flitmark {

namespace {

// The clock runs at 60 frames per second of frame time, whatever the project's rate.
constexpr float kFramesPerSecond = 60.0f;

} // namespace

// The count starts at 0, so a new layer needs an addRef before its first release. destroy frees
// what the layer holds, then deleteObject gives back the layer itself.
void Layer::release()
{
    if (--refCount_ == 0) {
        destroy();
        deleteObject(this);
    }
}

// ---------------------------------------------------------------------------------------
// Building

struct Layer::Run {
    // Both ends of one chain of siblings; both stay empty when no cast of the chain could be
    // built.
    CastHandle first;
    CastHandle last;
};

// The element type follows is3D(), so flags_ has to be set before this is called; build and clone
// both do that first.
void* Layer::allocateCells(uint32_t count) const
{
    if (count == 0)
        return nullptr;
    if (is3D())
        return newCountedArray<FMS_CELL3D>(count);
    return newCountedArray<FMS_CELL2D>(count);
}

// Returns the index after the run so that the caller can carry on from there. For a root with 1
// cell whose two children have 2 and 1, the children get cells 0 and 2, the root gets cell 3, and
// the result is 4.
uint32_t Layer::handOutCells(Cast* first, uint32_t index)
{
    // Children before their parent: the cells of a parent follow those of its children.
    for (Cast* cast = first; cast; cast = cast->nextSibling.get()) {
        if (cast->firstChild)
            index = handOutCells(cast->firstChild.get(), index);
        const uint32_t count = cast->getCellCount();
        // The sum is taken in 64 bits so that it cannot wrap and slip under cellCount_. A cast
        // that does not fit stays unbound, but the index still moves past it.
        if (count && uint64_t(index) + count <= cellCount_)
            cast->bindCells(cells_, index);
        index += count;
    }
    return index;
}

// After a failure one of the two arrays may exist. It stays in its member for destroy to free, and
// the callers leave castCount_ at 0 until this succeeds, so no loop runs over the slots.
bool Layer::allocateArrays(uint32_t count)
{
    casts_ = newCountedArray<CastHandle>(count);
    if (is3D())
        transforms_ = newCountedArray<Transform3D>(count);
    else
        transforms_ = newCountedArray<Transform2D>(count);
    return casts_ && transforms_;
}

// Meant for a freshly constructed layer: the array pointers are overwritten without being freed,
// and buildRun adds to cellCount_ rather than setting it.
void Layer::build(const uint8_t* record, Scene* scene, BinaryData* data)
{
    record_ = record;
    scene_ = scene;
    flags_ = rec::u32(record, rec::layer::kFlags);
    data_ = data;
    // This reference is given back in destroy. It keeps the data alive while the layer still reads
    // its record.
    if (data_)
        data_->addRef();
    ownsRecord_ = false;
    currentAnimation_ = rec::u32(record, rec::layer::kInitialAnimation);
    frame_ = previousFrame_ = startFrame_ = endFrame_ = trackTime_ = 0.0f;
    speed = 1.0f;
    passCount_ = 0;
    restarted_ = true;
    paused = keepLoop = ended_ = reverse = false;

    const uint8_t* castRecords = rec::ptr(record, rec::layer::kCasts);
    const uint8_t* fileData = rec::ptr(record, rec::layer::kCastData);
    const uint32_t count = rec::u32(record, rec::layer::kCastCount);
    if (castRecords && fileData && count) {
        // The casts write their animated values into a copy of the file's data blocks, so
        // the loaded file (whose records the library trusts once checked) is never written,
        // however its blocks are laid out.
        const size_t bytes = static_cast<size_t>(count) * (is3D() ? rec::layer::kCastData3DSize : rec::layer::kCastData2DSize);
        castData_ = static_cast<uint8_t*>(allocateMemory(bytes));
        // If memory runs out here the layer has no casts, but its animation is still selected
        // below and its clock can run.
        if (castData_ && allocateArrays(count)) {
            std::memcpy(castData_, fileData, bytes);
            // buildRun uses castCount_ as its bound and hands out pointers into castData_, so both
            // have to be ready before it starts.
            castCount_ = count;
            Run roots = buildRun(0, nullptr, 1);
            firstRoot_ = roots.first;
            lastRoot_ = roots.last;
            prepareReferences();
            // Without memory for the cells the casts stay unbound and draw nothing.
            cells_ = allocateCells(cellCount_);
            // Cells come last because cellCount_ is the sum gathered by buildRun, known only once
            // the whole tree stands.
            if (cells_)
                handOutCells(firstRoot_.get(), 0);
        }
    }
    // selectAnimation reads the record without a null test, so an index outside the table must not
    // reach it.
    if (currentAnimation_ < animationCount())
        selectAnimation(currentAnimation_);
}

// Siblings are handled by the loop and only children by recursion, so the stack depth follows the
// depth of the tree and not the length of a run. If cast 0 has child 1 and sibling 2, and cast 1
// has sibling 3, the casts are built in the order 0, 1, 3, 2 and the returned run goes from 0 to
// 2.
Layer::Run Layer::buildRun(int32_t first, Cast* parent, int depth)
{
    Run run;
    const uint8_t* castRecords = rec::ptr(record_, rec::layer::kCasts);
    const size_t dataSize = is3D() ? rec::layer::kCastData3DSize : rec::layer::kCastData2DSize;
    // The layout check has refused indices out of range, casts reached twice and trees
    // deeper than the cap; the same conditions stop the build here, so no file can make
    // it loop or recurse without end.
    for (int32_t i = first; i >= 0 && static_cast<uint32_t>(i) < castCount_ && !casts_[i];) {
        const uint8_t* castRecord = castRecords + static_cast<size_t>(i) * rec::cast::kSize;
        Cast* cast = createCast(castRecord, castData_ + static_cast<size_t>(i) * dataSize, parent, this, data_, is3D());
        if (!cast)
            break; // out of memory: the rest of the run is left out
        cast->value = i;
        cast->bindTransform(transforms_);
        cellCount_ += cast->getCellCount();
        // The slot is filled before the children are built, so a child index that leads back to
        // this cast finds it taken and ends the run.
        casts_[i] = CastHandle(cast);
        if (run.last) {
            run.last->nextSibling = casts_[i];
            // The forward link is a counted handle but the backward one a plain pointer; two
            // handles would keep neighbouring casts alive through each other.
            cast->previousSibling = run.last.get();
        } else {
            run.first = casts_[i];
        }
        run.last = casts_[i];
        const int32_t child = rec::s16(castRecord, rec::cast::kFirstChild);
        // At the depth cap the cast itself is kept and its children are left out.
        if (child != -1 && depth < kMaxCastDepth) {
            Run children = buildRun(child, cast, depth + 1);
            cast->firstChild = children.first;
            cast->lastChild = children.last;
        }
        i = rec::s16(castRecord, rec::cast::kNextSibling);
    }
    return run;
}

LayerHandle Layer::clone(const LayerHandle& source)
{
    if (!source)
        return {};
    const Layer& from = *source;
    Layer* layer = newObjectWithRecordOf(from, rec::layer::kSize);
    if (!layer)
        return {};
    // The handle holds the new layer from here on, so the early return below also tears down a
    // partly allocated copy.
    LayerHandle handle(layer);
    layer->cellCount_ = from.cellCount_;
    layer->currentAnimation_ = from.currentAnimation_;
    layer->frame_ = from.frame_;
    layer->previousFrame_ = from.previousFrame_;
    layer->startFrame_ = from.startFrame_;
    layer->endFrame_ = from.endFrame_;
    layer->speed = from.speed;
    layer->trackTime_ = from.trackTime_;
    // Has to come before allocateArrays and allocateCells, which choose 2D or 3D elements by these
    // flags.
    layer->flags_ = from.flags_;
    layer->passCount_ = 0;
    // Forces the bound tracks to be applied at the first update, even those that motionInactive
    // would skip.
    layer->restarted_ = true;
    layer->paused = from.paused;
    layer->loop = from.loop;
    layer->keepLoop = from.keepLoop;
    layer->ended_ = from.ended_;
    layer->reverse = from.reverse;
    if (from.casts_ && from.castCount_) {
        if (!layer->allocateArrays(from.castCount_))
            return {};
        layer->castCount_ = from.castCount_;
        layer->cells_ = layer->allocateCells(layer->cellCount_);
        CastCloneTarget target;
        target.cursor = layer->casts_;
        target.end = layer->casts_ + layer->castCount_;
        target.transforms = layer->transforms_;
        target.cells = layer->cells_;
        cloneCastRun(from.firstRoot_.get(), &target, nullptr, layer->firstRoot_, layer->lastRoot_);
        for (Cast* root = layer->firstRoot_.get(); root; root = root->nextSibling.get())
            root->setLayer(layer);
        layer->prepareReferences();
    }
    // Finds the bindings again for the new transforms. selectAnimation would do that too, but it
    // would also reset the frame values just copied.
    layer->rebindCasts();
    return handle;
}

// Clears each pointer and count after freeing what it stood for, so nothing in the layer refers to
// memory that is gone.
void Layer::destroy()
{
    firstRoot_.release();
    lastRoot_.release();
    // Every cast's links go before any cast does, so no teardown runs down a chain of
    // links (and link cycles made at run time are broken too).
    for (uint32_t i = 0; casts_ && i < castCount_; ++i) {
        if (!casts_[i])
            continue;
        casts_[i]->firstChild.release();
        casts_[i]->lastChild.release();
        casts_[i]->nextSibling.release();
        casts_[i].release();
    }
    // The transforms, cells and data blocks are freed after the casts that were bound to them.
    deleteCountedArray(casts_);
    casts_ = nullptr;
    castCount_ = 0;
    // The array has to be deleted as the type it was created with, so is3D() must still give the
    // answer it gave in allocateArrays.
    if (is3D())
        deleteCountedArray(static_cast<Transform3D*>(transforms_));
    else
        deleteCountedArray(static_cast<Transform2D*>(transforms_));
    transforms_ = nullptr;
    freeCountedArray(cells_);
    cells_ = nullptr;
    cellCount_ = 0;
    freeMemory(castData_);
    castData_ = nullptr;
    if (ownsRecord_)
        freeMemory(const_cast<uint8_t*>(record_));
    record_ = nullptr;
    ownsRecord_ = false;
    if (data_)
        data_->release();
    data_ = nullptr;
    firstRoot_.release();
    lastRoot_.release();
}

// ---------------------------------------------------------------------------------------
// Animations

uint32_t Layer::animationCount() const
{
    // A missing record or a null table counts as zero animations, which lets the loops below run
    // without null tests of their own.
    return record_ && rec::ptr(record_, rec::layer::kAnimations) ? rec::u32(record_, rec::layer::kAnimationCount) : 0;
}

const uint8_t* Layer::animationRecord(uint32_t index) const
{
    if (index >= animationCount())
        return nullptr;
    return rec::ptr(record_, rec::layer::kAnimations) + static_cast<size_t>(index) * rec::animation::kSize;
}

namespace {

// The span of frames in which some track of a binding can still be active.
void summariseTracks(const uint8_t* binding, Transform& t)
{
    // Starts from an inverted, empty span that the first track replaces; a binding without tracks
    // keeps it. Tracks over 0 to 20 and 10 to 45 give 0 to 45.
    t.motionFirst = std::numeric_limits<float>::infinity();
    t.motionLast = -std::numeric_limits<float>::infinity();
    t.motionRepeats = false;
    const uint32_t count = rec::u16(binding, rec::animation::kBindingTrackCount);
    const uint8_t* tracks = rec::ptr(binding, rec::animation::kBindingTracks);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* track = tracks + static_cast<size_t>(i) * rec::track::kSize;
        t.motionFirst = std::min(t.motionFirst, static_cast<float>(rec::s32(track, rec::track::kFirst)));
        t.motionLast = std::max(t.motionLast, static_cast<float>(rec::s32(track, rec::track::kLast)));
        // One repeating track marks the whole binding, since the span alone would no longer tell
        // when it is finished.
        if ((rec::u32(track, rec::track::kFlags) & track::kRepeatMask) == track::kRepeat)
            t.motionRepeats = true;
    }
}

} // namespace

// Stores the matching binding's index in each transform, so the search over casts and bindings is
// not repeated every frame. The first binding with the cast's id wins; a cast without one keeps -1
// and is passed over by applyCurrentAnimation.
void Layer::rebindCasts()
{
    const uint8_t* animation = animationRecord(currentAnimation_);
    const uint8_t* bindings = animation ? rec::ptr(animation, rec::animation::kBindings) : nullptr;
    const uint32_t bindingCount = bindings ? rec::u32(animation, rec::animation::kBindingCount) : 0;
    for (uint32_t i = 0; casts_ && i < castCount_; ++i) {
        Cast* cast = casts_[i].get();
        Transform* t = cast ? cast->getTransform() : nullptr;
        if (!t)
            continue;
        t->motionBinding = -1;
        const uint32_t id = cast->getId();
        for (uint32_t b = 0; b < bindingCount; ++b) {
            const uint8_t* binding = bindings + static_cast<size_t>(b) * rec::animation::kBindingSize;
            if (rec::u16(binding, rec::animation::kBindingCastId) == id) {
                t->motionBinding = static_cast<int32_t>(b);
                summariseTracks(binding, *t);
                break;
            }
        }
    }
}

// The index must be below animationCount(), which all callers test first. It is stored before
// rebindCasts runs because that reads currentAnimation_.
void Layer::selectAnimation(uint32_t index)
{
    const uint8_t* animation = animationRecord(index);
    currentAnimation_ = index;
    rebindCasts();
    frame_ = previousFrame_ = startFrame_ = trackTime_ = 0.0f;
    passCount_ = 0;
    endFrame_ = static_cast<float>(rec::s32(animation, rec::animation::kEndFrame));
    restarted_ = true;
    ended_ = false;
    if (!keepLoop)
        loop = rec::u8(animation, rec::animation::kLoop) != 0;
}

bool Layer::playAnimationById(uint32_t id)
{
    for (uint32_t i = 0; i < animationCount(); ++i) {
        if (rec::u32(animationRecord(i), rec::animation::kId) == id) {
            selectAnimation(i);
            return true;
        }
    }
    return false;
}

bool Layer::playAnimationByName(const char* name)
{
    for (uint32_t i = 0; i < animationCount(); ++i) {
        if (rec::sameName(rec::str(animationRecord(i), rec::animation::kName), name)) {
            assetLookup(AssetLookupKind::Animation, getName(), name, -1, true);
            selectAnimation(i);
            return true;
        }
    }
    assetLookup(AssetLookupKind::Animation, getName(), name, -1, false);
    return false;
}

int32_t Layer::getAnimationId(const char* name, bool noteMiss) const
{
    for (uint32_t i = 0; i < animationCount(); ++i) {
        if (rec::sameName(rec::str(animationRecord(i), rec::animation::kName), name)) {
            assetLookup(AssetLookupKind::Animation, getName(), name, -1, true);
            return rec::s32(animationRecord(i), rec::animation::kId);
        }
    }
    if (noteMiss) assetLookup(AssetLookupKind::Animation, getName(), name, -1, false);
    return -1;
}

int32_t Layer::getCurrentAnimationId() const
{
    const uint8_t* animation = animationRecord(currentAnimation_);
    return animation ? rec::s32(animation, rec::animation::kId) : -1;
}

const char* Layer::getCurrentAnimationName() const
{
    const uint8_t* animation = animationRecord(currentAnimation_);
    return animation ? rec::str(animation, rec::animation::kName) : nullptr;
}

void Layer::setFrame(float frame)
{
    // Setting the previous frame as well leaves no interval between the two. The value is not
    // clamped to the animation's range.
    frame_ = previousFrame_ = trackTime_ = frame;
    restarted_ = true;
    ended_ = false;
}

void Layer::advanceClock(float dt)
{
    // With dt of 1/60 and speed 1 the step is one frame; speed 0.5 makes it half a frame.
    const float step = dt * kFramesPerSecond * speed;
    // A step that is not a number would leave the frame NaN for good.
    if (paused || dt == 0.0f || !std::isfinite(step))
        return;
    previousFrame_ = frame_;
    // Forward play runs from the start frame to the end frame, reverse play the other way:
    // `limit` is where a pass ends, `wrap` where a loop begins its next pass.
    const float limit = reverse ? startFrame_ : endFrame_;
    const float wrap = reverse ? endFrame_ : startFrame_;
    const float delta = reverse ? -step : step;
    frame_ += delta;
    trackTime_ += delta;
    // Landing exactly on the limit already ends the pass.
    if (reverse ? frame_ > limit : frame_ < limit)
        return;
    if (loop) {
        ++passCount_;
        if (endFrame_ <= startFrame_) {
            // An empty loop has nowhere to wrap to: it stays at its start.
            frame_ = trackTime_ = startFrame_;
            return;
        }
        // The overshoot is carried into the next pass: from 0 to 30, frame 29.5 plus a step of 1
        // gives 30.5, which wraps to 0.5. The track time takes the same shift.
        frame_ = frame_ - limit + wrap;
        trackTime_ = trackTime_ - limit + wrap;
        return;
    }
    // Only the frame stops: the track time runs on, so a repeating track keeps cycling
    // after the animation has ended (the others hold their end values anyway).
    frame_ = limit;
    ended_ = true;
    // The pass is counted on the update that reaches the limit; on later updates the previous
    // frame is already there and the count stays.
    if (reverse ? previousFrame_ > limit : previousFrame_ < limit)
        passCount_ = 1;
}

void Layer::applyCurrentAnimation()
{
    const uint8_t* animation = animationRecord(currentAnimation_);
    const uint8_t* bindings = animation ? rec::ptr(animation, rec::animation::kBindings) : nullptr;
    if (!bindings)
        return;
    for (uint32_t i = 0; i < castCount_; ++i) {
        Cast* cast = casts_[i].get();
        Transform* t = cast ? cast->getTransform() : nullptr;
        // After a restart the bound casts are written whatever their span says, so values left by
        // the former animation or frame are replaced.
        if (!t || t->motionBinding < 0 || (!restarted_ && t->motionInactive(trackTime_, previousFrame_, reverse)))
            continue;
        const uint8_t* binding = bindings + static_cast<size_t>(t->motionBinding) * rec::animation::kBindingSize;
        cast->applyAnimation(trackTime_, previousFrame_, restarted_, reverse, binding);
    }
}

// ---------------------------------------------------------------------------------------
// Frame

void Layer::update(float dt) { updateWith(dt, nullptr, transforms_, cells_); }

void Layer::updateWith(float dt, Cast* reference, Transform* transforms, void* cells)
{
    // While hidden the clock stands still and restarted_ stays set, so a restart asked for
    // meanwhile takes effect once the layer is shown.
    if (isHidden())
        return;
    advanceClock(dt);
    // A layer outside any scene has no screen to fit.
    if (scene_)
        scene_->updateScreenFit();
    applyCurrentAnimation();
    if (firstRoot_)
        firstRoot_->update(dt, reference, transforms, cells);
    // Cleared after the tracks have been applied, because applyCurrentAnimation reads it.
    restarted_ = false;
}

void Layer::draw(DrawInterface& drawInterface) { drawWith(drawInterface, nullptr, transforms_, cells_); }

void Layer::drawWith(DrawInterface& drawInterface, Cast* reference, Transform* transforms, void* cells)
{
    if (isHidden() || !firstRoot_)
        return;
    if (!is3D()) {
        drawInterface.beginLayer2D(flags_);
        firstRoot_->drawTree(drawInterface, transforms, cells);
        drawInterface.endLayer2D(flags_);
        return;
    }
    // A layer shown through a reference cast takes the camera of the scene that shows it;
    // otherwise its own scene's camera is used. With neither, a 3D layer draws nothing.
    const Scene* cameraScene = reference && reference->getScene() ? reference->getScene() : scene_;
    if (!cameraScene)
        return;
    drawInterface.beginLayer3D(cameraScene->camera(), flags_);
    firstRoot_->drawTree(drawInterface, transforms, cells);
    drawInterface.endLayer3D(flags_);
}

void Layer::prepareReferences()
{
    for (Cast* root = firstRoot_.get(); root; root = root->nextSibling.get())
        if (ReferenceCast* reference = asReferenceCast(root))
            reference->prepare();
}

void Layer::copyRootTransforms(Transform* transforms)
{
    for (Cast* root = firstRoot_.get(); root; root = root->nextSibling.get())
        root->copyTransform(root->getTransform(), transforms, true);
}

// ---------------------------------------------------------------------------------------
// Lookups

const char* Layer::getName() const { return record_ ? rec::str(record_, rec::layer::kName) : nullptr; }

Cast* Layer::castAt(uint32_t index) const { return casts_ && index < castCount_ ? casts_[index].get() : nullptr; }

CastHandle Layer::findCast(const char* name) const
{
    // Searches the slots and not the tree, and steps over slots left empty when the build stopped
    // early.
    for (uint32_t i = 0; casts_ && i < castCount_; ++i) {
        if (casts_[i] && rec::sameName(casts_[i]->getName(), name)) {
            assetLookup(AssetLookupKind::Cast, getName(), name, -1, true);
            return casts_[i];
        }
    }
    assetLookup(AssetLookupKind::Cast, getName(), name, -1, false);
    return {};
}

CastIterator Layer::castsBegin() const { return CastIterator(firstRoot_, lastRoot_, firstRoot_); }

CastIterator Layer::castsEnd() const { return CastIterator(firstRoot_, lastRoot_, CastHandle()); }

} // namespace Flitmark
