#include "rules/AttackHistory.h"

#include <gtest/gtest.h>

namespace attack_history_test {

TEST(AttackHistory, KeepsSixteenNewestAndCapsTheChain)
{
    AttackHistory history;
    for (int i = 0; i < 20; ++i)
        history.push(i % 4, i == 19 ? 120 : i, static_cast<uint32_t>(i), 0);
    EXPECT_EQ(history.count, 16);
    EXPECT_EQ(history.entries[0].amount, 19u);
    EXPECT_EQ(history.entries[0].chain, 99);   // a 120-link chain is recorded as 99
    EXPECT_EQ(history.entries[15].amount, 4u); // the four oldest fell off
}

TEST(AttackHistory, DecidingEntry)
{
    AttackHistory history;
    // An empty history has no deciding entry, never one whose sender slot is -1.
    EXPECT_EQ(history.decidingEntry(10), nullptr);
    history.push(1, 2, 5, 0);   // oldest
    history.push(2, 3, 7, 0);
    history.push(3, 4, 4, 0);   // newest
    struct Case { uint32_t shown; int sender; };
    // Amounts are taken newest first (4, 7, 5) from what the gauge showed.
    const Case cases[] = {{0, 3}, {3, 3}, {4, 2}, {10, 2}, {11, 1}, {15, 1}, {16, 1}, {500, 1}};
    for (const Case& c : cases) {
        const AttackHistory::Entry* entry = history.decidingEntry(c.shown);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->sender, c.sender) << c.shown;
    }
}

} // namespace attack_history_test
