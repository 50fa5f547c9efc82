#pragma once

class TaskBase;

// The root task of the 2-player match scene (scene 9), built from the match settings.
TaskBase* matchSceneCreate(TaskBase* parent);
