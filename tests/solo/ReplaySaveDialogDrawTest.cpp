// The match's message window drawn by the real renderer from its generated layout: a
// question with its two buttons over the screen. The screen is kept in the build folder
// ("replay_save_dialog.png") for people to look at.
#include "support/HeadlessUiScreenTest.h"
#include "support/ScreenPng.h"

#include "solo/ReplaySaveDialog.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace replay_save_dialog_draw_test {
namespace {

class ReplaySaveDialogDraw : public HeadlessUiScreenTest {};

TEST_F(ReplaySaveDialogDraw, ReplayDialogQuestionShowsItsWindowAndButtons)
{
    auto* owner = new TaskBase(1, nullptr);
    auto* d = new ReplayDlg::ReplaySaveDialog(owner);
    ASSERT_NE(d->player, nullptr) << "nubi/popup/sys_window02.narc did not load";
    d->open(2, ReplayDlg::ReplaySaveDialog::kButtonsTwo, nullptr, 0);
    for (int f = 0; f < 40; ++f) frame();
    ASSERT_EQ(d->state, ReplayDlg::ReplaySaveDialog::kStateInput);

    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
    ASSERT_EQ(width, 1920);
    ASSERT_EQ(height, 1080);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/replay_save_dialog.png", width, height,
                               pixels));
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The window (880 x 460) stands centred 40 pixels above the screen's centre: its pale
    // panel left of the buttons, its green band along the top; outside it the clear screen.
    const std::vector<int> panel = at(960 - 420, 600);
    EXPECT_GT(panel[0], 200);
    EXPECT_GT(panel[2], 200);
    const std::vector<int> band = at(960, 500 - 230 + 16);
    EXPECT_GT(band[1], band[0] + 40) << "green band";
    const std::vector<int> outside = at(100, 100);
    EXPECT_LT(outside[0], 100);
}

// The saved notice: two lines of message and the count of saved replays under them, above
// the OK button. Kept as "replay_saved_notice.png".
TEST_F(ReplaySaveDialogDraw, SavedNoticeKeepsItsLinesClearOfTheBandAndTheButton)
{
    auto* owner = new TaskBase(1, nullptr);
    auto* d = new ReplayDlg::ReplaySaveDialog(owner);
    ASSERT_NE(d->player, nullptr) << "nubi/popup/sys_window02.narc did not load";
    d->open(6, ReplayDlg::ReplaySaveDialog::kButtonsOne, u"03/50", 6);
    for (int f = 0; f < 40; ++f) frame();
    ASSERT_EQ(d->state, ReplayDlg::ReplaySaveDialog::kStateInput);
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
    ASSERT_EQ(width, 1920);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/replay_saved_notice.png", width, height,
                               pixels));
    // Down the window's middle (x 860-1060), each row's dark pixels: an edge (the band's foot,
    // the button's top) is dark across, a line of text only in places.
    const auto darkIn = [&](int y) {
        int dark = 0;
        for (int x = 860; x < 1060; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            dark += p[0] < 90 && p[1] < 90 && p[2] < 90;
        }
        return dark;
    };
    const auto isEdge = [&](int y) { return darkIn(y) > 150; };
    const auto isText = [&](int y) { return darkIn(y) >= 3 && !isEdge(y); };
    int y = 280;
    while (y < 700 && !isEdge(y)) ++y;  // the window's top
    while (y < 700 && isEdge(y)) ++y;
    while (y < 700 && !isEdge(y)) ++y;  // the band's foot
    while (y < 700 && isEdge(y)) ++y;
    const int bandFoot = y;
    while (y < 700 && !isText(y)) ++y;
    const int textTop = y;
    int textBottom = y;
    while (y < 760 && !isEdge(y)) {
        if (isText(y)) textBottom = y;
        ++y;
    }
    const int buttonTop = y;
    ASSERT_LT(buttonTop, 760) << "no button under the text";
    EXPECT_GE(textTop - bandFoot, 16) << "the first line touches the title band";
    EXPECT_GE(buttonTop - textBottom, 16) << "the count touches the OK button";
}

} // namespace
} // namespace replay_save_dialog_draw_test
