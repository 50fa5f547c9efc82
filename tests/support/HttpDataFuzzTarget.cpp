#include "HttpDataFuzzTarget.h"

#include "kesto/gs/HttpData.h"

#include "support/GameServerStandIn.h"
#include "support/KestoTestKeys.h"

#include <zlib.h>

#include <random>
#include <string>

namespace {

int gLastResults[2] = {0, 0};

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
// mutated bytes reach the inflater and the length and CRC checks directly.
extern "C" int httpDataFuzzTestOneInput(const uint8_t* data, size_t size)
{
    static ux::kesto::HttpData* const codecs[2] = {makeCodec(true), makeCodec(false)};
    const std::string frame = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    for (int i = 0; i < 2; ++i) {
        std::string payload;
        uint16_t code = 0;
        gLastResults[i] = codecs[i]->makeResponseData(frame, payload, code);
        // Any input ends in one of the codec's known codes.
        const int r = gLastResults[i];
        if (r != 0 && r != -1 && r != -6 && r != -7 && r != -8) __builtin_trap();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> httpDataFuzzSeeds()
{
    const standin::GameServerStandIn server(standInKeys(defaultTitleConfig()));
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

int httpDataFuzzLastResult(int codec)
{
    return gLastResults[codec & 1];
}
