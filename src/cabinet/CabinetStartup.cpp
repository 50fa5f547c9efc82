#include "cabinet/CabinetStartup.h"

#include "cabinet/Vyn3SystemDisp.h"
#include "runtime/GameMain.h"

void vyn3SystemDispCreate()
{
    for (TaskHandle& handle : systemDispTasks) {
        if (handle.get()) continue;
        handle.set(&handle == &systemDispTasks[0] ? new Vyn3SystemDisp(nullptr) : new TaskBase(0, nullptr));
    }
}
