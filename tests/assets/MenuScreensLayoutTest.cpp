// Menu screens as a player sees them: the main menu's help window rests on the guide bar
// without covering its controller panels or its captions and without covering the panels
// above it; the cabinet entry's low plates keep their second line inside their border; the
// sound test's notes rise inside the page, under the tab row.

#include "LayoutSource.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace menu_screens_layout_test {

namespace {

using layout_source::castRect;
using layout_source::findLayer;
using layout_source::overlap;
using layout_source::Rect;

picojson::value layoutOf(const std::string& source) { return layout_source::layout(source); }
std::string sourceText(const std::string& source) { return layout_source::text(source); }

} // namespace

TEST(MenuScreensLayout, MainMenuHelpWindowRestsOnTheGuideBar)
{
    const picojson::value guide = layoutOf("common/button.narc/00-button.json");
    const picojson::value menu = layoutOf("menu/main_menu.narc/00-mainmenu.json");
    Rect bar, window;
    ASSERT_TRUE(castRect(guide, "menu", "bar", &bar));
    ASSERT_TRUE(castRect(menu, "message_window", "window", &window));
    EXPECT_GE(window.bottom, bar.top) << "the window reaches into the guide bar";
    for (const char* panel : {"controller_1p", "controller_2p", "controller_3p", "controller_4p"}) {
        Rect r;
        ASSERT_TRUE(castRect(guide, panel, "panel", &r)) << panel;
        EXPECT_FALSE(overlap(window, r)) << "the window covers " << panel;
    }
    for (const char* name : {"hitoride_panel", "minnade_panel", "mydata_panel", "internet_panel"}) {
        Rect frame;
        ASSERT_TRUE(castRect(menu, name, std::string(name) + "_frame", &frame)) << name;
        EXPECT_FALSE(overlap(window, frame)) << "the window covers " << name;
    }
}

// A plate picture: its border is the rectangle's stroke; the second line's letters (the
// baseline plus a quarter of the font size for the descenders) stay above the border's inner
// edge.
TEST(MenuScreensLayout, CabinetEntryPlatesKeepTheirSecondLineInside)
{
    for (const char* picture : {"menu/vyn3_entry.narc/09-vyn3_zenkoku_tennai.packed.texpack/en_single.dds.svg",
                                "menu/vyn3_entry.narc/01-vyn3_kard_or_guest.packed.texpack/en_access.dds.svg",
                                "menu/vyn3_entry.narc/09-vyn3_zenkoku_tennai.packed.texpack/en_zenkoku.dds.svg"}) {
        SCOPED_TRACE(picture);
        const std::string svg = sourceText(picture);
        std::smatch rect;
        ASSERT_TRUE(std::regex_search(svg, rect, std::regex(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)"[^>]*stroke-width="([0-9.]+)")re")));
        const double inner = std::stod(rect[2]) + std::stod(rect[4]) - std::stod(rect[5]) / 2;
        int lines = 0;
        const std::regex text(R"re(<text x="[0-9.]+" y="([0-9.]+)"[^>]*font-size="([0-9.]+)"[^>]*>)re");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
            const double foot = std::stod((*it)[1]) + std::stod((*it)[2]) / 4;
            EXPECT_LE(foot, inner) << "a line's letters reach the border";
            ++lines;
        }
        EXPECT_EQ(lines, 2);
    }
}

// The notes the sound test shows while a track plays: where the coming in leaves them and
// as high as their loop takes each one, they stay inside the page, so the tab row above it
// stays clear.
TEST(MenuScreensLayout, SoundTestNotesStayUnderTheTabs)
{
    const picojson::value layout = layoutOf("mydata/kansyou/kansyou.narc/00-kansyou.json");
    Rect page;
    ASSERT_TRUE(castRect(layout, "setting_panel", "page_plate", &page));
    std::vector<Rect> tabs;
    for (int t = 0; t < 4; ++t) {
        Rect r;
        ASSERT_TRUE(castRect(layout, "setting_panel", "tab" + std::to_string(t), &r)) << t;
        tabs.push_back(r);
    }
    const picojson::value* notes = findLayer(layout, "onpu_effect");
    ASSERT_NE(notes, nullptr);
    const picojson::value& root = notes->get("casts").get(0);
    const double rootX = root.get("position").get(0).get<double>();
    // The root's height once "in" has played: its last positionY key.
    double rootY = root.get("position").get(1).get<double>();
    std::vector<double> highest;  // per note, its highest place in the loop
    const picojson::array& kids = root.get("children").get<picojson::array>();
    for (const picojson::value& kid : kids) highest.push_back(kid.get("position").get(1).get<double>());
    for (const picojson::value& anim : notes->get("animations").get<picojson::array>()) {
        const std::string name = anim.get("name").to_str();
        for (const picojson::value& binding : anim.get("bindings").get<picojson::array>()) {
            for (const picojson::value& track : binding.get("tracks").get<picojson::array>()) {
                if (track.get("property").to_str() != "positionY") continue;
                const picojson::array& keys = track.get("keys").get<picojson::array>();
                if (binding.get("cast").to_str() == root.get("name").to_str() && name == "in") {
                    rootY = keys.back().get(1).get<double>();
                    continue;
                }
                if (name != "loop") continue;
                for (size_t k = 0; k < kids.size(); ++k)
                    if (kids[k].get("name").to_str() == binding.get("cast").to_str())
                        for (const picojson::value& key : keys) highest[k] = std::max(highest[k], key.get(1).get<double>());
            }
        }
    }
    for (size_t k = 0; k < kids.size(); ++k) {
        const picojson::value& kid = kids[k];
        const double x = rootX + kid.get("position").get(0).get<double>(), y = rootY + highest[k];
        const double w = kid.get("image").get("width").get<double>(), h = kid.get("image").get("height").get<double>();
        const Rect note = {x - w / 2, y + h / 2, x + w / 2, y - h / 2};
        EXPECT_LE(note.top, page.top) << kid.get("name").to_str() << " rises out of the page";
        for (const Rect& tab : tabs) EXPECT_FALSE(overlap(note, tab)) << kid.get("name").to_str() << " covers a tab";
    }
}

} // namespace menu_screens_layout_test
