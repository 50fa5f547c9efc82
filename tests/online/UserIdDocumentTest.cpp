// The user-id document the game sends with a card player's save.

#include "online/KestoManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(UserIdDocument, IsOneMemberWithTheIdAsANumber)
{
    const struct {
        uint64_t id;
        const char* expected;
    } cases[] = {
        {0, "{\"user_id\":0}"},
        {1, "{\"user_id\":1}"},
        {3000000000u, "{\"user_id\":3000000000}"},
        {123456789012u, "{\"user_id\":123456789012}"},
        {9007199254740992u, "{\"user_id\":9007199254740992}"},  // 2^53, the last id a JSON number keeps for sure
    };
    for (const auto& c : cases) EXPECT_EQ(buildUserIdDocument(c.id), c.expected);
}
