/*
 * Runs the viewing screen's popup as a chain that moves on as animations end. open() shows the
 * window and buttons of one kind and installs its cursor table; onButton(), or an idle store for
 * the wait, sets closeRequested; update() turns that into closeWindow(); and onPressFinished()
 * carries out the choice once the window is gone. The owner's cursor carries that choice from the
 * button press to the last step, with -1 meaning no choice. Buttons 0-2 belong to the menu, 3-4 to
 * the confirmation and 5 to the notices with one button, and the object is reused for each popup.
 */
#include "mydata/MydataKansyou_Popup.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/CursorTable.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataKansyouLibraryPage.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/Text/TextManagerKansyou.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

using namespace mydata;

// The three menu buttons form a ring: one direction walks 0, 1, 2, 0 and the other 0, 2, 1, 0.
// Entries 3 and 4 lead to each other, and entry 5 leads nowhere because its window has a single
// button.
constexpr CursorTableEntry kPopupNormal[MydataKansyou_Popup::kButtons] = {
    {"none", -1, -1, 1, 2, 0, 0, 0, 0, 0}, {"none", -1, -1, 2, 0, 0, 0, 0, 0, 0},
    {"none", -1, -1, 0, 1, 0, 0, 0, 0, 0}, {"none", -1, -1, 4, 4, 0, 0, 0, 0, 0},
    {"none", -1, -1, 3, 3, 0, 0, 0, 0, 0}, {"none", -1, -1, -1, -1, 0, 0, 0, 0, 0}};
// Here 1 and 2 lead only to each other, so button 0, the delete, cannot be reached. Entry 0 still
// has exits, but open() starts the menu on 1 and nothing leads back to 0.
constexpr CursorTableEntry kPopupWithoutDelete[MydataKansyou_Popup::kButtons] = {
    {"none", -1, -1, 1, 2, 0, 0, 0, 0, 0}, {"none", -1, -1, 2, 2, 0, 0, 0, 0, 0},
    {"none", -1, -1, 1, 1, 0, 0, 0, 0, 0}, {"none", -1, -1, 4, 4, 0, 0, 0, 0, 0},
    {"none", -1, -1, 3, 3, 0, 0, 0, 0, 0}, {"none", -1, -1, -1, -1, 0, 0, 0, 0, 0}};
constexpr CursorTable kPopupNormalTable = {kPopupNormal, MydataKansyou_Popup::kButtons};
constexpr CursorTable kPopupWithoutDeleteTable = {kPopupWithoutDelete, MydataKansyou_Popup::kButtons};

// Pictures for the button logos, by button index. The -1 leaves button 5 with the picture its
// layer already has.
constexpr int32_t kPopupButtonPicture[MydataKansyou_Popup::kButtons] = {1, 0, 2, 1, 0, -1};

void popupButtonPicture(const Flitmark::LayerHandle& button, int32_t picture)
{
    // The off and the on logo get the same picture, so a button keeps its caption when the
    // highlight moves.
    if (picture < 0) return;
    mydataSelectImage(button, "window03_button_logo_off", picture);
    mydataSelectImage(button, "window03_button_logo_on", picture);
}

// Put a button's shadow cast on an anchor of the window (and take its scale when asked).
void popupButtonPlaceOn(const Flitmark::LayerHandle& button, const Flitmark::LayerHandle& window, const char* anchor, bool scale)
{
    if (!button || !window) return;
    Flitmark::CastHandle at = window->findCast(anchor);
    Flitmark::CastHandle shadow = button->findCast("window03_button_shadow");
    if (!at || !shadow) return;
    float position[2] = {0.0f, 0.0f};
    float size[2] = {1.0f, 1.0f};
    popupCastWorldPosition(at, position);
    if (scale) popupCastWorldScale(at, size);
    flitSetCastTransform(shadow, position, scale ? size : nullptr);
}

} // namespace

const CursorTable* MydataKansyou_Popup::normalTable() { return &kPopupNormalTable; }
const CursorTable* MydataKansyou_Popup::tableWithoutDelete() { return &kPopupWithoutDeleteTable; }

// Each scene holds its button layer once. The original becomes button 1 or button 4 and copies
// fill the other places, so a missing scene or layer simply leaves the handles of its group empty.
// The owner and the scenes are borrowed: the destructor releases only the button handles.
MydataKansyou_Popup::MydataKansyou_Popup(MydataKansyouTask* owner_, FlitmarkScenePlayer* menu,
                                         FlitmarkScenePlayer* confirm, FlitmarkScenePlayer* notice,
                                         FlitmarkScenePlayer* ok)
    : owner(owner_), confirmScene(confirm), menuScene(menu), noticeScene(notice), okScene(ok)
{
    Flitmark::LayerHandle menuButton = popupFindLayer(menuScene, "window03_button");
    if (menuButton && menuScene) {
        buttons[0] = menuScene->insertLayerCopy(menuButton);
        buttons[1] = menuButton;
        buttons[2] = menuScene->insertLayerCopy(menuButton);
    }
    Flitmark::LayerHandle confirmButton = popupFindLayer(confirmScene, "window03_button2");
    if (confirmButton && confirmScene) {
        buttons[3] = confirmScene->insertLayerCopy(confirmButton);
        buttons[4] = confirmButton;
    }
    buttons[5] = popupFindLayer(okScene, "window03_button2");
    for (int b = 0; b < kButtons; ++b) popupButtonPicture(buttons[b], kPopupButtonPicture[b]);
    // kind is still 0 here, so this places the menu's buttons only; the others are placed when
    // open() sets their kind.
    placeButtons();
}

MydataKansyou_Popup::~MydataKansyou_Popup()
{
    for (Flitmark::LayerHandle& button : buttons) button.release();
}

// The limit and the first-favourite notice share one scene, which is why both use button 5.
FlitmarkScenePlayer* MydataKansyou_Popup::sceneOf(int32_t k) const
{
    switch (k) {
    case kKindMenu: return menuScene;
    case kKindConfirm: return confirmScene;
    case kKindWait: return noticeScene;
    case kKindLimit:
    case kKindFirstFavourite: return okScene;
    default: return nullptr;
    }
}

// Both flags are reset first because the object serves one popup after another: a waitOver left
// from an earlier wait would keep update() from ever closing the next one.
void MydataKansyou_Popup::open(int32_t k)
{
    kind = k;
    closeRequested = 0;
    waitOver = 0;
    owner->setCursorTable(&kPopupNormalTable);
    for (const Flitmark::LayerHandle& button : buttons) mydataShowLayer(button, false);
    FlitmarkScenePlayer* scene = sceneOf(kind);
    Flitmark::LayerHandle window = popupFindLayer(scene, "window_popup_bg");
    switch (kind) {
    case kKindMenu:
        if (!menuScene) break;
        // The menu starts on play rather than on delete. The "in_on" below is started after the
        // "on" that onCursorMoved() plays, and for the same button.
        onCursorMoved(1);
        mydataShowLayer(window, true);
        popupPlay(window, "in");
        for (int b = 0; b < 3; ++b) {
            mydataShowLayer(buttons[b], true);
            popupPlay(buttons[b], b == 1 ? "in_on" : "in_off");
        }
        // The swap has to follow the general setCursorTable() call above, which would otherwise
        // bring the delete button back for a favourite.
        if (owner->replayTab && owner->replayTab->selectedIsFavourite()) owner->setCursorTable(&kPopupWithoutDeleteTable);
        break;
    case kKindConfirm:
        if (!confirmScene) break;
        // The confirmation starts on 3, the button that only closes; onPressFinished() deletes for
        // 4 alone.
        onCursorMoved(3);
        mydataShowLayer(window, true);
        popupPlay(window, "in");
        mydataShowLayer(buttons[3], true);
        mydataShowLayer(buttons[4], true);
        popupPlay(buttons[3], "in_on");
        popupPlay(buttons[4], "in_off");
        break;
    case kKindWait:
        if (!noticeScene) break;
        // The wait has no buttons, so no cursor position may look like a choice when its window
        // closes.
        owner->cursor = -1;
        mydataShowLayer(window, true);
        popupPlay(window, "in");
        break;
    case kKindLimit:
    case kKindFirstFavourite:
        onCursorMoved(5);
        mydataShowLayer(buttons[5], true);
        mydataShowLayer(window, true);
        popupPlay(window, "in");
        break;
    default: break;
    }
    if (kind != kKindWait && window) {
        // The press takes the handle it is given.
        Flitmark::LayerHandle pressed = window;
        owner->requestLayerHandlePress(pressed, kPressWindowIn);
    }

    MyData::Text::Kansyou::TextManagerKansyou* texts = owner->textManager;
    if (texts && kind >= kKindMenu && kind <= kKindFirstFavourite) {
        if (kind == kKindMenu) texts->showMenuText(1);
        else if (kind == kKindConfirm) texts->showConfirmText();
        else {
            // The replay tab may name another message for kind 4; a negative answer, or no tab,
            // falls back to entry 128. With an answer of 60, kind 4 would show 60, while the wait
            // still shows 53 and the limit 129.
            const int32_t notice = owner->replayTab ? owner->replayTab->noticeEntry() : -1;
            const int32_t entry = kind == kKindWait                             ? kEntryWait
                                  : kind == kKindLimit                          ? kEntryLimit
                                  : kind == kKindFirstFavourite && notice >= 0 ? notice
                                                                                : kEntryFirstFavourite;
            texts->showText(kind, entry);
        }
        Flitmark::LayerHandle watched = window;
        texts->showTextAfterLayer(watched, kind);
        // The texts are updated once on the scene's current pose and then hidden, so
        // hideAllTexts() has to stay last. The window and the kind were handed to
        // showTextAfterLayer() before that.
        popupApplyPose(scene);
        texts->update();
        texts->hideAllTexts();
    }
    placeButtons();
}

// Runs from update() as well as open(), so the buttons follow their anchors while the window is
// animated. Only the buttons of the current kind are moved; the menu's take the position alone,
// the others the scale too.
void MydataKansyou_Popup::placeButtons()
{
    Flitmark::LayerHandle menuWindow = popupFindLayer(menuScene, "window_popup_bg");
    Flitmark::LayerHandle confirmWindow = popupFindLayer(confirmScene, "window_popup_bg");
    Flitmark::LayerHandle okWindow = popupFindLayer(okScene, "window_popup_bg");
    switch (kind) {
    case kKindMenu:
        popupButtonPlaceOn(buttons[0], menuWindow, "pos_window03_button_1", false);
        popupButtonPlaceOn(buttons[1], menuWindow, "pos_window03_button_2", false);
        popupButtonPlaceOn(buttons[2], menuWindow, "pos_window03_button_3", false);
        break;
    case kKindConfirm:
        popupButtonPlaceOn(buttons[3], confirmWindow, "pos_window03_button2_1", true);
        popupButtonPlaceOn(buttons[4], confirmWindow, "pos_window03_button2_2", true);
        break;
    case kKindLimit:
    case kKindFirstFavourite: popupButtonPlaceOn(buttons[5], okWindow, "pos_window03_button2_1", true); break;
    default: break;
    }
}

void MydataKansyou_Popup::update()
{
    placeButtons();
    // The wait closes only once the library's store work is over. It cannot hang: the save
    // data's jobs behind it always end, and the replay manager ends a request whose network
    // object gives no answer (its own time-out).
    if (kind == kKindWait && !closeRequested && !waitOver && !(owner->replayTab && owner->replayTab->isStorageBusy()))
        closeRequested = 1;
    if (closeRequested) {
        // closeWindow() reads the cursor and the kind, so both must still be those of the popup
        // that is closing. The request is cleared after it, which makes the out animation start
        // once per request.
        closeWindow();
        closeRequested = 0;
        // The wait is over once its window goes: it is not judged again.
        waitOver = 1;
    }
}

void MydataKansyou_Popup::closeWindow()
{
    const int32_t at = owner->cursor;
    auto closeButton = [&](int b) {
        // After Back the cursor is -1 and no longer tells which button was lit. The current
        // animation is asked instead, so the lit button still leaves with "out_on".
        if (at == -1) popupPlay(buttons[b], mydataCurrentIsAny(buttons[b], kLitAnimations, 3) ? "out_on" : "out_off");
        else popupPlay(buttons[b], b == at ? "out_on" : "out_off");
    };
    FlitmarkScenePlayer* scene = sceneOf(kind);
    Flitmark::LayerHandle window = popupFindLayer(scene, "window_popup_bg");
    switch (kind) {
    case kKindMenu:
        // The loop also covers buttons 3-5, which open() has hidden for this kind.
        for (int b = 0; b < kButtons; ++b) closeButton(b);
        break;
    case kKindConfirm:
        for (int b = 3; b < kButtons; ++b) closeButton(b);
        break;
    case kKindLimit:
    case kKindFirstFavourite: popupPlay(buttons[5], "out_off"); break;
    default: break;
    }
    popupPlay(window, "out");
    // The end of this press returns as kPressWindowOut, and the chosen action and closePopup()
    // both hang on it.
    if (window) owner->requestLayerHandlePress(window, kPressWindowOut);  // takes the local handle
    if (owner->textManager) owner->textManager->hideAllTexts();
}

// Event 0 decides and event 1 goes back. A decision does not close at once: the press animation
// runs first and its end, kPressButton, asks for the close. Back asks directly, after setting the
// cursor to -1 so that onPressFinished() finds nothing to carry out.
void MydataKansyou_Popup::onButton(int32_t event, int32_t at)
{
    if (kind == kKindWait) return;
    if (event == 0) {
        if (at < 0 || at >= kButtons) return;
        popupPlay(buttons[at], "press");
        Flitmark::LayerHandle pressed = buttons[at];  // the press takes the handle it is given
        owner->requestLayerHandlePress(pressed, kPressButton);
        soundPlaySe(kSoundDecide);
    } else if (event == 1) {
        owner->cursor = -1;
        closeRequested = 1;
        soundPlaySe(kSoundBack);
    }
}

// Also called by open() to set the first button. Buttons that are not lit are left alone, so their
// animation is not restarted with each move.
bool MydataKansyou_Popup::onCursorMoved(int32_t to)
{
    owner->cursor = to;
    if (to >= 0 && to < kButtons) popupPlay(buttons[to], "on");
    for (int b = 0; b < kButtons; ++b)
        if (b != to && mydataCurrentIsAny(buttons[b], kLitAnimations, kLitAnimationCount)) popupPlay(buttons[b], "off");
    if (owner->textManager) {
        if (kind == kKindMenu) owner->textManager->showMenuText(to);
        else if (kind == kKindConfirm) owner->textManager->showConfirmText();
    }
    return true;
}

bool MydataKansyou_Popup::onPressFinished(const char* layerName, uint8_t value)
{
    (void)layerName;
    if (value == kPressButton) {
        closeRequested = 1;
        return false;
    }
    if (value != kPressWindowOut || kind < kKindMenu || kind > kKindFirstFavourite) return false;
    MydataKansyouLibraryPage* library = owner->replayTab;
    const int32_t at = owner->cursor;
    if (kind == kKindMenu) {
        // The menu's delete only queues the confirmation, before closePopup() gives the page back.
        // Cancel (2) and Back (-1) match neither branch and just close.
        if (at == 0) owner->pendingPopup = kKindConfirm;
        else if (at == 1) {
            if (library) library->startPlayback();
            // startPlayback() merely arms a sequence that takes several frames, so input is
            // switched off for that time.
            owner->inputEnabled = 0;
        }
    } else if (kind == kKindConfirm) {
        if (at == 4 && library) library->requestDelete();
    }
    if (owner->textManager) owner->textManager->hideAllTexts();
    owner->closePopup();
    return false;
}
