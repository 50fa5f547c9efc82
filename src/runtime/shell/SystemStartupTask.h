#pragma once

#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "runtime/Thread.h"
#include "runtime/PlayerTable.h"

#include <atomic>
#include <cstdint>

// The start-up tasks: they run inside the frame loop, so the screen is presented and the
// platform stepped while the game comes up. The system start-up task makes the always-present
// system tasks and loads the shared archives; its child, the platform start-up task, has the
// local player's save data loaded or created (on two worker threads of the save task) and
// checks the backup records; then the system start-up task starts the scene switcher with
// the first scene: 1, or 28 when the cabinet is in operator test mode.

class PlatformStartupTask;
class PlatformStartupSaveTask;

class SystemStartupTask : public TaskBase {
public:
    static constexpr int32_t kTestModeScene = SceneId::TestMode;

    // A task of group 0 with no parent, state 0.
    SystemStartupTask(TaskBase* parent, int32_t firstScene);
    void update() override;

    int32_t state = 0;
    int32_t firstScene;
    PlatformStartupTask* platformStartup = nullptr;
};

class PlatformStartupTask : public TaskBase {
public:
    PlatformStartupTask(TaskBase* parent, int32_t firstScene);
    void update() override;

    int32_t done = 0;
    int32_t firstScene;
    int32_t state = 0;
    PlatformStartupSaveTask* saveTask = nullptr;
};

class PlatformStartupSaveTaskBase : public TaskBase {
public:
    enum Done : int32_t { kRunning = 0, kCreated = 1, kLoaded = 2 };
    static constexpr uint32_t kThreadStack = 16 * 1024;
    static constexpr int kSections = 4;  // game, network, system and the player's record

    PlatformStartupSaveTaskBase(TaskBase* parent, uint64_t user);
    // Stops both threads before anything they touch goes.
    ~PlatformStartupSaveTaskBase() override;

    virtual bool query() { return false; }
    virtual int threadPriority() { return -1; }

    class LoadThreadObj : public Thread::ThreadObj {
    public:
        explicit LoadThreadObj(PlatformStartupSaveTaskBase* task) : task_(task) {}
        ~LoadThreadObj() override { stop(); }

    protected:
        void run() override;

    private:
        PlatformStartupSaveTaskBase* task_;
    };

    class CreateThreadObj : public Thread::ThreadObj {
    public:
        explicit CreateThreadObj(PlatformStartupSaveTaskBase* task) : task_(task) {}
        ~CreateThreadObj() override { stop(); }

    protected:
        void run() override;

    private:
        PlatformStartupSaveTaskBase* task_;
    };

    int32_t done = kRunning;
    uint64_t user;
    // The user's name, read on the main thread when the task is made: the worker threads
    // may not read the user table.
    char16_t userName[PlayerTableEntry::kNameUnits] = {};
    // Written by the worker threads, read by the task: published with release, read with
    // acquire, so the task never acts on a half-written result.
    std::atomic<int32_t> loadStatus{0};
    std::atomic<int32_t> sectionResults[kSections] = {-1, -1, -1, -1};
    std::atomic<int32_t> createResult{2};
    int32_t state = 0;
    LoadThreadObj loadThread{this};
    CreateThreadObj createThread{this};
};

class PlatformStartupSaveTask final : public PlatformStartupSaveTaskBase {
public:
    PlatformStartupSaveTask(TaskBase* parent, uint64_t user) : PlatformStartupSaveTaskBase(parent, user) {}
    void update() override;
};

// Raised to 1 once the player's save data is being loaded (cleared at shut-down).
extern std::atomic<uint8_t> userDataLoaded;

class ResTex;

// The piece texture: the skin atlas of "nubi/nubi2P/nubi2P.narc" entry 0 (null when the
// archive cannot be read; without a device the texture has no device copy).
extern ResTex* pieceTexture;
