#pragma once

#include "runtime/Scene.h"
#include "runtime/TaskBase.h"

// The scene table: one row per scene id with the factory of the scene's root task. The
// shell hands it to the scene switcher at start-up (sceneSwitchSetTable).

extern const SceneTableRow sceneTable[kSceneCount];

// The staff roll that scene 10 made last; the factory kills it before making a new one.
extern TaskHandle sceneStaffRollTask;
