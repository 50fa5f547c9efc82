#pragma once

// Frames of the game with the scene switcher in front, as the frame loop runs them, and a
// short button script that makes human slots play their pieces out.

#include "graphic/Fade.h"
#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "online/ArcadePlayState.h"
#include "online/MatchSettings.h"
#include "runtime/Input.h"
#include "runtime/FileArchive.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class SwitchedSceneFixture {
protected:
    void startSystems()
    {
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        taskSystemInit();
        randSeed(77);
        Nubi::Main::matchReturnSceneId = kSceneNone;
        std::string error;
        ASSERT_TRUE(Nubi::HeadlessMatch::parseScript(kSpreadScript, script_, error)) << error;
    }

    void stopSystems()
    {
        sceneSwitchEnabled = false;
        currentSceneTask = nullptr;
        taskSystemTerm();
        taskSystemInit();
        Nubi::Main::matchReturnSceneId = kSceneNone;
        Nubi::Main::arcadePlay = nullptr;
        // An arcade match marks single play in the process-wide play state, which the next
        // test's scene would read as its own (its result layouts, its icons).
        arcadePlayState.reset();
        menuInputPlayer = 0;
        // A match left through black: the next test starts in full view.
        fadeLevel = 0.0f;
    }

    // Human slots read the script through input slots equal to their slot.
    void scriptHumans()
    {
        for (int slot = 0; slot < 4; ++slot) matchSettings.entries[slot].inputSlot = static_cast<uint8_t>(slot);
        scripted_ = true;
    }

    // One frame in the frame loop's order: file deliveries, switcher, inputs, task pass,
    // dead deletion. Every read started is given the time to arrive before the frame, so
    // that a scene waiting for its reads waits the same frames on every run.
    void frame()
    {
        for (int wait = 0; wait < 20000 && fileAnyRequestPending(); ++wait) {
            filePumpRequests();
            if (fileAnyRequestPending()) std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        sceneSwitchStep();
        if (readInputs) {
            readInputs();
        } else {
            for (int slot = 0; slot < 4; ++slot) {
                ::Input::inputPlayerStates[slot].held = (scripted_ ? heldAt(slot, frame_) : 0) | extraHeld[slot];
                ::Input::inputPlayerStates[slot].trigger = pendingTrigger_[slot];
                pendingTrigger_[slot] = 0;
            }
        }
        if (beforeTasks) beforeTasks();
        taskManagerUpdate();
        taskDeleteDead();
        ++frame_;
    }

    // Frames until a condition holds (at most `limit`); true when it held.
    bool runUntil(const std::function<bool()>& done, int limit)
    {
        for (int f = 0; f < limit; ++f) {
            frame();
            if (done()) return true;
        }
        return false;
    }

    bool runUntilScene(int32_t id, int limit)
    {
        return runUntil([id] { return currentSceneId == id && sceneSwitchState == kSceneSwitchRunning; }, limit);
    }

    bool runUntilState(Nubi::Main::SceneState state, int limit)
    {
        return runUntil([state] { return Nubi::Main::inGameScene && Nubi::Main::inGameScene->state == state; }, limit);
    }

    void pressOnce(int slot, uint32_t keys) { pendingTrigger_[slot] |= keys; }

    // Frames until the scene reaches a state; while its result windows are up the
    // menu player presses decide every half second, as a player passing them would.
    bool runUntilStatePassingResults(Nubi::Main::SceneState state, int limit)
    {
        return runUntil(
            [this, state] {
                Nubi::Main::Base* scene = Nubi::Main::inGameScene;
                if (scene && scene->state == Nubi::Main::SceneState::ResultWindows && frame_ % 30 == 0)
                    pressOnce(menuInputPlayer, ::Input::kButtonKey0);
                return scene && scene->state == state;
            },
            limit);
    }

    // When set, fills the input records in place of the script (the platform's inputs).
    std::function<void()> readInputs;
    std::function<void()> beforeTasks;
    uint32_t extraHeld[4] = {};
    uint32_t frame_ = 0;

private:
    static constexpr const char* kSpreadScript =
        "0 0 L\n20 0 D\n60 0 R\n80 0 D\n120 0 L\n124 0 -\n130 0 D\n180 0 R\n184 0 -\n190 0 D\n";

    uint16_t heldAt(int slot, uint32_t frame) const
    {
        uint16_t held = 0;
        for (const auto& e : script_)
            if (e.slot == slot && e.frame <= frame % 240) held = e.buttons;
        return held;
    }

    std::vector<Nubi::HeadlessMatch::ScriptEvent> script_;
    uint32_t pendingTrigger_[4] = {};
    bool scripted_ = false;
};
