// The guide bar's captions name each action beside the mark of the key that does it: the
// caption a screen shows must put the mark of the button the screen takes beside the action,
// on the pad's sheet and on the keyboard's, which the generator draws from the pad's.

#include "KeyCaptions.h"

#include "formats/NarcWriter.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace button_guide_keys_test {

namespace {

std::string sourceText(const std::string& source)
{
    std::vector<uint8_t> text;
    EXPECT_TRUE(Formats::readFileBytes(std::string(TUMBALO_ASSETS_DIR) + "/" + source, text)) << source;
    return std::string(text.begin(), text.end());
}

// The rows of the caption sheet (texel y, top and bottom) that a guide animation shows: the
// crop its caption cast takes, and the texture cell that crop cuts; `sheet` gets the name of
// the texture cut.
bool captionBand(const picojson::value& layout, const std::string& animation, double* top, double* bottom,
                 const std::string& castName = "caption", std::string* sheet = nullptr)
{
    const picojson::array& lists = layout.get("textureLists").get<picojson::array>();
    for (const picojson::value& scene : layout.get("scenes").get<picojson::array>()) {
        for (const picojson::value& layer : scene.get("layers").get<picojson::array>()) {
            const picojson::value* image = nullptr;
            for (const picojson::value& cast : layer.get("casts").get<picojson::array>())
                if (cast.get("name").to_str() == castName) image = &cast.get("image");
            if (!image) continue;
            for (const picojson::value& anim : layer.get("animations").get<picojson::array>()) {
                if (anim.get("name").to_str() != animation) continue;
                for (const picojson::value& binding : anim.get("bindings").get<picojson::array>()) {
                    if (binding.get("cast").to_str() != castName) continue;
                    for (const picojson::value& track : binding.get("tracks").get<picojson::array>()) {
                        if (track.get("property").to_str() != "crop0") continue;
                        const auto crop = size_t(track.get("keys").get(0).get(1).get<double>());
                        const picojson::value& cut = image->get("crops").get(crop);
                        const picojson::value& texture =
                            lists[size_t(cut.get(0).get<double>())].get("textures").get(size_t(cut.get(1).get<double>()));
                        const picojson::value& cell = texture.get("cells").get(size_t(cut.get(2).get<double>()));
                        const double height = texture.get("height").get<double>();
                        *top = cell.get(1).get<double>() * height;
                        *bottom = cell.get(3).get<double>() * height;
                        if (sheet) *sheet = texture.get("name").to_str();
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

struct SheetText {
    double x, y;
    bool mark;  // a key's letter, centred in its round mark
    std::string words;
};

std::vector<SheetText> sheetTexts(const std::string& svg)
{
    std::vector<SheetText> out;
    const std::regex text(R"re(<text x="([0-9.]+)" y="([0-9.]+)"([^>]*)>([^<]*)</text>)re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.push_back({std::stod(m[1]), std::stod(m[2]), m[3].str().find("text-anchor=\"middle\"") != std::string::npos,
                       m[4]});
    }
    return out;
}

// The letter of the mark that stands just left of an action's name in a band; empty when
// the band names no such action or no mark stands there.
std::string keyOf(const std::vector<SheetText>& texts, double top, double bottom, const std::string& action)
{
    for (const SheetText& label : texts) {
        if (label.mark || label.words != action || label.y < top || label.y > bottom) continue;
        const SheetText* nearest = nullptr;
        for (const SheetText& mark : texts) {
            if (!mark.mark || std::fabs(mark.y - label.y) > 4.0 || mark.x >= label.x || label.x - mark.x > 40.0) continue;
            if (!nearest || mark.x > nearest->x) nearest = &mark;
        }
        return nearest ? nearest->words : std::string();
    }
    return std::string();
}

} // namespace

// The league standby opens the players window with the change button (the cabinet's button
// 4, a pad's Y); decide and back are the pad's A and B.
TEST(ButtonGuideKeys, CaptionsPutTheScreensKeyBesideEachAction)
{
    picojson::value layout;
    const std::string error = picojson::parse(layout, sourceText("common/button.narc/00-button.json"));
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<SheetText> texts = sheetTexts(sourceText("common/button.narc/01-button.texpack/button_captions.dds.svg"));
    ASSERT_FALSE(texts.empty());
    struct Case {
        const char* caption;
        const char* action;
        const char* key;
    };
    // The room list makes a room with the cabinet's fifth button, the pad's right shoulder.
    // The club standby's three extra actions each have a button of their own.
    const Case cases[] = {
        {"profile_return_decision", "Profile", "Y"},
        {"profile_return_decision", "Back", "B"},
        {"profile_return_decision", "Decide", "A"},
        // Favourite and reset are the fifth button (0x400), the pad's right shoulder; the
        // pad's X is the second decide, which opens the replay menu and resets nothing.
        {"fav_return_decision", "Favourite", "RB"},
        {"reset_return_decision", "Reset", "RB"},
        {"roommake_return_decision", "Make room", "RB"},
        {"roommake_return_decision", "Decide", "A"},
        {"kick_callfriend_profile_return_decision", "Profile", "X"},
        {"kick_callfriend_profile_return_decision", "Call friend", "Y"},
        {"kick_callfriend_profile_return_decision", "Remove", "RB"},
        {"callfriend_profile_return_decision", "Profile", "X"},
        // The broadcast station posts a replay with the fifth button.
        {"submission_profile_return_decision", "Post", "RB"},
        {"callfriend_profile_return_decision", "Call friend", "Y"},
        // The tournament's seating seats one person at random with the fifth button.
        {"random_tournament_select", "Random", "RB"},
        {"random_tournament_select", "Select", "A"},
    };
    for (const Case& c : cases) {
        double top = 0.0, bottom = 0.0;
        ASSERT_TRUE(captionBand(layout, c.caption, &top, &bottom)) << c.caption;
        EXPECT_EQ(keyOf(texts, top, bottom, c.action), c.key) << c.caption << ": " << c.action;
    }
}

// A caption names only what its screen does: the broadcast station takes no profile button
// (its button of the pad's Y is ignored), so its caption offers no profile on any key.
TEST(ButtonGuideKeys, TheBroadcastStationsCaptionOffersNoProfile)
{
    picojson::value layout;
    const std::string error = picojson::parse(layout, sourceText("common/button.narc/00-button.json"));
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<SheetText> texts = sheetTexts(sourceText("common/button.narc/01-button.texpack/button_captions.dds.svg"));
    double top = 0.0, bottom = 0.0;
    ASSERT_TRUE(captionBand(layout, "submission_profile_return_decision", &top, &bottom));
    for (const SheetText& t : texts) {
        if (!t.mark && t.y >= top && t.y <= bottom) {
            EXPECT_NE(t.words, "Profile") << "the station's caption offers Profile";
        }
    }
    EXPECT_EQ(keyOf(texts, top, bottom, "Post"), "RB");
}

// The keyboard's sheet names the keys of the cabinet's buttons as the keyboard has them by
// default (button 1 Z and Return, button 2 X, button 3 A, button 4 S, button 5 D), where the
// pad's sheet has the pad's buttons (A, B, X, Y, S for start and RB): the pad's X (button 3)
// must not become the keyboard's X, which is back.
TEST(ButtonGuideKeys, KeyboardCaptionsPutTheKeyboardsKeyBesideEachAction)
{
    picojson::value layout;
    const std::string error = picojson::parse(layout, sourceText("common/button.narc/00-button.json"));
    ASSERT_TRUE(error.empty()) << error;
    std::string recipePad, why;
    ASSERT_TRUE(KeyCaptions::parseRecipe(
        sourceText("common/button.narc/01-button.texpack/button_captions_keys.dds.keycaps"), recipePad, &why))
        << why;
    EXPECT_EQ(recipePad, "button_captions.dds.svg");
    std::string keysSvg;
    ASSERT_TRUE(KeyCaptions::fromPadSheet(sourceText("common/button.narc/01-button.texpack/" + recipePad), keysSvg, &why))
        << why;
    const std::vector<SheetText> texts = sheetTexts(keysSvg);
    struct Case {
        const char* caption;
        const char* action;
        const char* key;
    };
    const Case cases[] = {
        {"return_decision", "Decide", "Z"},
        {"return_decision", "Back", "X"},
        {"reset_return_decision", "Reset", "D"},
        {"fav_return_decision", "Favourite", "D"},
        {"fav_return_decision", "Back", "X"},
        {"profile_return_decision", "Profile", "S"},
        {"skip_autoplay_proceed", "Next", "\u21B5"},
        {"skip_autoplay_proceed", "Auto play", "A"},
        {"hint_return_decision", "Hint", "S"},
        {"roommake_return_decision", "Make room", "D"},
        {"roommake_return_decision", "Decide", "Z"},
        {"kick_callfriend_profile_return_decision", "Remove", "D"},
        {"kick_callfriend_profile_return_decision", "Profile", "A"},
        {"kick_callfriend_profile_return_decision", "Call friend", "S"},
        {"random_tournament_select", "Random", "D"},
        {"random_tournament_select", "Select", "Z"},
    };
    for (const Case& c : cases) {
        // The band the keyboard's caption cast shows, on the keyboard's sheet.
        double top = 0.0, bottom = 0.0;
        std::string sheet;
        ASSERT_TRUE(captionBand(layout, c.caption, &top, &bottom, "caption_keys", &sheet)) << c.caption;
        EXPECT_EQ(sheet, "button_captions_keys") << c.caption;
        EXPECT_EQ(keyOf(texts, top, bottom, c.action), c.key) << c.caption << ": " << c.action;
    }
    // Every round pad mark became a key cap.
    EXPECT_NE(keysSvg.find("<rect"), std::string::npos);
    EXPECT_EQ(keysSvg.find("<circle"), std::string::npos) << "a pad mark is left on the keyboard's sheet";
}

// One key does one thing on a caption: no caption of the guide shows the same mark beside
// two actions.
TEST(ButtonGuideKeys, NoCaptionShowsOneMarkTwice)
{
    picojson::value layout;
    const std::string error = picojson::parse(layout, sourceText("common/button.narc/00-button.json"));
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<SheetText> texts = sheetTexts(sourceText("common/button.narc/01-button.texpack/button_captions.dds.svg"));
    std::vector<std::string> captions;
    for (const picojson::value& scene : layout.get("scenes").get<picojson::array>())
        for (const picojson::value& layer : scene.get("layers").get<picojson::array>())
            if (layer.get("name").to_str() == "menu")
                for (const picojson::value& anim : layer.get("animations").get<picojson::array>())
                    captions.push_back(anim.get("name").to_str());
    ASSERT_GT(captions.size(), 20u);
    int checked = 0;
    for (const std::string& caption : captions) {
        double top = 0.0, bottom = 0.0;
        if (!captionBand(layout, caption, &top, &bottom)) continue;
        ++checked;
        std::vector<std::string> marks;
        for (const SheetText& text : texts)
            if (text.mark && text.y >= top && text.y <= bottom) marks.push_back(text.words);
        std::sort(marks.begin(), marks.end());
        EXPECT_EQ(std::adjacent_find(marks.begin(), marks.end()), marks.end()) << caption << " shows a mark twice";
    }
    EXPECT_GT(checked, 20);
}

// The credit label ("FREE PLAY", or the credits and their count) stands in the middle of the guide bar, on
// the system layout drawn over every screen: no caption reaches under it. Both layouts give
// screen places (x from the screen's centre); a caption cast shows its sheet at one texel a
// pixel, right edge to right edge.
TEST(ButtonGuideKeys, NoCaptionReachesUnderTheCreditLabel)
{
    picojson::value buttons, system;
    std::string error = picojson::parse(buttons, sourceText("common/button.narc/00-button.json"));
    ASSERT_TRUE(error.empty()) << error;
    error = picojson::parse(system, sourceText("common/vyn3_system.narc/00-vyn3_system.json"));
    ASSERT_TRUE(error.empty()) << error;
    // A cast's x and image width by name, anywhere in a layout.
    const auto castPlace = [](const picojson::value& layout, const std::string& name, double* x, double* width) {
        std::function<bool(const picojson::value&)> find = [&](const picojson::value& cast) {
            if (cast.get("name").to_str() == name) {
                *x = cast.get("position").get(0).get<double>();
                *width = cast.get("image").get("width").get<double>();
                return true;
            }
            if (cast.contains("children"))
                for (const picojson::value& child : cast.get("children").get<picojson::array>())
                    if (find(child)) return true;
            return false;
        };
        for (const picojson::value& scene : layout.get("scenes").get<picojson::array>())
            for (const picojson::value& layer : scene.get("layers").get<picojson::array>())
                for (const picojson::value& cast : layer.get("casts").get<picojson::array>())
                    if (find(cast)) return true;
        return false;
    };
    double creditX = 0.0, creditWidth = 0.0, captionX = 0.0, captionWidth = 0.0;
    for (const char* credit : {"credit_label_freeplay", "credit_label_credit", "credit_num"}) {
        double x = 0.0, width = 0.0;
        ASSERT_TRUE(castPlace(system, credit, &x, &width)) << credit;
        creditX = std::max(creditX, x + width / 2.0);  // the rightmost reach of the label and count
        creditWidth = width;
    }
    ASSERT_GT(creditWidth, 0.0);
    ASSERT_TRUE(castPlace(buttons, "caption", &captionX, &captionWidth));
    const double sheetLeft = captionX - captionWidth / 2.0;  // where the sheet's x 0 is drawn

    const std::string svg = sourceText("common/button.narc/01-button.texpack/button_captions.dds.svg");
    const std::regex circle(R"re(<circle cx="([0-9.]+)" cy="([0-9.]+)" r="([0-9.]+)")re");
    std::vector<std::string> captions;
    for (const picojson::value& scene : buttons.get("scenes").get<picojson::array>())
        for (const picojson::value& layer : scene.get("layers").get<picojson::array>())
            if (layer.get("name").to_str() == "menu")
                for (const picojson::value& anim : layer.get("animations").get<picojson::array>())
                    captions.push_back(anim.get("name").to_str());
    int checked = 0;
    for (const std::string& caption : captions) {
        double top = 0.0, bottom = 0.0;
        if (!captionBand(buttons, caption, &top, &bottom)) continue;
        double leftmost = 1e9;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator(); ++it) {
            const double cy = std::stod((*it)[2]);
            if (cy >= top && cy <= bottom) leftmost = std::min(leftmost, std::stod((*it)[1]) - std::stod((*it)[3]));
        }
        if (leftmost > 1e8) continue;  // a caption without marks
        ++checked;
        EXPECT_GT(sheetLeft + leftmost, creditX) << caption << " reaches under the credit label";
    }
    EXPECT_GT(checked, 20);
}

// A pad sheet the generator cannot turn into the keyboard's says why instead of drawing a
// sheet with a wrong or missing mark.
TEST(ButtonGuideKeys, KeyboardSheetRefusesWhatItCannotName)
{
    const std::string mark = R"(<circle cx="20" cy="20" r="16" fill="#3a9d5d"/>)";
    const auto letter = [](const char* l) {
        return std::string(R"(<text x="20" y="27" text-anchor="middle" font-size="18" fill="#ffffff">)") + l + "</text>";
    };
    struct Case {
        const char* name;
        std::string svg;
        bool good;
    };
    const Case cases[] = {
        {"every pad button", "<svg>" + mark + letter("A") + mark + letter("B") + mark + letter("X") + mark + letter("Y") +
                                 mark + letter("S") + mark + letter("RB") + "</svg>",
         true},
        {"a letter no pad button has", "<svg>" + mark + letter("Q") + "</svg>", false},
        {"a mark without its letter", "<svg>" + mark + letter("A") + mark + "</svg>", false},
        {"no mark at all", "<svg><text x=\"1\" y=\"2\">Decide</text></svg>", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        std::string out, why;
        EXPECT_EQ(KeyCaptions::fromPadSheet(c.svg, out, &why), c.good) << c.name;
        if (!c.good) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
    std::string pad, why;
    EXPECT_FALSE(KeyCaptions::parseRecipe("pad ../elsewhere.svg\n", pad, &why));
    EXPECT_FALSE(KeyCaptions::parseRecipe("# nothing\n", pad, &why));
    EXPECT_FALSE(KeyCaptions::parseRecipe("sheet x.svg\n", pad, &why));
}

// The match's hold-to-quit help names the key that quits: the cabinet's third button (key 7),
// which is A on the keyboard and X on a pad (start and Z or Enter do nothing there). The
// pad's picture shows the pad's mark and the keyboard's picture, generated from it, the key
// cap, as the guide bar's two sheets do; the help's layer carries both.
TEST(ButtonGuideKeys, TheQuitHelpNamesTheQuitKeyOnEachDevice)
{
    const std::string pack = "nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc/01-vyn3_life_and_timer.texpack/";
    const std::string padSvg = sourceText(pack + "lt_help.dds.svg");
    std::string recipePad, why;
    ASSERT_TRUE(KeyCaptions::parseRecipe(sourceText(pack + "lt_help_keys.dds.keycaps"), recipePad, &why)) << why;
    EXPECT_EQ(recipePad, "lt_help.dds.svg");
    std::string keysSvg;
    ASSERT_TRUE(KeyCaptions::fromPadSheet(padSvg, keysSvg, &why)) << why;
    struct Case {
        const char* device;
        std::string svg;
        const char* key;
    };
    const Case cases[] = {{"pad", padSvg, "X"}, {"keyboard", keysSvg, "A"}};
    for (const Case& c : cases) {
        std::vector<std::string> marks, words;
        for (const SheetText& t : sheetTexts(c.svg)) (t.mark ? marks : words).push_back(t.words);
        EXPECT_EQ(marks, std::vector<std::string>{c.key}) << c.device;
        std::string line;
        for (const std::string& w : words) line += w + " ";
        EXPECT_EQ(line.find("START"), std::string::npos) << c.device << ": " << line;
        EXPECT_NE(line.find("HOLD"), std::string::npos) << c.device << ": " << line;
        EXPECT_NE(line.find("QUIT"), std::string::npos) << c.device << ": " << line;
    }

    picojson::value layout;
    const std::string error =
        picojson::parse(layout, sourceText("nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc/00-vyn3_life_and_timer.json"));
    ASSERT_TRUE(error.empty()) << error;
    const picojson::array& textures = layout.get("textureLists").get(0).get("textures").get<picojson::array>();
    // The texture each picture of the help's layer crops.
    std::vector<std::string> pictures;
    std::function<void(const picojson::value&)> walk = [&](const picojson::value& cast) {
        const std::string name = cast.get("name").to_str();
        if ((name == "help" || name == "help_keys") && cast.get("image").is<picojson::object>()) {
            const picojson::value& crop = cast.get("image").get("crops").get(0);
            pictures.push_back(name + "=" + textures[size_t(crop.get(1).get<double>())].get("name").to_str());
        }
        if (cast.get("children").is<picojson::array>())
            for (const picojson::value& child : cast.get("children").get<picojson::array>()) walk(child);
    };
    for (const picojson::value& scene : layout.get("scenes").get<picojson::array>())
        for (const picojson::value& layer : scene.get("layers").get<picojson::array>())
            if (layer.get("name").to_str() == "termination_help")
                for (const picojson::value& cast : layer.get("casts").get<picojson::array>()) walk(cast);
    EXPECT_EQ(pictures, (std::vector<std::string>{"help=lt_help", "help_keys=lt_help_keys"}));
}

// The handicap menu's all-OK button confirms every computer with key 7, the cabinet's third
// button: X on a pad, A on the keyboard. Its caption ("PRESS" and the mark, in the sheet's
// band from texel row 32 to 54 that the caption sprite cuts) is drawn on the pad's sheet
// (member 53 of the match archive) and on the keyboard's (member 54), generated from it.
TEST(ButtonGuideKeys, TheHandicapAllOkCaptionNamesItsKeyOnEachDevice)
{
    const std::string archive = "nubi/nubi2P/nubi2P.narc/";
    const std::string padSvg = sourceText(archive + "53-handicap_button.svg");
    std::string recipePad, why;
    ASSERT_TRUE(KeyCaptions::parseRecipe(sourceText(archive + "54-handicap_button_keys.keycaps"), recipePad, &why))
        << why;
    EXPECT_EQ(recipePad, "53-handicap_button.svg");
    std::string keysSvg;
    ASSERT_TRUE(KeyCaptions::fromPadSheet(padSvg, keysSvg, &why)) << why;
    const struct {
        const char* device;
        const std::string& svg;
        const char* key;
    } cases[] = {{"pad", padSvg, "X"}, {"keyboard", keysSvg, "A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const std::vector<SheetText> texts = sheetTexts(c.svg);
        std::vector<std::string> marks;
        for (const SheetText& t : texts)
            if (t.mark) marks.push_back(t.words);
        EXPECT_EQ(marks, std::vector<std::string>{c.key});
        bool press = false, allOk = false;
        for (const SheetText& t : texts) {
            if (t.mark) {
                EXPECT_GE(t.y, 32.0);
                EXPECT_LE(t.y, 54.0);
            }
            press = press || (t.words == "PRESS" && t.y >= 32.0 && t.y <= 54.0);
            allOk = allOk || (t.words == "ALL OK" && t.y < 30.0);
        }
        EXPECT_TRUE(press);
        EXPECT_TRUE(allOk);
    }
}

} // namespace button_guide_keys_test
