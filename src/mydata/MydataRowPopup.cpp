/*
 * Runs the popup window of a row screen, from its opening to handing the answer back. open chooses
 * the buttons for the kind of popup and, for the saving window, commits the values and starts the
 * store. Button presses and a finished save only raise closeRequested; update turns that into
 * beginClose, and when the window's out animation ends, onPressFinished passes the kind and cursor
 * to the owner. The saving window takes no input and closes by itself, watching two possible
 * writers through the helpers at the end.
 */
#include "mydata/MydataRowPopup.h"

#include <cstdio>
#include <initializer_list>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/CursorTable.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataRowScreen.h"
#include "mydata/MydataRowTab.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/Text/TextManagerRows.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

using namespace mydata;
using MyData::Text::TextManagerRows;

// Buttons 0 and 1 are each other's neighbours; OK has none.
constexpr CursorTableEntry kButtonEntries[MydataRowPopup::kButtons] = {
    {"none", -1, -1, 1, 1, 0, 0, 0, 0, 29},
    {"none", -1, -1, 0, 0, 0, 0, 0, 0, 29},
    {"none", -1, -1, -1, -1, 0, 0, 0, 0, 29},
};
constexpr CursorTable kButtonTable = {kButtonEntries, MydataRowPopup::kButtons};

// Indexed like the buttons array; each name is a cast in the window that marks where that button
// belongs.
constexpr const char* kButtonPositions[MydataRowPopup::kButtons] = {"pos_button_yes", "pos_button_no", "pos_button_ok"};
constexpr const char* kLitOnly[] = {"on", "loop_on", "in_on"};

// The handle is a general cast, so is3D decides which type it may be treated as. A 3D cast keeps
// its own z scale, because the window supplies just x and y.
void setCastScale(const Flitmark::CastHandle& cast, float x, float y)
{
    if (!cast) return;
    if (cast->is3D) {
        auto* c = static_cast<Flitmark::Cast3D*>(cast.get());
        c->setScale(x, y, c->getScale().z);
    } else {
        static_cast<Flitmark::Cast2D*>(cast.get())->setScale(x, y);
    }
}

// Every kind not listed counts as a question. A new notice has to be added here, or it opens with
// two buttons instead of OK.
bool isQuestion(int32_t kind)
{
    return kind != MydataRowScreen::kPopupSaving && kind != MydataRowScreen::kPopupSaved &&
           kind != MydataRowScreen::kPopupNoChange && kind != MydataRowScreen::kPopupSaveFailed &&
           kind != MydataRowScreen::kPopupNothingToSave;
}

} // namespace

MydataRowPopup::MydataRowPopup(MydataRowScreen* owner_, FlitmarkScenePlayer* window_) : owner(owner_), window(window_)
{
    Flitmark::LayerHandle yesNo = popupFindLayer(window, "button_yes_no");
    // The scene has one yes/no layer, so a copy of it becomes the second button. Both then differ
    // only by the logo image set below.
    if (yesNo && window) buttons[kButtonDecline] = window->insertLayerCopy(yesNo);
    buttons[kButtonConfirm] = yesNo;
    buttons[kButtonOk] = popupFindLayer(window, "button_ok");
    // Both logo casts get the image, so the label stays the same whether the button is lit or not.
    for (const char* logo : {"ok_button_logo_off", "ok_button_logo_on"}) {
        mydataSelectImage(buttons[kButtonDecline], logo, 1);
        mydataSelectImage(buttons[kButtonConfirm], logo, 0);
    }
    mydataSelectImage(buttons[kButtonOk], "ok_button_logo_on", 0);
    for (const Flitmark::LayerHandle& b : buttons) mydataShowLayer(b, false);
}

MydataRowPopup::~MydataRowPopup()
{
    for (Flitmark::LayerHandle& b : buttons) b.release();
}

void MydataRowPopup::setScenePlayer(FlitmarkScenePlayer* window_) { window = window_; }

void MydataRowPopup::open(int32_t kind_)
{
    kind = kind_;
    if (kind == MydataRowScreen::kPopupSaving) {
        // Values must reach the player data before the hand-over below, or the store would write
        // the old ones. Only the tab the popup was opened from is committed.
        for (int32_t t = 0; t < owner->tabCount; ++t)
            if (owner->previousPage == owner->tabs[t]) owner->tabs[t]->commitValues();
        // Counted before the hand-over: a writer may fail before this frame ends.
        failuresAtOpen = saveWriterFailures();
        // The writer may refuse at this moment; update then tries again each frame.
        saveHanded = handToWriter() ? 1 : 0;
        saveTimedOut = 0;
        saveFailed = 0;
        nothingToSave = playerTable.entries[0].userId == 0 ? 1 : 0;
    }
    // The same object is opened again and again, so what the last closing left behind is cleared.
    closeRequested = 0;
    closing = 0;
    frames = 0;
    owner->setCursorTable(&kButtonTable);
    Flitmark::LayerHandle bg = popupFindLayer(window, "window_popup_bg");
    mydataShowLayer(bg, true);
    popupPlay(bg, "in");
    const bool saving = kind == MydataRowScreen::kPopupSaving;
    if (saving) {
        for (const Flitmark::LayerHandle& b : buttons) mydataShowLayer(b, false);
    } else if (!isQuestion(kind)) {
        mydataShowLayer(buttons[kButtonOk], true);
        popupPlay(buttons[kButtonOk], "in");
        mydataShowLayer(buttons[kButtonDecline], false);
        mydataShowLayer(buttons[kButtonConfirm], false);
        owner->cursor = kButtonOk;
    } else {
        mydataShowLayer(buttons[kButtonOk], false);
        mydataShowLayer(buttons[kButtonDecline], true);
        mydataShowLayer(buttons[kButtonConfirm], true);
        popupPlay(buttons[kButtonConfirm], "off");
        popupPlay(buttons[kButtonDecline], "on");
        // A question starts on the declining button, so a decide press made straight away does not
        // confirm.
        owner->cursor = kButtonDecline;
    }
    // Placed once here so that the buttons do not spend their first frame away from the window.
    if (!saving) placeButtons();
    owner->requestLayerPress(window, "window_popup_bg", MydataRowScreen::kPressWindowIn);
    if (owner->textManager) {
        owner->textManager->showPopupTextAfter(bg, true, saving ? TextManagerRows::kSavingMessage : TextManagerRows::kPopupMessage);
        const bool armed = owner->textManager->showPending != 0;
        if (window) window->updateScene();
        owner->textManager->update();
        // They become visible through the armed show (at once for a window without an in).
        if (armed) owner->textManager->hidePopupTexts();
    } else if (window) {
        window->updateScene();
    }
}

void MydataRowPopup::update()
{
    // Buttons are layers of their own and do not move with the window, so they are put back on its
    // markers each frame.
    if (kind != MydataRowScreen::kPopupSaving) {
        placeButtons();
    } else if (!closing) {
        // Stops at 0xFFFF so that the count cannot wrap and fall below the limits again.
        if (frames < 0xFFFF) ++frames;
        if (!saveHanded) saveHanded = handToWriter() ? 1 : 0;
        // A store that has not been accepted yet counts as pending, otherwise an idle writer would
        // look like a finished save.
        const bool pending = !saveHanded || saveWriterPending();
        // The minimum keeps the window readable when the writer is done almost at once.
        if (frames >= kSavingMinFrames && !pending) {
            // Nothing pending is not yet stored: a writer that failed on the way says so.
            saveFailed = saveWriterFailures() != failuresAtOpen && lastSaveFailed() ? 1 : 0;
            closeRequested = 1;
        } else if (frames >= kSavingMaxFrames) {
            // The window cannot wait for ever; the writer keeps its data and goes on, but
            // the player is not told it is saved.
            if (!saveTimedOut) std::fprintf(stderr, "my data: the save writer has not finished after %u frames\n", frames);
            saveTimedOut = 1;
            saveFailed = 1;
            ++saveTimeouts;
            closeRequested = 1;
        }
    }
    // All reasons to close meet here, and the closing test keeps the out animation from being
    // started twice.
    if (closeRequested && !closing) {
        beginClose();
        closeRequested = 0;
    }
}

// Deciding plays the button's press first, and the close request follows when that animation ends.
// Going back sets the cursor to -1 and requests the close directly, so the owner receives -1
// instead of a button. Presses are ignored while saving, and also once closing has begun, which
// keeps the answer from changing on the way out.
void MydataRowPopup::onButton(int32_t button, int32_t cursor)
{
    (void)cursor;
    if (kind == MydataRowScreen::kPopupSaving || closing) return;
    if (button == 0) {
        const int32_t focus = owner->cursor;
        if (focus < 0 || focus >= kButtons) return;
        popupPlay(buttons[focus], "press");
        Flitmark::LayerHandle pressed = buttons[focus];
        owner->requestLayerHandlePress(pressed, MydataRowScreen::kPressButton);
        soundPlaySe(kSoundDecide);
    } else if (button == 1) {
        owner->cursor = -1;
        closeRequested = 1;
        soundPlaySe(kSoundBack);
    }
}

// Only buttons that are lit play "off"; one that is already dark is left alone and does not repeat
// its animation.
bool MydataRowPopup::onCursorMoved(int32_t focus)
{
    owner->cursor = focus;
    for (int32_t b = 0; b < kButtons; ++b) {
        if (b == focus) popupPlay(buttons[b], "on");
        else if (mydataCurrentIsAny(buttons[b], kLitAnimations, kLitAnimationCount)) popupPlay(buttons[b], "off");
    }
    return true;
}

bool MydataRowPopup::onPressFinished(const char* layerName, uint8_t value)
{
    (void)layerName;
    if (value == MydataRowScreen::kPressButton) closeRequested = 1;
    if (value == MydataRowScreen::kPressWindowOut) {
        // The result is applied while kind and cursor still describe this popup, and the return to
        // the page comes after it.
        owner->applyPopupResult(kind, owner->cursor);
        owner->closePopupAndReturn();
    }
    return false;
}

void MydataRowPopup::beginClose()
{
    popupPlay(popupFindLayer(window, "window_popup_bg"), "out");
    const int32_t focus = owner->cursor;
    for (int32_t b = kButtonDecline; b <= kButtonConfirm; ++b) {
        // The button under the cursor leaves lit. After going back the cursor is -1, so the button
        // that still looks lit is taken, and its picture does not jump as the window closes.
        const bool chosen = focus == b || (focus < 0 && mydataCurrentIsAny(buttons[b], kLitOnly, 3));
        popupPlay(buttons[b], chosen ? "out_on" : "out_off");
    }
    popupPlay(buttons[kButtonOk], "out");
    owner->requestLayerPress(window, "window_popup_bg", MydataRowScreen::kPressWindowOut);
    if (owner->textManager) owner->textManager->hidePopupTexts();
    owner->state = MydataRowScreen::kStateEnter;
    closing = 1;
}

// Copies the position and scale of the window's markers to the buttons, which makes them follow
// and grow with its animation. A button whose marker or moving cast is missing stays where it is.
void MydataRowPopup::placeButtons()
{
    Flitmark::LayerHandle bg = popupFindLayer(window, "window_popup_bg");
    if (!bg) return;
    for (int32_t b = 0; b < kButtons; ++b) {
        if (!buttons[b]) continue;
        Flitmark::CastHandle target = bg->findCast(kButtonPositions[b]);
        Flitmark::CastHandle moved = buttons[b]->findCast("null_ok_button");
        if (!target || !moved) continue;
        float position[2], scale[2];
        popupCastWorldPosition(target, position);
        popupCastWorldScale(target, scale);
        flitSetCastPosition(moved, position[0], position[1]);
        setCastScale(moved, scale[0], scale[1]);
    }
}

// Covers both ways of storing. A writer that does not exist has nothing pending.
bool MydataRowPopup::saveWriterPending()
{
    if (const ExtSaveDataUtility* utility = ExtSaveDataUtility::instance())
        if (utility->busy() || utility->storePending()) return true;
    const SaveFileWriter* writer = PlayerSaveFile::writer();
    return writer && writer->pending();
}

// The sum over both writers has meaning only in comparison with failuresAtOpen: a count of 2 at
// opening and 3 later means one failure during this save.
uint32_t MydataRowPopup::saveWriterFailures()
{
    uint32_t failures = 0;
    if (const ExtSaveDataUtility* utility = ExtSaveDataUtility::instance())
        if (const SaveFileWriter* library = utility->libraryWriter()) failures += library->failedCount();
    if (const SaveFileWriter* player = PlayerSaveFile::writer()) failures += player->failedCount();
    return failures;
}

// One writer whose latest store failed is enough, even if the other succeeded.
bool MydataRowPopup::lastSaveFailed()
{
    if (const ExtSaveDataUtility* utility = ExtSaveDataUtility::instance())
        if (const SaveFileWriter* library = utility->libraryWriter())
            if (library->lastStoreFailed()) return true;
    const SaveFileWriter* player = PlayerSaveFile::writer();
    return player && player->lastStoreFailed();
}

// True means that nothing more has to be handed over, either because a writer has the data or
// because there is no player to store. False comes from a refused store and makes update call this
// again.
bool MydataRowPopup::handToWriter()
{
    if (ExtSaveDataUtility::instance()) {
        saveDataCommit();
        return true;
    }
    // Without a local player there is nothing to store.
    return playerTable.entries[0].userId == 0 || PlayerSaveFile::store();
}
