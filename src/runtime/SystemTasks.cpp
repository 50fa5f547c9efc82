/*
 * Defines the shared task handles, which start empty and own no task.
 */
#include "runtime/SystemTasks.h"

TaskHandle saveIconTask;
TaskHandle trickDispTask;
TaskHandle systemMessageManagerTask;
TaskHandle trickTextBoxTask;
TaskHandle systemDispTasks[3];
TaskHandle inGameSceneTask;
TaskHandle reservedSystemTasks[4];
