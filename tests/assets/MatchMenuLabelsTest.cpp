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

// The replay's pause list goes on watching, watches from the start or leaves: the item that
// goes on says so, and neither it nor the one that starts over reads like the other.
TEST(MatchMenuLabels, TheReplayPauseItemThatGoesOnWatchingSaysSo)
{
    const std::string folder =
        assetSourceFolder(__FILE__) + "vost/Nubi/menu/vyn3_nubi_menu.narc/01-vyn3_nubi_menu.packed.texpack/";
    const std::vector<std::string> labels = pictureTexts(folder + "menu_labels.dds.svg");
    ASSERT_EQ(labels.size(), 18u);
    constexpr int kReplayPauseKind = 35;
    const Nubi::Menu::MenuKind* kind = Nubi::Menu::menuKind(kReplayPauseKind);
    ASSERT_NE(kind, nullptr);
    int resumes = 0, restarts = 0;
    for (int i = 0; i < kind->count; ++i) {
        const int item = kind->items[i];
        const std::string& label = labels[static_cast<size_t>(kLabelPattern[item])];
        const Nubi::Menu::Choice c = Nubi::Menu::chooseItem(item, Nubi::Menu::ChoiceContext{});
        if (c.step == Nubi::Menu::Step::Resume) {
            ++resumes;
            for (const char* word : {"AGAIN", "START", "RETRY"})
                EXPECT_EQ(label.find(word), std::string::npos) << "item " << item << " goes on but reads " << label;
        } else if (c.step == Nubi::Menu::Step::RestartHere) {
            ++restarts;
            EXPECT_NE(label.find("START"), std::string::npos) << "item " << item << " starts over but reads " << label;
        }
    }
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(restarts, 1);
}

// A tournament's match menus (its pauses with people or only computers playing, its results
// decided or not): the item that leaves the match for the menus ends the whole tournament, so
// its label says so; no item of these lists changes players.
TEST(MatchMenuLabels, TheTournamentItemThatLeavesSaysItEndsTheTournament)
{
    const std::string folder =
        assetSourceFolder(__FILE__) + "vost/Nubi/menu/vyn3_nubi_menu.narc/01-vyn3_nubi_menu.packed.texpack/";
    const std::vector<std::string> labels = pictureTexts(folder + "menu_labels.dds.svg");
    ASSERT_EQ(labels.size(), 18u);
    std::vector<int> kinds;
    for (bool anyHuman : {true, false}) {
        Nubi::Menu::MenuContext c;
        c.sceneKind = SceneKind::Roster;
        c.anyHuman = anyHuman;
        kinds.push_back(Nubi::Menu::pauseMenuKind(c));
    }
    for (bool decided : {true, false}) {
        Nubi::Menu::MenuContext c;
        c.sceneKind = SceneKind::Roster;
        c.decided = decided;
        kinds.push_back(Nubi::Menu::resultMenuKind(c));
    }
    int leaving = 0;
    for (int k : kinds) {
        const Nubi::Menu::MenuKind* kind = Nubi::Menu::menuKind(k);
        ASSERT_NE(kind, nullptr) << "kind " << k;
        for (int i = 0; i < kind->count; ++i) {
            const int item = kind->items[i];
            if (item == 20) continue;  // the replay's own panel
            const std::string& label = labels[static_cast<size_t>(kLabelPattern[item])];
            EXPECT_EQ(label.find("PLAYER"), std::string::npos) << "kind " << k << " item " << item << " reads " << label;
            const Nubi::Menu::Choice c = Nubi::Menu::chooseItem(item, Nubi::Menu::ChoiceContext{kind->mode});
            if (c.step != Nubi::Menu::Step::Leave || c.exitReason != ExitReason::MainMenu) continue;
            ++leaving;
            EXPECT_NE(label.find("END"), std::string::npos) << "kind " << k << " item " << item << " reads " << label;
            EXPECT_NE(label.find("TOURNAMENT"), std::string::npos) << "kind " << k << " item " << item << " reads " << label;
        }
    }
    EXPECT_EQ(leaving, 4) << "each of the four lists can end the tournament";
}

} // namespace match_menu_labels_test
