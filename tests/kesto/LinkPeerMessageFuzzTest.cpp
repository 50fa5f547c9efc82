// Runs the peer-message decoder's fuzz entry over messages mutated at random (a fixed seed,
// so a failure repeats).

#include "support/ByteMutator.h"
#include "support/LinkPeerMessageFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace link_peer_message_fuzz_test {

namespace {
using Bytes = std::vector<uint8_t>;
} // namespace

TEST(LinkPeerMessageFuzzTest, SeedsDecode)
{
    const size_t acceptedBefore = linkPeerMessageFuzzAccepted();
    const auto pool = linkPeerMessageFuzzSeeds();
    ASSERT_EQ(pool.size(), 32u);  // 16 packets, each without and with the key
    for (const auto& seed : pool)
        linkPeerMessageFuzzTestOneInput(seed.data(), seed.size());
    EXPECT_GE(linkPeerMessageFuzzAccepted() - acceptedBefore, pool.size());
}

TEST(LinkPeerMessageFuzzTest, MutatedMessagesNeverCrash)
{
    std::mt19937 noise(7);
    const auto pool = linkPeerMessageFuzzSeeds();
    for (int round = 0; round < 30000; ++round) {
        Bytes bytes = pool[noise() % pool.size()];
        support::mutateBytes(bytes, noise);
        linkPeerMessageFuzzTestOneInput(bytes.data(), bytes.size());
    }
}

} // namespace link_peer_message_fuzz_test
