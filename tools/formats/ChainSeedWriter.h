#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Writer of the chain-seed pattern files ("chain_seed/drop3.dat" and its kin): the exact
// inverse of Nubi::ChainSeed::PatternFile, the reader of their readable sources, and the
// check that every pattern fires its chain.
//
// Source text: lines starting with '#' and blank lines are skipped.
//   colours N              the colour count of the file (3 to 5), before any pattern
//   length L               the following patterns fire chains of L links
//   pattern key C R        a pattern; its key blob is at column C, row R (0-based, row 0 at
//                          the top); the next lines are its rows, top first, one character a
//                          cell: '.' empty, '1' to '9' a colour number
// Every pattern of a file has the same width and height (even width). Lengths run without
// a gap from the first to the last, each with at least one pattern.
namespace Formats {

struct ChainSeedPattern {
    uint8_t keyColumn = 0;
    uint8_t keyRow = 0;
    std::vector<uint8_t> cells;  // width x height colour numbers, row by row from the top
};

struct ChainSeedSet {
    int colours = 0;
    int width = 0;
    int height = 0;
    std::map<int, std::vector<ChainSeedPattern>> byLength;
};

// The pattern file of a set; throws std::invalid_argument when the set cannot be written
// (no lengths, a gap, an empty length, an odd width, a cell above 15, a record above 255
// bytes or more than 255 patterns of one length).
std::vector<uint8_t> buildChainSeed(const ChainSeedSet& set);

// Read a source; false with a message naming the line on the first error.
bool parseChainSeedSource(const std::string& source, ChainSeedSet& set, std::string* error);

// Check every pattern with the game's chain simulator (6 x 12 patterns, erase count 4): the
// pattern lies still, no group is complete, the key blob is a colour of a group short of
// the erase count, and one more blob of the key's colour dropped down some column onto that
// group fires a chain of exactly the pattern's length. False with a message naming the
// first pattern that fails.
bool checkChainSeedSet(const ChainSeedSet& set, std::string* error);

} // namespace Formats
