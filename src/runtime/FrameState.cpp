#include "runtime/FrameState.h"

#include "runtime/MatchSceneKind.h"
#include "runtime/Scene.h"

std::atomic<bool> quitRequested{false};
std::atomic<bool> inUpdateSection{false};
uint64_t frameStartTime = 0;
uint32_t netWatchdogFrames = 0;

bool frameIsIdleScene()
{
    switch (currentSceneId) {
    case 0:  // logo
    case 1:  // notice
    case 3:  // title
    case 4:  // demo play
        return true;
    case 9:  // the 2-player match, only as the attract demo match
        return matchSceneKind() == 3;
    default:
        return false;
    }
}
