#include "graphic/DrawList.h"

#include "graphic/Fade.h"
#include "graphic/Graphic.h"

#include <cstring>

DrawList::Obj* drawListHeads[kDrawListLayers] = {};
float drawListDepth[kDrawListLayers] = {};
uint32_t drawListFrameSerial = 1;

namespace DrawList {

uint8_t defaultMode = 0;

Obj::Obj(TaskBase* owner, uint8_t modeByte) : TaskBase::WorkClass(owner), mode(modeByte) {}

Obj::~Obj()
{
    // Still in this frame's list, drawn or not, until the frame end empties the layers: the
    // objects queued after it point at it, and the next deletion walking its layer would
    // read it after it was freed. Its own layer may have changed since it was queued.
    if (queuedCount > 0 || queuedFrame == drawListFrameSerial) {
        // The layer may have been emptied by the frame end since: then nothing is found.
        Obj** link = &drawListHeads[queuedLayer];
        while (*link && *link != this) link = &(*link)->nextInLayer;
        if (*link) *link = nextInLayer;
    }
}

void Obj::enqueue()
{
    if (queuedFrame == drawListFrameSerial) return;
    queuedFrame = drawListFrameSerial;
    queuedLayer = layer & (kDrawListLayers - 1);
    Obj*& head = drawListHeads[queuedLayer];
    nextInLayer = head;
    head = this;
    queuedCount = mode == kModeQueuedOnly ? 2 : 1;
}

void Obj::setVisible(bool visible)
{
    if (visible)
        flags &= static_cast<uint8_t>(~kFlagHidden);
    else
        flags |= kFlagHidden;
}

} // namespace DrawList

namespace {

void drawLayer(int layer)
{
    DrawList::Obj* object = drawListHeads[layer];
    if (!object) return;
    graphic->setLayerDepth(drawListDepth[layer]);
    for (; object; object = object->nextInLayer) {
        if (object->mode == DrawList::Obj::kModeQueuedOnly) continue;
        if (!object->isHidden()) object->draw();
        --object->queuedCount;
    }
}

} // namespace

void drawListClearHeads()
{
    std::memset(drawListHeads, 0, sizeof(drawListHeads));
    ++drawListFrameSerial;
}

void drawListInit()
{
    drawListClearHeads();
    std::memset(drawListDepth, 0, sizeof(drawListDepth));
}

void drawListRender(void (*overlay)())
{
    if (!graphic) return;
    graphic->selectTarget(0, true);
    for (int layer = kDrawListLayers - 1; layer >= 0; --layer)
        for (DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
            if (o->mode != DrawList::Obj::kModeQueuedOnly && !o->isHidden()) o->promiseCovers();
    for (int layer = kDrawListLayers - 1; layer >= 1; --layer) drawLayer(layer);
    fadeDraw(0);
    drawLayer(0);
    if (overlay) overlay();
    graphic->endScene();
}
