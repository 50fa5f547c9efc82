/*
 * Runs an error screen with a message panel and a single OK button. The constructor loads the
 * layout, starts the opening animations and binds the cursor. From then on the screen is steered
 * from outside: showMessage fills the panel, setOkEnabled opens or shuts the input, and a decide
 * raises okPressed, while areScenesIdle and isOkPressEnded tell when animations are over.
 */
#include "menu/ErrorBase.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/LayoutHolder.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/FileArchive.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

struct ErrorLayout {
    const char* archive;
    const char* scene;
};
// By layout kind: the multi-player error panel and the online one.
constexpr ErrorLayout kLayouts[2] = {
    {"common/minnade_error.narc", "minnade_error"},
    {"common/internet_error.narc", "internet_error"},
};
constexpr const char* kBackgroundArchive = "common/menu_bg.narc";
constexpr int32_t kBackgroundDrawKind = 2;
constexpr uint16_t kWhite555 = 0x7FFF;
constexpr uint8_t kSceneDrawLayer = 40;
constexpr int32_t kSeGroupRequest = 1;  // group 2
constexpr const char* kOkDecor[4] = {"ok_button_shadow", "ok_button_outline", "ok_button_panel", "ok_button_logo"};

// All four targets are negative, so the cursor cannot leave the only item.
constexpr CursorTableEntry kOkCell[1] = {{"ok_button", -1, -1, -1, -1, 0, 0, 0, 0, 0}};
constexpr CursorTable kOkTable = {kOkCell, 1};

} // namespace

ErrorBase::ErrorBase(TaskBase* parent) : OutgameTask(parent)
{
    const uint32_t background = fileOpenArchive(kBackgroundArchive, 0, true);
    if (background != kArchiveHandleNone) {
        menuBackground = layoutHolderCreate(this, background, kBackgroundDrawKind);
        // This handle is closed as soon as the holder has been made, while the panel's archive
        // stays open until the destructor.
        fileCloseArchive(background);
    }
    gfxSetClearColor555(0, kWhite555);

    // layoutKind has to be 0 or 1 by now, as it indexes the two layouts directly.
    const ErrorLayout& layout = kLayouts[layoutKind];
    const uint32_t opened = fileOpenArchive(layout.archive, 0, true);
    archive = static_cast<int32_t>(opened);
    if (opened != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, opened, 0, 1);
        scenePlayer = new FlitmarkScenePlayer(this, project, layout.scene);
        // Clears this one bit and keeps the player's other flags.
        scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        scenePlayer->layer = kSceneDrawLayer;
        scenePlayer->mode = 0;
        scenePlayer->setVisible(false);
    }
    playLayerAnimation(0, "tuushin_panel", "in");
    playLayerAnimation(0, "ok_button", "in");

    soundLoadSeGroup(kSeGroupRequest);
    soundPlayBgm(kBgmMenu);

    text = new MessageManager(this, 1, 0);
    setCursorTable(&kOkTable);
    bindScene(layout.scene);
    state = kStateFadeInThenInput;
}

ErrorBase::~ErrorBase()
{
    layoutHolderDestroy(menuBackground);
    menuBackground = nullptr;
    if (static_cast<uint32_t>(archive) != kArchiveHandleNone) fileCloseArchive(static_cast<uint32_t>(archive));
    archive = -1;
}

bool ErrorBase::layerDone(const char* layerName) const
{
    Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, layerName);
    // A layer that is not found counts as done, so waiting for it cannot go on forever.
    return !layer || menuLayerPlayDone(*layer);
}

bool ErrorBase::areScenesIdle() const { return layerDone("tuushin_panel") && layerDone("ok_button"); }

void ErrorBase::showMessage(int32_t id)
{
    Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, "tuushin_panel");
    Flitmark::CastHandle cast = panel ? panel->findCast("tuushin_panel_sysfont") : Flitmark::CastHandle();
    menuTextPutMessage(text, cast, 0, 0, id);
}

void ErrorBase::setOkEnabled(bool on)
{
    okEnabled = on ? 1 : 0;
    inputLock = on ? 0 : 1;
    Flitmark::LayerHandle button = popupFindLayer(scenePlayer, "ok_button");
    if (!on) {
        // Turning OK off hides the button and returns, leaving the screen's state and stored
        // presses alone.
        if (button) button->setHidden(true);
        return;
    }
    // Presses stored while OK was off are dropped; otherwise an old one could count as soon as
    // input opens.
    decided = backPressed = key2Pressed = key3Pressed = 0;
    pointerPressCode = pointerCode = 0;
    state = kStateInput;
    if (button) button->setHidden(false);
    popupPlayUnlessCurrent(button, "in");
}

void ErrorBase::setOkDecor(bool visible)
{
    Flitmark::LayerHandle button = popupFindLayer(scenePlayer, "ok_button");
    if (!button) return;
    // Only these four parts change, not the layer itself, and a part that is not found is skipped.
    for (const char* name : kOkDecor)
        if (Flitmark::CastHandle cast = button->findCast(name)) cast->setHidden(!visible);
}

// Looks at whatever the button is playing, so it can also be true once "in" has ended. okPressed
// tells whether a press was taken at all.
bool ErrorBase::isOkPressEnded() const { return layerDone("ok_button"); }

void ErrorBase::onDecide(int32_t)
{
    // The base enters its decided state on every decide: the screen stays in its input
    // state, and a decide while OK is off does nothing at all.
    state = kStateInput;
    if (!okEnabled) return;
    soundPlaySe(kSeDecide);
    Flitmark::LayerHandle button = popupFindLayer(scenePlayer, "ok_button");
    popupPlayUnlessCurrent(button, "press");
    // Raised while the press animation may still be running; nothing is closed here.
    okPressed = 1;
}
