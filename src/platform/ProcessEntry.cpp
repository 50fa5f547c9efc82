#include "platform/ProcessEntry.h"

#include "platform/ComInit.h"
#include "platform/MainWindow.h"
#include "platform/MessagePump.h"
#include "platform/ModuleWarmUp.h"

#include <cstdio>

int processEntry(GameMainFunc gameMain)
{
    // A SIGINT or SIGTERM that arrives while the window and device are still being made
    // must end the game through the same orderly path, not kill it half set up.
    platformInstallQuitSignals();
    warmUpModulePages();

    com::ComInit com;
    com.initialize(nullptr);

    // The window's result is not tested: without a window there is no device either.
    mainWindowCreate();

    if (!d3dDevice) graphicsDeviceCreate();

    if (d3dDevice) {
        mainWindowShow();
        if (gameMain) gameMain();
    } else {
        std::fprintf(stderr, "The game cannot start: no OpenGL 3.3 core device could be made.\n");
    }

    graphicsDeviceRelease();
    mainWindowDestroy();
    platformRemoveQuitSignals();
    return 0;
}
