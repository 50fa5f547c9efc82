#include "runtime/Scene.h"

#include "runtime/Memory.h"
#include "runtime/TaskBase.h"

#include <algorithm>
#include <iterator>

bool sceneSwitchEnabled = false;
SceneSwitchState sceneSwitchState = kSceneSwitchSetMemoryGroup;
int32_t currentSceneId = 0;
int32_t nextSceneId = 0;
int32_t previousSceneId = kSceneNone;
TaskBase* currentSceneTask = nullptr;
SceneHistory sceneHistory;

namespace {

// The scene table handed over by the shell.
const SceneTableRow* g_sceneTable = nullptr;

// Memory groups above this are reserved by the allocator.
constexpr int32_t kMaxSceneMemoryGroup = 509;

// Blocks allocated from now on carry the new scene's group. Other threads allocate, so
// this write belongs under the allocator lock; it is taken here once the allocator
// offers it.
void sceneSetMemoryGroup()
{
    memSetGroup(static_cast<unsigned>(std::min(currentSceneId + 1, kMaxSceneMemoryGroup)));
}

} // namespace

bool sceneIdValid(int32_t sceneId)
{
    return sceneId >= 0 && sceneId < kSceneCount;
}

// ---------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------

void sceneChangeRequest(int32_t sceneId)
{
    // An id outside the table would later index past its end.
    if (!sceneIdValid(sceneId)) return;

    if (TaskBase::isValid(currentSceneTask)) {
        TaskBase::kill(currentSceneTask);
        currentSceneTask = nullptr;
    }
    const bool leaving = sceneSwitchState == kSceneSwitchLeaving || sceneSwitchState == kSceneSwitchSwitch;
    if (leaving && nextSceneId == sceneId) return;
    nextSceneId = sceneId;
    sceneSwitchState = kSceneSwitchLeaving;
}

void sceneChangeUnwind(int32_t sceneId)
{
    if (!sceneIdValid(sceneId)) return;
    sceneChangeRequest(sceneId);
    sceneHistory.cutBackTo(sceneId);
}

// ---------------------------------------------------------------------------------------
// History
// ---------------------------------------------------------------------------------------

void SceneHistory::reset(int32_t firstSceneId)
{
    std::fill(std::begin(ids), std::end(ids), firstSceneId);
    top = 0;
}

void SceneHistory::push(int32_t sceneId)
{
    if (!sceneIdValid(sceneId)) return;
    if (top >= kSize - 1) return;
    ++top;
    ids[top] = sceneId;
}

void SceneHistory::pop()
{
    if (top < 0 || top >= kSize) return;
    sceneChangeRequest(ids[top]);
    if (top > 0) --top;
}

void SceneHistory::cutBackTo(int32_t sceneId)
{
    if (!sceneIdValid(sceneId)) return;
    for (int index = 0; index <= top && index < kSize; ++index) {
        if (ids[index] == sceneId) {
            top = static_cast<int16_t>(index > 0 ? index - 1 : 0);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The switcher
// ---------------------------------------------------------------------------------------

void sceneSwitchSetTable(const SceneTableRow* rows)
{
    g_sceneTable = rows;
}

bool sceneSwitchStart(int32_t firstSceneId)
{
    if (!sceneIdValid(firstSceneId)) return false;
    currentSceneId = firstSceneId;
    nextSceneId = firstSceneId;
    previousSceneId = kSceneNone;
    sceneSwitchState = kSceneSwitchSetMemoryGroup;
    currentSceneTask = nullptr;
    sceneHistory.reset(firstSceneId);
    sceneSwitchEnabled = true;
    return true;
}

void sceneSwitchStep()
{
    if (!sceneSwitchEnabled) return;
    switch (sceneSwitchState) {
    case kSceneSwitchSetMemoryGroup:
        sceneSetMemoryGroup();
        sceneSwitchState = kSceneSwitchCreate;
        break;
    case kSceneSwitchCreate: {
        const SceneFactory factory = g_sceneTable && sceneIdValid(currentSceneId) ? g_sceneTable[currentSceneId].factory : nullptr;
        // A factory that makes nothing leaves the game with no scene until the next request.
        currentSceneTask = factory ? factory(nullptr) : nullptr;
        sceneSwitchState = kSceneSwitchRunning;
        break;
    }
    case kSceneSwitchRunning:
        break;
    case kSceneSwitchLeaving:
        // The killed scene's tasks leave in this frame's task pass.
        sceneSwitchState = kSceneSwitchSwitch;
        break;
    case kSceneSwitchSwitch:
        previousSceneId = currentSceneId;
        currentSceneId = nextSceneId;
        currentSceneTask = nullptr;
        sceneSwitchState = kSceneSwitchSetMemoryGroup;
        break;
    }
}
