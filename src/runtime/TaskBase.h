#pragma once

#include <cstddef>
#include <cstdint>

// The task tree: every object of the game that lives longer than a call is a task.
// Tasks form a tree (a task owns its children) and each belongs to one of twelve update
// groups that the task manager updates in order every frame. Killing is immediate and
// safe; memory is released at the end of the frame.

constexpr int kTaskGroupCount = 12;

class TaskBase;
struct TaskHandle;

// An intrusive list node: the base of Work items.
class ListObj {
public:
    virtual ~ListObj() = default;

    ListObj* prevLink = nullptr;
    ListObj* nextLink = nullptr;
};

class TaskBase {
public:
    enum Flags : uint16_t {
        kFlagNoUpdate = 1u << 0,  // the task manager does not call update
        kFlagKilled = 1u << 1,    // killed: detached from the tree, deleted at frame end
        kFlagKillLike = 1u << 2,  // treated like killed by kill and by the Work pass
        kFlagNoWorks = 1u << 3,   // the task's Work items are not run
    };

    // A small sub-updater attached to a task; items run after all group updates.
    class Work : public ListObj {
    public:
        // Unlinks the item from its task.
        ~Work() override;
        // One step of the item, once a frame.
        virtual void update() {}
        // Remove the item from its task's list.
        virtual void unlink();
        // Move the item right behind `previous`, an item of the same task's list, so that
        // it runs just after it (nothing happens for an item of another list).
        void runAfter(Work* previous);
        // Hand the item to `owner` (null: to no task), at the front of its list, as if it had
        // been made for it just now: it then runs and dies with that task.
        void moveTo(TaskBase* owner);

        // Items live on the allocator's thread-default heap, so a task can delete the
        // items still attached to it; null when nothing fits.
        static void* operator new(size_t size) noexcept;
        static void operator delete(void* pointer);

        TaskBase::Work** ownerHead = nullptr;  // the owning task's first-Work field
        // The owning task's group while the item is linked: its count in taskWorkCounts.
        uint16_t ownerGroup = 0;
    };

    // A Work item constructed onto a task (or onto none); the newest item runs first.
    class WorkClass : public Work {
    public:
        explicit WorkClass(TaskBase* owner);
    };

    // Makes the task its parent's first child and appends it to its group. Under a killed
    // or stale parent the task is born killed and outside the tree, so the next task pass
    // removes it.
    TaskBase(int group, TaskBase* parent);
    // Deletes the Work items still attached to the task.
    virtual ~TaskBase();
    // One step of the task, once a frame.
    virtual void update() {}

    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    // The validity word of a task that has left its group (low 32 bits all ones).
    static constexpr uint64_t kValidityInvalid = 0x00000000FFFFFFFFu;

    // Kill a task and its whole subtree; harmless on killed or stale tasks.
    static void kill(TaskBase* task);
    // Whether a task pointer still names a live task (the validity word matches).
    static bool isValid(const TaskBase* task);

    // Tasks live on the allocator's thread-default heap; a new-expression yields null
    // when nothing fits.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* pointer);

    uint64_t validity = 0;
    uint16_t flags = 0;
    uint16_t group = 0;
    TaskBase* groupPrev = nullptr;
    TaskBase* groupNext = nullptr;
    TaskBase* backLink = nullptr;
    TaskBase* firstChild = nullptr;
    TaskBase* nextSibling = nullptr;
    Work* firstWork = nullptr;
    TaskHandle* firstHandle = nullptr;

protected:
    // The bare root made by taskSystemInit: in no group, never valid.
    struct RootTag {};
    explicit TaskBase(RootTag);
    friend void taskSystemInit();
};

// A weak task handle: emptied when its task is killed.
struct TaskHandle {
    TaskHandle() = default;
    ~TaskHandle() { reset(); }
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;

    // Point the handle at a task (after reset); null, a killed or a stale task leaves it
    // empty, since no kill would ever clear it again.
    void set(TaskBase* task);
    // Unlink the handle from its task and empty it.
    void reset();
    TaskBase* get() const { return task; }

    TaskBase* task = nullptr;
    TaskHandle* next = nullptr;
    TaskHandle* previous = nullptr;
};

namespace TaskManager {

// Suspends the task updates (row 0) or the Work items (row 1) of the groups in a mask
// while it lives.
class Pause : public TaskBase::WorkClass {
public:
    Pause(TaskBase* task, uint32_t groupMask, int row);
    ~Pause() override;

    uint32_t groupMask;
    int row;
};

} // namespace TaskManager

// One update group's list of tasks; a new task is appended at the tail.
struct TaskGroupList {
    TaskBase* head = nullptr;
    TaskBase* tail = nullptr;
};

// Task-manager state, owned by the main thread.
extern TaskBase* taskRoot;  // bare task in no group; it ends the dead list
extern TaskGroupList taskGroupLists[kTaskGroupCount];
// Row 0 suspends a group's task updates, row 1 its Work items; a group runs at 0.
extern uint8_t taskPauseCounts[2][kTaskGroupCount];
// The tasks removed from their groups by this frame's pass, chained through groupNext.
extern TaskBase* taskDeadList;
// Work items linked to the tasks of each group: the Work pass skips a group with none,
// so a frame without Work items does not walk every task a second time. Never reset (an
// item may outlive a restart of the task system and still unlinks itself later).
extern uint32_t taskWorkCounts[kTaskGroupCount];

// Create the root and clear the group lists and pause counters.
void taskSystemInit();
// Kill and delete every task of every group, then the root.
void taskSystemTerm();
// Kill every valid, not yet killed task of one group, in list order.
void taskKillGroup(int group);
// The per-frame pass: update the twelve groups, then run every task's Work items.
void taskManagerUpdate();
// Delete the tasks killed during the frame.
void taskDeleteDead();
// Allocate and construct a pause (heap: the thread's default, alignment 4).
TaskManager::Pause* taskPauseCreate(TaskBase* task, uint32_t groupMask, int row);
// The pause counter of a group in a row (0 task updates, 1 Work items).
int taskPauseCount(int row, int group);
