/*
 * Provides the behaviour that the nodes of a cast tree share: ownership, property access,
 * animation, the update and draw walks, lookup and cloning. Animation and setters write into the
 * cast data and leave stale bits on the cast's Transform. The update walk then works from those
 * bits, visiting a parent before its children so that inherited values are settled first.
 * Kind-specific work such as cells, width and crop goes through hooks whose base versions do
 * almost nothing. Children and following siblings are held by counted handles, while layer and
 * parent are plain pointers that must outlive their use.
 */
#include "graphic/Flitmark/Cast.h"

#include <cstring>

#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Effect.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/ReferenceCast.h"
#include "graphic/Flitmark/SliceCast.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Track.h"
#include "graphic/Flitmark/Transform.h"

namespace Flitmark {

namespace {

// Drop a handle to a run of casts without recursing along the run: a cast whose only
// holder is its predecessor hands its own successor to the loop before it goes, so a run
// of any length is freed one cast at a time.
void releaseRun(CastHandle& head)
{
    CastHandle next = static_cast<CastHandle&&>(head);
    // A count of 1 means this handle is the only holder. A cast that someone else also holds ends
    // the loop and keeps the rest of its run.
    while (next && next->refCount() == 1) {
        // The successor is taken out first. Otherwise the destructor would free it from inside,
        // and a long run would nest one destructor in another.
        CastHandle after = static_cast<CastHandle&&>(next->nextSibling);
        next.release();
        next = static_cast<CastHandle&&>(after);
    }
}

} // namespace

// flags starts as a copy of the record's flags and changes at run time without touching the
// record. The file reference keeps the buffer behind record and data loaded.
Cast::Cast(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData,
           bool family3D)
    : castData(data), record(castRecord), layer(owner), parent(parentCast), file(fileData), is3D(family3D)
{
    flags = record ? rec::u32(record, rec::cast::kFlags) : 0;
    if (file)
        file->addRef();
}

// Carries over only the flags and the family. cloneCast adds the record, and cloneCastRun adds the
// parent and sibling links.
Cast::Cast(const Cast& source) : Base(), flags(source.flags), is3D(source.is3D) {}

Cast::~Cast()
{
    if (blur)
        blur->release();
    if (reflect)
        reflect->release();
    blur = nullptr;
    reflect = nullptr;
    BinaryData* fileData = file;
    file = nullptr;
    if (fileData)
        fileData->release();
    // lastChild is a second reference to the final child. Dropping it first lets that child reach
    // a count of 1, so the loop can free it like the others.
    lastChild.release();
    releaseRun(firstChild);
    releaseRun(nextSibling);
}

void Cast::release()
{
    if (--refCount_ != 0)
        return;
    // The base destructor does not free a copied record, so it has to go here.
    if (ownsRecordCopy)
        freeOwnedData();
    // The block starts at the most derived object, whichever base this is reached through.
    void* block = dynamic_cast<void*>(this);
    // The block address was worked out beforehand because dynamic_cast needs a living object. The
    // destructor runs in place, and the memory then goes back to the library allocator rather than
    // to delete.
    this->~Cast();
    freeMemory(block);
}

// May be called repeatedly. Afterwards the record is null, so getName, getId and getKindData
// return their empty values.
void Cast::freeOwnedData()
{
    if (ownsRecordCopy)
        freeMemory(const_cast<uint8_t*>(record));
    record = nullptr;
    ownsRecordCopy = false;
}

// Gives the cast a private record it may alter. A source without a record counts as success, and
// false means that memory ran out.
bool Cast::copyRecordFrom(const Cast& source)
{
    if (!source.record)
        return true;
    auto* copy = static_cast<uint8_t*>(allocateMemory(rec::cast::kSize));
    if (!copy)
        return false;
    std::memcpy(copy, source.record, rec::cast::kSize);
    // If this cast has kind data of its own, its record must point at that and not at the
    // source's. The other pointers in the record are copied unchanged.
    if (const uint8_t* kindData = ownedKindData())
        rec::putU64(copy, rec::cast::kKindData, reinterpret_cast<uintptr_t>(kindData));
    record = copy;
    ownsRecordCopy = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Colour and display

uint32_t Cast::getColor() const { return transform ? transform->getColor() : 0; }

uint32_t Cast::getWorldColor() const { return transform ? transform->worldColor : 0; }

// The unchanged flag is cleared even if the colour turns out to be the same, but the stale bit is
// set only for a real change. The world colour follows when updateColors next handles that bit.
void Cast::setColor(uint32_t color)
{
    flags &= ~castflag::kColorUnchanged;
    if (!transform || !transform->castData || transform->getColor() == color)
        return;
    rec::putU32(transform->castData, rec::castdata::kColor, color);
    transform->setStale(stale::kColor);
}

uint32_t Cast::getIllumination() const { return transform ? transform->getIllumination() : 0; }

uint32_t Cast::getWorldIllumination() const { return transform ? transform->worldIllumination : 0; }

// Works like setColor, with its own flag and stale bit.
void Cast::setIllumination(uint32_t color)
{
    flags &= ~castflag::kIlluminationUnchanged;
    if (!transform || !transform->castData || transform->getIllumination() == color)
        return;
    rec::putU32(transform->castData, rec::castdata::kIllumination, color);
    transform->setStale(stale::kIllumination);
}

bool Cast::isDisplayed() const
{
    return transform && transform->castData && rec::u8(transform->castData, rec::castdata::kDisplay) != 0;
}

bool Cast::isWorldDisplayed() const { return transform && transform->worldDisplay != 0; }

// Sets no stale bit, because updateColors works out the world display on every call.
void Cast::setDisplayed(bool displayed)
{
    if (transform && transform->castData)
        transform->castData[rec::castdata::kDisplay] = displayed ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Track values

// A value track evaluated into a 4-byte property. The track's kind may be wider or
// narrower than the property: the value goes through a scratch word that starts as the
// property's current bytes, and only four bytes go back, so a mismatched track can never
// write past its property.
void evaluateTrackWord(float time, const uint8_t* track, uint8_t* field)
{
    uint8_t scratch[8] = {};
    std::memcpy(scratch, field, 4);
    evaluateTrack(time, track, scratch);
    std::memcpy(field, scratch, 4);
}

// A colour channel is evaluated as a fraction of 255 and stored clamped.
void evaluateTrackChannel(float time, const uint8_t* track, uint8_t* channel)
{
    float value = static_cast<float>(*channel) / 255.0f;
    uint8_t scratch[8] = {};
    std::memcpy(scratch, &value, 4);
    evaluateTrack(time, track, scratch);
    std::memcpy(&value, scratch, 4);
    // The negated test also turns NaN into 0, which matters because converting NaN to an integer
    // is undefined. The result is truncated: 0.5 becomes 127.5 and is stored as 127.
    if (!(value > 0.0f))
        value = 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    *channel = static_cast<uint8_t>(value * 255.0f);
}

namespace {

// The corner of a vertex-colour track, in the order the track ids name them.
constexpr int kTrackCorner[4] = {0, 2, 1, 3};

} // namespace

// Applies the tracks one by one in stored order, so if two drive the same property the later one
// wins. With force every track is applied, otherwise only those isTrackActive accepts for this
// time step.
void Cast::applyAnimation(float time, float previousFrame, bool force, bool backwards, const uint8_t* binding)
{
    if (!binding || !castData || !transform)
        return;
    const uint32_t count = rec::u16(binding, rec::animation::kBindingTrackCount);
    const uint8_t* tracks = rec::ptr(binding, rec::animation::kBindingTracks);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* track = tracks + static_cast<size_t>(i) * rec::track::kSize;
        if (force || isTrackActive(track, time, previousFrame, backwards))
            applyTrack(time, track);
    }
}

// Writes one track's value into the cast data, marks what has to be recomputed and clears the
// matching unchanged flag. It relies on castData and transform being set, which applyAnimation
// checks beforehand. An id outside the handled ranges is ignored.
void Cast::applyTrack(float time, const uint8_t* track)
{
    using namespace rec::castdata;
    const uint16_t id = rec::u16(track, rec::track::kProperty);
    Transform& t = *transform;
    // Offsets of the geometric properties 0 to 8 in each family; 0 = ignored.
    static constexpr size_t k2D[9] = {kPositionX, kPositionY, 0, 0, 0, kRotation2D, kScaleX2D, kScaleY2D, 0};
    // Rotation and scale are three consecutive 4-byte values here. Id 7 lands on kScale3D + 4,
    // while in the 2D table it lands on kScaleY2D.
    static constexpr size_t k3D[9] = {kPositionX, kPositionY, kPositionZ, kRotation3D, kRotation3D + 4,
                                      kRotation3D + 8, kScale3D, kScale3D + 4, kScale3D + 8};
    if (id <= property::kScaleZ) {
        const size_t offset = is3D ? k3D[id] : k2D[id];
        // Zero marks a property the family lacks, such as id 2 (position z) on a 2D cast.
        if (offset == 0)
            return;
        evaluateTrackWord(time, track, castData + offset);
        t.setStale(stale::kMatrix);
        // The ids run in groups of three: 0 to 2 position, 3 to 5 rotation, 6 to 8 scale. Only the
        // flag of the group that changed is cleared.
        flags &= id <= property::kPositionZ   ? ~castflag::kPositionUnchanged
                 : id <= property::kRotationZ ? ~castflag::kNoRotation
                                              : ~castflag::kNoScale;
        return;
    }
    switch (id) {
    case property::kColor:
        evaluateTrackWord(time, track, castData + kColor);
        t.setStale(stale::kColor);
        flags &= ~castflag::kColorUnchanged;
        return;
    case property::kDisplay:
        evaluateTrackWord(time, track, castData + kDisplay);
        return;
    case property::kWidth:
        // A hook for kinds that have a size; the base version ignores the track. The stale bit is
        // set either way.
        applyWidthTrack(time, track);
        t.setStale(stale::kCellPositions);
        return;
    case property::kHeight:
        applyHeightTrack(time, track);
        t.setStale(stale::kCellPositions);
        return;
    case property::kCrop0:
        applyCrop0Track(time, track);
        t.setStale(stale::kCellTexture);
        return;
    case property::kCrop1:
        applyCrop1Track(time, track);
        t.setStale(stale::kCellTexture);
        return;
    case property::kIllumination:
        evaluateTrackWord(time, track, castData + kIllumination);
        t.setStale(stale::kIllumination);
        flags &= ~castflag::kIlluminationUnchanged;
        return;
    default:
        break;
    }
    // The -1 asks for the whole colour of a corner, where the channel form further down passes 0
    // to 3. Cells are marked only if the hook reports that it applied the value.
    if (id >= property::kVertexColorFirst && id <= property::kVertexColorLast) {
        if (applyVertexColorTrack(time, track, kTrackCorner[id - property::kVertexColorFirst], -1))
            t.setStale(stale::kCellVertexColors);
        flags &= ~castflag::kVertexColorsUnchanged;
    } else if (id >= property::kColorChannelFirst && id <= property::kColorChannelLast) {
        // Each channel is one byte of the colour word, so the id's distance from the first channel
        // is the byte offset.
        evaluateTrackChannel(time, track, castData + kColor + (id - property::kColorChannelFirst));
        t.setStale(stale::kColor);
        flags &= ~castflag::kColorUnchanged;
    } else if (id >= property::kVertexChannelFirst && id <= property::kVertexChannelLast) {
        // There are four channels per corner. With n = 6, 6 / 4 = 1 selects corner 2 through the
        // table and 6 % 4 = 2 selects the channel.
        const int n = id - property::kVertexChannelFirst;
        if (applyVertexColorTrack(time, track, kTrackCorner[n / 4], n % 4))
            t.setStale(stale::kCellVertexColors);
        flags &= ~castflag::kVertexColorsUnchanged;
    } else if (id >= property::kIlluminationChannelFirst && id <= property::kIlluminationChannelLast) {
        evaluateTrackChannel(time, track, castData + kIllumination + (id - property::kIlluminationChannelFirst));
        t.setStale(stale::kIllumination);
        flags &= ~castflag::kIlluminationUnchanged;
    }
}

void Cast::applyWidthTrack(float, const uint8_t*) {}
void Cast::applyHeightTrack(float, const uint8_t*) {}
void Cast::applyCrop0Track(float, const uint8_t*) {}
void Cast::applyCrop1Track(float, const uint8_t*) {}
bool Cast::applyVertexColorTrack(float, const uint8_t*, int, int) { return false; }

// ---------------------------------------------------------------------------------------
// Update pass

void Cast::updateCells(bool, Transform* transforms, void*)
{
    // There are no cells to rebuild, but the bits must still be cleared or update would call this
    // again on every pass.
    if (Transform* t = transformAt(transforms))
        t->clearCellStale();
}

void Cast::update(float dt, Cast* reference, Transform* transforms, void* cells)
{
    // Siblings in a loop, children by recursion: a run of any length costs no stack, and
    // the depth of a tree is bounded when the layout is read.
    for (Cast* cast = this; cast; cast = cast->nextSibling.get()) {
        // Runs before the cell test so that cell bits set during the transform update are handled
        // in the same pass. It also runs before the children, which read this cast's world values.
        cast->updateTransform(reference, transforms, cells);
        Transform* t = cast->transformAt(transforms);
        bool cellsChanged = false;
        if (t && t->anyCellStale()) {
            cast->updateCells(false, transforms, cells);
            cellsChanged = true;
        }
        // Every pass feeds the effects, a pass for a reference cast's instance as well; they
        // record the cast's own cells.
        if (cast->blur || cast->reflect)
            cast->feedEffects(dt, cellsChanged);
        if (cast->firstChild)
            cast->firstChild->update(dt, reference, transforms, cells);
    }
}

// The blur records on every pass, changed or not, because it depends on elapsed time, and it stops
// while the layer is paused. The reflection ignores the pause and is rebuilt only when the cells
// changed.
void Cast::feedEffects(float dt, bool cellsChanged)
{
    const void* own = getCells();
    if (blur && !(layer && layer->paused)) {
        blur->setHidden(!isWorldDisplayed());
        blur->recordCells(own, dt, cellsChanged);
    }
    if (reflect) {
        reflect->setHidden(!isWorldDisplayed());
        if (cellsChanged)
            reflect->rebuildCells(own);
    }
}

void Cast::drawEffects(DrawInterface& drawInterface, TextureList* const* textureLists)
{
    if (blur)
        blur->drawTrail(drawInterface, textureLists);
    if (reflect)
        reflect->drawReflection(drawInterface, textureLists);
}

// Brings a single cast up to date outside the normal walk. Ancestors are refreshed first, from the
// root downwards, because each cast builds on its parent's transform. A cast without a layer has
// no transform array to work in and is left alone.
void Cast::refreshTransform()
{
    if (!layer)
        return;
    refreshParentTransform();
    updateTransform(nullptr, layer->transforms(), layer->cells());
}

void Cast::refreshParentTransform()
{
    if (parent)
        parent->refreshTransform();
}

// Marks direct children only. Deeper levels are reached when each marked child is updated and
// marks its own children in turn. A withFlag of 0 marks every child, otherwise only those carrying
// one of its bits.
void Cast::markChildren(uint32_t bit, uint32_t withFlag, Transform* transforms)
{
    for (Cast* child = firstChild.get(); child; child = child->nextSibling.get()) {
        if (withFlag && !(child->flags & withFlag))
            continue;
        if (Transform* t = child->transformAt(transforms))
            t->setStale(bit);
    }
}

// Derives world colour, illumination and display from the cast's own values and from the base
// transform b. A null b means there is nothing to inherit from, whatever the flags say.
void Cast::updateColors(Transform& t, const Transform* b, Transform* transforms)
{
    if (t.isStale(stale::kColor)) {
        if ((flags & castflag::kInheritColor) && b)
            t.setWorldColor(b->worldColor);
        else
            t.resetWorldColor();
        // The children must be marked before this bit is cleared and before the walk reaches them,
        // so that a colour change travels down the tree in one pass.
        markChildren(stale::kColor, castflag::kInheritColor, transforms);
        t.clearStale(stale::kColor);
    }
    if (t.isStale(stale::kIllumination)) {
        if ((flags & castflag::kInheritIllumination) && b)
            t.setWorldIllumination(b->worldIllumination);
        else
            t.resetWorldIllumination();
        markChildren(stale::kIllumination, castflag::kInheritIllumination, transforms);
        t.clearStale(stale::kIllumination);
    }
    // Display has no stale bit and is worked out on every call. A cast that inherits display shows
    // only if both it and its base do.
    bool displayed = t.castData && rec::u32(t.castData, rec::castdata::kDisplay) != 0;
    if ((flags & castflag::kInheritDisplay) && b)
        displayed = displayed && b->worldDisplay != 0;
    t.setWorldDisplay(displayed ? 1 : 0);
}

void Cast::draw(DrawInterface&, Transform*, void*) {}

// Draws each cast, then its whole subtree, then the next sibling. A cast whose draw does nothing
// still has its children drawn.
void Cast::drawTree(DrawInterface& drawInterface, Transform* transforms, void* cells)
{
    for (Cast* cast = this; cast; cast = cast->nextSibling.get()) {
        cast->draw(drawInterface, transforms, cells);
        if (cast->firstChild)
            cast->firstChild->drawTree(drawInterface, transforms, cells);
    }
}

// ---------------------------------------------------------------------------------------
// Transforms and cells

void Cast::setTransformStale(uint32_t bit)
{
    if (transform) transform->setStale(bit);
}

// Points the cast at its own element of the array and ties that element to the cast data. If there
// is no element, the cast is left without a transform.
void Cast::bindTransform(Transform* transforms)
{
    transform = transformAt(transforms);
    if (transform)
        transform->bind(castData, this);
}

// Copies source into this cast's element of transforms and returns the copied cast data. With keep
// the cast goes on using its present transform and data; without it the cast moves over to the
// copy. Null means nothing was copied, which includes the case where source already is that
// element.
uint8_t* Cast::copyTransform(const Transform* source, Transform* transforms, bool keep)
{
    Transform* element = transforms ? transformAt(transforms) : nullptr;
    if (!source || !element || element == source)
        return nullptr;
    uint8_t* copy = element->copyTransform(*source, this);
    if (copy && !keep) {
        transform = element;
        castData = copy;
    }
    return copy;
}

void Cast::bindCells(void*, uint32_t) {}

void Cast::copyCells(const void*, void*, uint32_t) {}

Vec2 Cast::anchorOffset(uint32_t) const { return {}; }

// A cast with a parent builds on the parent's transform, even in a pass for a reference. A root
// cast builds on the reference's transform, or on nothing when there is no reference.
Transform* Cast::baseTransformFor(Cast* reference, Transform& t) const
{
    Transform* base = nullptr;
    if (reference) {
        // A pass for a reference recomputes everything, whatever bits were left from earlier
        // passes.
        t.setAllStale();
        base = reference->getTransform();
    }
    if (parent)
        base = parent->getTransform();
    return base;
}

// Anchor cell 0 means no anchor, which gives a zero offset just as a missing parent does.
Vec2 Cast::parentAnchorOffset() const
{
    const uint32_t anchor = getAnchorCell();
    return parent && anchor ? parent->anchorOffset(anchor) : Vec2{};
}

// ---------------------------------------------------------------------------------------
// Record and tree

const char* Cast::getName() const { return record ? rec::str(record, rec::cast::kName) : nullptr; }

uint32_t Cast::getId() const { return record ? rec::u32(record, rec::cast::kId) : 0; }

const uint8_t* Cast::getKindData() const { return record ? rec::ptr(record, rec::cast::kKindData) : nullptr; }

// The block holds an entry count at offset 0 and a pointer to the entries at offset 8. The first
// entry with a matching name wins, and null means that none matched.
const uint8_t* Cast::findUserData(const char* name) const
{
    const uint8_t* block = record ? rec::ptr(record, rec::cast::kUserData) : nullptr;
    if (!block)
        return nullptr;
    const uint32_t count = rec::u32(block, 0);
    const uint8_t* entries = rec::ptr(block, 8);
    for (uint32_t i = 0; i < count && entries; ++i) {
        const uint8_t* entry = entries + static_cast<size_t>(i) * rec::cast::kUserEntrySize;
        if (rec::sameName(rec::str(entry, rec::cast::kUserEntryName), name))
            return rec::ptr(entry, rec::cast::kUserEntryValue);
    }
    return nullptr;
}

// Only the low byte counts, so 0x100 shows the cast and 0x101 hides it.
void Cast::setHidden(uint32_t hidden)
{
    if (hidden & 0xffu)
        flags |= castflag::kHidden;
    else
        flags &= ~castflag::kHidden;
}

CastIterator Cast::childrenBegin() const { return CastIterator(firstChild, lastChild, firstChild); }

// The end iterator has an empty current cast, the state next() reaches after the last child.
CastIterator Cast::childrenEnd() const { return CastIterator(firstChild, lastChild, CastHandle()); }

// Only image and slice casts store an effect word; every other kind reports 0.
uint32_t Cast::getEffectKind() const
{
    const uint8_t* data = getKindData();
    if (!data)
        return 0;
    if (getKind() == rec::cast::kImage)
        return rec::u32(data, rec::image::kEffect) & rec::effect::kKindMask;
    if (getKind() == rec::cast::kSlice)
        return rec::u32(data, rec::slice::kEffect) & rec::effect::kKindMask;
    return 0;
}

Scene* Cast::getScene() const { return layer ? layer->scene() : nullptr; }

const TextureListTable* Cast::getTextureLists() const
{
    const Scene* scene = getScene();
    const Project* project = scene ? scene->project() : nullptr;
    if (!project || !project->textureLists().lists)
        return nullptr;
    return &project->textureLists();
}

TextureList* Cast::getTextureList(uint32_t index) const
{
    // An index past the table gives null, as does a cast with no route to a project, so callers
    // must expect null.
    const TextureListTable* table = getTextureLists();
    return table && index < table->count ? table->lists[index] : nullptr;
}

CastHandle Cast::lastSibling(Cast* cast)
{
    while (cast && cast->nextSibling)
        cast = cast->nextSibling.get();
    return CastHandle(cast);
}

// Covers this cast and everything below it, but not its own siblings.
void Cast::setLayer(Layer* owner)
{
    layer = owner;
    for (Cast* child = firstChild.get(); child; child = child->nextSibling.get())
        child->setLayer(owner);
}

// ---------------------------------------------------------------------------------------
// Building and copying

Cast* createCast(const uint8_t* castRecord, uint8_t* castData, Cast* parent, Layer* layer, BinaryData* file,
                 bool is3D)
{
    // The kind is a bit field inside the record's flags, and a missing record counts as kind 0.
    // Whichever class is chosen, the result is null when the allocation fails.
    const uint32_t kind = castRecord ? rec::u32(castRecord, rec::cast::kFlags) & rec::cast::kKindMask : 0;
    if (kind == rec::cast::kImage) {
        if (is3D)
            return newObject<ImageCast3D>(castRecord, castData, parent, layer, file);
        return newObject<ImageCast2D>(castRecord, castData, parent, layer, file);
    }
    if (kind == rec::cast::kSlice) {
        if (is3D)
            return newObject<SliceCast3D>(castRecord, castData, parent, layer, file);
        return newObject<SliceCast2D>(castRecord, castData, parent, layer, file);
    }
    if (kind == rec::cast::kReference) {
        if (is3D)
            return newObject<ReferenceCast3D>(castRecord, castData, parent, layer, file);
        return newObject<ReferenceCast2D>(castRecord, castData, parent, layer, file);
    }
    // Kinds without a class of their own yet are built as plain casts of the layer's family.
    if (is3D)
        return newObject<Cast3D>(castRecord, castData, parent, layer, file);
    return newObject<Cast2D>(castRecord, castData, parent, layer, file);
}

// Copies one cast without its children, siblings or layer. The object is made first because
// copyRecordFrom asks the new cast for its own kind data. If the record cannot be copied, the
// half-made cast is dropped and the handle is empty.
CastHandle cloneCast(const Cast* source)
{
    if (!source)
        return {};
    CastHandle copy(source->newCopy());
    if (copy && !copy->copyRecordFrom(*source))
        copy.release();
    return copy;
}

// Copies a cast and its subtree, but not its following siblings. With a target the copies are also
// listed there and given transforms and cells; without one, only the casts and their links are
// made.
CastHandle cloneCastTree(const Cast* source, CastCloneTarget* target)
{
    CastHandle copy = cloneCast(source);
    if (!copy)
        return {};
    // Once the target's list is full, further casts are still cloned but get no entry, index,
    // transform or cells from it.
    if (target && target->cursor && target->cursor != target->end) {
        *target->cursor = copy;
        // Indexes follow visiting order, parent first. Counting from 0, a cast A with children B
        // and C gives A 0, B 1 and C 2.
        copy->value = static_cast<int32_t>(target->castCounter++);
        if (target->transforms)
            copy->copyTransform(source->getTransform(), target->transforms, false);
        if (target->cells && source->getCells())
            copy->copyCells(source->getCells(), target->cells, target->cellCounter);
        // Advances even when no cells were copied, so each cast keeps its place in the cell array.
        // Casts of 1, 3 and 2 cells start at 0, 1 and 4.
        target->cellCounter += copy->getCellCount();
        ++target->cursor;
    }
    cloneCastChildren(source->firstChild.get(), target, copy.get());
    return copy;
}

// Clones a cast and all siblings after it, links the copies both ways and hands back the two ends.
// Both handles are emptied first, so they stay empty if nothing could be copied.
void cloneCastRun(const Cast* first, CastCloneTarget* target, Cast* parent, CastHandle& firstCopy,
                  CastHandle& lastCopy)
{
    firstCopy.release();
    lastCopy.release();
    for (const Cast* source = first; source; source = source->nextSibling.get()) {
        CastHandle copy = cloneCastTree(source, target);
        if (!copy)
            continue; // out of memory: that cast (and its subtree) is left out
        copy->parent = parent;
        // Each copy is linked to the last one that succeeded, so a cast left out leaves no gap in
        // the chain.
        if (lastCopy) {
            copy->previousSibling = lastCopy.get();
            lastCopy->nextSibling = copy;
        } else {
            firstCopy = copy;
        }
        lastCopy = copy;
    }
}

// The copies replace whatever children parent had. With no source children, parent is left as it
// is.
void cloneCastChildren(const Cast* first, CastCloneTarget* target, Cast* parent)
{
    if (!parent || !first)
        return;
    cloneCastRun(first, target, parent, parent->firstChild, parent->lastChild);
}

void CastIterator::next()
{
    // Stops at the given last cast even if it has a further sibling, and calling it again at the
    // end changes nothing.
    if (!current_ || current_ == last_) {
        current_.release();
        return;
    }
    // The successor is held in a local handle first, because assigning to current_ may free the
    // cast that nextSibling belongs to.
    CastHandle following = current_->nextSibling;
    current_ = following;
}

} // namespace Flitmark
