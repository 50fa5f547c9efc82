/*
 * Checks that RefPtr keeps the count of a shared record right through copy, move, reassignment and
 * reset, and deletes the record when the last owner lets go. Deaths are counted in an int outside
 * the record, so they can be read after it is gone.
 */
#include "runtime/RefPtr.h"

#include <gtest/gtest.h>

#include <utility>

namespace ref_ptr_test {

namespace {

struct Record : RefCounted {
    explicit Record(int* deaths) : deaths(deaths) {}
    ~Record() override { ++*deaths; }
    int* deaths;
};

} // namespace

TEST(RefPtr, LastOwnerDeletesTheRecord)
{
    int deaths = 0;
    Record* record = new Record(&deaths);
    // A new record has no owner yet; the count rises to 1 when a RefPtr takes it.
    EXPECT_EQ(record->refCount(), 0);
    {
        RefPtr<Record> a;
        a.assign(record);
        EXPECT_EQ(record->refCount(), 1);
        {
            RefPtr<Record> b(a);
            EXPECT_EQ(record->refCount(), 2);
        }
        EXPECT_EQ(record->refCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefPtr, AssignTakesTheNewBeforeReleasingTheOld)
{
    int deaths = 0;
    Record* first = new Record(&deaths);
    Record* second = new Record(&deaths);
    RefPtr<Record> holder(first);
    holder.assign(first);  // the held record again: it must survive
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(first->refCount(), 1);

    holder.assign(second);
    EXPECT_EQ(deaths, 1);  // the first went with its last reference
    EXPECT_EQ(holder.get(), second);

    // The move hands over the reference without adding one, so the count stays 1 and holder ends
    // up null.
    RefPtr<Record> other(std::move(holder));
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(second->refCount(), 1);
    other = other;  // self-assignment keeps the record
    EXPECT_EQ(second->refCount(), 1);
    other.reset();
    EXPECT_EQ(deaths, 2);
}

} // namespace ref_ptr_test
