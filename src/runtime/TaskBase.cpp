#include "runtime/TaskBase.h"

#include "runtime/Memory.h"

#include <cassert>

namespace {

// A live task's validity word is its address XOR this key. The key's low nibble is 5, so
// the word of any 8-aligned address can never equal kValidityInvalid.
constexpr uint64_t kValidityKey = 0x7A5C93E5u;

// Tasks and Work items keep 16-byte alignment so derived classes may hold vector members.
constexpr size_t kTaskAlignment = 16;

uint64_t validityWordOf(const TaskBase* task)
{
    return reinterpret_cast<uintptr_t>(task) ^ kValidityKey;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Tasks
// ---------------------------------------------------------------------------------------

TaskBase::TaskBase(int groupIndex, TaskBase* parent)
{
    assert(groupIndex >= 0 && groupIndex < kTaskGroupCount && "task group must be 0-11");
    // A task outside every group list would never reach the dead list.
    if (groupIndex < 0) groupIndex = 0;
    if (groupIndex >= kTaskGroupCount) groupIndex = kTaskGroupCount - 1;

    if (parent) {
        if (isValid(parent) && !(parent->flags & kFlagKilled)) {
            nextSibling = parent->firstChild;
            if (nextSibling) nextSibling->backLink = this;
            parent->firstChild = this;
            backLink = parent;
        } else {
            // The parent's subtree is already gone: linking under it would leave this task
            // alive in no tree, so it is born killed and the next pass removes it.
            flags = kFlagKilled;
        }
    }

    group = static_cast<uint16_t>(groupIndex);
    validity = validityWordOf(this);

    TaskGroupList& list = taskGroupLists[group];
    groupPrev = list.tail;
    if (list.tail)
        list.tail->groupNext = this;
    else
        list.head = this;
    list.tail = this;
}

TaskBase::TaskBase(RootTag)
{
    validity = kValidityInvalid;
}

TaskBase::~TaskBase()
{
    // Each deletion unlinks the item from the head of the list.
    while (firstWork) delete firstWork;
    // Handles are normally cleared by kill; a task deleted without one must not leave
    // them pointing at freed memory.
    while (firstHandle) firstHandle->reset();
}

bool TaskBase::isValid(const TaskBase* task)
{
    return task && task->validity == validityWordOf(task);
}

void TaskBase::kill(TaskBase* task)
{
    if (!isValid(task)) return;
    if (task->flags & (kFlagKilled | kFlagKillLike)) return;
    task->flags |= kFlagKilled;

    // Each child's kill detaches it, so the first child changes every time round.
    while (task->firstChild) {
        TaskBase* child = task->firstChild;
        kill(child);
        if (task->firstChild == child) {
            // A child kill refused (flag bit 2) would leave it hanging under a dead
            // parent; cut it loose so the loop ends.
            task->firstChild = child->nextSibling;
            if (child->nextSibling) child->nextSibling->backLink = task;
            child->backLink = nullptr;
            child->nextSibling = nullptr;
        }
    }

    TaskBase* back = task->backLink;
    if (back) {
        if (back->firstChild == task)
            back->firstChild = task->nextSibling;
        else if (back->nextSibling == task)
            back->nextSibling = task->nextSibling;
    }
    if (task->nextSibling) task->nextSibling->backLink = back;
    task->backLink = nullptr;
    task->nextSibling = nullptr;

    for (TaskHandle* handle = task->firstHandle; handle;) {
        TaskHandle* next = handle->next;
        handle->task = nullptr;
        handle->next = nullptr;
        handle->previous = nullptr;
        handle = next;
    }
    task->firstHandle = nullptr;
}

void* TaskBase::operator new(size_t size) noexcept
{
    return memAlloc(size, kHeapThreadDefault, kTaskAlignment, 0);
}

void TaskBase::operator delete(void* pointer)
{
    memFree(pointer);
}

// ---------------------------------------------------------------------------------------
// Work items
// ---------------------------------------------------------------------------------------

TaskBase::Work::~Work()
{
    unlink();
}

void TaskBase::Work::unlink()
{
    if (!ownerHead) return;
    --taskWorkCounts[ownerGroup];
    if (prevLink)
        prevLink->nextLink = nextLink;
    else
        *ownerHead = static_cast<Work*>(nextLink);
    if (nextLink) nextLink->prevLink = prevLink;
    prevLink = nullptr;
    nextLink = nullptr;
    ownerHead = nullptr;
}

void TaskBase::Work::runAfter(Work* previous)
{
    if (!ownerHead || !previous || previous == this || previous->ownerHead != ownerHead) return;
    // Out of its place and in again: the task keeps the same number of items.
    if (prevLink)
        prevLink->nextLink = nextLink;
    else
        *ownerHead = static_cast<Work*>(nextLink);
    if (nextLink) nextLink->prevLink = prevLink;
    prevLink = previous;
    nextLink = previous->nextLink;
    if (nextLink) nextLink->prevLink = this;
    previous->nextLink = this;
}

void TaskBase::Work::moveTo(TaskBase* owner)
{
    Work::unlink();
    if (!owner) return;
    ownerHead = &owner->firstWork;
    ownerGroup = owner->group;
    ++taskWorkCounts[ownerGroup];
    nextLink = owner->firstWork;
    if (nextLink) nextLink->prevLink = this;
    owner->firstWork = this;
}

void* TaskBase::Work::operator new(size_t size) noexcept
{
    return memAlloc(size, kHeapThreadDefault, kTaskAlignment, 0);
}

void TaskBase::Work::operator delete(void* pointer)
{
    memFree(pointer);
}

TaskBase::WorkClass::WorkClass(TaskBase* owner)
{
    moveTo(owner);
}

// ---------------------------------------------------------------------------------------
// Weak handles
// ---------------------------------------------------------------------------------------

void TaskHandle::set(TaskBase* target)
{
    reset();
    if (!TaskBase::isValid(target) || (target->flags & TaskBase::kFlagKilled)) return;
    task = target;
    TaskHandle* head = target->firstHandle;
    if (!head) {
        target->firstHandle = this;
        previous = this;  // the head's previous is the tail
        return;
    }
    TaskHandle* tail = head->previous;
    tail->next = this;
    previous = tail;
    head->previous = this;
}

void TaskHandle::reset()
{
    if (!task) return;
    TaskHandle* head = task->firstHandle;
    if (this == head) {
        task->firstHandle = next;
        if (next) next->previous = previous;
    } else {
        previous->next = next;
        if (next)
            next->previous = previous;
        else
            head->previous = previous;
    }
    task = nullptr;
    next = nullptr;
    previous = nullptr;
}
