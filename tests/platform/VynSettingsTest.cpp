/*
 * Checks how the cabinet's settings text turns into settings, both by calling parseSettings on a
 * string and by writing cabinet_settings.txt and restarting the library. The parser hands back the
 * settings and lists its complaints in problems; at a start the complaints go to stderr with the
 * file's name. A bad line costs only itself: its key keeps the default and the lines around it
 * still count. expectSameSettings compares the outcome with the built-in defaults where nothing
 * should have changed.
 */
#include "support/VynFolderFixture.h"

#include "platform/vyn/VynSettings.h"

#include <SDL.h>

#include <algorithm>

namespace vyn_settings_test {

namespace {

using Vyn::parseSettings;
using Vyn::Settings;

// Compares field by field so that a failure names the setting. A new setting has to be added here
// as well, or the checks on written defaults and on skipped lines will not cover it.
void expectSameSettings(const Settings& a, const Settings& b)
{
    EXPECT_EQ(a.freePlay, b.freePlay);
    EXPECT_EQ(a.coinsPerCredit, b.coinsPerCredit);
    EXPECT_EQ(a.gameCost, b.gameCost);
    EXPECT_EQ(a.closingMinute, b.closingMinute);
    EXPECT_EQ(a.matchingGroup, b.matchingGroup);
    EXPECT_EQ(a.attractSound, b.attractSound);
    EXPECT_EQ(a.fixedTitle, b.fixedTitle);
    EXPECT_EQ(a.locationId, b.locationId);
    EXPECT_EQ(a.countryCode, b.countryCode);
    EXPECT_EQ(a.gsServer, b.gsServer);
    EXPECT_EQ(a.linkServer, b.linkServer);
    EXPECT_EQ(a.gameId, b.gameId);
    EXPECT_EQ(a.boardId, b.boardId);
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.cardId, b.cardId);
    EXPECT_EQ(a.cardAccessCode, b.cardAccessCode);
    EXPECT_EQ(a.online.gameServerPort, b.online.gameServerPort);
    EXPECT_EQ(a.online.linkServerPort, b.online.linkServerPort);
    EXPECT_EQ(a.online.titleKey, b.online.titleKey);
    EXPECT_EQ(a.online.keyMaskConstant, b.online.keyMaskConstant);
    for (int k = 0; k < Vyn::kBindCount; ++k) {
        // The counts must match before the keys are compared by index. A fatal failure leaves only
        // this helper, not the calling test.
        ASSERT_EQ(a.keys[k].count, b.keys[k].count) << k;
        for (int i = 0; i < a.keys[k].count; ++i)
            EXPECT_EQ(a.keys[k].keys[i], b.keys[k].keys[i]) << k;
    }
}

using VynSettings = VynFolderFixture;

// The written defaults and the built-in ones are the same settings, and let a game run:
// free play, loopback servers, identity texts of the lengths the online service checks.
TEST_F(VynSettings, FirstRunWritesTheDefaults)
{
    ASSERT_TRUE(exists("cabinet_settings.txt"));
    std::vector<uint8_t> bytes = readFile("cabinet_settings.txt");
    std::vector<std::string> problems;
    Settings written = parseSettings(std::string(bytes.begin(), bytes.end()), problems);
    EXPECT_TRUE(problems.empty());
    expectSameSettings(written, Settings());

    EXPECT_TRUE(Credit_isFreePlay());
    EXPECT_EQ(Credit_getCoinToCredit(), 1);
    uint32_t seconds = 0;
    EXPECT_FALSE(VynSystemSetting_getTimeToClosingTime(&seconds));
    EXPECT_EQ(written.gsServer, "127.0.0.1");
    EXPECT_EQ(written.linkServer, "127.0.0.1");
    EXPECT_EQ(written.gameId.size(), 4u);
    EXPECT_EQ(written.boardId.size(), 11u);
    EXPECT_EQ(written.serial.size(), 11u);
    EXPECT_EQ(written.countryCode.size(), 3u);
    EXPECT_EQ(written.keys[Vyn::kBindCoin1].keys[0], SDLK_5);
    EXPECT_EQ(written.keys[Vyn::kBindTest].keys[0], SDLK_F2);
}

TEST_F(VynSettings, AnExistingFileIsNotRewritten)
{
    writeText("cabinet_settings.txt", "coins_per_credit = 4\n");
    restart();
    EXPECT_EQ(Credit_getCoinToCredit(), 4);
    EXPECT_TRUE(Credit_isFreePlay());  // missing keys keep their defaults
    std::vector<uint8_t> bytes = readFile("cabinet_settings.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "coins_per_credit = 4\n");
}

// A suite name of its own, since GoogleTest does not allow TEST and TEST_F under one name; parsing
// a string needs no folder.
TEST(VynSettingsParse, GoodLinesAreTaken)
{
    std::vector<std::string> problems;
    Settings s = parseSettings("  free_play=off  # comment\r\n"
                               "# a whole comment line\n"
                               "\n"
                               "coins_per_credit = 99\n"
                               "game_cost = 3\n"
                               "closing_time = 7:05\n"
                               "matching_group = Z\n"
                               "location_id = 65535\n"
                               "card_id = 4294967295\n"
                               "key_coin1 = Keypad 5, 5\n",
                               problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(s.freePlay);
    // 99, 65535 and 4294967295 are the largest values taken for their keys;
    // BadLinesAreReportedAndSkipped tries each of them plus one.
    EXPECT_EQ(s.coinsPerCredit, 99);
    EXPECT_EQ(s.gameCost, 3);
    // The hour may have one digit, but the minutes need two: 7:05 gives 425, while 1:2 is refused
    // below.
    EXPECT_EQ(s.closingMinute, 7 * 60 + 5);
    EXPECT_EQ(s.matchingGroup, 'Z');
    EXPECT_EQ(s.locationId, 65535u);
    EXPECT_EQ(s.cardId, 4294967295u);
    ASSERT_EQ(s.keys[Vyn::kBindCoin1].count, 2);
    EXPECT_EQ(s.keys[Vyn::kBindCoin1].keys[0], SDLK_KP_5);
    EXPECT_EQ(s.keys[Vyn::kBindCoin1].keys[1], SDLK_5);
}

// Each bad line is reported with its number and skipped; the default stays.
TEST(VynSettingsParse, BadLinesAreReportedAndSkipped)
{
    // Each entry must cause exactly one problem, as the loop checks for that number. Several sit
    // just past a limit, such as 0 and 100 for coins_per_credit, which takes 1 to 99; the 20-digit
    // number does not fit in 64 bits, so an overflow must be refused and not wrap into range.
    const char* bad[] = {
        "free_play = maybe",
        "coins_per_credit = 0",
        "coins_per_credit = 100",
        "coins_per_credit = -1",
        "coins_per_credit = 2x",
        "coins_per_credit = 99999999999999999999",
        "game_cost =",
        "closing_time = 24:00",
        "closing_time = 12:60",
        "closing_time = 12",
        "closing_time = 1:2",
        "matching_group = a",
        "matching_group = AB",
        "location_id = 65536",
        "country_code = JP",
        "country_code = J1N",
        "game_server = evil.host/path",
        "game_server = a b",
        "link_server =",
        "game_id = TOOLONG",
        "board_id = SHORT",
        "serial = SERIAL-0042",
        "card_id = 0",
        "card_id = 4294967296",
        "card_access_code = 1234",
        "card_access_code = 1234567890123456789A",
        "key_test = NoSuchKey",
        "key_test = F2, F3, F4, F5, F6",
        "key_test = F2,,F3",
        "game_server_port = 0",
        "link_server_port = 65536",
        "no_such_setting = 1",
        "just some words",
    };
    Settings defaults;
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::vector<std::string> problems;
        Settings s = parseSettings(std::string("game_cost = 2\n") + line + "\nfixed_title = 1\n", problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].rfind("line 2: ", 0), 0u) << problems[0];
        // The lines around it still count.
        EXPECT_EQ(s.gameCost, 2);
        EXPECT_TRUE(s.fixedTitle);
        // The two good lines are put back to their defaults, so that any difference left would
        // come from the bad line.
        s.gameCost = defaults.gameCost;
        s.fixedTitle = defaults.fixedTitle;
        expectSameSettings(s, defaults);
    }
}

TEST(VynSettingsParse, ServerPortsAndKeyMaterialAreTakenAsWritten)
{
    std::vector<std::string> problems;
    Settings s = parseSettings("game_server_port = 8080\n"
                               "link_server_port = 1\n"
                               "title_key = 00ff\n"
                               "key_mask = not hex at all\n"
                               "key_mask_constant =\n",
                               problems);
    EXPECT_TRUE(problems.empty()) << "keys are checked, without their values, where they are used";
    EXPECT_EQ(s.online.gameServerPort, 8080);
    EXPECT_EQ(s.online.linkServerPort, 1);
    EXPECT_EQ(s.online.titleKey, "00ff");
    // Key texts are kept unchecked, even when they are not hex, whereas ports are checked while
    // parsing: 1 is taken here, 0 and 65536 are refused above.
    EXPECT_EQ(s.online.keyMask, "not hex at all");
    // An empty text means that the key was never set, so an empty line has to be stored as
    // something else to stay distinguishable.
    EXPECT_FALSE(s.online.keyMaskConstant.empty()) << "an empty key line is a wrong key, not the default";
    EXPECT_TRUE(s.online.linkKeyMix.empty()) << "not set: the built-in value";
    const Settings defaults;
    EXPECT_EQ(defaults.online.gameServerPort, 80);
    EXPECT_TRUE(defaults.online.titleKey.empty());
}

TEST(VynSettingsParse, ProblemsNeverShowTheValue)
{
    std::vector<std::string> problems;
    // Three ways to fail: a bad number, a code of the wrong length and a line without '='.
    // Problems can end up on stderr, so not even the digits before the x may be repeated.
    parseSettings("card_id = 98765x\ncard_access_code = 55555\n77777777\n", problems);
    ASSERT_EQ(problems.size(), 3u);
    for (const std::string& p : problems) {
        EXPECT_EQ(p.find("98765"), std::string::npos) << p;
        EXPECT_EQ(p.find("55555"), std::string::npos) << p;
        EXPECT_EQ(p.find("77777777"), std::string::npos) << p;
    }
}

TEST_F(VynSettings, BadLinesGoToStderrAndTheRestIsUsed)
{
    writeText("cabinet_settings.txt", "free_play = 0\ncoins_per_credit = 500\ngame_cost = 2\n");
    testing::internal::CaptureStderr();
    restart();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cabinet_settings.txt line 2: coins_per_credit"), std::string::npos) << err;
    EXPECT_EQ(Credit_getCoinToCredit(), 1);
    EXPECT_FALSE(Credit_isFreePlay());
    VynTest::setCredits(1, 0);
    EXPECT_FALSE(Credit_isGameCostEnough(1));
}

// A settings file that lost its end or everything, or says a key twice, gets one line on
// stderr for it; what can be used is used.
TEST_F(VynSettings, ACutEmptyOrRepeatingFileGetsOneLine)
{
    const std::string defaults = Vyn::defaultSettingsText();
    // Cut in the middle of "game_server = 127.0.0.1": the host left is "127.0".
    const size_t hostAt = defaults.find("game_server = 127.0.0.1\n");
    ASSERT_NE(hostAt, std::string::npos);
    // "127.0" still passes as a server name, so only the missing newline gives the cut away.
    const std::string cutInAValue = defaults.substr(0, hostAt + std::string("game_server = 127.0").size());
    // Cut in the middle of a comment line.
    const std::string cutInAComment = defaults.substr(0, defaults.find("# Coins for one credit") + 8);

    struct Case {
        const char* name;
        std::string text;
        const char* line;  // what the one line says
    };
    const Case cases[] = {
        {"empty", "", "cabinet_settings.txt is empty; using the defaults"},
        {"only blank lines", "\n \n", "cabinet_settings.txt is empty; using the defaults"},
        {"cut inside a value", cutInAValue, "it may be cut short"},
        {"cut inside a comment", cutInAComment, "it may be cut short"},
        {"cut inside a key", "free_play = 0\ncoins_per_cr", "no '=', ignored; the file ends inside this line"},
        {"a key twice", "coins_per_credit = 2\nfree_play = 0\ncoins_per_credit = 3\n",
         "line 3: coins_per_credit: given again (first on line 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText("cabinet_settings.txt", c.text);
        testing::internal::CaptureStderr();
        restart();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        // Counting newlines proves that no second line was printed; the search above would pass
        // with further lines around it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // The later of two lines for one key is the one used, as before.
    EXPECT_EQ(Credit_getCoinToCredit(), 3);
    EXPECT_FALSE(Credit_isFreePlay());

    // The whole file, and a last line without its newline that is whole, are read quietly
    // apart from that one note.
    std::vector<std::string> problems;
    parseSettings(defaults, problems);
    EXPECT_TRUE(problems.empty());
    parseSettings("free_play = 0", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "line 1: the file ends inside this line, it may be cut short");
}

// Two people share the keyboard: no default key may belong to two bindings, or one press
// would work both players' (or a player's and the coin slot's) buttons.
TEST_F(VynSettings, DefaultKeysBelongToOneBindingEach)
{
    const Settings defaults;
    for (int a = 0; a < Vyn::kBindCount; ++a) {
        // A binding without keys would pass the comparison below without a single check.
        ASSERT_GT(defaults.keys[a].count, 0) << "binding " << a << " has no default key";
        // Starting at a + 1 compares each pair of bindings once; a key listed twice within one
        // binding is not looked at.
        for (int b = a + 1; b < Vyn::kBindCount; ++b)
            for (int i = 0; i < defaults.keys[a].count; ++i)
                for (int j = 0; j < defaults.keys[b].count; ++j)
                    EXPECT_NE(defaults.keys[a].keys[i], defaults.keys[b].keys[j])
                        << SDL_GetKeyName(defaults.keys[a].keys[i]) << " in bindings " << a << " and " << b;
    }
}

TEST_F(VynSettings, PlayerTwoKeysAreReadFromTheFile)
{
    std::vector<std::string> problems;
    const Settings s = parseSettings("key_p2_up = W, Keypad 8\nkey_p2_button2 = none\n", problems);
    EXPECT_TRUE(problems.empty());
    // The file's list replaces the default keys and keeps its order.
    ASSERT_EQ(s.keys[Vyn::kBindP2Up].count, 2);
    EXPECT_EQ(s.keys[Vyn::kBindP2Up].keys[0], SDLK_w);
    EXPECT_EQ(s.keys[Vyn::kBindP2Up].keys[1], SDLK_KP_8);
    // The word none empties the binding; leaving the line out would keep the default, as for
    // kBindP2Button1 below.
    EXPECT_EQ(s.keys[Vyn::kBindP2Button2].count, 0);
    // The others keep their defaults.
    ASSERT_EQ(s.keys[Vyn::kBindP2Button1].count, 1);
    EXPECT_EQ(s.keys[Vyn::kBindP2Button1].keys[0], SDLK_k);
}

} // namespace

} // namespace vyn_settings_test
