#pragma once

#include <cstddef>
#include "match/NubiManager.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

// A match scene stand-in: the parent task of the manager and the game mode.
class SceneTask : public TaskBase {
public:
    SceneTask() : TaskBase(0, nullptr) {}
};

// A task tree with a scene and a match manager; tests add a game mode when they need one.
class MatchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        scene = new SceneTask();
        manager = new Nubi::Manager(scene, 1, 2);
    }

    void TearDown() override { taskSystemTerm(); }

    SceneTask* scene = nullptr;
    Nubi::Manager* manager = nullptr;
};
