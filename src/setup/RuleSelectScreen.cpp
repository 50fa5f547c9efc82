/*
 * Drives a rule select layout by layer name: its panels, logos, hint window and window texts.
 * Loading opens an archive, then builds the project and the scene player on it, and releaseScenes
 * undoes this in reverse. A cursor move runs in two steps: moveRulePanels starts the change
 * animations and sets settlePending, and settleRulePanels swaps them for loops once both have
 * ended. The dirty flags work in a similar way, keeping putWindowText writing until the window's
 * animation is over.
 */
#include "setup/RuleSelectScreen.h"

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/TextWriter.h"
#include "online/MatchSettings.h"
#include "runtime/SceneId.h"
#include "menu/ButtonGuide.h"
#include "menu/CursorTable.h"
#include "menu/MenuSequencerLink.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/SoundSystemXAudio2.h"
#include "setup/RuleResetRequest.h"

namespace {

constexpr const char* kRuleArchive = "menu/ruleselect.narc";
constexpr const char* kRuleScene = "ruleselect";

} // namespace

// Both tables are indexed by the Rule value, so their order must match the enum.
const char* const RuleSelectScreen::kPanels[2] = {"nubitwo_panel", "blaze_panel"};
const char* const RuleSelectScreen::kLogos[2] = {"slogo_nubitwo", "slogo_blaze"};

RuleSelectScreen::RuleSelectScreen(TaskBase* parent, MessageManager* const* managers) : MainMenuBaseTask(parent, managers) {}

void RuleSelectScreen::prepareMatch(int32_t sceneKind)
{
    matchSettings.sceneKind = sceneKind;
    matchSettings.matchKind = MatchKind::Ordinary;
    matchSettings.rule = 1;
    matchSettings.localSlot = 0;
    matchSettings.playerCount = 2;
    matchSettings.entryScreen = 1;
    uint16_t& second = matchSettings.entries[1].slotFlags;
    // Slot 1 is opened for every scene kind, to agree with the player count of 2. For single play
    // the computer field is masked out before 1 is put in; without that, an old field value of 2
    // would become 3.
    second &= static_cast<uint16_t>(~kSlotEmpty);
    // Single play: the second seat is the first computer opponent.
    if (sceneKind == SceneKind::Single)
        second = static_cast<uint16_t>((second & ~kSlotComputerMask) | (1u << kSlotComputerShift));
    ruleResetRequest = 1;
    for (float& depth : drawListDepth) depth = 0.0f;
}

void RuleSelectScreen::loadRuleScene(uint8_t drawLayer)
{
    const uint32_t rules = fileOpenArchive(kRuleArchive, 0, true);
    // The handle is stored before the test, so after a failed open releaseScenes finds the none
    // value and skips the close. The project and player then stay unmade.
    archive = static_cast<int32_t>(rules);
    if (rules == kArchiveHandleNone) return;
    project = new ResFlitmarkProject(this, rules, 0, 1);
    scenePlayer = new FlitmarkScenePlayer(this, project, kRuleScene);
    scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
    scenePlayer->layer = drawLayer;
    scenePlayer->mode = 0;
    scenePlayer->setVisible(true);
    bindScene(kRuleScene);
}

void RuleSelectScreen::loadStyleProject(const char* archivePath)
{
    const uint32_t style = fileOpenArchive(archivePath, 0, true);
    styleArchive = static_cast<int32_t>(style);
    if (style != kArchiveHandleNone) styleProject = new ResFlitmarkProject(this, style, 0, 1);
}

void RuleSelectScreen::nameItems(const CursorTable& table)
{
    // The array holds only pointers to the table's names, so those strings must outlive it. If the
    // allocation fails, layerCount keeps its earlier value.
    layerNames = static_cast<const char**>(memAlloc(sizeof(const char*) * table.count, 32, alignof(const char*), 0));
    if (!layerNames) return;
    for (int32_t i = 0; i < table.count; ++i) layerNames[i] = table.entries[i].layerName;
    layerCount = table.count;
}

void RuleSelectScreen::releaseScenes()
{
    // The player goes before the project it was built on, and the archives close last. Resetting
    // each pointer and handle makes a second call do nothing.
    delete scenePlayer;
    scenePlayer = nullptr;
    delete project;
    project = nullptr;
    // A style dialog's player holds the project's layout itself, so it may go later.
    delete styleProject;
    styleProject = nullptr;
    if (static_cast<uint32_t>(archive) != kArchiveHandleNone) fileCloseArchive(static_cast<uint32_t>(archive));
    archive = -1;
    if (static_cast<uint32_t>(styleArchive) != kArchiveHandleNone) fileCloseArchive(static_cast<uint32_t>(styleArchive));
    styleArchive = -1;
}

ButtonGuide* RuleSelectScreen::guideBar() { return menuSequencer ? menuSequencer->buttonGuide() : nullptr; }

void RuleSelectScreen::setLayerHidden(FlitmarkScenePlayer* player, const char* layerName, bool hidden)
{
    if (Flitmark::LayerHandle layer = popupFindLayer(player, layerName)) layer->setHidden(hidden);
}

void RuleSelectScreen::playPanel(int32_t panel, const char* animation)
{
    // The cursor can be passed in directly: a value outside the two rules, such as 2, plays
    // nothing instead of reading past kPanels.
    if (panel == kRuleClassic || panel == kRuleBlaze) playLayerAnimation(lockValue, kPanels[panel], animation);
}

bool RuleSelectScreen::layerDone(const char* layerName) const
{
    Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, layerName);
    // A layer that is not found counts as done, so waiting on it cannot hold the screen up.
    return !layer || menuLayerPlayDone(*layer);
}

bool RuleSelectScreen::panelsOpened() const
{
    for (const char* name : kPanels) {
        Flitmark::LayerHandle panel = popupFindLayer(scenePlayer, name);
        if (panel && !panel->loop && !menuLayerPlayDone(*panel)) return false;
    }
    return true;
}

bool RuleSelectScreen::settleRulePanels()
{
    // Both panels must have ended, since starting a loop earlier would cut off the other's change.
    // Clearing the flag below makes the loops start once per move.
    if (!settlePending || !layerDone(kPanels[0]) || !layerDone(kPanels[1])) return false;
    playPanel(prevCursor, "loop_off");
    playPanel(cursor, "loop_on");
    settlePending = 0;
    return true;
}

void RuleSelectScreen::moveRulePanels()
{
    // Expects prevCursor and cursor to be updated already. Moving from 0 to 1 plays "off" on panel
    // 0 and "on" on panel 1; settleRulePanels later gives them "loop_off" and "loop_on".
    soundPlaySe(kSeCursor);
    cursorMoved = 0;
    playPanel(prevCursor, "off");
    playPanel(cursor, "on");
    settlePending = 1;
    messageDirty = 1;
    showRuleLogo(cursor);
}

void RuleSelectScreen::openRuleHint(int32_t rule)
{
    soundPlaySe(kSeDecide);
    if (scenePlayer) scenePlayer->applyLayerAnimationPose("window_hint", rule == kRuleClassic ? "typ_nubitwo" : "typ_blaze");
    if (Flitmark::LayerHandle hint = popupFindLayer(scenePlayer, "window_hint")) hint->setHidden(false);
    playLayerAnimation(lockValue, "window_hint", "in");
    if (Flitmark::LayerHandle hint = popupFindLayer(scenePlayer, "window_hint")) {
        popupSetImageCell(hint->findCast("hint_logo"), rule);
        popupSetImageCell(hint->findCast("hint_picter"), rule);
    }
    // Saved before enterHintState, because the derived screen may change its cursor there.
    rememberedRule = rule;
    rememberedPrevCursor = prevCursor;
    enterHintState();
    hintOpen = 1;
    messageDirty = hintDirty = 1;
    // Input already noted this frame is dropped, so it does not carry over into the hint state.
    key2Pressed = key3Pressed = cursorMoved = 0;
}

void RuleSelectScreen::showRuleLogo(int32_t rule)
{
    // A value that is neither rule hides both logos and starts no animation.
    for (int32_t i = 0; i < 2; ++i)
        if (Flitmark::LayerHandle logo = popupFindLayer(scenePlayer, kLogos[i])) logo->setHidden(i != rule);
    if (rule == kRuleClassic || rule == kRuleBlaze) playLayerAnimation(lockValue, kLogos[rule], "in");
}

void RuleSelectScreen::putWindowText(uint8_t* dirty, const char* layerName, const char* castName,
                                     MessageManager* manager, float* offset, uint8_t* offsetKnown, int32_t message,
                                     bool shown)
{
    if (!*dirty) return;
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, layerName);
    // The flag drops before the text is written, so the call that finds the animation ended still
    // puts the text once more, at the window's final position. A missing window also clears it,
    // which stops further attempts.
    if (!window || menuLayerPlayDone(*window)) *dirty = 0;
    if (!manager) return;
    if (!shown) {
        // Dropping the message empties the writer too: a closed hint takes its text with it.
        manager->setMessageText(nullptr, nullptr);
        return;
    }
    manager->layer = kTextDrawLayer;
    // The window's manager is shared by the sequence's screens: the text starts with no
    // shadow, whatever an earlier text left (the put resets the writer with this colour).
    if (TextWriter* writer = manager->writer()) writer->shadowColor = 0;
    Flitmark::CastHandle cast = window ? window->findCast(castName) : Flitmark::CastHandle();
    // The box offset is measured once, on the first call that finds the cast, and reused from the
    // caller's storage while offsetKnown stays set.
    if (!*offsetKnown && cast) {
        Flitmark::CastHandle measured = cast;  // the measure lets go of the handle it gets
        menuCastBoxOffset(offset, measured);
        *offsetKnown = 1;
    }
    menuTextPutMessage(manager, cast, 0, 0, message, offset);
    manager->typeText();
    manager->visible = true;
}
