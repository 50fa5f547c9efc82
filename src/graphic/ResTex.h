#pragma once

#include "graphic/GraphicDevice.h"
#include "graphic/RenderStates.h"
#include "runtime/RefPtr.h"
#include "runtime/ResDat.h"
#include "runtime/TaskBase.h"

#include <cstddef>
#include <cstdint>

struct VramBlock;

// The common base of the game's drawable resources: a work item of its owner task holding
// a reference to the data record it was made from.
class ResDraw : public TaskBase::WorkClass {
public:
    static constexpr uint32_t kFlagDataChanged = 1u << 0;

    explicit ResDraw(TaskBase* owner) : TaskBase::WorkClass(owner) {}

    // Hold another data record (none: hold nothing).
    virtual void setData(ResDat* record) { data.assign(record); }
    // Mark the data as changed: the next upload copies it again.
    virtual void markChanged() { flags |= kFlagDataChanged; }

    uint32_t flags = 0;
    RefPtr<ResDat> data;
};

// While set, new textures keep their image data and get no texture-memory copy (the
// 2-player match sets it for its lifetime).
extern bool resTexKeepData;

// A texture as the renderer sees it: size, format and its copy in texture memory.
class ResTexBase : public ResDraw {
public:
    ResTexBase(TaskBase* owner, int heapPreference) : ResDraw(owner), heapPreference(heapPreference) {}
    // Gives the texture-memory block back.
    ~ResTexBase() override;

    // Let go of the block and the data, then take the record of an archive member (index 0
    // or more) or of a file, read in the background. No texture is made from it here.
    virtual void setEntryAsync(uint32_t archive, int index, int heapPreference);
    virtual void setFileAsync(const char* name, int heapPreference);
    // With data and no block yet (or changed data): copy the image to texture memory.
    virtual void uploadIfNeeded();
    virtual void allocateMemory() = 0;
    virtual void copyToMemory() = 0;
    virtual void setInfo(uint32_t format, uint32_t width, uint32_t height);
    // Bind the texture and its sampler to slot 0 for drawing.
    virtual void bind() = 0;
    // Address modes by index: 0 clamp, 1 wrap, 2 mirror.
    virtual void setAddressMode(int u, int v) = 0;
    // 0 or 2 point, 1 linear.
    virtual void setFilter(int kind) = 0;
    // The held image (null without data).
    virtual const void* dataAddress() const = 0;

    // Give the block back to its heap.
    void releaseMemory();

    VramBlock* block = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    // DXGI format code: B8G8R8A8 until a texture exists.
    uint32_t format = 87;
    // Which heaps to try (0..3); after an upload, the heap used.
    int heapPreference = 3;
};

// The game's texture: a device texture made from an image (normally DDS), its sampler, the
// address and filter settings and the flag that makes the renderer bind it again.
class ResTex : public ResTexBase {
public:
    static constexpr uint32_t kFormatA8 = 65;
    static constexpr uint32_t kFormatBgra8 = 87;

    // No data and no texture (the empty form).
    ResTex(TaskBase* owner, int heapPreference);
    // The texture of a file below the asset root.
    ResTex(TaskBase* owner, const char* fileName);
    ~ResTex() override;

    ResTex(const ResTex&) = delete;
    ResTex& operator=(const ResTex&) = delete;

    // The named ways of making a texture; each is null when no memory is left for it.
    // An archive member (none for a negative index).
    static ResTex* ResTexFromArchive(TaskBase* owner, uint32_t archive, int index, int heapPreference);
    // The data another resource holds: taken over, and the holder lets go of it.
    static ResTex* ResTexFromData(TaskBase* owner, ResDraw* holder);
    // A data record already at hand.
    static ResTex* ResTexFromRecord(TaskBase* owner, ResDat* record, int heapPreference);
    static ResTex* ResTexEmpty(TaskBase* owner, int heapPreference);
    // An archive member made into a device texture at once: null when the member is missing
    // (whatever would draw with it is left out); the image is let go unless `keepImage`.
    static ResTex* uploadedFromArchive(TaskBase* owner, uint32_t archive, int index, int heapPreference,
                                       bool keepImage = false);

    // Hold another record; with one, make the texture from it and (unless the keep-data
    // flag is set) copy it to texture memory and let go of the data.
    void setData(ResDat* record) override;
    void allocateMemory() override;
    void copyToMemory() override;
    void bind() override;
    void setAddressMode(int u, int v) override;
    void setFilter(int kind) override;
    const void* dataAddress() const override;
    uint32_t dataSize() const;

    // Make the device texture from an image: a DDS image through the game's loader, else
    // the converting fallback. On failure there is no texture and no device.
    int32_t createFromImage(const void* image, size_t size);
    // Runs of texel columns, each [first, end).
    struct ColumnRuns {
        static constexpr int kMax = 8;
        // -1: not known (the texture cannot be read, the rectangle leaves it, or it has more
        // runs than kMax).
        int count = -1;
        int runs[kMax][2] = {};
    };
    // The columns of the rectangle (u, v, w, h) of level 0 in which some texel is not wholly
    // transparent, read back from the device.
    ColumnRuns inkedColumns(int u, int v, int w, int h) const;

    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    Filter filter = Filter::MinMagMipLinear;
    void* device = nullptr;
    // The device texture with its description (in GL the texture is its own view).
    GraphicDevice::Texture texture;
    uint32_t sampler = 0;
    uint32_t imageSize = 0;
    // Set at first and when address modes or filter change; cleared by bind. The renderer
    // binds a texture that is already current again while it is set.
    bool changed = true;

private:
    void releaseTexture();
};

// A bitmap hit mask: a 1-, 4- or 8-bit BMP at most half the size of the rectangle it
// covers, asked per point of that rectangle.
class HitMap {
public:
    // Take the mask from BMP data over a target of width x height; a refused image leaves
    // the mask empty. True when it was taken.
    bool load(ResDat* record, int targetWidth, int targetHeight);
    void clear();
    // The mask's value at a point (0 without a mask or outside it).
    int getValue(float x, float y) const;

    RefPtr<ResDat> data;
    const uint8_t* pixels = nullptr;
    int maskWidth = 0;
    int maskHeight = 0;
    int bitCount = 0;
    uint32_t rowStride = 0;
    bool topDown = false;
    int targetWidth = 0;
    int targetHeight = 0;
    // The target rectangle's position; a centred mask has the position at its centre.
    float x = 0.0f;
    float y = 0.0f;
    bool centred = false;
};

// The image of a name in a texture pack ({name hash, offset from the entry, size} entries
// after eight unread bytes and the count). An entry that does not lie inside the pack is
// never answered. False when the name is not there.
bool texturePackFind(const void* pack, size_t packSize, const char* name, const uint8_t** image,
                     uint32_t* imageSize);
// The name hash the packs are keyed by.
uint32_t texturePackHash(const char* name);
