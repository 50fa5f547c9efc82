// Runs the link datagram decoder's fuzz entry over datagrams mutated at random (a fixed
// seed, so a failure repeats).

#include "support/ByteMutator.h"
#include "support/LinkPacketFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace link_packet_fuzz_test {

TEST(LinkPacketFuzzTest, SeedsDecode)
{
    const size_t acceptedBefore = linkPacketFuzzAccepted();
    const auto pool = linkPacketFuzzSeeds();
    for (const auto& seed : pool)
        linkPacketFuzzTestOneInput(seed.data(), seed.size());
    // Every seed decodes at least once (the encrypted ones with the key).
    EXPECT_GE(linkPacketFuzzAccepted() - acceptedBefore, pool.size());
}

TEST(LinkPacketFuzzTest, MutatedDatagramsNeverCrash)
{
    std::mt19937 noise(20240611);
    const auto pool = linkPacketFuzzSeeds();
    for (int round = 0; round < 40000; ++round) {
        std::vector<uint8_t> bytes = pool[noise() % pool.size()];
        support::mutateBytes(bytes, noise);
        linkPacketFuzzTestOneInput(bytes.data(), bytes.size());
    }
    linkPacketFuzzTestOneInput(nullptr, 0);
}

} // namespace link_packet_fuzz_test
