/*
 * Shows one to four player buttons and passes the decided one to the online services. Opening
 * fixes the button count and starts "in"; when that has ended, the buttons loop and the names
 * appear; closing clears the names and starts "out". The locator layer belonging to the button
 * count supplies the positions, which update copies to the buttons on each frame while
 * relayoutPending is set.
 */
#include "menu/ProfilePopup.h"

#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/MessageManager.h"
#include "menu/ButtonGuide.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "menu/PopupOnlineServices.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kButtonLayer = "profile_button";
constexpr const char* kLocatorLayers[ProfilePopup::kButtons] = {"pos_profile_button_01", "pos_profile_button_02",
                                                                "pos_profile_button_03", "pos_profile_button_04"};
constexpr const char* kPhases[3] = {"in", "loop", "out"};
constexpr const char* kPhasesOn[3] = {"in_on", "loop_on", "out_on"};
constexpr const char* kPhasesOff[3] = {"in_off", "loop_off", "out_off"};
constexpr int32_t kSoundDecide = 72;
constexpr int32_t kSoundBack = 73;
constexpr int32_t kSoundCursor = 75;
constexpr uint8_t kNameDrawLayer = 1;

// The column does not wrap: the first and last cells lead nowhere on their outer side. It has four
// cells whatever the player count, and setCursor refuses those past buttonCount.
const CursorTableEntry kColumn[] = {
    {"profile_button_1", -1, 1, -1, -1, 0, 0, 0, 0, 0},
    {"profile_button_2", 0, 2, -1, -1, 0, 0, 0, 0, 0},
    {"profile_button_3", 1, 3, -1, -1, 0, 0, 0, 0, 0},
    {"profile_button_4", 2, -1, -1, -1, 0, 0, 0, 0, 0},
};
const CursorTable kColumnTable = {kColumn, 4};

// Play an animation: from its start for "in" and "out", only when not current for "loop".
void playPhase(const Flitmark::LayerHandle& layer, int32_t phase, const char* animation)
{
    if (phase == 1)
        popupPlayUnlessCurrent(layer, animation);
    else
        popupPlay(layer, animation);
}

} // namespace

ProfilePopup::ProfilePopup(TaskBase* ownerTask, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode)
    : PopupController(player, &kColumnTable, unused, true), owner(ownerTask), kickMode(messageCode != 0 ? 1 : 0)
{
    // The raw owner pointer cannot tell whether the task still exists; the destructor asks this
    // handle instead.
    ownerHandle_.set(ownerTask);
    buttonCopies = new InternetFlitmarkExt(1);
    buttonCopies->addList(scenePlayer, kButtonLayer, kButtons, nullptr);
    for (int i = 0; i < kButtons; ++i) {
        buttons[i] = buttonCopies->getLayer(kButtonLayer, i);
        // The copies stay hidden until playButtons shows as many as there are buttons in use.
        if (buttons[i]) buttons[i]->setHidden(true);
    }
    results[0] = 0;
    results[1] = 1;
    resultCount = 2;
}

ProfilePopup::~ProfilePopup()
{
    // The name texts are tasks under the owner and point at this popup's strings.
    const bool ownerAlive = ownerHandle_.get() != nullptr;
    for (SystemTextControl& name : names) {
        // When the owner is already gone, its text tasks must not be touched, so only the pointer
        // is dropped.
        if (ownerAlive && name.text) {
            name.clear();
            TaskBase::kill(name.text);
        }
        name.text = nullptr;
    }
    // The handles let go of the button layers before the object that supplied them is deleted; the
    // layout is released last.
    for (Flitmark::LayerHandle& button : buttons) button.release();
    delete buttonCopies;
    buttonCopies = nullptr;
    releaseLayout(this);
}

void ProfilePopup::playButtons(int32_t phase)
{
    for (int k = 0; k < kButtons; ++k) {
        Flitmark::LayerHandle locator = popupFindLayer(scenePlayer, kLocatorLayers[k]);
        if (!locator) continue;
        // There is one locator layer per button count, not per button: with three buttons only
        // "pos_profile_button_03" is shown and played.
        if (k + 1 != buttonCount) {
            locator->setHidden(true);
            continue;
        }
        locator->setHidden(false);
        playPhase(locator, phase, kPhases[phase]);
        if (phase != 1) startAnimation(locator, phase == 0 ? kActionOpened : kActionClosed);
    }
    for (int j = 0; j < kButtons; ++j) {
        if (!buttons[j]) continue;
        buttons[j]->setHidden(j >= buttonCount);
        if (j < buttonCount) playPhase(buttons[j], phase, j == selectedButton ? kPhasesOn[phase] : kPhasesOff[phase]);
    }
}

void ProfilePopup::placeButtons()
{
    // The index stays valid because buttonCount starts at 2 and onOpen sets it only to 1 to 4.
    Flitmark::LayerHandle locator = popupFindLayer(scenePlayer, kLocatorLayers[buttonCount - 1]);
    for (int i = 0; i < buttonCount; ++i) {
        // The casts inside a locator layer bear the same names as the layers, so entry i names the
        // target of button i.
        Flitmark::CastHandle target = flitFindCast(locator, kLocatorLayers[i]);
        Flitmark::CastHandle shadow = flitFindCast(buttons[i], "profile_button_shadow");
        if (!target || !shadow) continue;
        float position[2];
        popupCastWorldPosition(target, position);
        flitSetCastTransform(shadow, position, nullptr);
    }
}

void ProfilePopup::refreshNames()
{
    if (!namesShown()) return;
    PopupOnlineServices* services = popupOnlineServices();
    for (int i = 0; i < buttonCount; ++i) {
        char16_t raw[PopupOnlineServices::kNameUnits] = {};
        if (!services->playerName(i, raw)) {
            names[i].clear();
            continue;
        }
        // Names come from other players: no control codes, at most 17 units.
        raw[PopupOnlineServices::kNameUnits - 1] = 0;
        buttonGuideCopyName(nameTexts[i], raw);
        names[i].attach(buttons[i], "profile_button_panel_sysfont", 0);
        names[i].drawLayer = kNameDrawLayer;
        // The text is given the member buffer rather than raw, which is gone after this pass of
        // the loop.
        names[i].setString(owner, nameTexts[i], 0.0f, 1);
    }
}

void ProfilePopup::update()
{
    // The base step comes first because an ended animation can lead to onOpened, which changes the
    // flags tested below.
    PopupController::update();
    if (namesRefreshRequested()) {
        refreshNames();
        namesRefreshRequested() = 0;
    }
    for (int i = 0; i < buttonCount; ++i) names[i].update();
    if (relayoutPending) placeButtons();
}

void ProfilePopup::onOpen()
{
    selectedButton = 0;
    cursor = 0;
    const int32_t count = popupOnlineServices()->playerCount();
    // A count outside 1 to 4 shows all four buttons: 0, the offline answer, and 5 both give 4,
    // while 3 stays 3.
    buttonCount = count >= 1 && count <= kButtons ? count : kButtons;
    // The variant's pose, without changing what the window plays.
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "window_popup_bg");
    if (window) {
        // Id and frame are read before the variant's animation replaces them. Once popupApplyPose
        // has taken over its pose in zero time, both are put back and the window continues from
        // where it was.
        const int32_t current = window->getCurrentAnimationId();
        const float frame = window->frame();
        if (popupPlay(window, kickMode ? "typ_kick" : "typ_profile")) {
            popupApplyPose(scenePlayer);
            // A negative id means that the window had no animation to return to.
            if (current >= 0) window->playAnimationById(static_cast<uint32_t>(current));
            window->setFrame(frame);
        }
    }
    // This uses the count and the selection, so both must be set before it.
    playButtons(0);
    relayoutPending = 1;
}

void ProfilePopup::onOpened()
{
    playButtons(1);
    // refreshNames returns at once while this flag is clear, so it has to be set first.
    namesShown() = 1;
    refreshNames();
    Flitmark::CastHandle shadow = flitFindCast(buttons[0], "profile_button_shadow");
    float corner[2] = {};
    if (flitGetCastBounds(shadow, corner, nameBoxSize)) {
        menuCastBoxOffset(nameBoxOffset, shadow);
    }
    shadow.release();
    relayoutPending = 0;
}

void ProfilePopup::onClose()
{
    playButtons(2);
    for (SystemTextControl& name : names) {
        name.clear();
        name.params = TextCastParameter();
    }
    namesShown() = 0;
    // The buttons follow the locator through "out"; the flag then stays set until the next
    // onOpened.
    relayoutPending = 1;
}

void ProfilePopup::onAnimationEnd(int32_t action)
{
    if (action == 4 || action == 5) playButtons(1);
}

bool ProfilePopup::setCursor(int32_t at)
{
    if (popupOnlineServices()->authenticationBusy() || at < 0 || at >= buttonCount) return false;
    for (int i = 0; i < buttonCount; ++i) {
        if (i == at) {
            popupPlay(buttons[i], popupIsCurrent(buttons[i], "on") ? "loop_on" : "on");
        } else {
            // A button that was lit plays the change to "off"; one that was already dark goes
            // straight to its resting loop.
            const bool lit = popupIsCurrent(buttons[i], "on") || popupIsCurrent(buttons[i], "press") ||
                             popupIsCurrent(buttons[i], "loop_on") || popupIsCurrent(buttons[i], "in_on");
            popupPlay(buttons[i], lit ? "off" : "loop_off");
        }
    }
    soundPlaySe(kSoundCursor);
    return true;
}

void ProfilePopup::onButton(int32_t kind, int32_t at)
{
    // While authentication is busy the back button is ignored too, so it cannot close the popup
    // then.
    if (popupOnlineServices()->authenticationBusy()) return;
    if (kind == kButtonBack) {
        close();
        soundPlaySe(kSoundBack);
    } else if (kind == kButtonDecide && at >= 0 && at < buttonCount) {
        // The button index doubles as the player index given to the services. The popup stays open
        // after the decision.
        popupPlay(buttons[at], "press");
        if (kickMode)
            popupOnlineServices()->removePlayer(at);
        else
            popupOnlineServices()->showProfile(at);
        soundPlaySe(kSoundDecide);
    }
}
