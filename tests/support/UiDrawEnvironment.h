#pragma once

#include "FlitmarkTestAllocator.h"

#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Graphic.h"
#include "graphic/VramAllocator.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"

// What drawing UI scenes needs besides the renderer, as start-up provides it: the UI
// library's allocator, texture memory, the file layer, the resource list and a fresh draw
// back end. Call the first after the renderer is made and the second before it goes.
inline void uiDrawEnvironmentUp()
{
    FlitmarkTestAllocator::install();
    vramInit();
    fileSystemInit();
    resDatSystemInit();
    Flitmark::drawInterfaceImpl().resetState();
    Flitmark::drawInterfaceImpl().setDevice(nullptr);
}

inline void uiDrawEnvironmentDown()
{
    if (!graphic) return;
    graphic->setTexture(nullptr);
    resDatSystemTerm();
    fileSystemTerm();
    vramTerm();
}
