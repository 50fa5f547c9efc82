/*
 * Lets the player choose a button layout in a single row and shows it on a picture of the
 * controller. The row value is the layout index plus 9, read from and written to the upper bits of
 * player 0's profile word. showPreview() starts the picture and updateTabAnimations() carries it
 * on step by step through previewStep, until the picture follows the row. hidePreview() takes it
 * away when the tab closes, playPreviewOut() when the screen is left.
 */
#include "mydata/MydataOption_KeyConfigTab.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/CursorTable.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataOptionTask.h"
#include "runtime/PlayerTable.h"
#include "runtime/ProfileKeyLayout.h"

namespace MydataOptionTab {

namespace {

uint32_t& keyProfileWord() { return playerTable.entries[0].game.profileFlags; }

constexpr MydataRow kTemplatesKey[] = {{MydataOption_TabBase::kLongRow, "pos_long_panel_key_0", 9, 17, 9}};
constexpr int32_t kLabelsKey[] = {0};
constexpr const char* kLabelPositionsKey[] = {"pos_base_pink_panel_key_0"};
constexpr int32_t kFirstLayoutHelp = 130;
constexpr int32_t kRowHelpKey[] = {kFirstLayoutHelp};
// Row 0 and OK 1; up from row 0 reaches 2, which leaves the rows.
constexpr CursorTableEntry kEntriesKey[] = {
    {"none", 2, 1, -1, -1, 0, 1, 0, 0, 29},
    {"none", 0, -1, -1, -1, 1, 0, 0, 0, 29},
};
constexpr CursorTable kCursorTableKey = {kEntriesKey, 2};
constexpr const char* kFrameLayersKey[] = {"setteing_panel", "optiontop_panel", "message_window", "index_option", "ok_panel"};
constexpr const char* kControllerCasts[] = {"contorol_pic", "btn_l", "btn_LR", "btn_r"};

} // namespace

const MydataRowTabSpec MydataOption_KeyConfigTab::kSpec = {
    1, 1, kTemplatesKey, kLabelsKey, kLabelPositionsKey, MydataOption_TabBase::kRowKinds, 2, &kCursorTableKey, kFrameLayersKey, 5, 153,
    kRowHelpKey};

// Ordered by stored layout index, which is the row value less 9: value 9 plays "normalA", value 12
// "arcadeB" and value 17 "katate". A change of order here would show the wrong layout without
// changing what is saved.
const char* const MydataOption_KeyConfigTab::kLayoutAnimations[] = {
    "normalA", "normalB", "arcadeA", "arcadeB", "tableA", "tableB", "expertA", "expertB", "katate"};

// The value is loaded first because playLayoutAnimation() picks the animation from row 0.
MydataOption_KeyConfigTab::MydataOption_KeyConfigTab(MydataOptionTask* owner_) : MydataOption_TabBase(owner_, &kSpec)
{
    loadValues();
    playLayoutAnimation();
}

const char* MydataOption_KeyConfigTab::layoutAnimation(int32_t value)
{
    return value >= kFirstValue && value <= kLastValue ? kLayoutAnimations[value - kFirstValue] : kLayoutAnimations[0];
}

void MydataOption_KeyConfigTab::loadValues()
{
    // A stored index above 8 reads as layout 0; it is written back only by a commit.
    rows[0].value = kFirstValue + profileKeyLayout(keyProfileWord());
}

void MydataOption_KeyConfigTab::storeValues()
{
    const int32_t layout = rows[0].value - kFirstValue;
    if (layout < 0 || layout >= kProfileKeyLayouts) return;
    // This compares all the bits from the shift up, not the cleaned index. A stored 12 is shown as
    // layout 0, but 12 differs from 0, so a commit replaces it with a valid index; an equal index
    // leaves the word untouched.
    if ((keyProfileWord() >> kProfileKeyLayoutShift) == static_cast<uint32_t>(layout)) return;
    keyProfileWord() = profileWithKeyLayout(keyProfileWord(), layout);
}

void MydataOption_KeyConfigTab::updateHelpText()
{
    if (owner->tabSelectMode || !helpEditing || owner->cursor == okRow) {
        MydataRowTab::updateHelpText();
        return;
    }
    const int32_t value = rows[0].value;
    showHelp(value >= kFirstValue && value <= kLastValue ? kFirstLayoutHelp + (value - kFirstValue) : -1);
}

// The mascot is put on the last frame of "in" and the scene updated once before "out" starts, so
// it leaves from its fully entered pose even if its entrance was still running. The controller
// parts stay at alpha 0 until step 2 of updateTabAnimations() starts the entrance, which keeps the
// set-up from being seen.
void MydataOption_KeyConfigTab::showPreview()
{
    FlitmarkScenePlayer* player = owner->mainPlayer();
    Flitmark::LayerHandle nubi = popupFindLayer(player, "nubi");
    popupPlay(nubi, "in");
    if (nubi) nubi->setFrame(nubi->endFrame());
    if (player) player->updateScene();
    popupPlay(nubi, "out");
    playLayoutAnimation();
    setControllerAlpha(0);
    previewStep = 1;
    mydataShowLayer(player, "control", true);
    mydataShowLayer(player, "control_list", true);
}

// Takes the place of the base class's mascot loop while this tab runs. Step 1 only lets one call
// pass, step 2 starts the entrance and restores the alpha, step 3 waits for it and step 4 follows
// the row. Once playPreviewOut() has set previewDone nothing runs here, so a layout animation
// cannot replace the exit.
void MydataOption_KeyConfigTab::updateTabAnimations()
{
    if (previewDone) return;
    FlitmarkScenePlayer* player = owner->mainPlayer();
    switch (previewStep) {
    case 1: previewStep = 2; break;
    case 2:
        previewStep = 3;
        popupPlay(popupFindLayer(player, "control"), "in");
        popupPlay(popupFindLayer(player, "control_list"), "next");
        setControllerAlpha(255);
        break;
    case 3: {
        Flitmark::LayerHandle control = popupFindLayer(player, "control");
        Flitmark::LayerHandle list = popupFindLayer(player, "control_list");
        // A missing layer counts as finished, otherwise the steps would stop here for good.
        if ((!control || menuLayerPlayDone(*control)) && (!list || menuLayerPlayDone(*list))) previewStep = 4;
        break;
    }
    // Runs on each call, yet an animation is started only when the row value has changed, as one
    // that is already current is left alone.
    case 4: playLayoutAnimation(); break;
    default: break;
    }
}

void MydataOption_KeyConfigTab::hidePreview()
{
    FlitmarkScenePlayer* player = owner->mainPlayer();
    Flitmark::LayerHandle control = popupFindLayer(player, "control");
    if (control) {
        // The state of the entrance must be read before "out" is played, because the layer then
        // reports the frames of the new animation. Stopped at frame 15 of 60, with an "out" of 40
        // frames, the exit starts at 40 * (1 - 15/60) = 30. The check on inEnd avoids a division
        // by zero.
        const bool entering = popupIsCurrent(control, "in") && !menuLayerPlayDone(*control);
        const float inFrame = control->frame();
        const float inEnd = control->endFrame();
        popupPlay(control, "out");
        // Leave from where the entrance stood: the mirrored frame of "out".
        if (entering && inEnd > 0.0f) control->setFrame(control->endFrame() * (1.0f - inFrame / inEnd));
    }
    mydataShowLayer(player, "control_list", false);
    popupPlay(popupFindLayer(player, "nubi"), "in");
}

void MydataOption_KeyConfigTab::playPreviewOut()
{
    FlitmarkScenePlayer* player = owner->mainPlayer();
    popupPlay(popupFindLayer(player, "control"), "out");
    Flitmark::LayerHandle list = popupFindLayer(player, "control_list");
    popupPlay(list, "out");
    mydataShowLayer(list, true);
    previewDone = 1;
}

// Without rows it falls back to value 9, the first layout.
void MydataOption_KeyConfigTab::playLayoutAnimation()
{
    FlitmarkScenePlayer* player = owner->mainPlayer();
    const char* animation = layoutAnimation(rowCount > 0 ? rows[0].value : kFirstValue);
    popupPlayUnlessCurrent(popupFindLayer(player, "control"), animation);
    popupPlayUnlessCurrent(popupFindLayer(player, "control_list"), animation);
}

void MydataOption_KeyConfigTab::setControllerAlpha(uint8_t alpha)
{
    Flitmark::LayerHandle control = popupFindLayer(owner->mainPlayer(), "control");
    if (!control) return;
    for (const char* cast : kControllerCasts) flitSetCastAlpha(control->findCast(cast), alpha);
}

} // namespace MydataOptionTab
