#include "kesto/link/LinkServerJson.h"

#include "support/ByteMutator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ux::kesto;

namespace {

int gParsed = 0;

} // namespace

// The link server's answer parsers over arbitrary text. Builds with -fsanitize=fuzzer as a
// libFuzzer target; here a test drives it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TurnServerInfo info;
    LinkMatchSetting setting;
    LinkMatchResult result;
    const int a = link::parseTurnServerInfo(text, info);
    const int b = link::parseMatchSetting(text, setting);
    const int c = link::parseMatchResult(text, result);
    EXPECT_TRUE(a == 0 || a == -1);
    EXPECT_TRUE(b == 0 || b == -1);
    EXPECT_TRUE(c == 0 || c == -1);
    EXPECT_LE(result.members.size(), LinkMatchResult::kMaxMembers);
    if (c == 0)
        ++gParsed;
    return 0;
}

namespace {

std::vector<std::string> seeds()
{
    return {
        "{\"host\":\"127.0.0.1\",\"id\":\"kesto\",\"port\":3478,\"pw\":\"x\"}",
        "{\"polling\":3,\"xx_host\":\"h\",\"xx_port\":80}",
        "{\"match\":{\"id\":1,\"key\":\"00ff\",\"members\":[{\"ready\":0,\"route\":\"1.2.3.4:5,6.7.8.9:10\"},"
        "{\"ready\":1,\"route\":\"a\"}],\"num\":2},\"req_id\":\"r1\",\"status\":1}",
        "{\"req_id\":\"\",\"status\":10,\"match\":{\"members\":[]}}",
        "{\"a\":[1,2.5e3,-0,true,false,null,\"\\u00e9\\ud83d\\ude00\"]}",
    };
}

} // namespace

TEST(LinkServerJsonFuzzTest, SeedsParse)
{
    gParsed = 0;
    for (const auto& seed : seeds())
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    EXPECT_EQ(gParsed, int(seeds().size()));
}

TEST(LinkServerJsonFuzzTest, MutatedAnswersNeverCrash)
{
    std::mt19937 noise(20261212);
    const auto pool = seeds();
    for (int round = 0; round < 30000; ++round) {
        const std::string& seed = pool[noise() % pool.size()];
        std::vector<uint8_t> bytes(seed.begin(), seed.end());
        support::mutateBytes(bytes, noise);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    LLVMFuzzerTestOneInput(nullptr, 0);
}
