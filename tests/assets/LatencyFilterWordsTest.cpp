// The latency filter has three levels on two screens: the league's settings popup and the
// room options of room making. Both name a level by the longest line time it lets through, so
// a player reads the same level the same way on both; a bare level number ("1", "2", "3")
// tells the player nothing.

#include "formats/NarcWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace latency_filter_words_test {
namespace {

// The texts of a sheet, top to bottom as written.
std::vector<std::string> sheetWords(const std::string& source)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + source, bytes)) << source;
    const std::string svg(bytes.begin(), bytes.end());
    std::vector<std::string> words;
    const std::regex text(R"re(<text[^>]*>([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
        words.push_back((*it)[1]);
    return words;
}

// The "N MS" of a label, empty when it names no time.
std::string timeOf(const std::string& label)
{
    std::smatch m;
    return std::regex_search(label, m, std::regex(R"re(([0-9]+) MS)re")) ? m[1].str() : std::string();
}

TEST(LatencyFilterWords, RoomOptionsNameEachLevelByTheTimeTheLeagueNamesIt)
{
    // The league popup's four steps: off, then the three levels.
    std::vector<std::string> league;
    for (const std::string& word : sheetWords("internet/puzzleleague.narc/01-puzzleleague.packed.texpack/option_logos.dds.svg"))
        if (!timeOf(word).empty()) league.push_back(timeOf(word));
    ASSERT_EQ(league.size(), 3u);

    // The room options' images: key on, key off, filter none, then the three levels (the
    // option's values 2 to 5 pick images 2 to 5).
    const std::vector<std::string> room =
        sheetWords("internet/clubmake.narc/01-clubmake.packed.texpack/option_texts.dds.svg");
    ASSERT_EQ(room.size(), 6u);
    EXPECT_EQ(timeOf(room[2]), "") << room[2];
    for (size_t level = 0; level < 3; ++level) {
        const std::string& label = room[3 + level];
        EXPECT_EQ(label.rfind("FILTER", 0), 0u) << label;
        EXPECT_EQ(timeOf(label), league[level]) << "level " << level + 1 << ": " << label;
    }
}

} // namespace
} // namespace latency_filter_words_test
