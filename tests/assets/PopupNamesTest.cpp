// The names of the hometown and affiliation codes: read from the ".names" file beside the
// popup text table and written into the table at the entries the game's mapping gives.

#include "AssetBuilder.h"
#include "PopupNames.h"

#include "formats/MtxWriter.h"
#include "formats/NarcWriter.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace popup_names_test {

namespace {

namespace fs = std::filesystem;

std::string readSource(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // An EXPECT, since gtest's fatal ASSERT macros can only return from a void function. After a
    // failed read the caller still gets a string and goes on with it.
    EXPECT_TRUE(Formats::readFileBytes(path, bytes)) << path;
    return std::string(bytes.begin(), bytes.end());
}

// A well-formed names file of generated names ("Town 0" ..., "Lg 1" ...).
std::string namesText()
{
    std::string t = "# names\n[hometowns]\n";
    // The longest name made here, "Town 182", has eight characters and must still parse.
    for (int c = 0; c <= 182; ++c) t += std::to_string(c) + " Town " + std::to_string(c) + "\n";
    t += "[affiliations]\n";
    // Affiliation codes start at 1, where hometown codes start at 0.
    for (int c = 1; c <= 15; ++c) t += std::to_string(c) + " Lg " + std::to_string(c) + "\n";
    return t;
}

// Rows of empty messages, enough for the affiliations' entries.
std::vector<Formats::MtxRow> emptyRows() { return {Formats::MtxRow(403)}; }

TEST(PopupNamesTest, NamesGoToTheGamesEntries)
{
    PopupNames::Names names;
    std::string why;
    ASSERT_TRUE(PopupNames::parse(namesText(), names, &why)) << why;
    // The row has 403 messages, so its last index is 402, the entry of affiliation 15.
    std::vector<Formats::MtxRow> rows = emptyRows();
    ASSERT_TRUE(PopupNames::fill(names, rows, &why)) << why;
    struct Case {
        int entry;
        const char16_t* words;
    };
    // Hometown codes don't follow entry order: 0 goes to 74, 1 to 27, 16 to 44 but 19 to 42.
    // Affiliations are regular, at 387 + code. Entry 75 belongs to no code and has to stay empty.
    for (const Case& c : {Case{74, u"Town 0"}, Case{27, u"Town 1"}, Case{41, u"Town 15"}, Case{44, u"Town 16"},
                          Case{42, u"Town 19"}, Case{76, u"Town 100"}, Case{77, u"Town 48"}, Case{210, u"Town 182"},
                          Case{388, u"Lg 1"}, Case{402, u"Lg 15"}, Case{75, u""}})
        EXPECT_EQ(rows[0][size_t(c.entry)], c.words) << "entry " << c.entry;
}

TEST(PopupNamesTest, FaultsNameTheirLine)
{
    const std::string good = namesText();
    // The text to replace must occur in the good file, because string::replace throws when find
    // gives npos. Each case starts from a fresh copy, so it carries one fault only.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* starts;
    };
    const Case cases[] = {
        {"a code out of order", replaced("\n5 Town 5\n", "\n6 Town 5\n"), "line 8:"},
        {"a repeated name", replaced("\n5 Town 5\n", "\n5 Town 4\n"), "line 8:"},
        {"a name with a tag", replaced("\n5 Town 5\n", "\n5 Town {br}\n"), "line 8:"},
        {"a name too long", replaced("\n5 Town 5\n", "\n5 Ninechars\n"), "line 8:"},
        {"a name outside ASCII", replaced("\n5 Town 5\n", "\n5 T\xc3\xb6wn\n"), "line 8:"},
        {"no name", replaced("\n5 Town 5\n", "\n5\n"), "line 8:"},
        {"a name before a section", "1 Somewhere\n", "line 1:"},
        {"a missing code", replaced("182 Town 182\n", ""), "line"},
        {"a missing section", good.substr(0, good.find("[affiliations]")), "line"},
    };
    for (const Case& c : cases) {
        PopupNames::Names names;
        std::string why;
        EXPECT_FALSE(PopupNames::parse(c.text, names, &why)) << c.what;
        // rfind from position 0 can match only at the very start, so this checks the prefix of the
        // message.
        EXPECT_EQ(why.rfind(c.starts, 0), 0u) << c.what << ": " << why;
    }

    // A word written by hand at a generated entry is not replaced unseen.
    PopupNames::Names names;
    std::string why;
    ASSERT_TRUE(PopupNames::parse(good, names, &why));
    std::vector<Formats::MtxRow> rows = emptyRows();
    // Entry 41 is where hometown 15 goes, so fill meets a word already there and has to refuse.
    rows[0][41] = u"Handwritten";
    EXPECT_FALSE(PopupNames::fill(names, rows, &why));
    EXPECT_NE(why.find("entry 41"), std::string::npos) << why;
    // 300 messages hold every hometown, up to entry 210, but end before the first affiliation at
    // 388.
    std::vector<Formats::MtxRow> short_ = {Formats::MtxRow(300)};
    EXPECT_FALSE(PopupNames::fill(names, short_, &why)) << "the affiliations' entries are missing";
}

// The game's own table: its source leaves the generated entries empty and its names file
// fills every one of them.
TEST(PopupNamesTest, TheGamesTableTakesItsNames)
{
    const std::string folder = std::string(TUMBALO_ASSETS_DIR) + "/vost/text/network/";
    std::vector<Formats::MtxRow> rows;
    std::string why;
    ASSERT_TRUE(Formats::parseMtxSource(readSource(folder + "networkpopJapanese.mtx.messages"), rows, &why)) << why;
    PopupNames::Names names;
    ASSERT_TRUE(PopupNames::parse(readSource(folder + "networkpopJapanese.mtx.names"), names, &why)) << why;
    ASSERT_TRUE(PopupNames::fill(names, rows, &why)) << why;
    // Copying char by char into UTF-16 is right only for ASCII names, which is all the parser
    // accepts.
    EXPECT_EQ(rows[0][41], std::u16string(names.hometowns[15].begin(), names.hometowns[15].end()));
    // Entries 27 to 210 are 184 places. Without 75 that leaves 183, one for each hometown code
    // from 0 to 182.
    for (int entry = 27; entry <= 210; ++entry)
        if (entry != 75) {
            EXPECT_FALSE(rows[0][size_t(entry)].empty()) << entry;
        }
    for (int entry = 388; entry <= 402; ++entry) EXPECT_FALSE(rows[0][size_t(entry)].empty()) << entry;
    // The ranks' words stay between the two.
    EXPECT_FALSE(rows[0][211].empty());
}

// The builder reads the names beside a table, makes the table again when they change, and
// does not put the names file into the root.
TEST(PopupNamesTest, TheBuilderMakesTheTableFromItsNames)
{
    TempAssetRoot root;
    const fs::path sources = fs::path(root.folder()) / "src";
    std::string messages = "[row 0]\n";
    for (int i = 0; i < 403; ++i) messages += "{}\n";
    // A failed ASSERT in here returns from the lambda only, and the test itself carries on.
    auto write = [&](const std::string& name, const std::string& text) {
        ASSERT_TRUE(Formats::writeFileBytesMakingFolders((sources / name).string(), std::vector<uint8_t>(text.begin(), text.end())));
    };
    write("text/pop.mtx.messages", messages);
    write("text/pop.mtx.names", namesText());
    AssetBuilder::Options o;
    o.sources = sources.string();
    o.root = root.assetPath("");
    // Takes off the path's last character, so assetPath must not return an empty string.
    o.root.pop_back();
    // All three builders share these options, so the second run finds the state of the first.
    o.statePath = (fs::path(root.folder()) / "state").string();
    {
        AssetBuilder b(o);
        ASSERT_TRUE(b.run()) << b.error();
        // Two source files count as one built asset, the table.
        EXPECT_EQ(b.built(), 1);
    }
    EXPECT_TRUE(fs::exists(root.assetPath("text/pop.mtx")));
    EXPECT_FALSE(fs::exists(root.assetPath("text/pop.mtx.names")));
    std::string renamed = namesText();
    // Replaces only the ten characters of code 15's line and leaves its newline, so the file stays
    // well formed.
    renamed.replace(renamed.find("15 Town 15"), 10, "15 Harbor");
    write("text/pop.mtx.names", renamed);
    AssetBuilder again(o);
    ASSERT_TRUE(again.run()) << again.error();
    // The messages file was not written again, so the rebuild can come only from the names.
    EXPECT_EQ(again.built(), 1) << "a changed names file makes its table again";

    // The list stops after code 0 and has no affiliations, so the run must fail and its error must
    // name the names file.
    write("text/pop.mtx.names", "[hometowns]\n0 None\n");
    AssetBuilder broken(o);
    EXPECT_FALSE(broken.run());
    EXPECT_NE(broken.error().find("pop.mtx.names"), std::string::npos) << broken.error();
}

} // namespace

} // namespace popup_names_test
