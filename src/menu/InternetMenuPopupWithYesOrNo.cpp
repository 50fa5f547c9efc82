/*
 * Drives a two-button popup from its opening animation to its close. buildLayout fetches two
 * copies of one button layer and the window casts they are placed by, and the open, cursor, button
 * and close handlers then play animations on both copies together. Two flags steer this:
 * windowAnimating makes onSceneDraw carry the buttons along with the window, and locked makes
 * setCursor and onButton ignore input. The text is a separate task made in the constructor, put
 * again on every update and ended in the destructor.
 */
#include "menu/InternetMenuPopupWithYesOrNo.h"

#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/MessageManager.h"
#include "menu/CommonPopup.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int32_t kVariantSelector = 4;
constexpr int32_t kSystemTextYesNo = 27;
constexpr int32_t kSoundDecide = 72;
constexpr int32_t kSoundBack = 73;
constexpr int32_t kSoundCursor = 75;

} // namespace

InternetMenuPopupWithYesOrNo::InternetMenuPopupWithYesOrNo(TaskBase* owner, FlitmarkScenePlayer* player,
                                                           const CursorTable* table, int32_t variantSelector,
                                                           bool build)
    : PopupController(player, table, 0, true), layoutVariant(variantSelector == kVariantSelector ? 1 : 0)
{
    text = popupTextCreate(owner);
    textTask_.set(text);
    // The subclass part does not exist yet while this constructor runs, so only this class's own
    // version can be called here.
    if (build) InternetMenuPopupWithYesOrNo::buildLayout();
}

InternetMenuPopupWithYesOrNo::~InternetMenuPopupWithYesOrNo()
{
    // The handles are let go before the copies that supplied the button layers are deleted.
    for (int i = 0; i < kButtons; ++i) {
        buttonLayers[i].release();
        buttonCasts[i].release();
        logoCasts[i].release();
        extraCasts[i].release();
        positionCasts[i].release();
        panelCasts[i].release();
    }
    textCast.release();
    delete buttonCopies;
    buttonCopies = nullptr;
    popupTextDestroy(textTask_);
    text = nullptr;
}

void InternetMenuPopupWithYesOrNo::buildLayout()
{
    const char* layer = layoutVariant ? "sd_create_01_button" : "online_01_button";
    buttonCopies = new InternetFlitmarkExt(1);
    buttonCopies->addList(scenePlayer, layer, kButtons, nullptr);
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "window_popup_bg");
    textCast = flitFindCast(window, "sysfont1");
    for (int i = 0; i < kButtons; ++i) {
        buttonLayers[i] = buttonCopies->getLayer(layer, i);
        buttonCasts[i] = flitFindCast(buttonLayers[i], layoutVariant ? "null_sd_create_01_button" : "online_01_button_button");
        logoCasts[i] = flitFindCast(buttonLayers[i], layoutVariant ? "sd_create_01_button_logo" : "online_01_button_logo");
        panelCasts[i] = flitFindCast(buttonLayers[i], layoutVariant ? "sd_create_01_button_panel" : "online_01_button_panel");
        // Variant 0 puts the first copy on the right-hand locator, variant 1 on the left.
        const bool second = (i == 0) != (layoutVariant == 1);
        // Variant 0 gives copy 0 locator 2 and copy 1 locator 1; variant 1 gives copy 0 locator 1
        // and copy 1 locator 2.
        positionCasts[i] = flitFindCast(window, second ? "pos_online_01_button2" : "pos_online_01_button1");
    }
}

void InternetMenuPopupWithYesOrNo::playButtons(int32_t at, const char* chosen, const char* other)
{
    for (int i = 0; i < kButtons; ++i) popupPlay(buttonLayers[i], i == at ? chosen : other);
}

void InternetMenuPopupWithYesOrNo::showButtonStates(int32_t at)
{
    // With the fixed look the cells ignore the cursor: button 0 shows cell 1 and button 1 shows
    // cell 0.
    if (fixedLook) {
        for (int i = 0; i < kButtons; ++i) {
            popupSetImageCell(logoCasts[i], i == 0 ? 1 : 0);
            popupSetImageCell(extraCasts[i], i == 0 ? 1 : 0);
        }
        return;
    }
    // Each logo has its own pair of cells, 2 and 3 for button 0, 0 and 1 for button 1. Cursor 0
    // gives cells 2 and 1, cursor 1 gives 3 and 0.
    popupSetImageCell(logoCasts[0], at == 0 ? 2 : 3);
    popupSetImageCell(logoCasts[1], at == 1 ? 0 : 1);
}

void InternetMenuPopupWithYesOrNo::update()
{
    PopupController::update();
    refreshText();
}

void InternetMenuPopupWithYesOrNo::onOpen()
{
    // The order is play, update the scene, then set the cells, so the cells are written after the
    // scene has stepped with the new animation. setCursor, onButton and onClose keep the same
    // order.
    playButtons(cursor, "in_on", "in_off");
    if (scenePlayer) scenePlayer->updateScene();
    showButtonStates(cursor);
    windowAnimating = 1;
    popupTextShow(text, false);
}

void InternetMenuPopupWithYesOrNo::onSceneDraw(FlitmarkScenePlayer*)
{
    // The flag is set from onOpen to onOpened and from onClose to onClosed; outside these spans
    // the buttons stay where they were last put.
    if (!windowAnimating) return;
    float scale[2];
    // Both buttons share the window's scale, while each takes its position from its own locator.
    popupCastWorldScale(flitFindCast(popupFindLayer(scenePlayer, "window_popup_bg"), "null_popup_position"), scale);
    for (int i = 0; i < kButtons; ++i) {
        if (!positionCasts[i] || !buttonCasts[i]) continue;
        float position[2];
        popupCastWorldPosition(positionCasts[i], position);
        flitSetCastTransform(buttonCasts[i], position, scale);
    }
}

void InternetMenuPopupWithYesOrNo::onOpened()
{
    popupPlay(popupFindLayer(scenePlayer, "window_popup_bg"), "loop");
    // Jumping to the last frame leaves the buttons in the final pose of their opening animation.
    for (const Flitmark::LayerHandle& button : buttonLayers)
        if (button) button->setFrame(button->endFrame());
    // This last placement has to come before windowAnimating is cleared, or onSceneDraw would
    // return without moving anything.
    onSceneDraw(scenePlayer);
    if (scenePlayer) scenePlayer->updateScene();
    showButtonStates(cursor);
    windowAnimating = 0;
    refreshText();
    locked = 0;
    popupTextShow(text, true);
}

bool InternetMenuPopupWithYesOrNo::setCursor(int32_t at)
{
    if (locked) return false;
    playButtons(at, "on", "off");
    if (scenePlayer) scenePlayer->updateScene();
    showButtonStates(at);
    soundPlaySe(kSoundCursor);
    return true;
}

void InternetMenuPopupWithYesOrNo::onButton(int32_t kind, int32_t at)
{
    if (locked) return;
    // Decide with a cursor other than 0 or 1 fails this test and ends in the last branch, which
    // closes the popup as back does.
    if (kind == kButtonDecide && (at == 0 || at == 1)) {
        Flitmark::LayerHandle button = buttonLayers[at];
        popupPlay(button, "press");
        startAnimation(button, kActionPressed);
        if (scenePlayer) scenePlayer->updateScene();
        showButtonStates(at);
        soundPlaySe(kSoundDecide);
        locked = 1;
    } else if (kind == kButtonExtra1 || kind == kButtonExtra2) {
        // These two kinds do nothing: no sound, no lock, and the popup stays open.
        return;
    } else {
        close();
        soundPlaySe(kSoundBack);
        locked = 1;
    }
}

void InternetMenuPopupWithYesOrNo::onClose()
{
    playButtons(cursor, "out_on", "out_off");
    if (scenePlayer) scenePlayer->updateScene();
    showButtonStates(cursor);
    popupTextShow(text, false);
    popupTextClear(text);
    windowAnimating = 1;
}

void InternetMenuPopupWithYesOrNo::onClosed()
{
    windowAnimating = 0;
    // An update between onClose and this call puts the text again through refreshText, so it is
    // cleared a second time.
    popupTextClear(text);
}

void InternetMenuPopupWithYesOrNo::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    popupTextPutSystem(manager, cast, kSystemTextYesNo);
}

void InternetMenuPopupWithYesOrNo::refreshText()
{
    // drawText takes a non-const handle, so it gets a copy and textCast keeps its binding. The
    // call is virtual, which lets a subclass put another text.
    Flitmark::CastHandle cast = textCast;
    drawText(text, cast);
}
