#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// The draw list: 128 layers, each an intrusive list of draw objects rebuilt every frame.
// A draw object is a work item of its owner task; each frame the work pass makes it queue
// itself on its layer, and the draw pass draws layers 127 down to 1, the screen fade,
// layer 0 and the loading screen. Lower layers are drawn later, in front.

constexpr int kDrawListLayers = 128;

namespace DrawList {

// Something drawn by the draw pass. Owners set the layer, the visibility and the mode.
class Obj : public TaskBase::WorkClass {
public:
    // The mode byte of an object that is queued every frame but never drawn by the pass.
    static constexpr uint8_t kModeQueuedOnly = 1;
    static constexpr uint8_t kFlagHidden = 1u << 0;

    // Linked at the front of the owner's work list (none: a free-standing object).
    // Layer 1, visible, not queued.
    Obj(TaskBase* owner, uint8_t mode);
    // Leaves its layer's list first when it may still be queued, then its owner's list.
    ~Obj() override;

    // The work item's step: queue the object for this frame's draw pass.
    void update() override { enqueue(); }
    // Put the object at the head of its layer's list; an object already queued this frame
    // stays where it is (queued twice it would be drawn twice, or loop its layer's list).
    virtual void enqueue();
    virtual void setVisible(bool visible);
    // Draw with whatever renderer state the object needs.
    virtual void draw() = 0;
    // Before the frame's draw pass: promise the renderer (Graphic_if::promiseCover) the
    // rectangles this object's draw will cover opaquely, so the draws before it leave them
    // out. Nothing by default.
    virtual void promiseCovers() {}

    bool isHidden() const { return (flags & kFlagHidden) != 0; }

    uint8_t flags = 0;
    uint8_t layer = 1;
    uint8_t mode = 0;
    // The layer whose list the object was last put in.
    uint8_t queuedLayer = 0;
    // Above 0 while the object may still be in this frame's list.
    int8_t queuedCount = 0;
    Obj* nextInLayer = nullptr;
    // The frame (drawListFrameSerial) the object was last queued in.
    uint32_t queuedFrame = 0;
};

// The mode byte draw objects pass unless they ask for another.
extern uint8_t defaultMode;

} // namespace DrawList

using DrawListObj = DrawList::Obj;

// The first object queued on each layer this frame.
extern DrawList::Obj* drawListHeads[kDrawListLayers];
// Each layer's depth value: handed to the renderer before the layer is drawn, and read as
// the z coordinate by the match displays. Scenes fill it.
extern float drawListDepth[kDrawListLayers];

// Counts the emptyings of the layers: the lists of one frame share a serial.
extern uint32_t drawListFrameSerial;
// Empty every layer (the frame end, after the draw pass).
void drawListClearHeads();
// Empty every layer and zero the depth table (system start-up).
void drawListInit();
// The frame's draw pass: target 0 selected and cleared, the covers of the objects to draw
// promised, layers 127..1, the screen fade,
// layer 0, then the caller's overlay over all of it (the frame loop's loading screen; null:
// none) before the renderer's scene ends.
void drawListRender(void (*overlay)() = nullptr);
