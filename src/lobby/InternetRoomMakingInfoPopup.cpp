/*
 * Drives the popup that sets two room options ahead of the room's own panels. The constructor
 * turns one template layer into two option buttons; the arrows stay hidden until onOpened plays
 * them in, and the end of that animation sets active, from which point update() handles left and
 * right. The highlight and the input come from the owner screen, whose cursor this popup shares.
 * OK waits for its press animation before closing, back closes at once, and onClosed copies the
 * values into the owner's block.
 */
#include "lobby/InternetRoomMakingInfoPopup.h"

#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "lobby/InternetRoomMakingTask.h"
#include "menu/CommonInput.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

// Up and down cycle through the two options and OK; left and right change values instead.
constexpr CursorTableEntry kOptionEntries[3] = {
    {"none", 2, 1, -1, -1, 0, 1, 0, 0, 29},
    {"none", 0, 2, -1, -1, 1, 1, 0, 0, 29},
    {"none", 1, 0, -1, -1, 0, 0, 0, 0, 29},
};
constexpr CursorTable kOptionTable = {kOptionEntries, 3};

constexpr const char* kOptionLayer = "roomoption_button";
constexpr const char* kArrowPlaces[2][2] = {{"pos_left_arrow1", "pos_right_arrow1"},
                                            {"pos_left_arrow2", "pos_right_arrow2"}};

// True while a layer is already unfocused, either looping or still coming in. setCursor and
// onButton ask this so that "off" does not restart a button whose state is not changing.
bool idleOff(const Flitmark::LayerHandle& layer)
{
    return popupIsCurrent(layer, "loop_off") || popupIsCurrent(layer, "in_off");
}

void moveCastTo(const Flitmark::LayerHandle& layer, const char* castName, const Flitmark::CastHandle& place)
{
    if (!layer || !place) return;
    // The scale is fixed at 1, so the cast takes the place's position but not its size.
    float position[2], scale[2] = {1.0f, 1.0f};
    popupCastWorldPosition(place, position);
    flitSetCastTransform(flitFindCast(layer, castName), position, scale);
}

} // namespace

InternetRoomMakingInfoPopup::InternetRoomMakingInfoPopup(InternetRoomMakingTask* screen, FlitmarkScenePlayer* player)
    : PopupController(player, &kOptionTable, 0, true), owner(screen)
{
    // Both buttons pick their picture by value from the same logo casts, so the ranges do not
    // overlap: 0 and 1 for the first, 2 to 5 for the second. The first starts at 1, which onClosed
    // reads as no key.
    options[0] = {"pos_roomoption_button1", kOptionLayer, 0, 1, 1};
    options[1] = {"pos_roomoption_button2", kOptionLayer, 2, 5, 2};
    buildOptionButtons();
    placeOptionButtons();
    showOptionValues();
    if (owner) owner->cursor = 0;
}

InternetRoomMakingInfoPopup::~InternetRoomMakingInfoPopup()
{
    for (Flitmark::LayerHandle& layer : optionLayers) layer.release();
    okButton.release();
    leftArrow.release();
    rightArrow.release();
}

void InternetRoomMakingInfoPopup::buildOptionButtons()
{
    optionCount = kOptions;
    Flitmark::LayerHandle source = popupFindLayer(scenePlayer, kOptionLayer);
    if (source) source->setHidden(true);
    for (int i = 0; i < kOptions; ++i) {
        if (source && scenePlayer) optionLayers[i] = scenePlayer->insertLayerCopy(source);
        if (!optionLayers[i]) continue;
        optionLayers[i]->setHidden(false);
        // The first option comes in focused, to match the owner's cursor, which the constructor
        // sets to 0.
        popupPlay(optionLayers[i], i == 0 ? "in_on" : "in_off");
    }
    leftArrow = popupFindLayer(scenePlayer, "left_arrow_button");
    rightArrow = popupFindLayer(scenePlayer, "right_arrow_button");
    if (leftArrow) leftArrow->setHidden(true);
    if (rightArrow) rightArrow->setHidden(true);
    okButton = popupFindLayer(scenePlayer, "hometown_ok_button");
    popupPlay(okButton, "in_off");
}

void InternetRoomMakingInfoPopup::placeOptionButtons()
{
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "window_popup_bg");
    for (int i = 0; i < kOptions; ++i)
        moveCastTo(optionLayers[i], options[i].castName, flitFindCast(window, options[i].positionName));
}

void InternetRoomMakingInfoPopup::showOptionValues()
{
    for (int i = 0; i < kOptions; ++i) {
        // The focused and unfocused logos get the same cell, so the value stays right through a
        // change of focus.
        popupSetImageCell(flitFindCast(optionLayers[i], "roomoption_button_logo_on"), options[i].value);
        popupSetImageCell(flitFindCast(optionLayers[i], "roomoption_button_logo_off"), options[i].value);
    }
}

Flitmark::LayerHandle InternetRoomMakingInfoPopup::item(int32_t position) const
{
    if (position >= 0 && position < kOptions) return optionLayers[position];
    return position == kOkItem ? okButton : Flitmark::LayerHandle();
}

void InternetRoomMakingInfoPopup::onOpened()
{
    for (Flitmark::LayerHandle* arrow : {&leftArrow, &rightArrow}) {
        if (!*arrow) continue;
        (*arrow)->setHidden(false);
        popupPlay(*arrow, "in");
    }
    placeArrows();
    // startAnimation is given a copy of the handle, so leftArrow stays set whatever becomes of the
    // argument. The end arrives in onAnimationEnd as kActionArrowsIn.
    Flitmark::LayerHandle waited = leftArrow;
    startAnimation(waited, kActionArrowsIn);
}

void InternetRoomMakingInfoPopup::onClosed()
{
    if (!owner) return;
    owner->block->keyRequired = options[0].value == 0 ? 1 : 0;
    const int32_t filter = options[1].value;
    // For example 4 becomes 3, while 2 falls outside the range and becomes 0; 1 is never written.
    owner->block->latencyFilter = filter >= 3 && filter <= 5 ? filter - 1 : 0;
}

void InternetRoomMakingInfoPopup::syncArrowLoop(Flitmark::LayerHandle& arrow, const Flitmark::LayerHandle& other)
{
    if (!arrow) return;
    // Returning to the loop at the other arrow's frame keeps the two moving in step after one has
    // been pressed.
    popupPlayUnlessCurrent(arrow, "loop");
    if (other) arrow->setFrame(other->frame());
}

void InternetRoomMakingInfoPopup::playOutAnimations()
{
    for (Flitmark::LayerHandle& layer : optionLayers) popupPlay(layer, "out_off");
    popupPlay(leftArrow, "out");
    popupPlay(rightArrow, "out");
    popupPlay(okButton, "out_on");
}

void InternetRoomMakingInfoPopup::onAnimationEnd(int32_t action)
{
    switch (action) {
    case kActionArrowsIn:
        // update() ignores left and right until this is set, so values cannot change while the
        // arrows are coming in.
        active = 1;
        if (owner) owner->inputEnabled = 1;
        syncArrowLoop(leftArrow, rightArrow);
        syncArrowLoop(rightArrow, leftArrow);
        break;
    case kActionLeftPressed: syncArrowLoop(leftArrow, rightArrow); break;
    case kActionRightPressed: syncArrowLoop(rightArrow, leftArrow); break;
    case kActionOkPressed:
        playOutAnimations();
        if (isOpen) close();
        break;
    default: break;
    }
}

bool InternetRoomMakingInfoPopup::setCursor(int32_t position)
{
    for (int32_t i = 0; i <= kOkItem; ++i) {
        Flitmark::LayerHandle layer = item(i);
        if (i == position)
            popupPlay(layer, "on");
        else if (!idleOff(layer))
            popupPlay(layer, "off");
    }
    soundPlaySe(kSeCursor);
    return true;
}

void InternetRoomMakingInfoPopup::onButton(int32_t kind, int32_t position)
{
    if (kind == kButtonBack) {
        // Set before close(), so the owner can tell a cancelled popup from a confirmed one when it
        // is told of the closing.
        if (owner) owner->optionsCancelled = 1;
        playOutAnimations();
        if (isOpen) close();
        soundPlaySe(kSeCancel);
    } else if (kind == kButtonDecide && position >= 0 && position < kOptions) {
        cursor = kOkItem;
        for (Flitmark::LayerHandle& layer : optionLayers)
            if (!idleOff(layer)) popupPlay(layer, "off");
        popupPlay(okButton, "on");
    } else if (kind == kButtonDecide && position == kOkItem) {
        popupPlay(okButton, "press");
        soundPlaySe(kSeDecide);
        Flitmark::LayerHandle waited = okButton;
        startAnimation(waited, kActionOkPressed);
    }
}

void InternetRoomMakingInfoPopup::update()
{
    PopupController::update();
    if (!active || !owner) return;
    // Shown before input is read, so a value stepped below appears on the next update.
    showOptionValues();
    for (int32_t i = 0; i <= kOkItem; ++i) {
        Flitmark::LayerHandle layer = item(i);
        // A button still playing its focus change is left to finish; the loop starts after that.
        if (!layer || !menuLayerPlayDone(*layer)) continue;
        popupPlayUnlessCurrent(layer, i == owner->cursor ? "on_loop" : "off_loop");
    }
    changeOptionValue();
    placeArrows();
}

void InternetRoomMakingInfoPopup::changeOptionValue()
{
    // Once back has been pressed the values stay as they are while the popup plays out.
    if (!owner || owner->optionsCancelled || !owner->input) return;
    int32_t direction = 0;
    if (owner->input->isTriggered(0, OutgameTask::kButtonRight))
        direction = 1;
    else if (owner->input->isTriggered(0, OutgameTask::kButtonLeft))
        direction = -1;
    if (direction == 0) return;
    const int32_t at = owner->cursor;
    if (at >= 0 && at < optionCount) {
        options[at].step(direction);
        Flitmark::LayerHandle arrow = direction < 0 ? leftArrow : rightArrow;
        popupPlay(arrow, direction < 0 ? "press_l" : "press_r");
        startAnimation(arrow, direction < 0 ? kActionLeftPressed : kActionRightPressed);
    }
    soundPlaySe(kSeCursor);
}

void InternetRoomMakingInfoPopup::placeArrows()
{
    const int32_t at = owner ? owner->cursor : 0;
    const bool onOption = at >= 0 && at < kOptions;
    if (leftArrow) leftArrow->setHidden(!onOption);
    if (rightArrow) rightArrow->setHidden(!onOption);
    // Past this point at is 0 or 1, as the index into kArrowPlaces requires.
    if (!onOption) return;
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "window_popup_bg");
    moveCastTo(leftArrow, "null_arrow_button", flitFindCast(window, kArrowPlaces[at][0]));
    moveCastTo(rightArrow, "null_arrow_button", flitFindCast(window, kArrowPlaces[at][1]));
}
