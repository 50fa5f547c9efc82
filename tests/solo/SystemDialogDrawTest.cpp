// The tournament's yes/no question drawn by the real renderer from the menus' two-button
// window: "Yes" (button 0) on the right, "No" (button 1, where the question opens) on the left.
// The screen is kept in the build folder ("tournament_question.png") for people to look at.
#include "support/HeadlessUiScreenTest.h"
#include "support/ScreenPng.h"

#include "runtime/TaskBase.h"
#include "solo/SystemDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace system_dialog_draw_test {
namespace {

class SystemDialogDraw : public HeadlessUiScreenTest {};

TEST_F(SystemDialogDraw, TournamentQuestionShowsItsTwoButtons)
{
    auto* owner = new TaskBase(1, nullptr);
    auto* d = new SysDlg::SystemDialog(owner, 1);
    ASSERT_NE(d->player, nullptr) << "menu/window02_popup.narc did not load";
    d->open(3);
    d->start(1);
    for (int f = 0; f < 80 && d->state != SysDlg::SystemDialog::kStateInput; ++f) frame();
    ASSERT_EQ(d->state, SysDlg::SystemDialog::kStateInput);
    for (int f = 0; f < 20; ++f) frame();

    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
    ASSERT_EQ(width, 1920);
    ASSERT_EQ(height, 1080);
    EXPECT_TRUE(screenPngWrite(std::filesystem::current_path().string() + "/tournament_question.png", width, height,
                               pixels));
    // The pale green button plates in the left and right halves of the button row: both
    // buttons stand, and the one at the cursor (left, "No") is drawn larger by its "on".
    auto plates = [&](int left, int right) {
        int n = 0;
        for (int y = 540; y < 700; y += 2)
            for (int x = left; x < right; x += 2) {
                const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                n += std::abs(p[0] - 143) < 20 && std::abs(p[1] - 208) < 20 && std::abs(p[2] - 164) < 20;
            }
        return n;
    };
    const int left = plates(560, 960), right = plates(960, 1360);
    EXPECT_GT(right, 1000);
    EXPECT_GT(left, right) << "the question opens on the left button";
}

} // namespace
} // namespace system_dialog_draw_test
