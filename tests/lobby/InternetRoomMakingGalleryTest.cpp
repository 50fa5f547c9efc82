// The room making screen's gallery: the options popup on entry, each of the four panels,
// the room key keyboard and the room making question (the frame: support/OnlineGallery.h).
// Where the info panel shows, the player's icon is drawn on it.

#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetRoomMakingTask.h"
#include "menu/InternetKeyboard.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "menu/PopupLayer.h"
#include "support/CastRect.h"
#include "support/OnlineGallery.h"
#include "support/QuestionButtons.h"

#include <gtest/gtest.h>

namespace room_making_gallery_test {
namespace {

using support::GalleryRun;
using support::GalleryScreen;
using support::GalleryState;

constexpr int32_t kRoomMaking = 16;

InternetRoomMakingTask* screen(GalleryRun& run)
{
    return dynamic_cast<InternetRoomMakingTask*>(run.sequence.currentScreen());
}

// The screen, built on the main menu's sequence as the room list's button builds it.
bool optionsOpen(GalleryRun& run)
{
    if (!run.screenTakesInput()) return false;
    run.sequence.requestScreen(kRoomMaking);
    run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
    return run.harness.runUntil(
        [&] {
            InternetRoomMakingTask* s = screen(run);
            return s && s->openIndex == InternetRoomMakingTask::kPopupOptions && s->inputEnabled &&
                   !s->currentPopup()->animating;
        },
        600);
}

bool editing(GalleryRun& run)
{
    return run.harness.runUntil(
        [&] {
            InternetRoomMakingTask* s = screen(run);
            return s && s->makingState == InternetRoomMakingTask::kEditing && s->openIndex < 0 && s->inputEnabled &&
                   !s->pressPending;
        },
        600);
}

// Through the options popup (key on when asked) to the panels.
bool toPanels(GalleryRun& run, bool key)
{
    if (!optionsOpen(run)) return false;
    if (key) {
        run.press(OutgameTask::kButtonRight);
        run.harness.frames(12);
    }
    run.press(OutgameTask::kButtonDecide);
    run.harness.frames(4);
    run.press(OutgameTask::kButtonDecide);
    return editing(run);
}

bool onPanel(GalleryRun& run, int32_t panel)
{
    if (!toPanels(run, false)) return false;
    for (int32_t i = 0; i < panel; ++i) {
        run.press(OutgameTask::kButtonRight);
        if (!editing(run)) return false;
    }
    run.press(OutgameTask::kButtonDown);
    run.harness.frames(10);
    return screen(run)->panel == panel;
}

bool keyboardOpen(GalleryRun& run)
{
    if (!toPanels(run, true)) return false;
    run.press(OutgameTask::kButtonUp);  // from the selector up to OK
    run.harness.frames(4);
    run.press(OutgameTask::kButtonDecide);
    if (!run.harness.runUntil([&] { return screen(run)->openIndex == InternetRoomMakingTask::kPopupKeyNotice; }, 240))
        return false;
    run.harness.frames(30);
    run.press(OutgameTask::kButtonDecide);
    if (!run.harness.runUntil([&] { return screen(run)->keyPhase == 2; }, 240)) return false;
    run.harness.frames(20);
    for (uint32_t button : {OutgameTask::kButtonDecide, OutgameTask::kButtonRight, OutgameTask::kButtonDecide}) {
        run.press(button);
        run.harness.frames(3);
    }
    return screen(run)->keyboard->isBusy();
}

// The room making question over the panels, the cursor on its first button or moved to the
// other. The screen builds it but none of its states opens it; the gallery opens it to show it.
bool questionOpen(GalleryRun& run, bool moved)
{
    if (!toPanels(run, false)) return false;
    screen(run)->showPopup(InternetRoomMakingTask::kPopupConfirm);
    auto settled = [&] {
        InternetRoomMakingTask* s = screen(run);
        return s && s->openIndex == InternetRoomMakingTask::kPopupConfirm && s->popupEntered &&
               !s->currentPopup()->animating;
    };
    if (!run.harness.runUntil(settled, 600)) return false;
    if (!moved) return true;
    const int32_t before = screen(run)->currentPopup()->cursor;
    run.press(OutgameTask::kButtonRight);
    return run.harness.runUntil(settled, 60) && screen(run)->currentPopup()->cursor != before;
}

// The question's button under the cursor stands out by its fill.
void questionButtonStandsOut(GalleryRun& run)
{
    InternetRoomMakingTask* s = screen(run);
    expectCursorButtonStandsOut(s ? dynamic_cast<InternetMenuPopupWithYesOrNo*>(s->currentPopup()) : nullptr);
}

class RoomMakingGallery : public support::OnlineGalleryTest {
protected:
    static void iconDrawn(GalleryRun& run);
};

// The info panel's icon is drawn: each of its casts is shown, and the icon's square differs
// from the info window beside it in most of its pixels.
void RoomMakingGallery::iconDrawn(GalleryRun& run)
{
    InternetRoomMakingTask* s = screen(run);
    ASSERT_NE(s, nullptr);
    Flitmark::LayerHandle info = popupFindLayer(s->scenePlayer, "info_panel");
    ASSERT_TRUE(info);
    LayoutRect square;
    for (const char* name : {"dummy_playericon_bg0", "dummy_playericon_chara0", "dummy_playericon_frame0"}) {
        Flitmark::CastHandle cast = info->findCast(name);
        ASSERT_TRUE(cast) << name;
        EXPECT_FALSE(cast->isHidden()) << name;
        EXPECT_TRUE(cast->isWorldDisplayed()) << name;
        square = castRect(cast);
    }
    ASSERT_TRUE(square.valid);
    const int left = int(square.left) + 4, right = int(square.right) - 4;
    const int top = int(square.top) + 4, bottom = int(square.bottom) - 4;
    ASSERT_LT(left, right);
    // The window's colour just right of the icon.
    const PixelRgb window = pixelRgb(int(square.right) + 12, (top + bottom) / 2);
    const int area = (right - left) * (bottom - top);
    const int windowLike = pixelsNear(left, top, right, bottom, window, 12);
    EXPECT_LT(windowLike, area / 2) << "the icon's square shows the window behind it";
}

TEST_F(RoomMakingGallery, EveryStateIsWritten)
{
    auto fresh = [] {
        clubRuleFamily = 1;
        roomSettingsSaved = false;
    };
    auto blaze = [] {
        clubRuleFamily = 2;
        roomSettingsSaved = false;
    };
    writeScreens({{"room_making",
                   MainMenuSeq::kScreenMainMenu,
                   {
                       {"options_popup", fresh, [](GalleryRun& run) { return optionsOpen(run); }},
                       {"panel_play", fresh, [](GalleryRun& run) { return onPanel(run, 0); }, iconDrawn},
                       {"panel_people", fresh, [](GalleryRun& run) { return onPanel(run, 1); }, iconDrawn},
                       {"panel_game_blaze", blaze, [](GalleryRun& run) { return onPanel(run, 2); }, iconDrawn},
                       {"panel_room_tag", fresh, [](GalleryRun& run) { return onPanel(run, 3); }, iconDrawn},
                       {"keyboard", fresh, [](GalleryRun& run) { return keyboardOpen(run); }},
                       {"question", fresh, [](GalleryRun& run) { return questionOpen(run, false); },
                        questionButtonStandsOut},
                       {"question_moved", fresh, [](GalleryRun& run) { return questionOpen(run, true); },
                        questionButtonStandsOut},
                   }}});
}

} // namespace
} // namespace room_making_gallery_test
