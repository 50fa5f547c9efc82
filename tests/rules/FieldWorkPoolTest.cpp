// A field's short-lived work items (a chain link's effect, garbage releases, projectiles
// flying at it, timers) live in slots its pool makes at set-up, and go back there when they
// end; more items than slots come from the heap and go back to it.

#include "FieldHarness.h"
#include "rules/FieldTasks.h"
#include "rules/NubiObjPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace field_work_pool_test {

using namespace Nubi;

namespace {

class FieldWorkPool : public FieldHarness {};

TEST_F(FieldWorkPool, ItemsTakeTheFieldsSlotsUntilTheyRunOutAndAllGoBack)
{
    build();
    field->start();
    Obj::NubiObjPool* pool = field->getWorkPool();
    ASSERT_EQ(pool->capacity(), Field::NubiFieldBase::kWorkSlots);
    EXPECT_EQ(pool->inUse(), 0);
    const uint64_t missesBefore = Obj::NubiObjPool::misses();
    // Releases aimed at slot 3, where no player sits: each deletes itself at its first step.
    std::vector<TaskBase::Work*> items;
    for (int i = 0; i < Field::NubiFieldBase::kWorkSlots; ++i)
        items.push_back(new (pool) Field::EndChainTask(field->getWorkTask(1), 0, 0, 3));
    EXPECT_EQ(pool->inUse(), Field::NubiFieldBase::kWorkSlots);
    EXPECT_EQ(Obj::NubiObjPool::misses(), missesBefore);
    // One more than the pool holds: made on the heap, and a working item all the same.
    items.push_back(new (pool) Field::EndChainTask(field->getWorkTask(1), 0, 0, 3));
    EXPECT_EQ(Obj::NubiObjPool::misses(), missesBefore + 1);
    EXPECT_EQ(pool->inUse(), Field::NubiFieldBase::kWorkSlots);
    int onTheHost = 0;
    for (TaskBase::Work* w = field->getWorkTask(1)->firstWork; w; w = static_cast<TaskBase::Work*>(w->nextLink))
        ++onTheHost;
    EXPECT_EQ(onTheHost, Field::NubiFieldBase::kWorkSlots + 1);
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) ASSERT_NE(items[i], items[j]);

    field->runWorks(1);
    EXPECT_EQ(field->getWorkTask(1)->firstWork, nullptr);
    EXPECT_EQ(pool->inUse(), 0);
    // The freed slots are handed out again.
    new (pool) Field::EndChainTask(field->getWorkTask(1), 0, 0, 3);
    EXPECT_EQ(pool->inUse(), 1);
    EXPECT_EQ(Obj::NubiObjPool::misses(), missesBefore + 1);
    // Left on its host: the task tree deletes it with the field, before the field's pool goes
    // (a sanitizer build reports a slot given back to a pool that is gone).
}

TEST_F(FieldWorkPool, EachLinkOfAChainShowsThroughAnItemOfThePool)
{
    build();
    field->start();
    // Red, then green, then yellow: three links.
    load(bottomRows({"G.....", "GY....", "RG....", "RGY...", "RRYY.."}));
    Obj::NubiObjPool* pool = field->getWorkPool();
    const uint64_t missesBefore = Obj::NubiObjPool::misses();
    int taken = 0;
    int previous = pool->inUse();
    for (int n = 0; n < 3000 && !idle(); ++n) {
        tick();
        if (pool->inUse() > previous) taken += pool->inUse() - previous;
        previous = pool->inUse();
    }
    ASSERT_TRUE(idle());
    EXPECT_EQ(field->getMaxChain(), 3);
    EXPECT_EQ(taken, 3) << "one effect item a link";
    EXPECT_EQ(pool->inUse(), 0);
    EXPECT_FALSE(field->isEffectBusy());
    EXPECT_EQ(Obj::NubiObjPool::misses(), missesBefore);
}

} // namespace

} // namespace field_work_pool_test
