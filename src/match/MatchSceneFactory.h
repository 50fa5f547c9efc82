#pragma once

#include <cstdint>

class TaskBase;

// The root task of the 2-player match scene (scene 9), built from the match settings.
TaskBase* matchSceneCreate(TaskBase* parent);

// The root task of the 8-player match scene (scenes 20 to 23), built from the match settings.
TaskBase* matchScene8PCreate(TaskBase* parent);

// The first scene after start-up: scene 9 with a match set up when the cabinet settings
// ask for the start-up match (never in the operator test mode), else the scene given.
int32_t matchStartShortcut(int32_t firstScene, bool testMode);
