#include "menu/MenuStartShortcut.h"

#include "platform/vyn/Vyn.h"
#include "runtime/SceneId.h"

int32_t menuStartShortcut(int32_t firstScene, bool testMode)
{
    // A match asked for by start_match goes first.
    if (testMode || firstScene == SceneId::Match2P || !vynStartMenu()) return firstScene;
    return SceneId::MainMenu;
}
