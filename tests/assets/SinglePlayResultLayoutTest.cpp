// The single arcade play's result: its point display (score, win streak, new-record mark)
// comes up while the result dialogue (heading, the player's picture, name and icon) is still
// shown, so nothing of it may stand under the dialogue's panel, where the panel would hide a
// label and leave its number bare.
#include "LayoutSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using layout_source::overlap;
using layout_source::Rect;

picojson::value dialogue() { return layout_source::layout("nubi/result/result_01/result_01.narc/00-result_01.json"); }
picojson::value points() { return layout_source::layout("nubi/result/result_05/result_05.narc/00-result_05.json"); }

// A cast of the point display in screen pixels (y down). Pictures stand at screen pixels; a
// number's text anchor stands around the screen's centre with y up, as the game places texts.
Rect pointsCast(const picojson::value& project, const std::string& name)
{
    Rect r{};
    EXPECT_TRUE(layout_source::castRect(project, "result05", name, &r, false)) << name;
    if (name.rfind("num_", 0) == 0) r = {r.left + 960, 540 - r.top, r.right + 960, 540 - r.bottom};
    return r;
}

} // namespace

TEST(SinglePlayResultLayout, PointDisplayStandsClearOfTheDialoguePanel)
{
    const picojson::value d = dialogue();
    const picojson::value p = points();
    Rect panel{};
    ASSERT_TRUE(layout_source::castRect(d, "bg", "panel", &panel));
    for (const char* name : {"panel", "label_score", "label_wins", "num_score", "num_kachinuki", "new_score"}) {
        const Rect r = pointsCast(p, name);
        EXPECT_FALSE(overlap(r, panel)) << name << " stands under the dialogue's panel";
        EXPECT_GE(r.left, 0.0) << name;
        EXPECT_LE(r.right, 1920.0) << name;
    }
}

TEST(SinglePlayResultLayout, EachNumberHasItsLabelOnItsRowAndItsPanelUnderBoth)
{
    const picojson::value p = points();
    const Rect panel = pointsCast(p, "panel");
    struct Row {
        const char* label;
        const char* number;
    };
    for (const Row& row : {Row{"label_score", "num_score"}, Row{"label_wins", "num_kachinuki"}}) {
        const Rect label = pointsCast(p, row.label);
        const Rect number = pointsCast(p, row.number);
        const double labelY = (label.top + label.bottom) / 2;
        EXPECT_DOUBLE_EQ(number.top, labelY) << row.number << " is not on " << row.label << "'s row";
        EXPECT_GT(number.left, label.right) << row.number << " (right-aligned) ends right of " << row.label;
        for (const Rect& r : {label, number}) {
            EXPECT_GE(r.left, panel.left) << row.label;
            EXPECT_LE(r.right, panel.right) << row.label;
            EXPECT_GE(std::min(r.top, r.bottom), std::min(panel.top, panel.bottom)) << row.label;
            EXPECT_LE(std::max(r.top, r.bottom), std::max(panel.top, panel.bottom)) << row.label;
        }
    }
}
