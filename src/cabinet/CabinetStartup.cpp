/*
 * Builds both text boxes before the display that takes their pointers, then stores the display in
 * handle 0, the closing text in 1 and the warning in 2.
 */
#include "cabinet/CabinetStartup.h"

#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/MessageManager.h"
#include "runtime/SystemTasks.h"

Vyn3SystemDisp* vyn3SystemDispCreate()
{
    auto* closing = new MessageManager(nullptr, 0, 0);
    systemDispTasks[1].reset();
    systemDispTasks[1].set(closing);
    auto* warning = new MessageManager(nullptr, 0, 0);
    systemDispTasks[2].reset();
    systemDispTasks[2].set(warning);
    auto* display = new Vyn3SystemDisp(closing, warning);
    systemDispTasks[0].reset();
    systemDispTasks[0].set(display);
    return display;
}
