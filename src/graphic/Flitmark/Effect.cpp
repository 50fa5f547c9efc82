/*
 * Produces the extra cells drawn along with a cast's own: a blur keeps a history of the owner's
 * cells, a reflection one mirrored copy. recordCells samples the owner at intervals and prepares
 * faded copies for drawTrail; rebuildCells likewise prepares what drawReflection draws.
 * createEffect picks the 2D or 3D form from the owner and takes the first reference, and the
 * release that brings the count to zero deletes the effect. The cell count per copy is read once,
 * at construction, so the cells passed in later must number at least that many.
 */
#include "graphic/Flitmark/Effect.h"

#include <cstring>
#include <new>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/Geometry.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"

namespace Flitmark {

namespace {

// Blur data fields.
constexpr size_t kBlurLength = 12, kBlurInterval = 16, kBlurFlags = 20, kBlurTint = 24;
// Reflect data fields.
constexpr size_t kMirror = 12, kRegionLength = 16, kFadeStart = 20, kFadeEnd = 24, kReflectFlags = 28, kTint = 32;

constexpr float kDefaultFrameTime = 1.0f / 60.0f;
// A trail is cut to this many copies, and to as many as keep both histories within the
// cell budget: a file's trail length is a 32-bit count, and the histories are allocated
// whole when the cast is built.
constexpr uint32_t kMaxTrailLength = 256;
constexpr uint32_t kHistoryCellBudget = 1u << 16;
// Squared distance below which the cast counts as not moved.
constexpr float kStillDistance = 0.001f;

// Values 4 to 15 fit the mask but fall back to mode 0.
uint32_t blendOf(uint32_t flags)
{
    const uint32_t mode = flags & effectflag::kBlendMask;
    return mode > 3 ? 0 : mode;
}

// The owned flag tells the destructor whether to free the block: true for a private copy, false
// for null data and for the shared fallback.
const uint8_t* copyData(const uint8_t* data, size_t size, bool& owned)
{
    owned = false;
    if (!data)
        return nullptr;
    auto* copy = static_cast<uint8_t*>(allocateMemory(size));
    if (!copy)
        return data; // out of memory: the copy keeps reading the file's record
    std::memcpy(copy, data, size);
    owned = true;
    return copy;
}

// The frame time of the owner's project; a project without a positive frame rate runs at
// 60 frames a second.
float frameTimeOf(const Cast* owner)
{
    const Scene* scene = owner ? owner->getScene() : nullptr;
    const Project* project = scene ? scene->project() : nullptr;
    if (!project)
        return kDefaultFrameTime;
    const float rate = project->getFrameRate();
    return rate > 0.0f ? 1.0f / rate : kDefaultFrameTime;
}

// Tells the families apart at compile time by the size of one position: two floats in 2D, three in
// 3D.
template <typename Cell>
constexpr bool kIs2D = sizeof(Cell::positions[0]) == 2 * sizeof(float);

template <typename Cell>
float vertexDistanceSquared(const Cell& a, const Cell& b)
{
    if constexpr (kIs2D<Cell>)
        return distanceSquared(Vec2{a.positions[0][0], a.positions[0][1]}, Vec2{b.positions[0][0], b.positions[0][1]});
    else
        return distanceSquared(Vec3{a.positions[0][0], a.positions[0][1], a.positions[0][2]},
                               Vec3{b.positions[0][0], b.positions[0][1], b.positions[0][2]});
}

// Scales one byte of a packed colour and keeps the other three; channel 3 is alpha. A value of 200
// times 0.25 gives 50. Fractions are cut off, results are held at 255, and the negated test turns
// NaN into 0 before the integer conversion.
uint32_t scaleChannel(uint32_t color, int channel, float factor)
{
    const uint32_t value = (color >> (8 * channel)) & 0xff;
    const float scaled = static_cast<float>(value) * factor;
    const uint32_t result = !(scaled > 0.0f) ? 0u : scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    return (color & ~(0xffu << (8 * channel))) | (result << (8 * channel));
}

} // namespace

// [SECTION] Blur

Blur::Blur(const uint8_t* data, Cast* owner) : data_(data), owner_(owner)
{
    frameTime_ = frameTimeOf(owner);
    cellsPerCopy_ = owner ? owner->getCellCount() : 0;
    if (!data_)
        return;
    // A stored length of 4 gives a fade step of 1 / 5 = 0.2. The step must be worked out before
    // the cuts below change the length.
    trailLength_ = rec::u32(data_, kBlurLength);
    // The copies kept fade as the file's whole trail would.
    fadeStep_ = 1.0f / (static_cast<float>(trailLength_) + 1.0f);
    if (trailLength_ > kMaxTrailLength)
        trailLength_ = kMaxTrailLength;
    // Half the budget goes to each history: 1000 cells per copy allow 32768 / 1000 = 32 copies,
    // and more than 32768 cells leave no trail. Dividing avoids an overflowing product.
    if (cellsPerCopy_ && trailLength_ > kHistoryCellBudget / 2 / cellsPerCopy_)
        trailLength_ = kHistoryCellBudget / 2 / cellsPerCopy_;
    blendMode_ = blendOf(rec::u32(data_, kBlurFlags));
    // Only the disabled bit is taken over. The hidden bit, 0x2, lies inside the blend mask of the
    // file's word, where it belongs to the blend mode.
    offFlags_ = rec::u32(data_, kBlurFlags) & effectflag::kDisabled;
}

// The countdown and reference count start at 0 again, so the copy needs its own addRef and does
// not inherit a wait.
Blur::Blur(const Blur& source, Cast* owner)
    : Base(), owner_(owner), frameTime_(source.frameTime_), fadeStep_(source.fadeStep_),
      cellsPerCopy_(source.cellsPerCopy_), trailLength_(source.trailLength_), blendMode_(source.blendMode_),
      offFlags_(source.offFlags_)
{
    // recordCells keeps reading the tint and interval from this data after construction.
    data_ = copyData(source.data_, rec::effect::kBlurSize, ownsData_);
}

Blur::~Blur()
{
    if (ownsData_)
        freeMemory(const_cast<uint8_t*>(data_));
    data_ = nullptr;
}

void Blur::setHidden(bool hidden)
{
    // Changes the hidden bit alone, so a blur disabled by its data stays off after
    // setHidden(false).
    offFlags_ = hidden ? (offFlags_ | effectflag::kHidden) : (offFlags_ & ~effectflag::kHidden);
}

void Blur::release()
{
    if (--refCount_ == 0)
        deleteObject(this);
}

template <typename Cell>
BlurOf<Cell>::BlurOf(const uint8_t* data, Cast* owner) : Blur(data, owner)
{
    allocate();
}

template <typename Cell>
BlurOf<Cell>::BlurOf(const BlurOf& source, Cast* owner) : Blur(source, owner)
{
    allocate();
}

template <typename Cell>
void BlurOf<Cell>::allocate()
{
    // One array holds two histories: recorded cells in the owner's colours, then faded ones for
    // drawing. Fading separate copies keeps tint and alpha from building up with each sample.
    const size_t entries = static_cast<size_t>(trailLength_) * 2;
    const size_t cells = entries * cellsPerCopy_;
    if (entries == 0 || cells == 0 || cells / entries != cellsPerCopy_)
        return;
    cells_ = newCountedArray<Cell>(cells);
    valid_ = static_cast<uint8_t*>(allocateCountedArray(entries, 1));
    if (!cells_ || !valid_) {
        // Without its histories the blur records and draws nothing.
        deleteCountedArray(cells_);
        freeCountedArray(valid_);
        cells_ = nullptr;
        valid_ = nullptr;
    }
}

template <typename Cell>
BlurOf<Cell>::~BlurOf()
{
    deleteCountedArray(cells_);
    freeCountedArray(valid_);
}

template <typename Cell>
const Cell* BlurOf<Cell>::recorded(uint32_t i) const
{
    return cells_ && i < trailLength_ ? cells_ + static_cast<size_t>(i) * cellsPerCopy_ : nullptr;
}

template <typename Cell>
const Cell* BlurOf<Cell>::drawn(uint32_t i) const
{
    // Drawn entries follow the recorded ones: with a trail of 4 and 3 cells per copy, entry 2
    // starts at cell (4 + 2) * 3 = 18.
    return cells_ && i < trailLength_ ? cells_ + (static_cast<size_t>(trailLength_) + i) * cellsPerCopy_ : nullptr;
}

template <typename Cell>
void BlurOf<Cell>::clearTrail()
{
    // drawTrail skips entries whose flag is 0, so the cells can keep their contents.
    if (valid_)
        std::memset(valid_, 0, static_cast<size_t>(trailLength_) * 2);
}

template <typename Cell>
void BlurOf<Cell>::recordCells(const void* ownerCells, float timeStep, bool cellsChanged)
{
    if (trailLength_ == 0 || !cells_ || !ownerCells)
        return;
    // 3D blurs ignore steps under a millisecond and leave the countdown alone; 2D blurs count
    // them.
    if (!kIs2D<Cell> && timeStep < 0.001f)
        return;
    if (isOff()) {
        std::memset(valid_, 0, trailLength_);
        return;
    }
    // The countdown runs in project frames: at 60 frames a second a step of 1 / 30 takes off 2.
    // The margin of 0.001 absorbs rounding.
    countdown_ -= timeStep / frameTime_;
    if (!(countdown_ < 0.001f))
        return;
    bool any = false;
    for (uint32_t i = 0; i < trailLength_; ++i)
        any = any || valid_[i];
    // A still cast with valid entries goes on, so that its trail runs out. Returning here leaves
    // the countdown run down, so the next change is sampled without waiting out an interval.
    if (!cellsChanged && !any)
        return;

    const size_t copyBytes = sizeof(Cell) * cellsPerCopy_;
    Cell* recordedCells = cells_;
    // Runs from the oldest entry, so that each is moved on before its place is overwritten. Entry
    // 0 keeps its cells for the comparison below.
    for (uint32_t i = trailLength_ - 1; i >= 1; --i) {
        std::memcpy(static_cast<void*>(recordedCells + static_cast<size_t>(i) * cellsPerCopy_),
                    recordedCells + static_cast<size_t>(i - 1) * cellsPerCopy_, copyBytes);
        valid_[i] = valid_[i - 1];
    }
    const auto* source = static_cast<const Cell*>(ownerCells);
    // Compares the top-left corner of the first cell. Below the threshold, a distance of about
    // 0.032, the entry is marked empty but its old cells stay, so slow movement adds up against
    // them until it counts.
    valid_[0] = vertexDistanceSquared(*source, recordedCells[0]) >= kStillDistance ? 1 : 0;
    if (valid_[0])
        std::memcpy(static_cast<void*>(recordedCells), source, copyBytes);

    // This was read before the shift, so the pass that pushes out the last valid entry still runs
    // and clears its drawn flag.
    if (any) {
        const uint32_t tint = data_ ? rec::u32(data_, kBlurTint) : 0xffffffffu;
        float a = 1.0f - fadeStep_;
        for (uint32_t i = 1; i < trailLength_; ++i) {
            // Alpha falls for invalid entries too, so a gap keeps its place in the fade. With a
            // step of 0.2, entries 1, 2 and 3 get 0.6, 0.4 and 0.2.
            a = a - fadeStep_ > 0.0f ? a - fadeStep_ : 0.0f;
            valid_[trailLength_ + i] = valid_[i];
            if (!valid_[i])
                continue;
            Cell* target = cells_ + (static_cast<size_t>(trailLength_) + i) * cellsPerCopy_;
            std::memcpy(static_cast<void*>(target), recordedCells + static_cast<size_t>(i) * cellsPerCopy_, copyBytes);
            for (uint32_t c = 0; c < cellsPerCopy_; ++c) {
                Cell& cell = target[c];
                for (int v = 0; v < 4; ++v)
                    cell.setVertexColor(v, scaleChannel(multiplyColor(cell.vertexColors[v], tint), 3, a));
                cell.flags = (cell.flags & ~effectflag::kBlendMask) | blendMode_;
            }
        }
    }
    // The interval is set afresh, so any overshoot of a long step is dropped.
    countdown_ = data_ ? rec::f32(data_, kBlurInterval) : 0.0f;
}

template <typename Cell>
void BlurOf<Cell>::drawTrail(DrawInterface& drawInterface, TextureList* const* textureLists)
{
    if (isOff() || !cells_)
        return;
    // Hands over the oldest copy first and stops before entry 0, which has no drawn form. The
    // upper bound ends the loop if trailLength_ - 1 wraps around from 0.
    for (uint32_t i = trailLength_ - 1; i >= 1 && i < trailLength_; --i)
        if (valid_[trailLength_ + i])
            drawCellRun(drawInterface, drawn(i), cellsPerCopy_, textureLists);
}

// The member templates are defined in this source file, so both cell families must be instantiated
// here for other sources to link.
template class BlurOf<FMS_CELL2D>;
template class BlurOf<FMS_CELL3D>;

// [SECTION] Reflection

Reflect::Reflect(const uint8_t* data, Cast* owner, bool is3D) : data_(data), owner_(owner)
{
    cellsPerCopy_ = owner ? owner->getCellCount() : 0;
    if (!data_)
        return;
    const float m = rec::f32(data_, kMirror), length = rec::f32(data_, kRegionLength);
    const uint32_t flags = rec::u32(data_, kReflectFlags);
    mirror_ = m;
    blendMode_ = blendOf(flags);
    offFlags_ = flags & effectflag::kDisabled;
    horizontal_ = (flags & effectflag::kMirrorHorizontal) != 0;
    const float fadeStart = rec::f32(data_, kFadeStart), fadeEnd = rec::f32(data_, kFadeEnd);
    // With m = 10 and length = 50 the 2D region runs from (10, 10) to (60, 60), the 3D one from
    // (10, -10) to (60, -60). The fade goes into y for a horizontal mirror and into x otherwise;
    // the other axis stays at 1.
    const float region[8] = {m,
                             is3D ? -m : m,
                             m + length,
                             is3D ? -(m + length) : m + length,
                             horizontal_ ? 1.0f : fadeStart,
                             horizontal_ ? fadeStart : 1.0f,
                             horizontal_ ? 1.0f : fadeEnd,
                             horizontal_ ? fadeEnd : 1.0f};
    std::memcpy(region_, region, sizeof(region_));
    // Stored alpha first, as the colour words keep it last.
    tint_[0] = static_cast<float>(data_[kTint + 3]) / 255.0f;
    for (int c = 0; c < 3; ++c)
        tint_[1 + c] = static_cast<float>(data_[kTint + c]) / 255.0f;
}

Reflect::Reflect(const Reflect& source, Cast* owner)
    : Base(), owner_(owner), mirror_(source.mirror_), cellsPerCopy_(source.cellsPerCopy_),
      blendMode_(source.blendMode_), offFlags_(source.offFlags_), horizontal_(source.horizontal_)
{
    std::memcpy(region_, source.region_, sizeof(region_));
    std::memcpy(tint_, source.tint_, sizeof(tint_));
    data_ = copyData(source.data_, rec::effect::kReflectSize, ownsData_);
}

Reflect::~Reflect()
{
    if (ownsData_)
        freeMemory(const_cast<uint8_t*>(data_));
    data_ = nullptr;
}

void Reflect::setHidden(bool hidden)
{
    offFlags_ = hidden ? (offFlags_ | effectflag::kHidden) : (offFlags_ & ~effectflag::kHidden);
}

void Reflect::release()
{
    if (--refCount_ == 0)
        deleteObject(this);
}

template <typename Cell>
ReflectOf<Cell>::ReflectOf(const uint8_t* data, Cast* owner) : Reflect(data, owner, !kIs2D<Cell>)
{
    // An owner without cells leaves this null, and rebuilding and drawing then do nothing.
    if (cellsPerCopy_)
        cells_ = newCountedArray<Cell>(cellsPerCopy_);
}

template <typename Cell>
ReflectOf<Cell>::ReflectOf(const ReflectOf& source, Cast* owner) : Reflect(source, owner)
{
    if (cellsPerCopy_)
        cells_ = newCountedArray<Cell>(cellsPerCopy_);
}

template <typename Cell>
ReflectOf<Cell>::~ReflectOf()
{
    deleteCountedArray(cells_);
}

template <typename Cell>
void ReflectOf<Cell>::rebuildCells(const void* ownerCells)
{
    if (isOff() || !cells_ || !ownerCells)
        return;
    // Starting from the owner's cells each time keeps the mirroring and tint from being applied
    // twice.
    std::memcpy(static_cast<void*>(cells_), ownerCells, sizeof(Cell) * cellsPerCopy_);
    for (uint32_t i = 0; i < cellsPerCopy_; ++i) {
        Cell& cell = cells_[i];
        for (int v = 0; v < 4; ++v) {
            float p[3] = {cell.positions[v][0], cell.positions[v][1], 0.0f};
            if constexpr (!kIs2D<Cell>)
                p[2] = cell.positions[v][2];
            // With mirror_ = 10 the horizontal case reflects across y = -10, taking y = -4 to -16;
            // the other reflects across x = 10, taking x = 14 to 6.
            if (horizontal_)
                p[1] = -p[1] - 2.0f * mirror_;
            else
                p[0] = 2.0f * mirror_ - p[0];
            cell.setPosition(v, p);
            uint32_t color = cell.vertexColors[v];
            color = scaleChannel(color, 3, tint_[0]);
            for (int c = 0; c < 3; ++c)
                color = scaleChannel(color, c, tint_[1 + c]);
            cell.setVertexColor(v, color);
        }
        cell.flags = (cell.flags & ~effectflag::kBlendMask) | blendMode_;
    }
}

template <typename Cell>
void ReflectOf<Cell>::drawReflection(DrawInterface& drawInterface, TextureList* const* textureLists)
{
    if (isOff() || !cells_)
        return;
    drawInterface.setReflectionRegion(region_);
    if constexpr (kIs2D<Cell>)
        drawInterface.drawCell2D(cells_, cellsPerCopy_, textureLists);
    else
        drawInterface.drawReflectionCells3D(cells_, cellsPerCopy_, textureLists);
}

template class ReflectOf<FMS_CELL2D>;
template class ReflectOf<FMS_CELL3D>;

// [SECTION] Installing

void createEffect(Cast& owner, uint32_t effectWord, const uint8_t* effectData)
{
    const uint32_t kind = effectWord & rec::effect::kKindMask;
    if (kind == rec::effect::kBlur) {
        // The form must follow is3D, because copyEffects casts back by the same flag.
        Blur* blur = owner.is3D ? static_cast<Blur*>(newObject<Blur3D>(effectData, &owner))
                                : static_cast<Blur*>(newObject<Blur2D>(effectData, &owner));
        // If newObject gives null, the old effect is still released and the owner ends up without
        // one.
        if (blur)
            blur->addRef();
        if (owner.blur)
            owner.blur->release();
        owner.blur = blur;
    } else if (kind == rec::effect::kReflect) {
        Reflect* reflect = owner.is3D ? static_cast<Reflect*>(newObject<Reflect3D>(effectData, &owner))
                                      : static_cast<Reflect*>(newObject<Reflect2D>(effectData, &owner));
        if (reflect)
            reflect->addRef();
        if (owner.reflect)
            owner.reflect->release();
        owner.reflect = reflect;
    }
}

// The copy's pointers are overwritten without a release, so they must not hold a counted reference
// beforehand. A sort of effect the source lacks leaves the copy's pointer untouched.
void copyEffects(const Cast& source, Cast& copy)
{
    if (source.blur) {
        Blur* blur = source.is3D ? static_cast<Blur*>(newObject<Blur3D>(*static_cast<const Blur3D*>(source.blur), &copy))
                                 : static_cast<Blur*>(newObject<Blur2D>(*static_cast<const Blur2D*>(source.blur), &copy));
        if (blur)
            blur->addRef();
        copy.blur = blur;
    }
    if (source.reflect) {
        Reflect* reflect =
            source.is3D ? static_cast<Reflect*>(newObject<Reflect3D>(*static_cast<const Reflect3D*>(source.reflect), &copy))
                        : static_cast<Reflect*>(newObject<Reflect2D>(*static_cast<const Reflect2D*>(source.reflect), &copy));
        if (reflect)
            reflect->addRef();
        copy.reflect = reflect;
    }
}

} // namespace Flitmark
