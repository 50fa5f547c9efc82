// The game-exchange state of a matching object that keeps no exchange of its own.

#include "online/NetworkManager.h"

#include <gtest/gtest.h>

namespace base_matching_test {

namespace {

// A matching object that overrides only what it must.
class PlainMatching final : public BaseMatching {
public:
    bool isSyncFrameReady() override { return true; }
};

} // namespace

// The match scene waits in its game set-up until the game exchange is active: a matching
// object without an exchange of its own must answer from its state, which is active from
// the set-up until the match is left, and active again for a rematch.
TEST(BaseMatchingExchange, TheGameExchangeFollowsTheMatchingState)
{
    PlainMatching matching;
    EXPECT_TRUE(matching.isGameExchangeActive()) << "the scene would wait for ever";
    matching.leave();
    EXPECT_FALSE(matching.isGameExchangeActive()) << "leaving ends the exchange";
    matching.setupRematchSlots();
    EXPECT_TRUE(matching.isGameExchangeActive());
    matching.leave();
    matching.beginGameExchange();
    EXPECT_TRUE(matching.isGameExchangeActive());
}

} // namespace base_matching_test
