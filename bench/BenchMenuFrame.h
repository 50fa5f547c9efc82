#pragma once

// What the menu benchmarks share: the frame loop's own task pass (without the test
// harness's input script and recorders) and the count of blocks held on the game's heaps.

#include "graphic/DrawList.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"

inline long benchLiveBlocks()
{
    long blocks = 0;
    for (int heap = 0; heap < kHeapThreadDefault; ++heap)
        blocks += static_cast<long>(memHeapBlocks(heap, nullptr, 0)) - static_cast<long>(memFreeList(heap, nullptr, 0));
    return blocks;
}

inline void benchMenuFrame()
{
    sceneSwitchStep();
    filePumpRequests();
    taskManagerUpdate();
    taskDeleteDead();
    drawListClearHeads();
}
