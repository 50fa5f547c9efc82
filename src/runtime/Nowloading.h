#pragma once

#include <cstdint>

// The loading screen and its shared holder. Until the loading screen's own subsystem
// exists the screen is never requested: it takes no step and draws nothing.

namespace DrawList {
class Obj;
}

class NowloadingScreen {
public:
    // The screen made by SystemInit (null before and after).
    static NowloadingScreen* instance();
    // Make the one screen when none exists.
    static NowloadingScreen* create();
    // Release the screen (glyph sprites, scene player, project and last object).
    static void destroy();

    // One step of the screen, once a frame while a holder holds it.
    void step() { ++steps; }

    // How many holders ask for the loading frame instead of the game's frame.
    int32_t requestCount = 0;
    uint32_t steps = 0;
    // What the draw pass draws last, over a white screen, while a holder holds the screen.
    DrawList::Obj* drawObject = nullptr;
};

// The shared holder of the loading screen: screens that load hold it.
class NowloadingHolder {
public:
    NowloadingScreen* screen = nullptr;
};

// The shared holder; null while nobody holds the loading screen.
extern NowloadingHolder* nowloadingHolder;

// Draw the loading screen over the frame (its glyphs and scene).
void nowloadingOverlayDraw();
