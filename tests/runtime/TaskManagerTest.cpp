#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace task_manager_test {

namespace {

// Everything the probes saw, in order: "u:<name>" for an update, "w:<name>" for a Work
// item's update, "d:<name>" for a destructor.
std::vector<std::string> journal;

class Probe : public TaskBase {
public:
    Probe(const char* probeName, int group, TaskBase* parent) : TaskBase(group, parent), name(probeName) {}
    ~Probe() override { journal.push_back("d:" + name); }
    void update() override
    {
        journal.push_back("u:" + name);
        if (onUpdate) onUpdate();
    }

    std::string name;
    std::function<void()> onUpdate;
};

class ProbeWork : public TaskBase::WorkClass {
public:
    ProbeWork(const char* workName, TaskBase* owner) : WorkClass(owner), name(workName) {}
    ~ProbeWork() override { journal.push_back("d:" + name); }
    void update() override
    {
        journal.push_back("w:" + name);
        if (onUpdate) onUpdate();
        if (deleteSelf) delete this;
    }

    std::string name;
    bool deleteSelf = false;
    std::function<void()> onUpdate;
};

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        taskSystemInit();
    }
    void TearDown() override
    {
        taskSystemTerm();
        journal.clear();
    }

    // The task pass and the end-of-frame deletion, as the frame loop runs them.
    static void frame()
    {
        taskManagerUpdate();
        taskDeleteDead();
    }
    // The journal since the last call.
    static std::vector<std::string> take()
    {
        std::vector<std::string> seen;
        seen.swap(journal);
        return seen;
    }
    static std::vector<TaskBase*> children(const TaskBase* parent)
    {
        std::vector<TaskBase*> list;
        for (TaskBase* child = parent->firstChild; child; child = child->nextSibling) list.push_back(child);
        return list;
    }
};

using Journal = std::vector<std::string>;

TEST_F(TaskManagerTest, ChildrenAreLinkedNewestFirstAndGroupsRunInOrder)
{
    auto* root = new Probe("root", 4, nullptr);
    auto* a = new Probe("a", 0, root);
    auto* b = new Probe("b", 11, root);
    auto* c = new Probe("c", 4, root);
    EXPECT_EQ(children(root), (std::vector<TaskBase*>{c, b, a}));
    EXPECT_EQ(c->backLink, root);
    EXPECT_EQ(b->backLink, c);
    EXPECT_EQ(a->backLink, b);
    EXPECT_EQ(root->backLink, nullptr);
    EXPECT_TRUE(TaskBase::isValid(a));
    EXPECT_FALSE(TaskBase::isValid(taskRoot));
    EXPECT_FALSE(TaskBase::isValid(nullptr));

    frame();
    EXPECT_EQ(take(), (Journal{"u:a", "u:root", "u:c", "u:b"}));
}

TEST_F(TaskManagerTest, KillDetachesFromAnyPlaceAmongSiblings)
{
    struct Case {
        int victim;                 // index in creation order
        std::vector<int> survivors; // remaining children, newest first
    };
    const Case cases[] = {{0, {2, 1}}, {1, {2, 0}}, {2, {1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.victim);
        auto* root = new Probe("root", 0, nullptr);
        TaskBase* kids[3];
        for (int i = 0; i < 3; ++i) kids[i] = new Probe("kid", 0, root);
        TaskBase::kill(kids[c.victim]);

        std::vector<TaskBase*> expected;
        for (int i : c.survivors) expected.push_back(kids[i]);
        EXPECT_EQ(children(root), expected);
        EXPECT_EQ(expected[0]->backLink, root);
        EXPECT_EQ(expected[1]->backLink, expected[0]);
        EXPECT_EQ(expected[1]->nextSibling, nullptr);
        EXPECT_EQ(kids[c.victim]->backLink, nullptr);
        EXPECT_EQ(kids[c.victim]->nextSibling, nullptr);
        TaskBase::kill(root);
        frame();
    }
}

TEST_F(TaskManagerTest, KillingAParentKillsTheSubtreeAndEmptiesItsHandles)
{
    auto* root = new Probe("root", 1, nullptr);
    auto* mid = new Probe("mid", 1, root);
    auto* leafA = new Probe("leafA", 6, mid);
    auto* leafB = new Probe("leafB", 6, mid);
    auto* sibling = new Probe("sibling", 6, root);
    TaskHandle toMid, toLeafA, toLeafA2, toLeafB, toSibling;
    toMid.set(mid);
    toLeafA.set(leafA);
    toLeafA2.set(leafA);
    toLeafB.set(leafB);
    toSibling.set(sibling);

    TaskBase::kill(mid);
    for (TaskBase* task : {static_cast<TaskBase*>(mid), static_cast<TaskBase*>(leafA), static_cast<TaskBase*>(leafB)}) {
        EXPECT_TRUE(task->flags & TaskBase::kFlagKilled);
        EXPECT_EQ(task->firstChild, nullptr);
        EXPECT_EQ(task->backLink, nullptr);
        EXPECT_EQ(task->firstHandle, nullptr);
    }
    for (TaskHandle* handle : {&toMid, &toLeafA, &toLeafA2, &toLeafB}) {
        EXPECT_EQ(handle->get(), nullptr);
        EXPECT_EQ(handle->next, nullptr);
        EXPECT_EQ(handle->previous, nullptr);
    }
    EXPECT_EQ(toSibling.get(), sibling);
    EXPECT_EQ(children(root), std::vector<TaskBase*>{sibling});
    EXPECT_EQ(sibling->backLink, root);

    // Still valid until the pass moves them to the dead list.
    EXPECT_TRUE(TaskBase::isValid(leafA));
    taskManagerUpdate();
    EXPECT_EQ(take(), (Journal{"u:root", "u:sibling"}));
    EXPECT_FALSE(TaskBase::isValid(leafA));
    EXPECT_FALSE(TaskBase::isValid(mid));
    taskDeleteDead();
    // The dead list is pushed at its head, so the last one removed goes first.
    EXPECT_EQ(take(), (Journal{"d:leafB", "d:leafA", "d:mid"}));
    EXPECT_EQ(taskDeadList, nullptr);
}

TEST_F(TaskManagerTest, KilledTasksAreNotUpdatedLaterInTheSamePass)
{
    auto* root = new Probe("root", 2, nullptr);
    auto* early = new Probe("early", 2, root);
    auto* late = new Probe("late", 9, root);
    auto* killer = new Probe("killer", 2, nullptr);
    killer->onUpdate = [root] { TaskBase::kill(root); };
    (void)early;
    (void)late;

    taskManagerUpdate();
    // root and early ran before the kill; late's group comes after it.
    EXPECT_EQ(take(), (Journal{"u:root", "u:early", "u:killer"}));
    // late was removed by this pass; root and early only next frame.
    EXPECT_EQ(taskDeadList, late);
    EXPECT_EQ(late->groupNext, taskRoot);
    taskDeleteDead();
    EXPECT_EQ(take(), Journal{"d:late"});

    frame();
    EXPECT_EQ(take(), (Journal{"u:killer", "d:early", "d:root"}));
}

TEST_F(TaskManagerTest, HandleListKeepsHeadPreviousAtTheTail)
{
    auto* task = new Probe("t", 0, nullptr);
    TaskHandle h[4];
    for (TaskHandle& handle : h) handle.set(task);
    EXPECT_EQ(task->firstHandle, &h[0]);
    EXPECT_EQ(h[0].previous, &h[3]);
    EXPECT_EQ(h[3].next, nullptr);

    h[3].reset();  // the tail
    EXPECT_EQ(h[0].previous, &h[2]);
    EXPECT_EQ(h[2].next, nullptr);
    h[1].reset();  // the middle
    EXPECT_EQ(h[0].next, &h[2]);
    EXPECT_EQ(h[2].previous, &h[0]);
    h[0].reset();  // the head
    EXPECT_EQ(task->firstHandle, &h[2]);
    EXPECT_EQ(h[2].previous, &h[2]);
    EXPECT_EQ(h[0].get(), nullptr);
    h[0].reset();  // empty: nothing happens

    // Re-pointing a handle moves it to the other task's list.
    auto* other = new Probe("o", 0, nullptr);
    h[2].set(other);
    EXPECT_EQ(task->firstHandle, nullptr);
    EXPECT_EQ(other->firstHandle, &h[2]);
    {
        TaskHandle scoped;
        scoped.set(other);
        EXPECT_EQ(h[2].next, &scoped);
    }
    EXPECT_EQ(h[2].next, nullptr);
    EXPECT_EQ(h[2].previous, &h[2]);
}

TEST_F(TaskManagerTest, HandleToAKilledOrStaleTaskStaysEmpty)
{
    auto* task = new Probe("t", 0, nullptr);
    TaskBase::kill(task);
    TaskHandle handle;
    handle.set(task);
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_EQ(task->firstHandle, nullptr);
    taskManagerUpdate();
    handle.set(task);  // on the dead list now
    EXPECT_EQ(handle.get(), nullptr);
    taskDeleteDead();
}

TEST_F(TaskManagerTest, KillTwiceOrThroughAStalePointerDoesNothing)
{
    auto* root = new Probe("root", 0, nullptr);
    auto* child = new Probe("child", 0, root);
    auto* other = new Probe("other", 0, root);
    TaskBase::kill(child);
    const auto flagsAfterKill = child->flags;
    TaskBase::kill(child);
    EXPECT_EQ(child->flags, flagsAfterKill);
    EXPECT_EQ(children(root), std::vector<TaskBase*>{other});

    taskManagerUpdate();
    ASSERT_EQ(taskDeadList, child);
    EXPECT_EQ(child->validity, TaskBase::kValidityInvalid);
    // A stale pointer: the task is on the dead list, its links chain the dead list.
    TaskBase::kill(child);
    EXPECT_EQ(child->groupNext, taskRoot);
    EXPECT_EQ(children(root), std::vector<TaskBase*>{other});
    taskDeleteDead();
    TaskBase::kill(nullptr);
    TaskBase::kill(taskRoot);
    EXPECT_EQ(taskRoot->flags, 0);
}

TEST_F(TaskManagerTest, TasksCreatedDuringAnUpdateJoinTheRightFrame)
{
    auto* maker = new Probe("maker", 5, nullptr);
    new Probe("tail", 5, nullptr);
    bool made = false;
    bool sameMade = false;
    maker->onUpdate = [&] {
        if (made) return;
        made = true;
        new Probe("later", 7, nullptr);
        new Probe("earlier", 2, nullptr);
        // Appended behind tail, which the walker has not reached yet.
        auto* same = new Probe("same", 5, nullptr);
        same->onUpdate = [&] {
            if (sameMade) return;
            sameMade = true;
            // "same" is the last task now and its next link was read as null.
            new Probe("behindLast", 5, nullptr);
        };
    };

    frame();
    EXPECT_EQ(take(), (Journal{"u:maker", "u:tail", "u:same", "u:later"}));
    EXPECT_TRUE(sameMade);
    frame();
    EXPECT_EQ(take(), (Journal{"u:earlier", "u:maker", "u:tail", "u:same", "u:behindLast", "u:later"}));
}

TEST_F(TaskManagerTest, KillGroupKillsOnlyThatGroup)
{
    auto* a = new Probe("a", 3, nullptr);
    auto* b = new Probe("b", 3, a);
    auto* keep = new Probe("keep", 4, nullptr);
    auto* childElsewhere = new Probe("childElsewhere", 4, a);
    (void)b;
    taskKillGroup(3);
    taskKillGroup(-1);
    taskKillGroup(12);
    EXPECT_TRUE(childElsewhere->flags & TaskBase::kFlagKilled);  // through its parent
    EXPECT_FALSE(keep->flags & TaskBase::kFlagKilled);
    frame();
    EXPECT_EQ(take(), (Journal{"u:keep", "d:childElsewhere", "d:b", "d:a"}));
}

TEST_F(TaskManagerTest, FlagBitsGateUpdatesAndWorks)
{
    struct Case {
        uint16_t flags;
        bool updates;
        bool works;
    };
    const Case cases[] = {
        {0, true, true},
        {TaskBase::kFlagNoUpdate, false, true},
        {TaskBase::kFlagKillLike, true, false},
        {TaskBase::kFlagNoWorks, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto* task = new Probe("t", 0, nullptr);
        new ProbeWork("w", task);
        task->flags = c.flags;
        taskManagerUpdate();
        Journal expected;
        if (c.updates) expected.push_back("u:t");
        if (c.works) expected.push_back("w:w");
        EXPECT_EQ(take(), expected);
        task->flags = 0;
        TaskBase::kill(task);
        frame();
        // The base destructor deletes the Work items still attached.
        EXPECT_EQ(take(), (Journal{"d:t", "d:w"}));
    }
}

TEST_F(TaskManagerTest, FlagBitTwoRefusesKill)
{
    auto* parent = new Probe("parent", 0, nullptr);
    auto* guarded = new Probe("guarded", 0, parent);
    auto* plain = new Probe("plain", 0, parent);
    guarded->flags = TaskBase::kFlagKillLike;
    TaskBase::kill(guarded);
    EXPECT_FALSE(guarded->flags & TaskBase::kFlagKilled);

    // The parent's kill must still end although this child refuses to die; the child is
    // cut loose from the dead parent.
    TaskBase::kill(parent);
    EXPECT_TRUE(plain->flags & TaskBase::kFlagKilled);
    EXPECT_FALSE(guarded->flags & TaskBase::kFlagKilled);
    EXPECT_EQ(parent->firstChild, nullptr);
    EXPECT_EQ(guarded->backLink, nullptr);
    frame();
    EXPECT_EQ(take(), (Journal{"u:guarded", "d:plain", "d:parent"}));
}

TEST_F(TaskManagerTest, WorkItemsRunNewestFirstAfterAllGroupsAndMayDeleteThemselves)
{
    auto* late = new Probe("late", 11, nullptr);
    auto* early = new Probe("early", 0, nullptr);
    new ProbeWork("first", early);
    auto* once = new ProbeWork("once", early);
    new ProbeWork("newest", early);
    new ProbeWork("lateWork", late);
    once->deleteSelf = true;
    ProbeWork loose("loose", nullptr);  // belongs to no task: never run
    EXPECT_EQ(loose.ownerHead, nullptr);

    frame();
    EXPECT_EQ(take(), (Journal{"u:early", "u:late", "w:newest", "w:once", "d:once", "w:first", "w:lateWork"}));
    frame();
    EXPECT_EQ(take(), (Journal{"u:early", "u:late", "w:newest", "w:first", "w:lateWork"}));
}

// An item moved behind another of its task runs right after it, from the front, the middle
// or the back of the list; a move behind an item of another task changes nothing, and the
// group's item count stays as it was.
TEST_F(TaskManagerTest, WorkItemMovedBehindAnotherRunsRightAfterIt)
{
    auto* task = new Probe("task", 2, nullptr);
    auto* other = new Probe("other", 3, nullptr);
    auto* a = new ProbeWork("a", task);
    auto* b = new ProbeWork("b", task);
    auto* c = new ProbeWork("c", task);  // runs c, b, a
    auto* elsewhere = new ProbeWork("elsewhere", other);
    const uint32_t count = taskWorkCounts[2];

    c->runAfter(b);  // the front item into the middle
    frame();
    EXPECT_EQ(take(), (Journal{"u:task", "u:other", "w:b", "w:c", "w:a", "w:elsewhere"}));
    c->runAfter(a);  // to the back
    frame();
    EXPECT_EQ(take(), (Journal{"u:task", "u:other", "w:b", "w:a", "w:c", "w:elsewhere"}));
    b->runAfter(c);  // the front item to the back
    frame();
    EXPECT_EQ(take(), (Journal{"u:task", "u:other", "w:a", "w:c", "w:b", "w:elsewhere"}));
    c->runAfter(elsewhere);  // another task's item, and itself: no move
    c->runAfter(c);
    frame();
    EXPECT_EQ(take(), (Journal{"u:task", "u:other", "w:a", "w:c", "w:b", "w:elsewhere"}));
    EXPECT_EQ(taskWorkCounts[2], count);
    delete c;  // still unlinks cleanly from where it was moved
    frame();
    EXPECT_EQ(take(), (Journal{"d:c", "u:task", "u:other", "w:a", "w:b", "w:elsewhere"}));
}

// An item handed to another task runs at the front of that task's items and dies with it,
// not with the task that made it; the groups' item counts follow. An item handed to no task
// is never run, and its maker's deletion leaves it alone.
TEST_F(TaskManagerTest, WorkItemMovedToAnotherTaskRunsAndDiesWithIt)
{
    auto* maker = new Probe("maker", 2, nullptr);
    auto* taker = new Probe("taker", 5, nullptr);
    auto* moved = new ProbeWork("moved", maker);
    new ProbeWork("stays", maker);
    new ProbeWork("own", taker);
    auto* loose = new ProbeWork("loose", maker);
    const uint32_t makerCount = taskWorkCounts[2], takerCount = taskWorkCounts[5];

    moved->moveTo(taker);
    loose->moveTo(nullptr);
    EXPECT_EQ(taskWorkCounts[2], makerCount - 2);
    EXPECT_EQ(taskWorkCounts[5], takerCount + 1);
    frame();
    EXPECT_EQ(take(), (Journal{"u:maker", "u:taker", "w:stays", "w:moved", "w:own"}));

    TaskBase::kill(maker);
    frame();
    EXPECT_EQ(take(), (Journal{"u:taker", "w:moved", "w:own", "d:maker", "d:stays"}));
    TaskBase::kill(taker);
    frame();
    EXPECT_EQ(take(), (Journal{"d:taker", "d:moved", "d:own"}));
    EXPECT_EQ(loose->ownerHead, nullptr);
    delete loose;
    EXPECT_EQ(take(), (Journal{"d:loose"}));
}

// The Work pass skips groups without items; a group must still run an item that reaches
// it during the pass (from an earlier group's item) and one added after its last went.
TEST_F(TaskManagerTest, WorkItemsReachingAnEmptyGroupRunAsIfEveryGroupWereWalked)
{
    auto* low = new Probe("low", 1, nullptr);
    auto* mid = new Probe("mid", 4, nullptr);
    auto* high = new Probe("high", 9, nullptr);
    const uint32_t before[3] = {taskWorkCounts[1], taskWorkCounts[4], taskWorkCounts[9]};
    auto* spawner = new ProbeWork("spawner", mid);
    EXPECT_EQ(taskWorkCounts[4], before[1] + 1);
    spawner->onUpdate = [&] {
        new ProbeWork("intoHigh", high);  // group 9 is still ahead: runs in this pass
        new ProbeWork("intoLow", low);    // group 1 was passed: runs from the next pass on
        spawner->onUpdate = nullptr;
    };

    frame();
    EXPECT_EQ(take(), (Journal{"u:low", "u:mid", "u:high", "w:spawner", "w:intoHigh"}));
    EXPECT_EQ(taskWorkCounts[1], before[0] + 1);
    EXPECT_EQ(taskWorkCounts[9], before[2] + 1);

    frame();
    EXPECT_EQ(take(), (Journal{"u:low", "u:mid", "u:high", "w:intoLow", "w:spawner", "w:intoHigh"}));

    // The group's only item deletes itself; a new one later is run again.
    spawner->deleteSelf = true;
    frame();
    EXPECT_EQ(take(), (Journal{"u:low", "u:mid", "u:high", "w:intoLow", "w:spawner", "d:spawner", "w:intoHigh"}));
    EXPECT_EQ(taskWorkCounts[4], before[1]);
    new ProbeWork("again", mid);
    frame();
    EXPECT_EQ(take(), (Journal{"u:low", "u:mid", "u:high", "w:intoLow", "w:again", "w:intoHigh"}));

    // Deleting the tasks deletes their items and gives every count back.
    TaskBase::kill(low);
    TaskBase::kill(mid);
    TaskBase::kill(high);
    frame();
    take();
    EXPECT_EQ(taskWorkCounts[1], before[0]);
    EXPECT_EQ(taskWorkCounts[4], before[1]);
    EXPECT_EQ(taskWorkCounts[9], before[2]);
}

TEST_F(TaskManagerTest, WorksOfAKilledTaskDoNotRun)
{
    auto* task = new Probe("t", 3, nullptr);
    new ProbeWork("w", task);
    auto* killer = new Probe("killer", 5, nullptr);
    killer->onUpdate = [task] { TaskBase::kill(task); };
    // t's group was walked before the kill, so t stays in its list this frame, killed.
    taskManagerUpdate();
    EXPECT_EQ(take(), (Journal{"u:t", "u:killer"}));
    taskDeleteDead();
    killer->onUpdate = nullptr;
    frame();
    EXPECT_EQ(take(), (Journal{"u:killer", "d:t", "d:w"}));
}

TEST_F(TaskManagerTest, NestedPausesHoldAGroupUntilBothEnd)
{
    new Probe("g2", 2, nullptr);
    new Probe("g3", 3, nullptr);
    auto* first = taskPauseCreate(nullptr, 1u << 2, 0);
    auto* second = taskPauseCreate(nullptr, (1u << 2) | (1u << 3), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(taskPauseCount(0, 2), 2);
    EXPECT_EQ(taskPauseCount(0, 3), 1);
    EXPECT_EQ(taskPauseCount(1, 2), 0);

    frame();
    EXPECT_EQ(take(), Journal{});
    delete second;
    frame();
    EXPECT_EQ(take(), Journal{"u:g3"});
    delete first;
    frame();
    EXPECT_EQ(take(), (Journal{"u:g2", "u:g3"}));
    EXPECT_EQ(taskPauseCount(0, 2), 0);
}

TEST_F(TaskManagerTest, PauseCountIsReadOnceWhenAGroupStarts)
{
    auto* pauser = new Probe("pauser", 4, nullptr);
    new Probe("after", 4, nullptr);
    TaskManager::Pause* pause = nullptr;
    pauser->onUpdate = [&] {
        if (!pause) pause = taskPauseCreate(nullptr, 1u << 4, 0);
    };
    frame();
    // The group was running when the pause began: the rest of it still updates.
    EXPECT_EQ(take(), (Journal{"u:pauser", "u:after"}));
    frame();
    EXPECT_EQ(take(), Journal{});
    delete pause;
}

TEST_F(TaskManagerTest, WorkRowPausesOnlyWorkItems)
{
    auto* task = new Probe("t", 6, nullptr);
    new ProbeWork("w", task);
    auto* pause = taskPauseCreate(nullptr, 1u << 6, 1);
    frame();
    EXPECT_EQ(take(), Journal{"u:t"});
    delete pause;
    frame();
    EXPECT_EQ(take(), (Journal{"u:t", "w:w"}));
}

TEST_F(TaskManagerTest, PauseMaskAndRowOutsideTheirRangesAreIgnored)
{
    auto* wide = taskPauseCreate(nullptr, 0xFFFFFFFFu, 0);
    for (int group = 0; group < kTaskGroupCount; ++group) EXPECT_EQ(taskPauseCount(0, group), 1);
    auto* badRow = taskPauseCreate(nullptr, 0xFFFu, 2);
    for (int group = 0; group < kTaskGroupCount; ++group) EXPECT_EQ(taskPauseCount(1, group), 0);
    delete badRow;
    delete wide;
    for (int group = 0; group < kTaskGroupCount; ++group) EXPECT_EQ(taskPauseCount(0, group), 0);
    EXPECT_EQ(taskPauseCount(2, 0), 0);
    EXPECT_EQ(taskPauseCount(0, 12), 0);
}

TEST_F(TaskManagerTest, PauseOfAKilledTaskLastsUntilTheTaskIsDeleted)
{
    auto* owner = new Probe("owner", 0, nullptr);
    new Probe("paused", 8, nullptr);
    auto* pause = taskPauseCreate(owner, 1u << 8, 0);
    EXPECT_EQ(owner->firstWork, pause);
    frame();
    EXPECT_EQ(take(), Journal{"u:owner"});

    TaskBase::kill(owner);
    taskManagerUpdate();
    // Removed from its group but not yet deleted: group 8 is still held.
    EXPECT_EQ(take(), Journal{});
    EXPECT_EQ(taskPauseCount(0, 8), 1);
    taskDeleteDead();
    EXPECT_EQ(take(), Journal{"d:owner"});
    EXPECT_EQ(taskPauseCount(0, 8), 0);
    frame();
    EXPECT_EQ(take(), Journal{"u:paused"});
}

TEST_F(TaskManagerTest, TaskCreatedUnderADeadParentIsBornKilled)
{
    auto* parent = new Probe("parent", 0, nullptr);
    TaskBase::kill(parent);
    auto* orphan = new Probe("orphan", 1, parent);
    EXPECT_TRUE(orphan->flags & TaskBase::kFlagKilled);
    EXPECT_EQ(orphan->backLink, nullptr);
    EXPECT_EQ(parent->firstChild, nullptr);
    TaskHandle handle;
    handle.set(orphan);
    EXPECT_EQ(handle.get(), nullptr);

    taskManagerUpdate();
    EXPECT_FALSE(TaskBase::isValid(parent));
    // The parent is on the dead list now: a stale parent gives the same result.
    auto* stale = new Probe("stale", 1, parent);
    EXPECT_TRUE(stale->flags & TaskBase::kFlagKilled);
    EXPECT_EQ(parent->firstChild, nullptr);
    EXPECT_EQ(take(), Journal{});
    taskDeleteDead();
    EXPECT_EQ(take(), (Journal{"d:orphan", "d:parent"}));
    frame();
    EXPECT_EQ(take(), Journal{"d:stale"});
}

TEST_F(TaskManagerTest, TermDeletesEveryTaskAndEndsTheirPauses)
{
    auto* root = new Probe("root", 0, nullptr);
    auto* guarded = new Probe("guarded", 5, root);
    guarded->flags = TaskBase::kFlagKillLike;
    taskPauseCreate(guarded, 1u << 1, 1);
    TaskBase::kill(new Probe("pending", 2, nullptr));
    taskManagerUpdate();  // "pending" waits on the dead list
    take();

    taskSystemTerm();
    Journal seen = take();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Journal{"d:guarded", "d:pending", "d:root"}));
    EXPECT_EQ(taskPauseCount(1, 1), 0);
    EXPECT_EQ(taskRoot, nullptr);
    for (const TaskGroupList& list : taskGroupLists) EXPECT_EQ(list.head, nullptr);
    taskSystemInit();  // for TearDown
}

} // namespace

} // namespace task_manager_test
