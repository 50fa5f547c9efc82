// The routines the online and my-data screens share: the frames of character and style-tag
// casts, and the saved room settings handed back to the room making screen.

#include <gtest/gtest.h>

#include "ranking/OnlineScreenRoutines.h"

#include <cstring>

namespace online_screen_routines_test {

namespace {

TEST(OnlineScreenRoutines, CastFrames)
{
    struct Case {
        int code, chara, tag;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{10, 10, 10}, Case{11, 11, -1}, Case{23, 23, -1},
                          Case{24, 0, -1}, Case{-1, 0, -1}, Case{-1000, 0, -1}, Case{1 << 30, 0, -1}}) {
        EXPECT_EQ(internetCharaFrame(c.code), c.chara) << c.code;
        EXPECT_EQ(internetUserTagFrame(c.code), c.tag) << c.code;
    }
}

TEST(OnlineScreenRoutines, SavedRoomSettings)
{
    // Before any save the block and the family are zero.
    int32_t buffer[kRoomOptionWords];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(roomOptionCopyBlock(buffer), 0);
    for (int i = 0; i < kRoomOptionWords; ++i) EXPECT_EQ(buffer[i], 0) << i;
    EXPECT_TRUE(roomOptionBlockUsable(buffer)) << "no rows: nothing to apply, nothing wrong";

    // What the room making screen saves comes back word for word, with its family.
    for (int i = 0; i < kRoomOptionWords; ++i) roomOptionBlock[i] = i * 3 - 7;
    savedFamily = 1;
    EXPECT_EQ(roomOptionCopyBlock(buffer), 1);
    EXPECT_EQ(std::memcmp(buffer, roomOptionBlock, sizeof buffer), 0);
    EXPECT_EQ(roomOptionCopyBlock(nullptr), 1);
    std::memset(roomOptionBlock, 0, sizeof roomOptionBlock);
    savedFamily = 0;
}

// A copied block is applied to the room rules only with a row count of at most 9 and every
// counted row on one of the 15 entries.
TEST(OnlineScreenRoutines, ABlockIsCheckedBeforeUse)
{
    struct Case {
        const char* what;
        int rows;
        int badRow;
        int badEntry;
        bool usable;
    };
    const Case cases[] = {
        {"nine rows on entries", 9, -1, 0, true},
        {"eight rows", 8, -1, 0, true},
        {"ten rows", 10, -1, 0, false},
        {"a negative count", -1, -1, 0, false},
        {"entry 15", 9, 4, 15, false},
        {"entry -1", 9, 0, -1, false},
        {"entry 14", 9, 8, 14, true},
        {"a bad entry past the count", 3, 5, 99, true},
    };
    for (const Case& c : cases) {
        int32_t block[kRoomOptionWords] = {};
        block[kRoomOptionRowCountWord] = c.rows;
        for (int i = 0; i < 9; ++i) block[kRoomOptionEntryWords + i] = i;
        if (c.badRow >= 0) block[kRoomOptionEntryWords + c.badRow] = c.badEntry;
        EXPECT_EQ(roomOptionBlockUsable(block), c.usable) << c.what;
    }
    EXPECT_FALSE(roomOptionBlockUsable(nullptr));
}

} // namespace

} // namespace online_screen_routines_test
