// The popup text entries of affiliation and hometown codes: the table keeps the texts of
// codes 19-20 before those of 16-18 and that of code 100 before those of 48-99; codes
// without a text give the "none" entry.

#include <gtest/gtest.h>

#include "lobby/InternetTextIds.h"

namespace internet_text_ids_test {

namespace {

TEST(InternetTextIds, HometownAndAffiliationEntries)
{
    const int hometowns[][2] = {{0, 74},   {1, 27},    {15, 41},  {16, 44},  {18, 46},   {19, 42},   {20, 43},
                                {21, 47},  {47, 73},   {48, 77},  {99, 128}, {100, 76},  {101, 129}, {182, 210},
                                {183, 74}, {-1, 74},   {1 << 30, 74}};
    for (const auto& c : hometowns) EXPECT_EQ(internetHometownTextId(c[0]), c[1]) << "hometown " << c[0];
    const int affiliations[][2] = {{0, 74}, {1, 388}, {15, 402}, {16, 74}, {-1, 74}};
    for (const auto& c : affiliations) EXPECT_EQ(internetAffiliationTextId(c[0]), c[1]) << "affiliation " << c[0];
}

// Every code with a text has an entry of its own, and no code reaches entry 75.
TEST(InternetTextIds, EveryCodeHasItsOwnEntry)
{
    bool used[403] = {};
    for (int code = 1; code <= 182; ++code) {
        const int entry = internetHometownTextId(code);
        ASSERT_TRUE((entry >= 27 && entry <= 73) || (entry >= 76 && entry <= 210)) << code << " -> " << entry;
        EXPECT_FALSE(used[entry]) << "entry " << entry << " twice";
        used[entry] = true;
    }
    for (int code = 1; code <= 15; ++code) {
        const int entry = internetAffiliationTextId(code);
        EXPECT_FALSE(used[entry]);
        used[entry] = true;
    }
    EXPECT_FALSE(used[75]);
    EXPECT_FALSE(used[74]);
}

} // namespace

} // namespace internet_text_ids_test
