/*
 * Defines the frame loop's shared flags and counters, and tells from the scene id, plus the
 * match's kind for the 2-player match, whether the current scene is idle.
 */
#include "runtime/FrameState.h"

#include "runtime/MatchSceneKind.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"

std::atomic<bool> quitRequested{false};
std::atomic<bool> inUpdateSection{false};
uint64_t frameStartTime = 0;
uint32_t netWatchdogFrames = 0;

bool frameIsIdleScene()
{
    switch (currentSceneId) {
    case SceneId::Logo:
    case SceneId::Notice:
    case SceneId::Title:
    case SceneId::DemoPlay:
        return true;
    case SceneId::Match2P:  // only as the attract demo match
        return matchSceneKind() == SceneKind::AttractDemo;
    default:
        return false;
    }
}
