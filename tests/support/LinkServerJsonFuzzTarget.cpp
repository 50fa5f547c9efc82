/*
 * Runs one text through the link server's three answer parsers and traps on a return value outside
 * their contract. Every parser sees every text, whichever answer it resembles, so each also meets
 * well-formed JSON meant for another.
 */
#include "LinkServerJsonFuzzTarget.h"

#include "kesto/link/LinkServerJson.h"

using namespace ux::kesto;

namespace {

size_t gParsed = 0;

} // namespace

extern "C" int linkServerJsonFuzzTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input becomes an empty string without touching the data pointer.
    const std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    TurnServerInfo info;
    LinkMatchSetting setting;
    LinkMatchResult result;
    const int a = link::parseTurnServerInfo(text, info);
    const int b = link::parseMatchSetting(text, setting);
    const int c = link::parseMatchResult(text, result);
    // Each parser answers 0 or -1.
    if ((a != 0 && a != -1) || (b != 0 && b != -1) || (c != 0 && c != -1)) __builtin_trap();
    // Only the match-result parser counts, so a text accepted by just the other two leaves this
    // unchanged.
    if (c == 0)
        ++gParsed;
    return 0;
}

size_t linkServerJsonFuzzParsed()
{
    return gParsed;
}

std::vector<std::string> linkServerJsonSeedTexts()
{
    // The last seed is for the JSON reader itself: an exponent, a negative zero, the literals and
    // a surrogate pair.
    return {
        "{\"host\":\"127.0.0.1\",\"id\":\"kesto\",\"port\":3478,\"pw\":\"x\"}",
        "{\"polling\":3,\"xx_host\":\"h\",\"xx_port\":80}",
        "{\"match\":{\"id\":1,\"key\":\"00ff\",\"members\":[{\"ready\":0,\"route\":\"1.2.3.4:5,6.7.8.9:10\"},"
        "{\"ready\":1,\"route\":\"a\"}],\"num\":2},\"req_id\":\"r1\",\"status\":1}",
        "{\"req_id\":\"\",\"status\":10,\"match\":{\"members\":[]}}",
        "{\"a\":[1,2.5e3,-0,true,false,null,\"\\u00e9\\ud83d\\ude00\"]}",
    };
}


std::vector<std::vector<uint8_t>> linkServerJsonFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> out;
    for (const std::string& text : linkServerJsonSeedTexts()) out.emplace_back(text.begin(), text.end());
    return out;
}
