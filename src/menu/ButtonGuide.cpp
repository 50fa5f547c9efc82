/*
 * Builds the bar from its layout archive and then drives it by name: the helpers look a layer or
 * cast up at each call and do nothing when it is missing. Fields such as caption, panelsHidden and
 * keysShown remember what was last applied, so a repeated request returns early, and the
 * constructor gives them values that let the first request through. The name's text depends on
 * another task, so ownerTask is checked before that text is used. A bar from create() has to end
 * in destroy(), and update() has to run once a frame.
 */
#include "menu/ButtonGuide.h"

#include <cstring>
#include <new>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "menu/CommonButtonDelegateProtocol.h"
#include "menu/PlayerChangeTask.h"
#include "runtime/Input.h"
#include "runtime/Memory.h"
#include "runtime/PlayerTable.h"
#include "runtime/ResDatPrefetch.h"
#include "runtime/UserIdTable.h"

namespace {

const LayoutDesc kButtonLayout = {0, "common/button.narc", "common/button.narc", 0, 1, {0, 1}, nullptr};

// The caption id is the index, so entries cannot be reordered, and the table has to keep
// kCaptionCount entries. Entry 27 is null because setGuide() hides the layer for that id and
// returns before reading the table. Ids 0 and 25 share one animation.
const char* const kCaptionAnimations[ButtonGuide::kCaptionCount] = {
    "hint_return_decision",
    "return_decision",
    "reset_return_decision",
    "controls_return_decision",
    "help_return_decision",
    "fav_return_decision",
    "decision",
    "chapter_return_decision",
    "voice_alldecision_return_decision",
    "profile_invite",
    "skip_autoplay_proceed",
    "skip_autoplaycancel_proceed",
    "alldecision_return_decision",
    "voice_return_decision",
    "voice_decision",
    "return_decision_01",
    "decision_01",
    "return",
    "profile_return_decision",
    "roommake_return_decision",
    "callfriend_profile_return_decision",
    "kick_return_decision",
    "kick_callfriend_profile_return_decision",
    "clubmake_clubsearch_return_decision",
    "submission_profile_return_decision",
    "hint_return_decision",
    "nothing",
    nullptr,
    "random_voice_alldecision_return_decision",
    "random_alldecision_return_decision",
    "random_voice_return_decision",
    "random_voice_decision",
    "random_return_decision_01",
    "random_decision_01",
    "random_tournament_select",
    "tournament_result",
    "tournament_end",
    "hint_decision",
};

const char* const kPanelLayers[ButtonGuide::kPanels] = {"controller_1p", "controller_2p", "controller_3p",
                                                        "controller_4p"};
constexpr uint8_t kNameDrawLayer = 79;
constexpr float kNameLineSpacing = 0.0f;

} // namespace

void buttonGuideCopyName(char16_t* out, const char16_t* name)
{
    int n = 0;
    // The limit keeps one unit for the terminator: of a plain 20-unit name 17 are copied and
    // out[17] becomes the zero. Dropped codes do not count towards the 17, and a null name gives
    // an empty string.
    for (; name && *name && n < ButtonGuide::kNameUnits - 1; ++name) {
        // Codes of the writer's control range would steer the text instead of showing.
        if (*name >= 0xF800 && *name <= 0xF8FF) continue;
        out[n++] = *name;
    }
    out[n] = 0;
}

const char* ButtonGuide::captionAnimation(uint8_t id) { return id < kCaptionCount ? kCaptionAnimations[id] : nullptr; }

ButtonGuide* ButtonGuide::create(TaskBase* owner, uint8_t hidePanels)
{
    // The object is placed in memAlloc() memory, so destroy() calls the destructor by hand and
    // then memFree(); a plain delete would not match.
    void* memory = memAlloc(sizeof(ButtonGuide), 32, alignof(ButtonGuide), 0);
    return memory ? new (memory) ButtonGuide(owner, hidePanels) : nullptr;
}

void ButtonGuide::prefetch(ResDatPrefetch& reads)
{
    reads.addMember(kButtonLayout.archive, static_cast<uint16_t>(kButtonLayout.projectEntry));
    reads.addMember(kButtonLayout.archive, static_cast<uint16_t>(kButtonLayout.textureEntry));
}

void ButtonGuide::destroy(ButtonGuide* guide)
{
    if (!guide) return;
    guide->changeTask.reset();
    guide->ownerTask.reset();
    guide->pressCount = 0;
    guide->release();
    guide->~ButtonGuide();
    memFree(guide);
}

ButtonGuide::ButtonGuide(TaskBase* owner, uint8_t hidePanels) : panelsHidden(hidePanels)
{
    createFromFiles(owner, kDrawKindFront, &kButtonLayout);
    // The caption field starts at 38, which no valid id equals, so id 0 passes the "already shown"
    // test.
    setGuide(0);
    followInputDevice();
    // Storing the opposite value makes the next call see a change. With hidePanels 0 the field
    // becomes 1, and the call then shows the panels and the highlight; with equal values it would
    // return at once and leave the layout as it was loaded.
    panelsHidden = hidePanels ? 0 : 1;
    setControllerPanelsHidden(hidePanels);
    // The panels start in their "off" pose without animating into it.
    for (const char* panel : kPanelLayers) playUnlessCurrent(panel, "off", true);
}

void ButtonGuide::setLayerHidden(const char* layerName, bool hidden)
{
    if (!scenePlayer) return;
    Flitmark::LayerHandle layer = scenePlayer->findLayer(layerName);
    if (layer) layer->setHidden(hidden);
}

void ButtonGuide::setPanelCastHidden(const char* castName, bool hidden)
{
    if (!scenePlayer) return;
    Flitmark::LayerHandle layer = scenePlayer->findLayer(kPanelLayers[0]);
    if (!layer) return;
    Flitmark::CastHandle cast = layer->findCast(castName);
    if (cast) cast->setHidden(hidden ? 1u : 0u);
}

void ButtonGuide::playUnlessCurrent(const char* layerName, const char* animation, bool toEnd)
{
    if (!scenePlayer) return;
    Flitmark::LayerHandle layer = scenePlayer->findLayer(layerName);
    if (!layer) return;
    const char* current = layer->getCurrentAnimationName();
    // An animation that is already current is not started again, so a caller may ask for it every
    // frame. A negative id is skipped, because the cast to unsigned would turn it into a huge one.
    if (!current || std::strcmp(current, animation) != 0) {
        const int32_t id = layer->getAnimationId(animation);
        if (id >= 0) layer->playAnimationById(static_cast<uint32_t>(id));
    }
    // This jump is made even when the animation was already current.
    if (toEnd) layer->setFrame(layer->endFrame());
}

void ButtonGuide::setGuide(uint8_t id)
{
    if (id == caption || id >= kCaptionCount) return;
    caption = id;
    if (id == kCaptionHidden) {
        setLayerHidden("menu", true);
        return;
    }
    if (!scenePlayer) return;
    Flitmark::LayerHandle layer = scenePlayer->findLayer("menu");
    if (!layer) return;
    // A previous caption 27 leaves the layer hidden, so each visible caption has to show it again.
    layer->setHidden(false);
    const int32_t animation = layer->getAnimationId(kCaptionAnimations[id]);
    if (animation >= 0) layer->playAnimationById(static_cast<uint32_t>(animation));
}

void ButtonGuide::setWhiteBoxVisible(uint8_t visible) { setLayerHidden("white_box", visible == 0); }

void ButtonGuide::setControllerPanelsHidden(uint8_t hidden)
{
    if (hidden == panelsHidden) return;
    for (const char* panel : kPanelLayers) setLayerHidden(panel, hidden != 0);
    setActiveUserHighlight(hidden ? 0 : 1);
    panelsHidden = hidden;
}

void ButtonGuide::hideControllerPanels()
{
    for (const char* panel : kPanelLayers) setLayerHidden(panel, true);
}

void ButtonGuide::updateControllerPanels()
{
    if (pendingMaskMode) {
        // Only this mode compares the masks and stops early. In the other mode shownMask is used
        // as it stands, and playUnlessCurrent() keeps the repeated calls from restarting anything.
        if (pendingMask == shownMask) return;
        shownMask = pendingMask;
    }
    // Controllers count from bit 1 but panels from index 0. A mask of 0x06 turns controller_1p and
    // controller_2p "on" and the other two "off"; bit 0 is not read.
    for (int i = 1; i <= kPanels; ++i)
        playUnlessCurrent(kPanelLayers[i - 1], (shownMask & (1u << i)) ? "on" : "off", false);
}

void ButtonGuide::setActiveUserHighlight(uint8_t on)
{
    // The name's text manager belongs to the task that showed it; once that task is gone
    // the name must not be touched again.
    if (userName.text && !ownerTask.get()) {
        // The pointer is dropped before clear(), so clear() finds no text there to work on.
        // Resetting userNameShown lets showUserName() build the name again for a new owner.
        userName.text = nullptr;
        userName.clear();
        userNameShown = 0;
    }
    // Only the value 1 shows the name; any other value hides it.
    const bool show = on == 1;
    userName.visible = show ? 1 : 0;
    if (userName.text) {
        userName.text->visible = show;
        if (userName.text->writer()) userName.text->writer()->setVisible(show);
    }
    setPanelCastHidden("blue_panel_name", !show);
    setPanelCastHidden("activeuser", !show);
}

void ButtonGuide::showUserName(TaskBase* owner)
{
    // This has to come before the userNameShown test. It drops a name whose task has gone and
    // resets the flag, so the code below can build a new one.
    setActiveUserHighlight(1);
    if (userNameShown) return;
    // The early returns from here on leave userNameShown at 0, so a later call tries again.
    if (!userIdTable || !userIdTable->service()) return;
    uint64_t user = 0;
    if (userIdTable->service()->getPrimaryUser(&user) != 0 || user == 0) return;
    if (!userIdTable->find(user)) return;
    if (!scenePlayer) return;
    Flitmark::LayerHandle panel = scenePlayer->findLayer(kPanelLayers[0]);
    if (!panel || !panel->findCast("txt_1p_name")) return;
    userName.attach(panel, "txt_1p_name", 0);

    const char16_t* name = nullptr;
    // A user without an entry leaves the name null. That becomes an empty text, which still counts
    // as shown.
    for (const PlayerTableEntry& entry : playerTable.entries)
        if (entry.userId == user) {
            name = entry.firstName;
            break;
        }
    buttonGuideCopyName(userNameText, name);
    userName.setString(owner, userNameText, kNameLineSpacing, 1);
    userName.drawLayer = kNameDrawLayer;
    if (userName.text) {
        userName.text->layer = kNameDrawLayer;
        if (userName.text->writer()) userName.text->writer()->layer = kNameDrawLayer;
    }
    userNameShown = 1;
    ownerTask.set(owner);
}

void ButtonGuide::hideChangeButton() { setPanelCastHidden("change_btn", true); }

void ButtonGuide::setChangeTask(PlayerChangeTask* task) { changeTask.set(task); }

void ButtonGuide::dismissChangeButton()
{
    TaskBase* task = changeTask.get();
    if (!task) return;
    // Only a PlayerChangeTask is ever stored in the handle (setChangeTask).
    static_cast<PlayerChangeTask*>(task)->dismissed = 1;
    hideChangeButton();
}

int32_t ButtonGuide::setDelegateMode(int32_t mode)
{
    // The stored mode lies between 0 and 255, so -1 always differs from it and always runs the
    // reset. With no mode set the answer is 255, not -1.
    const int32_t previous = delegateMode;
    if (mode != previous) {
        if (mode == -1) {
            delegate = nullptr;
            hasDelegate = 0;
            pressCount = 0;
            delegateMode = kNoDelegate;
        } else {
            delegateMode = static_cast<uint8_t>(mode);
        }
    }
    return previous;
}

void ButtonGuide::detachDelegate(const CommonButtonDelegateProtocol* which)
{
    // A bar that now serves another delegate is left alone.
    if (which && delegate == which) setDelegateMode(-1);
}

void ButtonGuide::followInputDevice()
{
    const bool keys = Input::menuPlayerDevice() == Input::InputDevice::Keys;
    // The starting value 2 equals neither choice, so the first call goes on. The field is written
    // only after both casts were found; until then every update tries again.
    if (keysShown == (keys ? 1 : 0) || !scenePlayer) return;
    Flitmark::LayerHandle layer = scenePlayer->findLayer("menu");
    if (!layer) return;
    // Both casts follow every caption's animation; only the one of the device is seen.
    Flitmark::CastHandle pad = layer->findCast("caption");
    Flitmark::CastHandle board = layer->findCast("caption_keys");
    if (!pad || !board) return;
    pad->setHidden(keys ? 1u : 0u);
    board->setHidden(keys ? 0u : 1u);
    keysShown = keys ? 1 : 0;
}

void ButtonGuide::update()
{
    followInputDevice();
    // The owner task is tested before userName.update(), which would otherwise run with a text
    // whose task has gone.
    if (userName.text && !ownerTask.get()) {
        userName.text = nullptr;
        userName.clear();
        userNameShown = 0;
    }
    userName.update();
}
