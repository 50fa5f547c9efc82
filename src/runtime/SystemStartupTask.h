#pragma once

#include <cstddef>  // before the task header, which uses size_t
#include "runtime/TaskBase.h"

#include <cstdint>

// The system start-up task: the first task of the game. It brings the cabinet's side of
// the game up and then starts the scene switcher with the first scene (the operator test
// mode, scene 28, when the cabinet starts in test mode). Until the cabinet start-up screens
// exist it waits one frame and starts the switcher.
class SystemStartupTask : public TaskBase {
public:
    static constexpr int32_t kTestModeScene = 28;

    // A task of group 0 with no parent, state 0.
    SystemStartupTask(TaskBase* parent, int32_t firstScene);
    void update() override;

    int32_t state = 0;
    int32_t firstScene;
};

// Whether the player's save data has been loaded (cleared at shut-down).
extern bool userDataLoaded;
