#pragma once

#include "graphic/GraphicDevice.h"
#include "runtime/RefPtr.h"
#include "runtime/ResDat.h"
#include "runtime/TaskBase.h"

#include <cstddef>
#include <cstdint>

class VramBlock;

// The common base of the game's drawable resources: a work item of its owner task holding
// a reference to the data record it was made from.
class ResDraw : public TaskBase::WorkClass {
public:
    static constexpr uint32_t kFlagDataChanged = 1u << 0;

    explicit ResDraw(TaskBase* owner) : TaskBase::WorkClass(owner) {}

    // Mark the data as changed: the next upload copies it again.
    virtual void markChanged() { flags |= kFlagDataChanged; }

    uint32_t flags = 0;
    RefPtr<ResDat> data;
};

// A texture as the renderer sees it: size, format and a copy in texture memory.
class ResTexBase : public ResDraw {
public:
    ResTexBase(TaskBase* owner, int heapPreference) : ResDraw(owner), heapPreference(heapPreference) {}
    ~ResTexBase() override = default;

    // Replace the data and make the texture from it.
    virtual void setData(ResDat* record) = 0;
    // Take the data of an archive member / a file through the asynchronous reads; no texture
    // is made here.
    virtual void setEntryAsync(uint32_t archive, int index, int heapPreference) = 0;
    virtual void setFileAsync(const char* name, int heapPreference) = 0;
    // Copy the data to texture memory when it has no copy yet or the data changed.
    virtual void uploadIfNeeded();
    virtual void allocateMemory() = 0;
    virtual void copyToMemory() = 0;
    virtual void setInfo(uint32_t format, uint16_t width, uint16_t height);
    // Bind the texture and its sampler for drawing.
    virtual void bind() = 0;
    // Address modes by index: 0 clamp, 1 wrap, 2 mirror.
    virtual void setAddressMode(int u, int v) = 0;
    // 0 or 2 point, 1 linear.
    virtual void setFilter(int kind) = 0;
    virtual const void* dataAddress() const = 0;

    VramBlock* block = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = 0;
    // Which heaps to try (0..3); after an upload, the heap used.
    int heapPreference = 3;
};

// The game's texture: a device texture made from an image file (normally DDS), its own
// sampler, and the image kept in texture memory.
class ResTex : public ResTexBase {
public:
    // Direct3D address codes and filter codes as the texture keeps them.
    static constexpr int kAddressWrap = 1;
    static constexpr int kAddressMirror = 2;
    static constexpr int kAddressClamp = 3;
    static constexpr int kFilterPoint = 0;
    static constexpr int kFilterLinear = 21;
    // Image formats the renderer looks at.
    static constexpr uint32_t kFormatB8G8R8A8 = 87;
    static constexpr uint32_t kFormatA8 = 65;

    // A texture from the file's data record (heap preference 3).
    ResTex(TaskBase* owner, const char* fileName);
    // A texture with no data yet.
    ResTex(TaskBase* owner, int heapPreference);
    ~ResTex() override;

    void setData(ResDat* record) override;
    void setEntryAsync(uint32_t archive, int index, int heapPreference) override;
    void setFileAsync(const char* name, int heapPreference) override;
    void allocateMemory() override;
    void copyToMemory() override;
    void bind() override;
    void setAddressMode(int u, int v) override;
    void setFilter(int kind) override;
    const void* dataAddress() const override;
    size_t dataSize() const;

    // Make the device texture from an image: a DDS file through the game's loader, else the
    // fallback converter. Returns 0 or the failure code; a failure leaves no texture.
    int32_t createFromImage(const void* image, size_t size);
    // Take data and do what every constructor does with it: make the texture, keep its size
    // and format and, unless data is being kept, copy it to texture memory and drop it.
    void takeData(ResDat* record);

    bool hasTexture() const { return texture.name != 0; }

    int addressU = kAddressClamp;
    int addressV = kAddressClamp;
    int filter = kFilterLinear;
    void* device = nullptr;
    GraphicDevice::Texture texture;
    uint32_t sampler = 0;
    uint32_t imageSize = 0;
    // Set at first and when address modes or filter change; cleared by bind. The renderer
    // binds a texture that is already current again while it is set.
    bool changed = true;
};

// While set, new textures keep their image data and get no texture-memory copy.
extern bool resTexKeepData;

// A texture from an archive member (none when the index is negative).
ResTex* ResTexFromArchive(TaskBase* owner, uint32_t archive, int index, int heapPreference);
// A texture taking over the data reference of a holder, which is left empty.
ResTex* ResTexFromData(TaskBase* owner, RefPtr<ResDat>* holder);
// A texture sharing a data record.
ResTex* ResTexFromRecord(TaskBase* owner, ResDat* record, int heapPreference);
// A texture with no data and no device texture.
ResTex* ResTexEmpty(TaskBase* owner, int heapPreference);
