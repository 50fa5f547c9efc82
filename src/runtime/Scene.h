#pragma once

#include "runtime/SceneId.h"

#include <cstdint>

// The scene switcher: the game is always in one scene, a root task made by the factory of
// its scene id. A change kills the current scene at once; over the following frames the
// switcher moves to the new id, sets the allocator's memory group and creates the new
// scene's root task. Main thread only.

class TaskBase;

constexpr int32_t kSceneCount = SceneId::None;  // scene ids 0-28
constexpr int32_t kSceneNone = SceneId::None;   // no scene

// Makes a scene's root task under a parent (always null: scenes are roots); null when
// the task could not be made.
using SceneFactory = TaskBase* (*)(TaskBase* parent);

// One row of the scene table: the factory of the scene's root task.
struct SceneTableRow {
    SceneFactory factory;
};

enum SceneSwitchState : int32_t {
    kSceneSwitchSetMemoryGroup = 0,
    kSceneSwitchCreate = 2,
    kSceneSwitchRunning = 3,
    kSceneSwitchLeaving = 4,
    kSceneSwitchSwitch = 5,
};

// False until the system start-up task enables the switcher; while false the switcher
// does not step.
extern bool sceneSwitchEnabled;
extern SceneSwitchState sceneSwitchState;
extern int32_t currentSceneId;    // the scene that runs or is being created
extern int32_t nextSceneId;       // the id asked for by the last change
extern int32_t previousSceneId;   // the scene before the current one (kSceneNone at start)
extern TaskBase* currentSceneTask;  // null between the kill and the creation

// The ids that menus handing over to another scene return to, as a stack.
struct SceneHistory {
    static constexpr int kSize = 16;

    // Fill every entry with the first scene; the top index becomes 0.
    void reset(int32_t firstSceneId);
    // Store an id above the top; dropped when the stack is full.
    void push(int32_t sceneId);
    // Change to the scene at the top, then lower the top index when above 0.
    void pop();
    // Lower the top index below the first entry equal to the id (0 stays 0).
    void cutBackTo(int32_t sceneId);

    int32_t ids[kSize] = {};
    int16_t top = 0;
};

extern SceneHistory sceneHistory;

// Whether an id names a row of the scene table.
bool sceneIdValid(int32_t sceneId);
// Kill the current scene and head for another; ids outside the table are ignored.
void sceneChangeRequest(int32_t sceneId);
// Change scene and cut the history back to the id's first entry.
void sceneChangeUnwind(int32_t sceneId);
// Hand the switcher the scene table (kSceneCount rows, held, not copied); the shell does
// so at start-up. Without a table no scene is ever made.
void sceneSwitchSetTable(const SceneTableRow* rows);
// Set the switcher up with the first scene and enable it; false (and nothing changed)
// when the id is outside the table.
bool sceneSwitchStart(int32_t firstSceneId);
// One state of the switcher; the frame loop calls it once a frame before the task pass.
void sceneSwitchStep();
