// The component start-up holder's process-wide count.
#include "platform/ComInit.h"
#include "platform/SanitizerBuild.h"
#include "platform/ModuleWarmUp.h"

#include <gtest/gtest.h>

namespace com_init_test {

namespace {

TEST(ComInit, OneCountForAllHolders)
{
    ASSERT_EQ(com::ComInit::count(), 0);
    {
        com::ComInit first;
        EXPECT_TRUE(first.initialize(nullptr));
        EXPECT_EQ(com::ComInit::count(), 1);
        {
            com::ComInit second;
            EXPECT_TRUE(second.initialize(nullptr));
            EXPECT_EQ(com::ComInit::count(), 2);
            second.uninitialize();
            EXPECT_EQ(com::ComInit::count(), 1);
        }
        // The second holder's destructor lowered the count once more.
        EXPECT_EQ(com::ComInit::count(), 0);
    }
    // Never below zero.
    EXPECT_EQ(com::ComInit::count(), 0);
}

TEST(ComInit, UninitializeNeverGoesBelowZero)
{
    com::ComInit holder;
    holder.uninitialize();
    holder.uninitialize();
    EXPECT_EQ(com::ComInit::count(), 0);
    EXPECT_TRUE(holder.initialize(nullptr));
    EXPECT_EQ(com::ComInit::count(), 1);
    holder.uninitialize();
    EXPECT_EQ(com::ComInit::count(), 0);
}

TEST(ModuleWarmUp, TouchesThePagesOfTheLoadedObjects)
{
#if defined(TUMBALO_ASAN_BUILD)
    EXPECT_EQ(warmUpModulePages(), 0u);
#else
    // At least this program's own code and data are loaded and readable.
    EXPECT_GT(warmUpModulePages(), 2u);
#endif
}

} // namespace

} // namespace com_init_test
