#include "cabinet/CabinetStartup.h"

#include "runtime/GameMain.h"

void vyn3SystemDispCreate()
{
    for (TaskHandle& handle : systemDispTasks) {
        if (handle.get()) continue;
        handle.set(new TaskBase(0, nullptr));
    }
}
