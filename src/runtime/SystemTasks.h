#pragma once

// The long-lived system tasks, each held through a handle that empties when its task dies.
// The system start-up (runtime/shell) makes them and the game main kills them at shut-down;
// the screens reach them through these handles.

#include "runtime/TaskBase.h"

extern TaskHandle saveIconTask;
extern TaskHandle trickDispTask;
extern TaskHandle systemMessageManagerTask;
extern TaskHandle trickTextBoxTask;          // the information banner's text box
extern TaskHandle systemDispTasks[3];  // the system display and its two companions
extern TaskHandle inGameSceneTask;
extern TaskHandle reservedSystemTasks[4];
