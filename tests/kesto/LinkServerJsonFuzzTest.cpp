// Runs the link server answer parsers' fuzz entry over answers mutated at random (a fixed
// seed, so a failure repeats).

#include "support/ByteMutator.h"
#include "support/LinkServerJsonFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace link_server_json_fuzz_test {

TEST(LinkServerJsonFuzzTest, SeedsParse)
{
    const size_t parsedBefore = linkServerJsonFuzzParsed();
    for (const auto& seed : linkServerJsonSeedTexts())
        linkServerJsonFuzzTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    EXPECT_EQ(linkServerJsonFuzzParsed() - parsedBefore, linkServerJsonSeedTexts().size());
}

TEST(LinkServerJsonFuzzTest, MutatedAnswersNeverCrash)
{
    std::mt19937 noise(20261212);
    const auto pool = linkServerJsonSeedTexts();
    for (int round = 0; round < 30000; ++round) {
        const std::string& seed = pool[noise() % pool.size()];
        std::vector<uint8_t> bytes(seed.begin(), seed.end());
        support::mutateBytes(bytes, noise);
        linkServerJsonFuzzTestOneInput(bytes.data(), bytes.size());
    }
    linkServerJsonFuzzTestOneInput(nullptr, 0);
}

} // namespace link_server_json_fuzz_test
