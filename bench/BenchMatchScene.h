#pragma once

// What the benchmarks of a match scene share: the systems the scene needs, as the game's
// start brings them up (the UI allocator, the file layer, the resource list, the task
// system), on the generated asset root (the programs run from the build folder), and the
// frames up to the scene's first game in play. The scene reads its layouts and pictures
// before its first game: a frame here delivers the reads as the frame loop does, or the
// scene waits for them for ever.

#include <cstddef>  // before the task header, which uses size_t

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "match/InGameScene.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"

#include <chrono>
#include <thread>

inline void benchSystemsUp()
{
    Flitmark::setAllocator(&Flitmark::gameMemAllocator());
    fileSystemInit();
    resDatSystemInit();
    taskSystemInit();
}

inline void benchSystemsDown()
{
    sceneSwitchEnabled = false;
    currentSceneTask = nullptr;
    taskSystemTerm();
    resDatSystemTerm();
    fileSystemTerm();
    Flitmark::clearAllocator();
}

// The reads started so far delivered, each given up to five seconds to arrive: the set-up
// then takes the same frames on every run however loaded the machine is.
inline void benchDeliverReads()
{
    for (int wait = 0; wait < 20000 && fileAnyRequestPending(); ++wait) {
        filePumpRequests();
        if (fileAnyRequestPending()) std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
}

// One frame of the game's work without its draw: the draw lists emptied, the reads delivered
// as far as they have come, the scene switch, the tasks and the dead tasks' deletion.
inline void benchGameFrame()
{
    drawListClearHeads();
    filePumpRequests();
    sceneSwitchStep();
    taskManagerUpdate();
    taskDeleteDead();
}

inline bool benchSceneInPlay()
{
    return Nubi::Main::inGameScene && Nubi::Main::inGameScene->state == Nubi::Main::SceneState::Play;
}

// Scene `sceneId` (its match set up by the caller) from its creation to its first game in
// play: `frame` runs each frame after the reads are delivered. False when the scene could
// not be made or did not reach play within `limit` frames.
template <typename Frame>
bool benchStartScene(int sceneId, Frame frame, int limit = 600)
{
    if (!sceneSwitchStart(sceneId)) return false;
    for (int f = 0; f < limit; ++f) {
        benchDeliverReads();
        frame();
        if (benchSceneInPlay()) return true;
    }
    return false;
}
