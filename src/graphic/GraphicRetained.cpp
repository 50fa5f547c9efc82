// Retained rectangles: parts of the screen that come out the same frame after frame (a
// field's picture with its bevel and decoration panel) are kept once drawn and copied back
// as they are. On a software rasteriser the copy of their rows costs a fraction of the
// filtered and blended draws it stands in for, which shade every pixel.
//
// A rectangle is only ever copied back from pixels that its own draws made in an earlier
// frame under the same key and frame, and they are kept by copying them out of the target
// right after they were drawn: what is copied is what those draws put on the screen. The
// drawer still makes its draws on a copied frame; the renderer leaves out the part of each
// that falls inside the rectangle, so whatever reaches past it is drawn as always.
#include "graphic/Graphic.h"

#include "graphic/GraphicDevice.h"
#include "graphic/GraphicShared.h"
#include "graphic/clsBasicShader.h"
#include "runtime/Memory.h"

#include <cstring>
#include <new>

struct Graphic::Retained {
    // What the renderer itself brings to a rectangle's pixels besides the drawer's key:
    // where the frame puts it and the state its draws start from.
    struct Frame {
        Matrix44 transform;
        PixelRect area;
        PixelRect scissor;
        float alphaReference = 0.0f;
        int blendMode = 0;
        int displayX = 0, displayY = 0, displayWidth = 0, displayHeight = 0;
        // The draws began on the frame's fresh clear in this colour (nothing drawn since):
        // what lies under them is known, and they need not cover the area themselves.
        bool fresh = false;
        uint8_t clearColour[3] = {};
        // Other drawers' covers still to come inside the area, in the order of the cuts:
        // their pixels are neither kept nor copied back (the covers draw over them).
        int holeCount = 0;
        PixelRect holes[CoverCuts::kMaxCuts];

        bool operator==(const Frame& o) const
        {
            const auto same = [](const PixelRect& a, const PixelRect& b) {
                return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
            };
            if (holeCount != o.holeCount) return false;
            for (int i = 0; i < holeCount; ++i)
                if (!same(holes[i], o.holes[i])) return false;
            return std::memcmp(&transform, &o.transform, sizeof transform) == 0 && same(area, o.area) &&
                   same(scissor, o.scissor) && alphaReference == o.alphaReference && blendMode == o.blendMode &&
                   displayX == o.displayX && displayY == o.displayY && displayWidth == o.displayWidth &&
                   displayHeight == o.displayHeight;
        }
        // The parts of the area outside the holes: what is kept and copied back.
        int bands(PixelRect* out) const
        {
            CoverCuts cuts;
            for (int i = 0; i < holeCount; ++i) cuts.add(&holes[i], holes[i]);
            return cuts.bandsOutside(area, out);
        }
        bool keptPartTouches(const Frame& other) const
        {
            PixelRect mine[CoverCuts::kMaxBands], theirs[CoverCuts::kMaxBands];
            const int n = bands(mine), m = other.bands(theirs);
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < m; ++k)
                    if (!mine[i].intersect(theirs[k]).empty()) return true;
            return false;
        }
    };
    static constexpr int kEntries = 12;
    static constexpr size_t kKeyBytes = 64;
    struct Entry {
        const void* owner = nullptr;
        uint8_t key[kKeyBytes] = {};
        size_t keyBytes = 0;
        Frame frame;
        // The copy texture holds the area as drawn under this key and frame.
        bool kept = false;
        // The draws did not cover the area themselves: what is kept was drawn over the fresh
        // clear in the frame's colour, and stands in only for draws made on the same.
        bool needsFresh = false;
        uint64_t lastUse = 0;
    };
    enum class Mode { None, Keeping, Copied };

    Entry entries[kEntries];
    uint64_t uses = 0;
    // Target-sized, made at the first keep; each kept rectangle lies at its own place in it.
    GraphicDevice::Texture texture;
    // The rectangle whose draws are under way: being kept, or copied (its draws are cut
    // out of it); whether it began on the frame's fresh clear, whether its first draw covered
    // it and whether anything went
    // otherwise than promised.
    Mode mode = Mode::None;
    int entry = -1;
    bool freshStart = false;
    bool firstSeen = false;
    bool firstCovered = false;
    bool spoiled = false;

    Entry* find(const void* owner)
    {
        for (Entry& e : entries)
            if (e.owner == owner) return &e;
        return nullptr;
    }
    // The owner's entry, or the one used longest ago made over to it.
    Entry& take(const void* owner)
    {
        if (Entry* e = find(owner)) return *e;
        Entry* oldest = &entries[0];
        for (Entry& e : entries) {
            if (!e.owner) {
                oldest = &e;
                break;
            }
            if (e.lastUse < oldest->lastUse) oldest = &e;
        }
        *oldest = Entry{};
        oldest->owner = owner;
        return *oldest;
    }
};

void Graphic::releaseRetained()
{
    if (!retained_) return;
    GraphicDevice::releaseTexture(&retained_->texture);
    retained_->~Retained();
    memFree(retained_);
    retained_ = nullptr;
}

void Graphic::abandonRetained()
{
    if (!retained_ || retained_->mode == Retained::Mode::None) return;
    if (retained_->mode == Retained::Mode::Copied) cuts_.remove(&retained_->entries[retained_->entry]);
    retained_->mode = Retained::Mode::None;
    retained_->entry = -1;
}

bool Graphic::capturingRetained() const
{
    return retained_ && retained_->mode == Retained::Mode::Keeping;
}

bool Graphic::retainedStateUsable() const
{
    if (!cutsEnabled_ || !frameBegun_ || targetIndex_ != 0 || !currentDisplay_) return false;
    if (graphicShared.viewOffsetX != 0.0f || graphicShared.viewOffsetY != 0.0f) return false;
    // Nothing may read or write the depth or stencil buffers (the copy cannot bring back
    // what a draw wrote there, and a test would make the pixels depend on them), and
    // every colour channel is written.
    const DepthStencilDesc& d = depthStencil_;
    if (d.depthEnable && (d.depthWrite || d.depthFunc != Comparison::Always)) return false;
    if (d.stencilEnable || colorWriteOverride_) return false;
    return rasterizer_.cull == CullMode::None;
}

bool Graphic::beginRetained(const void* owner, const void* key, size_t bytes, float x, float y, float w, float h)
{
    if (retained_ && retained_->mode != Retained::Mode::None) return false;
    // Not inside another drawer's cover, whose promise a copy would not keep.
    if (!owner || !key || bytes == 0 || bytes > Retained::kKeyBytes || coverOwner_ || !retainedStateUsable()) return false;
    Retained::Frame frame;
    if (!frameRectPixels(x, y, w, h, &frame.area, true) || frame.area.empty() || !scissor_.contains(frame.area)) return false;
    // Another drawer's cover still to come cuts pixels out of what is drawn: those holes are
    // part of the frame and left out of what is kept; the owner's own promise is kept by the
    // picture, or by the copy.
    frame.holeCount = holesIn(owner, frame.area, frame.holes);
    frame.fresh = backBufferFresh_ && drawsAtFreshClear_ == GraphicDevice::drawsIssued();
    if (frame.fresh) std::memcpy(frame.clearColour, freshColour_, sizeof frame.clearColour);
    if (!retained_) {
        void* memory = memAlloc(sizeof(Retained), kHeapThreadDefault, alignof(Retained) > 16 ? alignof(Retained) : 16, 1);
        if (!memory) return false;
        retained_ = new (memory) Retained;
    }
    Matrix44 modelView;
    matrixMultiply(&modelView, current_, view_);
    matrixMultiply(&frame.transform, modelView, graphicShared.projection);
    frame.scissor = scissor_;
    frame.alphaReference = basicShader.constants()[24];
    frame.blendMode = blendMode_;
    frame.displayX = currentDisplay_->getX();
    frame.displayY = currentDisplay_->getY();
    frame.displayWidth = static_cast<int>(currentDisplay_->getWidth());
    frame.displayHeight = static_cast<int>(currentDisplay_->getHeight());

    Retained& r = *retained_;
    Retained::Entry& entry = r.take(owner);
    entry.lastUse = ++r.uses;
    bool same = entry.keyBytes == bytes && std::memcmp(entry.key, key, bytes) == 0 && entry.frame == frame;
    if (same && entry.kept && entry.needsFresh)
        same = frame.fresh && std::memcmp(frame.clearColour, entry.frame.clearColour, sizeof frame.clearColour) == 0;
    if (!same) {
        std::memcpy(entry.key, key, bytes);
        entry.keyBytes = bytes;
        entry.frame = frame;
        entry.kept = false;
        return false;
    }
    r.entry = static_cast<int>(&entry - r.entries);
    if (!entry.kept) {
        // The same key and frame as the time before: these draws are kept. On a fresh clear
        // the pixels under them are the clear colour, which the frame holds.
        r.mode = Retained::Mode::Keeping;
        entry.frame.fresh = frame.fresh;
        std::memcpy(entry.frame.clearColour, frame.clearColour, sizeof frame.clearColour);
        r.freshStart = frame.fresh;
        r.firstSeen = false;
        r.firstCovered = false;
        r.spoiled = false;
        return false;
    }
    // The copy writes every pixel of the area outside the holes, so it keeps the owner's
    // promised cover; the owner's draws are then cut out of the area as the cover's would be.
    PixelRect bands[CoverCuts::kMaxBands];
    const int n = frame.bands(bands);
    for (int i = 0; i < n; ++i) {
        if (!GraphicDevice::copyTextureToTarget(r.texture, bands[i].left, bands[i].top, bands[i].right,
                                                bands[i].bottom)) {
            // What was copied already is drawn over again by the owner's draws.
            entry.kept = false;
            r.entry = -1;
            return false;
        }
    }
    cuts_.remove(owner);
    ++retainedCopies_;
    // With no room for the cut the draws go whole over the copy, which they then repeat.
    if (!cuts_.add(&r.entries[r.entry], frame.area)) {
        r.entry = -1;
        return false;
    }
    r.mode = Retained::Mode::Copied;
    return true;
}

int Graphic::holesIn(const void* owner, const PixelRect& area, PixelRect* out) const
{
    int n = 0;
    for (int i = 0; i < cuts_.count(); ++i) {
        if (cuts_.owner(i) == owner) continue;
        const PixelRect* cut = cuts_.find(cuts_.owner(i));
        const PixelRect hole = cut ? area.intersect(*cut) : PixelRect{};
        if (!hole.empty()) out[n++] = hole;
    }
    return n;
}

void Graphic::noteRetainedBatch(int topology, uint32_t first, uint32_t count, bool opaque)
{
    Retained& r = *retained_;
    if (r.spoiled) return;
    const Retained::Frame& frame = r.entries[r.entry].frame;
    const PixelRect& area = frame.area;
    // The draws must go in the state the copy will find, and no cover but those the frame
    // holds may cut them (its pixels would be missing from what is kept).
    PixelRect holes[CoverCuts::kMaxCuts];
    const int holeCount = holesIn(r.entries[r.entry].owner, area, holes);
    bool sameHoles = holeCount == frame.holeCount;
    for (int i = 0; sameHoles && i < holeCount; ++i)
        sameHoles = holes[i].left == frame.holes[i].left && holes[i].top == frame.holes[i].top &&
                    holes[i].right == frame.holes[i].right && holes[i].bottom == frame.holes[i].bottom;
    if (!retainedStateUsable() || !sameHoles) {
        r.spoiled = true;
        return;
    }
    // The first draw decides every pixel of the area, whatever lay under it; the later ones
    // are cut out of it on a copied frame, which only a draw the cuts can band allows.
    if (!r.firstSeen) {
        r.firstSeen = true;
        r.firstCovered = batchCovers(topology, first, count, opaque, area);
    }
    if (!r.firstCovered && !r.freshStart) r.spoiled = true;
}

void Graphic::endRetained(const void* owner)
{
    if (!retained_ || retained_->mode == Retained::Mode::None) return;
    Retained& r = *retained_;
    Retained::Entry& entry = r.entries[r.entry];
    const Retained::Mode mode = r.mode;
    r.mode = Retained::Mode::None;
    r.entry = -1;
    if (mode == Retained::Mode::Copied) {
        cuts_.remove(&entry);
        return;
    }
    if (entry.owner != owner || r.spoiled || !(r.firstCovered || r.freshStart)) return;
    if (!r.texture.name && !GraphicDevice::createCopyTexture(targetWidth_, targetHeight_, &r.texture)) return;
    // Other rectangles kept where this one now lies lose their pixels.
    for (Retained::Entry& other : r.entries)
        if (&other != &entry && other.kept && entry.frame.keptPartTouches(other.frame)) other.kept = false;
    PixelRect bands[CoverCuts::kMaxBands];
    const int n = entry.frame.bands(bands);
    for (int i = 0; i < n; ++i)
        if (!GraphicDevice::copyTargetToTexture(r.texture, bands[i].left, bands[i].top, bands[i].right, bands[i].bottom))
            return;
    entry.kept = true;
    entry.needsFresh = !r.firstCovered;
    ++retainedKeeps_;
}

void Graphic::forgetRetained(const void* owner)
{
    if (!retained_ || !owner) return;
    Retained::Entry* e = retained_->find(owner);
    if (!e) return;
    if (retained_->mode != Retained::Mode::None && retained_->entry == static_cast<int>(e - retained_->entries)) {
        if (retained_->mode == Retained::Mode::Copied) cuts_.remove(e);
        retained_->mode = Retained::Mode::None;
        retained_->entry = -1;
    }
    *e = Retained::Entry{};
}
