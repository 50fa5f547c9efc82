// A cast text holder outliving the task it was made under: the parent's deletion takes the
// holder's message manager with it, and deleting the holder afterwards must not reach the
// freed manager (screens delete their texts in their destructors, which the task system may
// run after the parent's children are gone).
#include "graphic/FlitmarkCastMessage.h"

#include "graphic/MessageManager.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

namespace cast_message_owner_test {
namespace {

class CastMessageOwner : public ::testing::Test {
protected:
    void SetUp() override { taskSystemInit(); }
    void TearDown() override { taskSystemTerm(); }
};

TEST_F(CastMessageOwner, HolderForgetsAManagerDeletedWithItsParent)
{
    auto* parent = new TaskBase(1, nullptr);
    FlitmarkCastMessage* holder = new FlitmarkCastMessage(parent, 7);
    ASSERT_NE(holder->manager(), nullptr);
    EXPECT_EQ(holder->liveManager(), static_cast<TaskBase*>(holder->manager()));

    TaskBase::kill(parent);
    taskManagerUpdate();
    taskDeleteDead();
    EXPECT_EQ(holder->liveManager(), nullptr) << "the manager went with its parent";
    textHolderDelete(holder);  // kills nothing that is gone
}

TEST_F(CastMessageOwner, DeletingTheHolderKillsALiveManager)
{
    auto* parent = new TaskBase(1, nullptr);
    FlitmarkCastMessage* holder = new FlitmarkCastMessage(parent, 7);
    TaskHandle manager;
    manager.set(holder->liveManager());
    ASSERT_NE(manager.get(), nullptr);
    textHolderDelete(holder);
    EXPECT_EQ(manager.get(), nullptr) << "killed with the holder";
    TaskBase::kill(parent);
}

} // namespace
} // namespace cast_message_owner_test
