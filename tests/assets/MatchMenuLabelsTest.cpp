// The match menus' item labels are pictures, one per label pattern; an item's label says what
// choosing it does. The item that leaves for character select keeps the match's rule, so its
// label names the character, never the rules.

#include "support/PictureTexts.h"

#include "match/ExitReason.h"
#include "match/MatchMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace match_menu_labels_test {

namespace {

// The label pattern each item id 1-20 shows (item 20 has its own panel).
constexpr int kLabelPattern[21] = {-1, 0, 2, 3, 5, 0, 11, 4, 1, 6, 7, 8, 9, 10, 12, 13, 14, 15, 11, 17, -1};

} // namespace

TEST(MatchMenuLabels, TheItemThatLeavesForCharacterSelectSaysSo)
{
    const std::string folder =
        assetSourceFolder(__FILE__) + "vost/Nubi/menu/vyn3_nubi_menu.narc/01-vyn3_nubi_menu.packed.texpack/";
    const std::vector<std::string> labels = pictureTexts(folder + "menu_labels.dds.svg");
    ASSERT_EQ(labels.size(), 18u) << "one label a pattern, 0 to 17";
    int found = 0;
    for (int item = 1; item <= 19; ++item) {
        const Nubi::Menu::Choice c = Nubi::Menu::chooseItem(item, Nubi::Menu::ChoiceContext{});
        if (c.step != Nubi::Menu::Step::Leave || c.exitReason != ExitReason::CharacterSelect) continue;
        ++found;
        const std::string& label = labels[static_cast<size_t>(kLabelPattern[item])];
        EXPECT_NE(label.find("CHARACTER"), std::string::npos) << "item " << item << " reads " << label;
        EXPECT_EQ(label.find("RULE"), std::string::npos) << "item " << item << " reads " << label;
    }
    EXPECT_EQ(found, 1) << "one item leaves for character select";
}

} // namespace match_menu_labels_test
