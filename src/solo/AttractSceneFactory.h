#pragma once

class TaskBase;

// The root tasks of the attract scenes, made by the scene table.
TaskBase* attractCreateLogo(TaskBase* parent);          // scene 0
TaskBase* attractCreateNotice(TaskBase* parent);        // scene 1
TaskBase* attractCreateAutoSaveCheck(TaskBase* parent); // scene 2
TaskBase* attractCreateTitle(TaskBase* parent);         // scene 3
TaskBase* attractCreateDemo(TaskBase* parent);          // scene 4
