#include "runtime/TaskBase.h"

#include "runtime/Memory.h"

#include <algorithm>
#include <iterator>
#include <new>

TaskBase* taskRoot = nullptr;
TaskGroupList taskGroupLists[kTaskGroupCount];
uint8_t taskPauseCounts[2][kTaskGroupCount];
TaskBase* taskDeadList = nullptr;
uint32_t taskWorkCounts[kTaskGroupCount];

namespace {

// Take a task out of its group list and push it on a dead chain.
TaskBase* moveToDeadChain(TaskBase* task, TaskBase* deadHead)
{
    TaskGroupList& list = taskGroupLists[task->group];
    if (task->groupPrev)
        task->groupPrev->groupNext = task->groupNext;
    else
        list.head = task->groupNext;
    if (task->groupNext)
        task->groupNext->groupPrev = task->groupPrev;
    else
        list.tail = task->groupPrev;
    task->groupPrev = nullptr;
    task->groupNext = deadHead;
    task->validity = TaskBase::kValidityInvalid;
    return task;
}

bool anyTaskInGroups()
{
    for (const TaskGroupList& list : taskGroupLists)
        if (list.head) return true;
    return false;
}

void changePauseCounts(uint32_t groupMask, int row, int delta)
{
    if (row < 0 || row > 1) return;
    for (int group = 0; group < kTaskGroupCount; ++group)
        if (groupMask & (1u << group))
            taskPauseCounts[row][group] = static_cast<uint8_t>(taskPauseCounts[row][group] + delta);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Life of the task system
// ---------------------------------------------------------------------------------------

void taskSystemInit()
{
    for (TaskGroupList& list : taskGroupLists) list = TaskGroupList{};
    for (auto& row : taskPauseCounts) std::fill(std::begin(row), std::end(row), uint8_t{0});
    taskDeadList = nullptr;
    taskRoot = new TaskBase(TaskBase::RootTag{});
}

void taskSystemTerm()
{
    if (!taskRoot) return;
    taskDeleteDead();
    // A destructor may create or kill tasks of its own, so go round until the groups
    // stay empty; the bound keeps a misbehaving destructor from hanging shut-down.
    for (int round = 0; round < 16 && anyTaskInGroups(); ++round) {
        for (int group = 0; group < kTaskGroupCount; ++group) taskKillGroup(group);
        // Tasks that kill refuses (flag bit 2) go too: nothing outlives the task system.
        TaskBase* dead = taskRoot;
        taskRoot->groupNext = nullptr;
        for (TaskGroupList& list : taskGroupLists)
            while (list.head) dead = moveToDeadChain(list.head, dead);
        taskDeadList = dead;
        taskDeleteDead();
    }
    delete taskRoot;
    taskRoot = nullptr;
}

void taskKillGroup(int group)
{
    if (group < 0 || group >= kTaskGroupCount) return;
    for (TaskBase* task = taskGroupLists[group].head; task; task = task->groupNext)
        if (TaskBase::isValid(task) && !(task->flags & TaskBase::kFlagKilled)) TaskBase::kill(task);
}

// ---------------------------------------------------------------------------------------
// The per-frame pass
// ---------------------------------------------------------------------------------------

void taskManagerUpdate()
{
    taskRoot->groupNext = nullptr;
    TaskBase* dead = taskRoot;

    for (int group = 0; group < kTaskGroupCount; ++group) {
        const bool paused = taskPauseCounts[0][group] != 0;
        // The next link is read before the task runs: a task appended while the last one
        // updates waits for the next frame, and a killed task can leave the list.
        for (TaskBase* task = taskGroupLists[group].head; task;) {
            TaskBase* next = task->groupNext;
            if (task->flags & TaskBase::kFlagKilled)
                dead = moveToDeadChain(task, dead);
            else if (!paused && !(task->flags & TaskBase::kFlagNoUpdate))
                task->update();
            task = next;
        }
    }

    constexpr uint16_t kNoWorkFlags = TaskBase::kFlagKilled | TaskBase::kFlagKillLike | TaskBase::kFlagNoWorks;
    for (int group = 0; group < kTaskGroupCount; ++group) {
        if (taskPauseCounts[1][group] != 0 || taskWorkCounts[group] == 0) continue;
        for (TaskBase* task = taskGroupLists[group].head; task; task = task->groupNext) {
            if (task->flags & kNoWorkFlags) continue;
            // The next link is read first so an item may delete itself in its update.
            for (TaskBase::Work* work = task->firstWork; work;) {
                TaskBase::Work* next = static_cast<TaskBase::Work*>(work->nextLink);
                work->update();
                work = next;
            }
        }
    }

    taskDeadList = dead;
}

void taskDeleteDead()
{
    for (TaskBase* task = taskDeadList; task && task != taskRoot;) {
        TaskBase* next = task->groupNext;
        delete task;
        task = next;
    }
    taskDeadList = nullptr;
}

// ---------------------------------------------------------------------------------------
// Pauses
// ---------------------------------------------------------------------------------------

TaskManager::Pause::Pause(TaskBase* task, uint32_t mask, int pauseRow)
    : WorkClass(task), groupMask(mask), row(pauseRow)
{
    changePauseCounts(groupMask, row, +1);
}

TaskManager::Pause::~Pause()
{
    changePauseCounts(groupMask, row, -1);
}

TaskManager::Pause* taskPauseCreate(TaskBase* task, uint32_t groupMask, int row)
{
    constexpr size_t alignment = std::max<size_t>(4, alignof(TaskManager::Pause));
    void* memory = memAlloc(sizeof(TaskManager::Pause), kHeapThreadDefault, alignment, 0);
    if (!memory) return nullptr;
    return ::new (memory) TaskManager::Pause(task, groupMask, row);
}

int taskPauseCount(int row, int group)
{
    if (row < 0 || row > 1 || group < 0 || group >= kTaskGroupCount) return 0;
    return taskPauseCounts[row][group];
}
