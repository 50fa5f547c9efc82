// The generated asset root holds what the start-up preload reads: every file of its list,
// so the preload runs to its end instead of stopping at a missing one, and the chain-seed
// sets among them are real pattern files: the game's reader takes them, and every pattern
// fires a chain of its own length when one blob of its key's colour is added, counted by a
// small model of the erase-and-fall rule written here.

#include "cabinet/Vyn3PreloadTask.h"
#include "rules/ChainSeed.h"
#include "runtime/FileArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace preload_assets_test {
namespace {

constexpr int kWidth = 6;
constexpr int kHeight = 12;
using Grid = std::array<std::array<int, kWidth>, kHeight>;  // [row from the top][column]

// Erase every group of four or more of one colour, let the columns fall, repeat; the
// number of rounds that erased something.
int chainOf(Grid g)
{
    int chain = 0;
    for (;;) {
        std::array<std::array<bool, kWidth>, kHeight> seen{};
        bool erased = false;
        for (int r = 0; r < kHeight; ++r) {
            for (int c = 0; c < kWidth; ++c) {
                if (g[r][c] == 0 || seen[r][c]) continue;
                const int colour = g[r][c];
                std::vector<std::pair<int, int>> cells{{r, c}}, stack{{r, c}};
                seen[r][c] = true;
                while (!stack.empty()) {
                    const auto [y, x] = stack.back();
                    stack.pop_back();
                    const int dy[4] = {1, -1, 0, 0}, dx[4] = {0, 0, 1, -1};
                    for (int k = 0; k < 4; ++k) {
                        const int ny = y + dy[k], nx = x + dx[k];
                        if (ny < 0 || ny >= kHeight || nx < 0 || nx >= kWidth) continue;
                        if (seen[ny][nx] || g[ny][nx] != colour) continue;
                        seen[ny][nx] = true;
                        cells.push_back({ny, nx});
                        stack.push_back({ny, nx});
                    }
                }
                if (cells.size() >= 4) {
                    // Cleared after the scan so that the other groups of this round still count.
                    for (const auto& [y, x] : cells) g[y][x] = -colour;
                    erased = true;
                }
            }
        }
        if (!erased) return chain;
        ++chain;
        for (int c = 0; c < kWidth; ++c) {
            std::vector<int> column;  // bottom first
            for (int r = kHeight - 1; r >= 0; --r)
                if (g[r][c] > 0) column.push_back(g[r][c]);
            for (int i = 0; i < kHeight; ++i) g[kHeight - 1 - i][c] = i < int(column.size()) ? column[i] : 0;
        }
    }
}

// Whether one blob of `colour` dropped down some column sets off a chain of `length`.
bool oneMoreFires(const Grid& g, int colour, int length)
{
    for (int c = 0; c < kWidth; ++c) {
        int r = kHeight - 1;
        while (r >= 0 && g[r][c] != 0) --r;
        if (r < 0) continue;
        Grid next = g;
        next[r][c] = colour;
        if (chainOf(next) == length) return true;
    }
    return false;
}

std::vector<uint8_t> readRootFile(const std::string& path)
{
    std::ifstream in("gameAsset/ps4/gameAsset/" + path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(PreloadAssetsTest, EveryFileOfThePreloadListIsInTheGeneratedRoot)
{
    // Tests run in the build folder, beside the root the build made.
    char path[kArchivePathMax + 1];
    std::vector<std::string> missing;
    for (int i = 0; i < Vyn3PreloadTask::kFileCount; ++i) {
        ASSERT_TRUE(Vyn3PreloadTask::path(i, path, sizeof path)) << i;
        if (!fileExists(path, 0))
            missing.push_back(std::to_string(i) + " " + path);
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first: " << missing.front();
}

TEST(PreloadAssetsTest, ChainSeedSetsLoadAndEveryPatternFiresItsLength)
{
    struct SetFiles {
        const char* name;
        int firstLength, lastLength;
    };
    // The start set, the low set and the second full set, each for 3, 4 and 5 colours.
    const SetFiles sets[] = {{"drop", 3, 15}, {"sdrop", 2, 7}, {"drop", 3, 15}};
    const char* suffixes[] = {"", "", "f"};
    for (int s = 0; s < 3; ++s) {
        for (int colours = 3; colours <= 5; ++colours) {
            const std::string file = std::string("chain_seed/") + sets[s].name + std::to_string(colours) + suffixes[s] + ".dat";
            SCOPED_TRACE(file);
            const std::vector<uint8_t> bytes = readRootFile(file);
            ASSERT_FALSE(bytes.empty());
            Nubi::ChainSeed::PatternFile pattern;
            ASSERT_TRUE(pattern.attach(bytes.data(), bytes.size(), colours));
            EXPECT_EQ(pattern.firstLength(), sets[s].firstLength);
            EXPECT_EQ(pattern.lastLength(), sets[s].lastLength);
            ASSERT_EQ(pattern.width(), kWidth);
            ASSERT_EQ(pattern.height(), kHeight);
            for (int length = pattern.firstLength(); length <= pattern.lastLength(); ++length) {
                const auto group = pattern.group(length);
                ASSERT_GE(group.count, 3) << "length " << length;
                for (int i = 0; i < group.count; ++i) {
                    const uint8_t* record = group.records + i * group.recordSize;
                    Grid g{};
                    for (int r = 0; r < kHeight; ++r)
                        for (int c = 0; c < kWidth; ++c)
                            g[r][c] = Nubi::ChainSeed::patternCell(record, kWidth, kHeight, c, r);
                    const int key = g[record[1]][record[0]];
                    ASSERT_GE(key, 1) << "length " << length << " pattern " << i << ": the key is an empty cell";
                    EXPECT_EQ(chainOf(g), 0) << "length " << length << " pattern " << i << " fires by itself";
                    EXPECT_TRUE(oneMoreFires(g, key, length)) << "length " << length << " pattern " << i;
                }
            }
        }
    }
}

} // namespace preload_assets_test
