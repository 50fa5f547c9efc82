/*
 * Checks the built-in greetings of the online mode: the list of fifteen entries, the balloon
 * picture behind each greeting id and the smaller thumbnail picture. An entry's category and
 * number combine into an id, and the balloon path is looked up from that id, while the thumbnail
 * path takes category and thumbnail index separately. The two lookups treat unknown input
 * differently: a balloon falls back to the first picture, a thumbnail gives null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ranking/InternetGreetingData.h"

namespace internet_greeting_data_test {

namespace {

using namespace Internet::Greeting;

// In category 0 the id equals the number, which lets the balloon tests below use plain numbers as
// ids.
TEST(InternetGreetingDataTest, TheListHoldsTheFifteenBuiltInGreetings)
{
    InternetGreetingData list;
    ASSERT_TRUE(list.ready);
    ASSERT_EQ(list.listCount(), 15u);
    for (uint32_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const InternetGreetingEntry* entry = list.entry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->position, i);
        EXPECT_EQ(entry->category, 0u);
        EXPECT_EQ(entry->number, i);
        EXPECT_EQ(entry->thumbnail, i);
        EXPECT_EQ(greetingId(*entry), i) << "a built-in greeting's id is its number";
    }
    // The entries run from 0 to 14, so 15 is the first position past the end and gives null.
    EXPECT_EQ(list.entry(15), nullptr);
    // A list that is not ready reads as empty.
    list.ready = false;
    // The entries were there a moment ago; clearing the flag alone hides them from both the count
    // and the lookup.
    EXPECT_EQ(list.listCount(), 0u);
    EXPECT_EQ(list.entry(0), nullptr);
    list.ready = true;
}

TEST(InternetGreetingDataTest, BalloonPathsGoThroughTheNumberRemap)
{
    // Named and kept for the whole test because the rows below hold pointers into its text.
    const std::string first = "internet/greeting/pack_def/greeting_01_bc3.dat";
    struct Row {
        uint32_t id;
        const char* path;
    };
    // File numbers don't follow the ids in step: 2 gives 03, but 3 gives 05, 4 gives 07 and 6 goes
    // back to 04. A path built as id plus one would be wrong from id 3 on.
    const Row rows[] = {
        {0, "internet/greeting/pack_def/greeting_01_bc3.dat"},
        {2, "internet/greeting/pack_def/greeting_03_bc3.dat"},
        {3, "internet/greeting/pack_def/greeting_05_bc3.dat"},
        {4, "internet/greeting/pack_def/greeting_07_bc3.dat"},
        {5, "internet/greeting/pack_def/greeting_08_bc3.dat"},
        {6, "internet/greeting/pack_def/greeting_04_bc3.dat"},
        {7, "internet/greeting/pack_def/greeting_09_bc3.dat"},
        {14, "internet/greeting/pack_def/greeting_16_bc3.dat"},
        // Numbers past the list and other categories show the first balloon.
        {15, first.c_str()},
        {0xFFFF, first.c_str()},
        {greetingId(1, 0), first.c_str()},
        {greetingId(1, 3), first.c_str()},
        {0xFFFFFFFFu, first.c_str()},
    };
    for (const Row& row : rows) EXPECT_STREQ(greetingBalloonPath(row.id), row.path) << row.id;
}

TEST(InternetGreetingDataTest, EveryBuiltInGreetingHasABalloonOfItsOwn)
{
    // Starting b after a compares each pair once and never a greeting with itself. Two ids sharing
    // a path would mean a slip in the remap or a fallback to the first balloon.
    for (uint32_t a = 0; a < kBuiltInGreetings; ++a)
        for (uint32_t b = a + 1; b < kBuiltInGreetings; ++b)
            EXPECT_STRNE(greetingBalloonPath(a), greetingBalloonPath(b)) << a << " " << b;
    // No balloon 06 is expected for id 5, which is where plain counting would put it; the remap
    // gives 08.
    EXPECT_EQ(std::strstr(greetingBalloonPath(5), "_06_"), nullptr);
}

TEST(InternetGreetingDataTest, ThumbnailsExistForTheFirstNineFieldsOfCategoryZero)
{
    struct Row {
        uint32_t category, thumbnail;
        const char* path;  // null: no picture
    };
    const Row rows[] = {
        {0, 0, "internet/greeting_tmb/pack_def/greeting_tmb_01_bc3.dat"},
        {0, 4, "internet/greeting_tmb/pack_def/greeting_tmb_05_bc3.dat"},
        {0, 5, "internet/greeting_tmb/pack_def/greeting_tmb_07_bc3.dat"},
        {0, 8, "internet/greeting_tmb/pack_def/greeting_tmb_10_bc3.dat"},
        {0, 9, nullptr},
        {0, 14, nullptr},
        {0, 0xFFFFFFFFu, nullptr},
        {1, 0, nullptr},
        {1, 8, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.category) + " " + std::to_string(row.thumbnail));
        const char* path = greetingThumbnailPath(row.category, row.thumbnail);
        // A row without a path expects a null pointer, so callers have to be ready for a greeting
        // without a thumbnail.
        if (row.path)
            EXPECT_STREQ(path, row.path);
        else
            EXPECT_EQ(path, nullptr);
    }
}

} // namespace

} // namespace internet_greeting_data_test
