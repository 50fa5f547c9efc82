// chainseed: build a chain-seed pattern file from its readable source, after checking
// every pattern with the game's chain simulator.
//
//   chainseed <source.txt> <file.dat>     the source format is described in ChainSeedWriter.h
//
// make_patterns.py beside this file made the sources in assets/chain_seed/.

#include "formats/ChainSeedWriter.h"
#include "formats/NarcWriter.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: chainseed <source.txt> <file.dat>\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!Formats::readFileBytes(argv[1], bytes)) {
        std::fprintf(stderr, "chainseed: cannot read %s\n", argv[1]);
        return 1;
    }
    Formats::ChainSeedSet set;
    std::string error;
    if (!Formats::parseChainSeedSource(std::string(bytes.begin(), bytes.end()), set, &error) ||
        !Formats::checkChainSeedSet(set, &error)) {
        std::fprintf(stderr, "chainseed: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    try {
        file = Formats::buildChainSeed(set);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "chainseed: %s: %s\n", argv[1], e.what());
        return 1;
    }
    if (!Formats::writeFileBytes(argv[2], file, &error)) {
        std::fprintf(stderr, "chainseed: cannot write %s\n", error.c_str());
        return 1;
    }
    size_t patterns = 0;
    for (const auto& entry : set.byLength) patterns += entry.second.size();
    std::printf("%d colours, lengths %d to %d, %zu patterns\n", set.colours, set.byLength.begin()->first,
                set.byLength.rbegin()->first, patterns);
    return 0;
}
