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

        bool operator==(const Frame& o) const
        {
            const auto same = [](const PixelRect& a, const PixelRect& b) {
                return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
            };
            return std::memcmp(&transform, &o.transform, sizeof transform) == 0 && same(area, o.area) &&
                   same(scissor, o.scissor) && alphaReference == o.alphaReference && blendMode == o.blendMode &&
                   displayX == o.displayX && displayY == o.displayY && displayWidth == o.displayWidth &&
                   displayHeight == o.displayHeight;
        }
    };
    static constexpr int kEntries = 8;
    static constexpr size_t kKeyBytes = 64;
    struct Entry {
        const void* owner = nullptr;
        uint8_t key[kKeyBytes] = {};
        size_t keyBytes = 0;
        Frame frame;
        // The copy texture holds the area as drawn under this key and frame.
        bool kept = false;
        uint64_t lastUse = 0;
    };
    enum class Mode { None, Keeping, Copied };

    Entry entries[kEntries];
    uint64_t uses = 0;
    // Target-sized, made at the first keep; each kept rectangle lies at its own place in it.
    GraphicDevice::Texture texture;
    // The rectangle whose draws are under way: being kept, or copied (its draws are cut
    // out of it); whether the first draw of a keep covered it and whether anything went
    // otherwise than promised.
    Mode mode = Mode::None;
    int entry = -1;
    bool covered = false;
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
    // Another drawer's cover still to come would cut pixels out of what is kept; the
    // owner's own promise is kept by the picture, or by the copy.
    CoverCuts others = cuts_;
    others.remove(owner);
    if (others.touches(frame.area)) return false;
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
    const bool same = entry.keyBytes == bytes && std::memcmp(entry.key, key, bytes) == 0 && entry.frame == frame;
    if (!same) {
        std::memcpy(entry.key, key, bytes);
        entry.keyBytes = bytes;
        entry.frame = frame;
        entry.kept = false;
        return false;
    }
    r.entry = static_cast<int>(&entry - r.entries);
    if (!entry.kept) {
        // The same key and frame as the time before: these draws are kept.
        r.mode = Retained::Mode::Keeping;
        r.covered = false;
        r.spoiled = false;
        return false;
    }
    // The copy writes every pixel of the area, so it keeps the owner's promised cover; the
    // owner's draws are then cut out of the area as the cover's would be.
    if (!GraphicDevice::copyTextureToTarget(r.texture, frame.area.left, frame.area.top, frame.area.right,
                                            frame.area.bottom)) {
        r.entry = -1;
        return false;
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

void Graphic::noteRetainedBatch(int topology, uint32_t first, uint32_t count, bool opaque)
{
    Retained& r = *retained_;
    if (r.spoiled) return;
    const PixelRect& area = r.entries[r.entry].frame.area;
    // The draws must go in the state the copy will find, and nobody else's cover may cut
    // them (its pixels would be missing from what is kept).
    if (!retainedStateUsable() || cuts_.touches(area)) {
        r.spoiled = true;
        return;
    }
    // The first draw decides every pixel of the area, whatever lay under it; the later ones
    // are cut out of it on a copied frame, which only a draw the cuts can band allows.
    if (!r.covered) r.covered = batchCovers(topology, first, count, opaque, area);
    if (!r.covered) r.spoiled = true;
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
    if (entry.owner != owner || r.spoiled || !r.covered) return;
    if (!r.texture.name && !GraphicDevice::createCopyTexture(targetWidth_, targetHeight_, &r.texture)) return;
    const PixelRect& a = entry.frame.area;
    if (!GraphicDevice::copyTargetToTexture(r.texture, a.left, a.top, a.right, a.bottom)) return;
    // Other rectangles kept where this one now lies have lost their pixels.
    for (Retained::Entry& other : r.entries)
        if (&other != &entry && other.kept && !other.frame.area.intersect(a).empty()) other.kept = false;
    entry.kept = true;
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
