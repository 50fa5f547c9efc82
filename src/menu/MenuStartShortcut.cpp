#include "menu/MenuStartShortcut.h"

#include "platform/vyn/Vyn.h"

namespace {

constexpr int32_t kSceneMenu = 5;
constexpr int32_t kSceneMatch = 9;

} // namespace

int32_t menuStartShortcut(int32_t firstScene, bool testMode)
{
    // A match asked for by start_match goes first.
    if (testMode || firstScene == kSceneMatch || !vynStartMenu()) return firstScene;
    return kSceneMenu;
}
