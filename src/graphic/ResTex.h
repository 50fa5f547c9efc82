#pragma once

#include "graphic/GraphicDevice.h"
#include "runtime/RefPtr.h"
#include "runtime/ResDat.h"
#include "runtime/TaskBase.h"

#include <cstdint>

struct VramBlock;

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

// A texture as the renderer sees it: size, format and its copy in texture memory.
class ResTexBase : public ResDraw {
public:
    ResTexBase(TaskBase* owner, int heapPreference) : ResDraw(owner), heapPreference(heapPreference) {}

    VramBlock* block = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    // DXGI format code: B8G8R8A8 until a texture exists.
    uint32_t format = 87;
    // Which heaps to try (0..3); after an upload, the heap used.
    int heapPreference = 3;
};

// The game's texture as far as drawing needs it: the device texture, its sampler and the
// flag that makes the renderer bind it again. Making textures from image files, texture
// memory copies and the address and filter settings come with the texture resource itself.
class ResTex : public ResTexBase {
public:
    static constexpr uint32_t kFormatA8 = 65;

    ResTex(TaskBase* owner, int heapPreference) : ResTexBase(owner, heapPreference) {}

    // Bind the texture and its sampler to slot 0 for drawing.
    virtual void bind()
    {
        GraphicDevice::bindTexture(0, texture);
        if (sampler) GraphicDevice::bindSampler(0, sampler);
        changed = false;
    }

    GraphicDevice::Texture texture;
    uint32_t sampler = 0;
    // Set at first and when address modes or filter change; cleared by bind. The renderer
    // binds a texture that is already current again while it is set.
    bool changed = true;
};
