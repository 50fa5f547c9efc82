// Character select's eight-player layout: a player's OK mark stands where the screen puts it,
// at its seat's mark place, inside the seat's panel and clear of everything the panel shows
// of the player (name, character name and traits, picture, player tag, key layout).

#include "LayoutSource.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>

namespace chara_select_eight_layout_test {

using layout_source::castRect;
using layout_source::overlap;
using layout_source::Rect;

TEST(CharaSelectEightLayout, TheOkMarksLeaveThePanelsNamesInView)
{
    const picojson::value layout = layout_source::layout("menu/charaselect_8p.narc/00-charaselect_8p.json");
    Rect mark{};
    ASSERT_TRUE(castRect(layout, "mark_ok", "mark_ok", &mark));
    const double w = mark.right - mark.left, h = mark.top - mark.bottom;
    for (int seat = 1; seat <= 8; ++seat) {
        SCOPED_TRACE(seat);
        const std::string suffix = "_" + std::to_string(seat) + "p";
        Rect at{};
        ASSERT_TRUE(castRect(layout, "chara_info", "pos_mark_ok" + suffix, &at, false));
        const Rect ok = {at.left - w / 2, at.top + h / 2, at.left + w / 2, at.top - h / 2};
        Rect panel{};
        ASSERT_TRUE(castRect(layout, "chara_info", "bg" + suffix, &panel));
        EXPECT_TRUE(ok.left >= panel.left && ok.right <= panel.right && ok.bottom >= panel.bottom && ok.top <= panel.top)
            << "the OK mark leaves its panel";
        for (const char* part : {"chara_name", "chara_spec", "chara_spec_name", "chara", "player", "control_txt"}) {
            Rect r{};
            ASSERT_TRUE(castRect(layout, "chara_info", part + suffix, &r)) << part;
            EXPECT_FALSE(overlap(ok, r)) << "the OK mark covers " << part << suffix;
        }
        Rect name{};
        ASSERT_TRUE(castRect(layout, "chara_info", "sysfont" + suffix, &name, false));
        EXPECT_FALSE(overlap(ok, name)) << "the OK mark covers the player's name";
    }
}

} // namespace chara_select_eight_layout_test
