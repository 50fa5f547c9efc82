// A confirm popup drawn by the real renderer under Mesa over a menu screen on its own: its
// two buttons ride on the window while it opens (smaller and nearer the centre, at the
// window's locators) and stand apart at their locators once it is open. The open frame is
// kept in the build folder as "menu_confirm_popup.ppm" for people to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/Graphic.h"
#include "graphic/VramAllocator.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "support/HeadlessGraphics.h"
#include "support/MenuRendererTest.h"
#include "support/MenuHarness.h"

namespace popup_read_back_test {

namespace {

constexpr int kMenuConfirmId = 34;  // the menus' own confirm window

// Where a plate colour shows on the screen: the pixel count and the centre of a region's
// pixels that match.
struct Blob {
    int count = 0;
    float x = 0.0f, y = 0.0f;
};

// The first button's lit plate is orange; the second's dim plate grey-blue.
bool orange(uint32_t p) { return (p & 0xFF) > 215 && ((p >> 8) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 205 && ((p >> 16) & 0xFF) < 140; }
bool greyBlue(uint32_t p)
{
    const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
    return r > 200 && r < 225 && g > 208 && g < 230 && b > 225 && b < 245;
}

Blob find(bool (*match)(uint32_t), int left, int top, int right, int bottom)
{
    Blob blob;
    for (int y = top; y < bottom; y += 2)
        for (int x = left; x < right; x += 2)
            if (match(headlessPixelAt(x, y))) {
                ++blob.count;
                blob.x += float(x);
                blob.y += float(y);
            }
    if (blob.count) {
        blob.x /= float(blob.count);
        blob.y /= float(blob.count);
    }
    return blob;
}

// The screen position of a locator cast of the popup's window.
void locatorOnScreen(PopupController* popup, const char* name, float* x, float* y)
{
    Flitmark::LayerHandle window = popup->scenePlayer->findLayer("window_popup_bg");
    Flitmark::CastHandle cast = flitFindCast(window, name);
    const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast.get())->getWorldPosition();
    *x = p.x + 960.0f;
    *y = 540.0f - p.y;
}

class PopupReadBackScreen : public CommonPopupOwnerMenuTask {
public:
    explicit PopupReadBackScreen(TaskBase* parent) : CommonPopupOwnerMenuTask(parent)
    {
        // An empty layout whose player tells the screen before it draws (drawn first).
        project = MenuHarness::projectFromJson(R"({"frameRate": 60, "startScene": 0, "scenes": [{"name": "s",
            "id": 0, "width": 1920, "height": 1080, "layers": [{"name": "l", "id": 0, "casts": [],
            "animations": []}]}]})",
                                               this);
        scenePlayer = createScenePlayerWithObserver(this, this, project, nullptr);
        scenePlayer->layer = 100;
        popups[popupCount++] = popupCreateCommon(kMenuConfirmId, this);
    }
    ~PopupReadBackScreen() override { deletePopups(); }
};

class PopupReadBackTest : public MenuRendererTest {};

TEST_F(PopupReadBackTest, ConfirmButtonsRideOnTheOpeningWindow)
{
    if (noRenderer()) return;
    MenuHarness h;
    bool draw = false;
    drawWhile(h, draw);
    auto* screen = new PopupReadBackScreen(nullptr);
    h.adopt(screen);
    ASSERT_NE(screen->popups[0], nullptr);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 40));
    h.frames(2);
    draw = true;
    h.frame();
    EXPECT_EQ(find(orange, 400, 300, 1520, 800).count, 0) << "no popup yet";

    PopupController* popup = screen->popups[0];
    screen->showPopup(0);
    // A few frames into the window's "in": the buttons sit at the locators of the scaled window.
    h.frames(4);
    float x1, y1;
    locatorOnScreen(popup, "pos_window02__button1", &x1, &y1);
    const Blob opening = find(orange, 400, 300, 1520, 800);
    ASSERT_GT(opening.count, 0);
    EXPECT_NEAR(opening.x, x1, 30.0f);
    EXPECT_NEAR(opening.y, y1, 30.0f);

    ASSERT_TRUE(h.runUntil([&] { return screen->popupEntered != 0; }, 60));
    h.frames(2);
    const std::string shot = std::filesystem::current_path().string() + "/menu_confirm_popup.ppm";
    EXPECT_TRUE(headlessWriteScreenshot(shot)) << shot;
    float x2, y2;
    locatorOnScreen(popup, "pos_window02__button2", &x2, &y2);
    locatorOnScreen(popup, "pos_window02__button1", &x1, &y1);
    // Inside the window only: the menu background has pale blues of its own.
    const Blob first = find(orange, 540, 330, 1380, 680);
    const Blob second = find(greyBlue, 540, 330, 1380, 680);
    EXPECT_NEAR(first.x, x1, 12.0f);
    EXPECT_NEAR(first.y, y1, 12.0f);
    EXPECT_NEAR(second.x, x2, 12.0f);
    EXPECT_NEAR(second.y, y2, 12.0f);
    EXPECT_GT(x2 - x1, 300.0f) << "the buttons stand apart, the second (\"Yes\") on the right";
    EXPECT_GT(first.count, opening.count) << "the plate grew with the window";
    // The pale window behind them, between the two buttons.
    const uint32_t panel = headlessPixelAt(960, 430);
    EXPECT_GT(int(panel & 0xFF), 230);
    EXPECT_GT(int((panel >> 16) & 0xFF), 240);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();

    TaskBase::kill(screen);
    h.frame();
}

} // namespace

} // namespace popup_read_back_test
