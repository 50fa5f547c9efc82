#include "graphic/DrawList.h"

#include "graphic/Graphic.h"
#include "runtime/Nowloading.h"

#include <cstring>

DrawListObj* drawListHeads[kDrawListLayers] = {};
float drawListDepth[kDrawListLayers] = {};
int32_t fadeLevel = 16;

static_assert(sizeof(drawListDepth) == 512, "the depth table is 512 bytes");

void drawListClearHeads()
{
    std::memset(drawListHeads, 0, sizeof(drawListHeads));
}

void drawListInit()
{
    drawListClearHeads();
    std::memset(drawListDepth, 0, sizeof(drawListDepth));
}

void drawListRender()
{
    if (graphic) graphic->selectTarget(0, true);
    // No object can be queued yet: the layers are empty.
    fadeDraw();
    if (nowloadingHolder) nowloadingOverlayDraw();
}

// Nothing fades yet: the level stays at full view.
void fadeDraw() {}
