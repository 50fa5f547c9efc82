#include "kesto/gs/HttpData.h"

#include "KestoTestKeys.h"

#include "support/FuzzMutate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

int gLastResults[2];

ux::kesto::HttpData* makeCodec(bool encryption)
{
    const auto config = defaultTitleConfig();
    auto* codec = new ux::kesto::HttpData;
    codec->setParam(config.majorVersion, config.minorVersion, config.gameId, config.titleKey, config.keyMask);
    codec->setFlags(true, encryption);
    return codec;
}

} // namespace

// Opens one answer frame with the game's codec, and again with encryption off so that
// mutated bytes reach the inflater and the length and CRC checks directly. Builds with
// -fsanitize=fuzzer as a libFuzzer target; here a test drives it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ux::kesto::HttpData* const codecs[2] = {makeCodec(true), makeCodec(false)};
    const std::string frame = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    for (int i = 0; i < 2; ++i) {
        std::string payload;
        uint16_t code = 0;
        gLastResults[i] = codecs[i]->makeResponseData(frame, payload, code);
    }
    return 0;
}

namespace {

// Valid answers of assorted sizes, with and without encryption.
std::vector<std::vector<uint8_t>> seeds(const standin::GameServerStandIn& server)
{
    std::vector<std::vector<uint8_t>> out;
    std::mt19937 noise(11);
    for (size_t length : {1u, 2u, 40u, 300u, 5000u}) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += static_cast<char>(i % 3 == 0 ? noise() : 'a' + i % 5);
        out.push_back(server.makeAnswer(text, 0, noise()));
        // The same answer unencrypted: header, then the deflated text.
        std::vector<uint8_t> framed = server.makeAnswer(text, 0, 0);
        std::vector<uint8_t> plain(framed.begin(), framed.begin() + 16);
        std::vector<uint8_t> packed(compressBound(text.size()));
        uLongf packedLength = packed.size();
        compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
        plain.insert(plain.end(), packed.begin(), packed.begin() + long(packedLength));
        out.push_back(plain);
    }
    out.push_back(server.makeAnswer("{}", 7, 0, true));
    return out;
}

// A few changes at once, so damage in the header and the body can meet.
void mutate(std::vector<uint8_t>& bytes, std::mt19937& noise)
{
    const int steps = 1 + int(noise() % 4);
    for (int s = 0; s < steps; ++s)
        fuzzMutate(bytes, noise);
}

TEST(HttpDataFuzz, MutatedAnswersNeverCrashAndGetKnownCodes)
{
    const auto config = defaultTitleConfig();
    const standin::GameServerStandIn server(standInKeys(config));
    const auto corpus = seeds(server);
    std::mt19937 noise(2024);
    int opened = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes = corpus[noise() % corpus.size()];
        mutate(bytes, noise);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        for (int result : gLastResults) {
            EXPECT_TRUE(result == 0 || result == -1 || result == -6 || result == -7 || result == -8)
                << "round " << round << " gave " << result;
            opened += result == 0;
        }
    }
    EXPECT_GT(opened, 0);
    // Unchanged seeds open.
    for (const auto& seed : corpus) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        EXPECT_TRUE(gLastResults[0] == 0 || gLastResults[1] == 0);
    }
    LLVMFuzzerTestOneInput(nullptr, 0);
    EXPECT_EQ(gLastResults[0], -1);
}

} // namespace
