// Runs the internet matching object's handling of a peer's packets, blocks and messages
// (profile, pause, leave, user data) over the seeds and over the seeds mutated at random (a
// fixed seed, so a failure repeats). Under the asan preset every out-of-bounds read or
// undefined step fails; the entry itself traps on an overlong user message or a pause entry
// the peer may not make.

#include "support/FuzzMutate.h"
#include "support/MatchingPeerMessageFuzzTarget.h"

#include "online/ArcadePlayState.h"

#include <gtest/gtest.h>

#include <vector>

namespace matching_peer_message_fuzz_test {

TEST(MatchingPeerMessageFuzz, MutatedPeerMessagesNeverCrashTheMatching)
{
    const std::vector<std::vector<uint8_t>> seeds = matchingPeerMessageFuzzSeeds();
    ASSERT_EQ(seeds.size(), 5u);
    const size_t before = matchingPeerMessageFuzzDelivered();
    fuzzDrive(seeds, matchingPeerMessageFuzzTestOneInput, 6091, 2000, 24);
    EXPECT_GT(matchingPeerMessageFuzzDelivered(), before) << "the seeds' user data reaches the handler";
    arcadePlayState.reset();
}

} // namespace matching_peer_message_fuzz_test
