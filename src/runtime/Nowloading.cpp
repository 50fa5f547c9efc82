#include "runtime/Nowloading.h"

NowloadingHolder* nowloadingHolder = nullptr;

namespace {

NowloadingScreen* screenInstance = nullptr;

} // namespace

NowloadingScreen* NowloadingScreen::instance()
{
    return screenInstance;
}

NowloadingScreen* NowloadingScreen::create()
{
    if (!screenInstance) screenInstance = new NowloadingScreen;
    return screenInstance;
}

void NowloadingScreen::destroy()
{
    delete screenInstance;
    screenInstance = nullptr;
}

// Nothing to draw until the screen has its glyphs and scene.
void nowloadingOverlayDraw() {}
