#include "FieldHarness.h"

namespace field_work_reentry_test {

namespace {

// A Work item of a field host that asks the field to run that host's items again while it
// runs, as a landing projectile does.
class ReenteringWork : public TaskBase::WorkClass {
public:
    ReenteringWork(TaskBase* host, Nubi::Field::NubiFieldBase* f) : WorkClass(host), field(f) {}
    void update() override
    {
        ++updates;
        if (updates < 100) field->runWorks(2);
    }
    Nubi::Field::NubiFieldBase* field;
    int updates = 0;
};

class FieldWorkReentry : public FieldHarness {};

TEST_F(FieldWorkReentry, AHostPassIsNotReenteredByItsOwnItems)
{
    build(true);
    auto* item = new ReenteringWork(field->getWorkTask(2), field);
    field->runWorks(2);
    EXPECT_EQ(item->updates, 1);
    field->runWorks(2);
    EXPECT_EQ(item->updates, 2) << "a later pass runs the item again";
    // Other hosts may still be run from inside a pass.
    auto* other = new ReenteringWork(field->getWorkTask(0), field);
    field->runWorks(0);
    EXPECT_EQ(other->updates, 1);
    EXPECT_EQ(item->updates, 3);
}

} // namespace

} // namespace field_work_reentry_test
