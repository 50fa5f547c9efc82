#pragma once

#include <cstdint>

#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Geometry.h"
#include "graphic/Flitmark/Handle.h"

// A cast is one node of a layer's drawing tree: a positioned, coloured element built from
// a cast record of the layout. This is what every cast shares: its place in the tree and
// its lifetime, its record and data block, the track values it takes each frame, and the
// update pass that makes its world values current. The 2D and 3D families (Cast2D,
// Cast3D) add the matrix work.
//
// Transform and cell arrays: a layer keeps one transform (and a run of draw cells) per
// cast, indexed like its casts. The per-frame operations take such arrays so that one
// layer's casts can be updated into another owner's arrays; null means each cast's own.

namespace Flitmark {

class BinaryData;
class Blur;
class CastIterator;
class DrawInterface;
class Layer;
class Reflect;
class Scene;
class TextureList;
class Transform;
struct TextureListTable;

// Bits of the cast flags word (copied from the record when the cast is built).
namespace castflag {
constexpr uint32_t kKindMask = 0xf;
constexpr uint32_t kInheritColor = 0x20;
constexpr uint32_t kInheritDisplay = 0x40;
constexpr uint32_t kInheritIllumination = 0x80;
constexpr uint32_t kPositionUnchanged = 0x100;
constexpr uint32_t kNoRotation = 0x200;
constexpr uint32_t kNoScale = 0x400;
constexpr uint32_t kHidden = 0x1000;
constexpr int kParentModeShift = 16;
constexpr uint32_t kParentModeMask = 0x7;
constexpr int kAnchorShift = 19;
constexpr uint32_t kAnchorMask = 0xf;
constexpr uint32_t kColorUnchanged = 0x1000000;
constexpr uint32_t kVertexColorsUnchanged = 0x2000000;
constexpr uint32_t kIlluminationUnchanged = 0x4000000;
} // namespace castflag

// Track property ids: what a track of an animation writes into a cast.
namespace property {
constexpr uint16_t kPositionX = 0, kPositionY = 1, kPositionZ = 2, kRotationX = 3, kRotationY = 4;
constexpr uint16_t kRotationZ = 5, kScaleX = 6, kScaleY = 7, kScaleZ = 8, kColor = 9, kDisplay = 10;
constexpr uint16_t kWidth = 11, kHeight = 12, kVertexColorFirst = 13, kVertexColorLast = 16;
constexpr uint16_t kCrop0 = 17, kCrop1 = 18, kIllumination = 20, kColorChannelFirst = 21;
constexpr uint16_t kColorChannelLast = 24, kVertexChannelFirst = 25, kVertexChannelLast = 40;
constexpr uint16_t kIlluminationChannelFirst = 41, kIlluminationChannelLast = 44;
} // namespace property

class Cast : public Base {
public:
    virtual ~Cast();
    Cast& operator=(const Cast&) = delete;

    void addRef() { ++refCount_; }
    // Drops one reference. At 0: a private copy of the record is freed first, then the
    // cast is destroyed through its virtual destructor and its memory freed.
    void release();
    int32_t refCount() const { return refCount_; }

    // Free the private copy of the cast record (and of its kind data, in the kinds).
    virtual void freeOwnedData();

    // --- Colour and display (of the data block bound to the transform) ---
    virtual uint32_t getColor() const;
    virtual uint32_t getWorldColor() const;
    virtual void setColor(uint32_t color);
    virtual uint32_t getIllumination() const;
    virtual uint32_t getWorldIllumination() const;
    virtual void setIllumination(uint32_t color);
    virtual bool isDisplayed() const;
    virtual bool isWorldDisplayed() const;
    // Takes effect at the next update.
    virtual void setDisplayed(bool displayed);

    // --- Per frame ---
    // Write the values of a motion binding's tracks (those active between the previous
    // frame and `time`, or all of them with `force`) into the cast's data block.
    virtual void applyAnimation(float time, float previousFrame, bool force, bool backwards, const uint8_t* binding);
    // Rebuild the draw cells; plain casts have none and only clear the cell-stale bits.
    virtual void updateCells(bool force, Transform* transforms, void* cells);
    // The update pass over this cast, its subtree and its following siblings: a cast
    // before its children, a whole subtree before the next sibling.
    virtual void update(float dt, Cast* reference, Transform* transforms, void* cells);
    // Make the world values current now, parents first (a cast without layer: nothing).
    virtual void refreshTransform();
    virtual void refreshParentTransform();
    // Recompute the stale world values of this cast only.
    virtual void updateTransform(Cast* reference, Transform* transforms, void* cells) = 0;
    virtual void draw(DrawInterface& drawInterface, Transform* transforms, void* cells);
    Transform* getTransform() const { return transform; }
    // Mark one item of the cast's own transform stale (a `stale::` bit), so the next update
    // pass recomputes it; nothing before the transform is bound.
    void setTransformStale(uint32_t bit);
    // The kinds with cells take these track values; plain casts ignore them.
    virtual void applyWidthTrack(float time, const uint8_t* track);
    virtual void applyHeightTrack(float time, const uint8_t* track);
    virtual void applyCrop0Track(float time, const uint8_t* track);
    virtual void applyCrop1Track(float time, const uint8_t* track);
    // A vertex-colour track value (corner 0 top-left, 1 bottom-left, 2 top-right, 3
    // bottom-right; channel -1 for the whole colour); true when something was written.
    virtual bool applyVertexColorTrack(float time, const uint8_t* track, int corner, int channel);
    virtual uint32_t getCellCount() const { return 0; }
    // This cast's element of a transform array (its own transform for null).
    virtual Transform* transformAt(Transform* transforms) const = 0;
    // The cast's transform becomes the element at its index, bound to its data block.
    void bindTransform(Transform* transforms);
    // The element at the cast's index gets a private copy of the source transform's data
    // block; unless `keep`, the cast then uses that element and that copy. Returns the
    // copy (null when it cannot be made).
    uint8_t* copyTransform(const Transform* source, Transform* transforms, bool keep);
    virtual void bindCells(void* cells, uint32_t firstIndex);
    virtual void copyCells(const void* sourceCells, void* cells, uint32_t firstIndex);
    virtual const void* getCells() const { return nullptr; }
    // Keep a texture object in the cast's cells (image and slice casts); nothing reads it.
    virtual void setCellTexture(void*) {}
    virtual void clearCellTexture() {}
    // Where a child anchored to cell `anchorCell` - 1 of this cast sits; (0, 0) for casts
    // without cells to anchor to.
    virtual Vec2 anchorOffset(uint32_t anchorCell) const;

    // --- Record and tree ---
    const char* getName() const;
    uint32_t getId() const;
    const uint8_t* getKindData() const;
    uint32_t getKind() const { return flags & castflag::kKindMask; }
    // The value of the first user data entry with this name (read it with rec::u32), or null.
    const uint8_t* findUserData(const char* name) const;
    // Only the low byte of the argument counts.
    void setHidden(uint32_t hidden);
    bool isHidden() const { return (flags & castflag::kHidden) != 0; }
    CastIterator childrenBegin() const;
    CastIterator childrenEnd() const;
    uint32_t getAnchorCell() const { return (flags >> castflag::kAnchorShift) & castflag::kAnchorMask; }
    uint32_t getParentMode() const { return (flags >> castflag::kParentModeShift) & castflag::kParentModeMask; }
    uint32_t getEffectKind() const;
    Scene* getScene() const;
    const TextureListTable* getTextureLists() const;
    TextureList* getTextureList(uint32_t index) const;
    // The last cast of the run that starts at `cast` (empty for null).
    static CastHandle lastSibling(Cast* cast);
    // The layer of this cast and of all its descendants.
    void setLayer(Layer* owner);
    // Draw this cast and its following siblings, each before its children.
    void drawTree(DrawInterface& drawInterface, Transform* transforms, void* cells);

    // A new cast of the same family and kind with the copy rules of cloneCast (no record
    // yet); null when it cannot be allocated.
    virtual Cast* newCopy() const = 0;
    // Give a copy its private copy of the source's record; false when out of memory. The
    // copied record names the copy's own kind data when the copy has one.
    bool copyRecordFrom(const Cast& source);
    // The private copy of the kind data that a cast copy owns, or null.
    virtual const uint8_t* ownedKindData() const { return nullptr; }

    // Hand the blur its trail and the reflection its mirrored cells, both before the
    // cast's own cells (image and slice casts).
    void drawEffects(DrawInterface& drawInterface, TextureList* const* textureLists);

    Transform* transform = nullptr;
    uint8_t* castData = nullptr;
    // The cast's effects, each holding one reference; none in a fresh copy.
    Blur* blur = nullptr;
    Reflect* reflect = nullptr;
    const uint8_t* record = nullptr;
    Layer* layer = nullptr;
    Cast* parent = nullptr;
    Cast* previousSibling = nullptr;
    CastHandle nextSibling;
    CastHandle firstChild;
    CastHandle lastChild;
    uint32_t flags = 0;
    // Keeps the layout buffer alive while a cast built from it lives; none in copies.
    BinaryData* file = nullptr;
    bool cellsBuilt = false;
    bool ownsRecordCopy = false;
    bool is3D = false;

protected:
    Cast() = default;
    Cast(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData, bool family3D);
    // The copy rules: index -1, no links, layer, transform, data or file; the source's
    // current flags and family.
    Cast(const Cast& source);

    // World colour, illumination and display of transform `t` against base transform `b`
    // (null for none); marks the children that inherit.
    void updateColors(Transform& t, const Transform* b, Transform* transforms);
    // The transform the world values of `t` (this cast's element) build on: the parent's,
    // else the reference cast's; null for neither. A reference first marks all of `t` stale.
    Transform* baseTransformFor(Cast* reference, Transform& t) const;
    // Where the anchor cell puts this cast in its parent; (0, 0) without either.
    Vec2 parentAnchorOffset() const;
    // Mark `bit` stale on every child (with `withFlag` set, if not 0).
    void markChildren(uint32_t bit, uint32_t withFlag, Transform* transforms);

private:
    void applyTrack(float time, const uint8_t* track);
    void feedEffects(float dt, bool cellsChanged);

    int32_t refCount_ = 0;
};

// A value track evaluated into a 4-byte property at `field`. The track's kind may be wider
// or narrower than the property; only four bytes are ever written.
void evaluateTrackWord(float time, const uint8_t* track, uint8_t* field);
// A colour channel track: evaluated as a fraction of 255, stored clamped.
void evaluateTrackChannel(float time, const uint8_t* track, uint8_t* channel);

// Build the cast of the record's kind for a 2D or 3D layer (kinds without their own class
// yet build plain casts); null when out of memory.
Cast* createCast(const uint8_t* castRecord, uint8_t* castData, Cast* parent, Layer* layer, BinaryData* file,
                 bool is3D);

// Where the copies of a cast tree go: a run of slots of a cast handle array, a transform
// array and a cell array (each may be absent), and the running counters.
struct CastCloneTarget {
    CastHandle* cursor = nullptr;
    CastHandle* end = nullptr;
    Transform* transforms = nullptr;
    void* cells = nullptr;
    uint32_t castCounter = 0;
    uint32_t cellCounter = 0;
};

// A copy of one cast without links, layer, transform or data; empty for an empty source
// or when out of memory.
CastHandle cloneCast(const Cast* source);
// A copy of the cast and its subtree; with a target, the copies are stored in pre-order
// (a cast, then its children's subtrees) with their indices, transforms and cells.
CastHandle cloneCastTree(const Cast* source, CastCloneTarget* target);
// Copies of the run that starts at `first`, linked as the children of `parent`.
void cloneCastChildren(const Cast* first, CastCloneTarget* target, Cast* parent);
// Copies of the run that starts at `first`, linked to each other with `parent` as their
// parent (null for roots); the first and last copy come back in the two handles.
void cloneCastRun(const Cast* first, CastCloneTarget* target, Cast* parent, CastHandle& firstCopy,
                  CastHandle& lastCopy);

// Walks one run of sibling casts, holding the run's first and last cast and the current one.
class CastIterator {
public:
    CastIterator(const CastHandle& first, const CastHandle& last, const CastHandle& current)
        : first_(first), last_(last), current_(current)
    {
    }
    ~CastIterator()
    {
        current_.release();
        last_.release();
        first_.release();
    }
    CastIterator(const CastIterator&) = default;
    CastIterator& operator=(const CastIterator&) = default;

    // Move to the next sibling; empty after the last cast of the run.
    void next();
    bool notEqual(const CastIterator& other) const
    {
        return !(first_ == other.first_) || !(last_ == other.last_) || !(current_ == other.current_);
    }
    CastHandle* currentRef() { return &current_; }

private:
    CastHandle first_;
    CastHandle last_;
    CastHandle current_;
};

} // namespace Flitmark
