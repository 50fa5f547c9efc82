#include "runtime/SystemStartupTask.h"

#include "platform/vyn/Vyn.h"
#include "runtime/Scene.h"

bool userDataLoaded = false;

SystemStartupTask::SystemStartupTask(TaskBase* parent, int32_t firstSceneId)
    : TaskBase(0, parent), firstScene(firstSceneId)
{
}

void SystemStartupTask::update()
{
    switch (state) {
    case 0:
        // The first frame has the system up; the scenes start on the next.
        state = 1;
        break;
    case 1:
        sceneSwitchStart(Sequence_isTest() ? kTestModeScene : firstScene);
        state = 2;
        TaskBase::kill(this);
        break;
    default:
        break;
    }
}
