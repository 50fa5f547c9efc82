/*
 * Drives a popup window through opening and closing. Both start an animation on the window layer
 * and record which action waits for it; update, called every frame, polls that layer and then
 * calls the matching hook. Subclasses supply the content by overriding the hooks. The popup counts
 * as open until its closing animation has finished.
 */
#include "menu/PopupController.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"

namespace {

constexpr const char* kWindowLayer = "window_popup_bg";
constexpr char16_t kPlaceholder[] = u"B0B0B0B0B0";
constexpr float kScreenCentreX = 960.0f;
constexpr float kScreenCentreY = 540.0f;

} // namespace

PopupController::PopupController(FlitmarkScenePlayer* player, const CursorTable* table, int32_t, bool resetWindow)
    : cursorTable(table), scenePlayer(player)
{
    if (resetWindow && scenePlayer) {
        Flitmark::LayerHandle window = popupFindLayer(scenePlayer, kWindowLayer);
        if (popupPlay(window, "out")) window->setFrame(1.0f);
        // The scene is updated with the window on frame 1 of "out" before the player is hidden
        // below.
        scenePlayer->updateScene();
    }
    if (scenePlayer) scenePlayer->setVisible(false);
}

PopupController::~PopupController()
{
    // The controller owns the player it was given; the cursor table is only pointed to and is not
    // freed.
    delete scenePlayer;
    scenePlayer = nullptr;
    pendingLayer.release();
}

void PopupController::playWindow(bool in)
{
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, kWindowLayer);
    popupPlay(window, in ? "in" : "out");
    startAnimation(window, in ? kActionOpened : kActionClosed);
}

void PopupController::getResults(int32_t* values, uint32_t* count)
{
    // The count is the popup's own field: never copy more than the array holds.
    int32_t n = resultCount;
    if (n < 0) n = 0;
    if (n > kMaxResults) n = kMaxResults;
    // A null `values` skips the copy but still reports the count.
    for (int32_t i = 0; values && i < n; ++i) values[i] = results[i];
    if (count) *count = static_cast<uint32_t>(n);
}

void PopupController::update()
{
    if (!animating) return;
    // An empty layer (a layout without the awaited layer) has nothing to wait for.
    if (pendingLayer && !menuLayerPlayDone(*pendingLayer)) return;
    // Cleared before the hooks run, so a hook can start a follow-up animation without its wait
    // being wiped.
    animating = 0;
    if (pendingAction == kActionOpened) {
        onOpened();
    } else if (pendingAction == kActionClosed) {
        // onClosed runs while the popup is still visible and marked open, so calling open from
        // inside it has no effect.
        onClosed();
        if (scenePlayer) scenePlayer->setVisible(false);
        isOpen = 0;
    } else if (pendingAction >= kActionFirstCustom) {
        onAnimationEnd(pendingAction);
    }
}

bool PopupController::isAnimating() { return animating != 0; }
bool PopupController::isAvailable() { return true; }
void PopupController::onOpen() {}
void PopupController::onClose() {}
void PopupController::onOpened() {}
void PopupController::onClosed() {}
void PopupController::onAnimationEnd(int32_t) {}
bool PopupController::setCursor(int32_t) { return true; }
void PopupController::onButton(int32_t, int32_t) { close(); }
bool PopupController::keepsCursorOnClose() { return true; }
void PopupController::idleUpdate() {}
void PopupController::onPointerPress(FlitmarkScenePlayer*, const char*) {}
int32_t PopupController::getDefaultCursor() { return cursor; }
void PopupController::onOwnerEvent(int32_t, int32_t, int32_t) {}
void PopupController::onSceneDraw(FlitmarkScenePlayer*) {}
void PopupController::buildLayout() {}
void PopupController::prepareHitRects(int32_t, int32_t) {}
void PopupController::refreshText() {}

void PopupController::drawText(MessageManager* text, Flitmark::CastHandle& cast)
{
    menuTextPutStringWrapped(text, cast, kPlaceholder, 1);
}

void PopupController::loadTextFont(MessageManager* text, Flitmark::CastHandle& cast)
{
    menuTextLoadFont(text, cast, 1, -1);
}

// Only one animation is awaited at a time: a new call replaces the earlier layer and action, whose
// hook then never runs. The caller's handle is emptied, so it must not be used afterwards.
void PopupController::startAnimation(Flitmark::LayerHandle& layer, int32_t action)
{
    animating = 1;
    pendingLayer = layer;
    pendingAction = action;
    layer.release();
}

void PopupController::open()
{
    if (isOpen) return;
    isOpen = 1;
    if (scenePlayer) scenePlayer->setVisible(true);
    playWindow(true);
    // Called as the window starts to appear, whereas onOpened waits for the end. An override that
    // starts its own animation takes over the wait, and onOpened is then not called.
    onOpen();
}

void PopupController::close()
{
    if (!isOpen) return;
    // isOpen is left set here and cleared by update, so open is refused until the window has gone.
    playWindow(false);
    onClose();
}

int32_t PopupController::hitTestButton(int32_t x, int32_t y)
{
    prepareHitRects(x, y);
    // The rectangles are in centred coordinates with y up, so `top` is the larger v and the height
    // extends downwards. Pixel (1000, 500) becomes (40, 40) and hits a rectangle with left 0, top
    // 50, width 100 and height 20, which spans v from 30 to 50.
    const float u = static_cast<float>(x) - kScreenCentreX;
    const float v = -(static_cast<float>(y) - kScreenCentreY);
    for (int32_t i = 0; hitRects && i < hitRectCount; ++i) {
        const HitRect& r = hitRects[i];
        // Edges are inclusive, so on a shared edge the lower index wins.
        if (u >= r.left && u <= r.left + r.width && v <= r.top && v >= r.top - r.height) return i;
    }
    return -1;
}
