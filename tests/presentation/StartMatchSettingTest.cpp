// The start-up match of the cabinet settings: the setting's values, its default and the
// first scene it gives.
#include "match/InGameScene.h"
#include "match/MatchSceneFactory.h"
#include "online/MatchSettings.h"
#include "platform/vyn/VynSettings.h"
#include "platform/vyn/VynTest.h"
#include "runtime/SceneId.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace start_match_setting_test {

namespace {

// An unknown value leaves the field at its default and adds one problem: "human" gives start match
// 0 and one problem, and rule "3" keeps rule 1. Each setting is read by itself, so a rule or
// handicap line may stand without a start_match line.
TEST(PresentStartMatchSetting, ValuesOfTheSetting)
{
    struct Case {
        const char* text;
        int startMatch, rule;
        size_t problems;
        bool handicap = false;
    };
    const Case cases[] = {
        {"", 0, 1, 0},
        {"start_match = computer\n", 1, 1, 0},
        {"start_match = off\n", 0, 1, 0},
        {"start_match = computer\nstart_match_rule = blaze\n", 1, 0, 0},
        {"start_match = human\n", 0, 1, 1},
        {"start_match_rule = 3\n", 0, 1, 1},
        {"start_match = computer\nstart_match_handicap = 1\n", 1, 1, 0, true},
        {"start_match_handicap = 2\n", 0, 1, 1},
        {"start_match = computers4\nstart_match_rule = blaze\n", 2, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, as the count is compared with that case's own problems.
        std::vector<std::string> problems;
        const Vyn::Settings s = Vyn::parseSettings(c.text, problems);
        EXPECT_EQ(s.startMatch, c.startMatch) << c.text;
        EXPECT_EQ(s.startMatchRule, c.rule) << c.text;
        EXPECT_EQ(s.startMatchHandicap, c.handicap) << c.text;
        EXPECT_EQ(problems.size(), c.problems) << c.text;
    }
    // The written defaults keep it off and say so.
    const std::string defaults = Vyn::defaultSettingsText();
    EXPECT_NE(defaults.find("start_match = off\n"), std::string::npos);
    EXPECT_NE(defaults.find("start_match_handicap = 0\n"), std::string::npos);
    std::vector<std::string> problems;
    // The default text has to pass its own parser: read back, it gives the off value and reports
    // no problem.
    EXPECT_EQ(Vyn::parseSettings(defaults, problems).startMatch, 0);
    EXPECT_TRUE(problems.empty());
}

TEST(PresentStartMatchSetting, TestModeKeepsItsScene)
{
    // In the operator test mode the shortcut never applies, whatever the settings say.
    EXPECT_EQ(matchStartShortcut(28, true), 28);
}

// Runs the whole way from the settings file to the prepared match: the text is written, the
// platform layer is reset onto that folder, and the shortcut is asked which scene follows the
// notice. With the setting off the notice itself comes back and nothing is prepared.
TEST(PresentStartMatchSetting, TheSettingStartsSceneNineAgainstAComputer)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tumbalo_start_match_test";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* text;
        int32_t scene;
        int rule;
    };
    // A rule of -1 marks the case where no match starts, so the match settings are not looked at.
    const Case cases[] = {
        {"start_match = computer\n", SceneId::Match2P, 1},
        {"start_match = computer\nstart_match_rule = blaze\n", SceneId::Match2P, 0},
        {"start_match = off\n", SceneId::Notice, -1},
    };
    for (const Case& c : cases) {
        // Opening the file drops the previous case's text. The unnamed stream closes at the end of
        // this statement, so the text is on disk before the reset is given the folder.
        std::ofstream(dir / "cabinet_settings.txt") << c.text;
        // The folder is passed with a closing slash, which the path object doesn't add by itself.
        VynTest::reset((dir.string() + "/").c_str());
        // The match settings and the return scene are globals. Clearing them before each case
        // makes sure that the values checked below come from this call and not from the case
        // before.
        matchSettings = MatchSettings{};
        Nubi::Main::matchReturnSceneId = SceneId::None;
        EXPECT_EQ(matchStartShortcut(SceneId::Notice, false), c.scene) << c.text;
        if (c.rule < 0) {
            // The return scene keeps the None set above, so the shortcut left it alone.
            EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::None);
            continue;
        }
        // Slot 0 a person, slot 1 a computer; leaving comes back to the match.
        EXPECT_EQ(matchSettings.sceneKind, SceneKind::Single);
        EXPECT_EQ(matchSettings.rule, c.rule);
        EXPECT_EQ(matchSettings.playerCount, 2);
        // The mask picks out the computer bits: none may be set for the person in slot 0, and at
        // least one must be set for slot 1.
        EXPECT_EQ(matchSettings.entries[0].slotFlags & kSlotComputerMask, 0);
        EXPECT_NE(matchSettings.entries[1].slotFlags & kSlotComputerMask, 0);
        // Both at the plain game's handicap level (the handicap menu starts on NORMAL).
        for (int i = 0; i < 2; ++i) EXPECT_EQ(matchSettings.entries[i].slotFlags & kSlotKindMask, 2) << i;
        EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::Match2P);
    }
    // Four computers in the 8-player scene.
    std::ofstream(dir / "cabinet_settings.txt") << "start_match = computers4\nstart_match_rule = blaze\n";
    // A new reset is needed after the file changes, as in the loop above.
    VynTest::reset((dir.string() + "/").c_str());
    matchSettings = MatchSettings{};
    // This time the shortcut gives scene 20, and leaving the match returns to Match8P instead of
    // Match2P. Rule 0 comes from the blaze line, as in the two-player case.
    EXPECT_EQ(matchStartShortcut(SceneId::Notice, false), 20);
    EXPECT_EQ(matchSettings.rule, 0);
    EXPECT_EQ(matchSettings.playerCount, 4);
    // Here slot 0 is a computer too, unlike in the two-player match, where a person holds it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(matchSettings.entries[i].slotFlags & kSlotComputerMask, 0) << i;
        EXPECT_EQ(matchSettings.entries[i].slotFlags & kSlotKindMask, 2) << i;
    }
    EXPECT_EQ(Nubi::Main::matchReturnSceneId, SceneId::Match8P);
    // The return scene outlives this test, so it is put back for whatever runs next in the same
    // process.
    Nubi::Main::matchReturnSceneId = SceneId::None;
    std::filesystem::remove_all(dir);
}

} // namespace

} // namespace start_match_setting_test
