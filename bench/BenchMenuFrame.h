#pragma once

// What the menu benchmarks share: the frame loop's own task pass (without the test
// harness's input script and recorders), the count of blocks held on the game's heaps and
// the headless device the screens draw on.

#include "graphic/DrawList.h"
#include "graphic/Graphic.h"
#include "graphic/VramAllocator.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"

#include "support/HeadlessDevice.h"

#include <string>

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

// The headless device with texture memory while it lives.
struct BenchDevice {
    BenchDevice()
    {
        headlessSelectOffscreenDriver();
        std::string reason;
        open = headlessOpenDevice(&reason) && Graphic::create();
        if (open) vramInit();
    }
    ~BenchDevice()
    {
        if (open) {
            vramTerm();
            Graphic::destroy();
        }
        headlessCloseDevice();
    }
    bool open = false;
};
