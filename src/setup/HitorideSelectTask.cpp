#include "setup/HitorideSelectTask.h"

#include <algorithm>

#include "online/ArcadePlayState.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "menu/ButtonGuide.h"
#include "menu/MenuResumeState.h"
#include "menu/MenuSequencerLink.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "setup/RuleResetRequest.h"

namespace {

constexpr const char* kStyleArchive = "arcade_select/hitoride/hitoride.narc";
constexpr const char* kStyleScene = "style_select01_popup";
constexpr uint8_t kRuleDrawLayer = 80;
constexpr uint8_t kStyleDrawLayer = 39;
constexpr uint8_t kGuideCaption = 37;
constexpr int32_t kScreenEndClassic = 10;
constexpr int32_t kScreenEndBlaze = 11;
constexpr int32_t kPresenceClassic = 3;
constexpr int32_t kPresenceBlaze = 4;
constexpr uint16_t kMaxCount16 = 0xFFFF;


// Left and right swap the two panels; up and down stay. The popup items (2, 3) and the hint
// window (4) keep the cursor where it is.
constexpr CursorTableEntry kItemEntries[HitorideSelectTask::kItems] = {
    {"nubitwo_panel", 0, 0, 1, 1, 0, 0, 0, 0, 0},
    {"blaze_panel", 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {"window_one_play", 2, 2, 3, 3, 0, 0, 0, 0, 0},
    {"window_kachnuki", 3, 3, 2, 2, 0, 0, 0, 0, 0},
    {"window_hint", 4, 4, 4, 4, 0, 0, 0, 0, 0},
};
constexpr CursorTable kItemTable = {kItemEntries, HitorideSelectTask::kItems};

// The system display's countdown is shown and down to 0 (no display: it never runs out).
bool countdownOver() { return vyn3SystemDisp && vyn3SystemDisp->isTimeUp(); }

// Play an animation and jump to its last frame, so that the layer rests in that pose.
void restAtEnd(FlitmarkScenePlayer* player, const char* layerName, const char* animation)
{
    Flitmark::LayerHandle layer = popupFindLayer(player, layerName);
    if (!layer || !popupPlay(layer, animation)) return;
    layer->setFrame(layer->endFrame());
    popupApplyPose(player);
}

uint16_t count16(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, kMaxCount16)); }

// The card player's records of one rule into the local player's network data and the play.
//
// Only while a bought play has lent the local player to its card or guest player are these
// that player's records. A single play begun from the main menu plays as the platform user,
// whose network data holds the rating and counts the league booked: the play's card record
// (the start values, or whatever the last lobby match left in it for its own rule) must not
// overwrite them, or the records page would show the start rating 2000 beside a booked match.
void copyCardRecords(uint16_t rating, uint32_t matches, uint32_t wins, uint32_t bestScore, uint32_t bestCount)
{
    if (PlayerSaveFile::localPlayerLent()) {
        PlayerSaveNet& net = playerTable.entries[0].net;
        net.rating = rating;
        net.ratedMatches = count16(matches);
        net.ratedWins = count16(wins);
        // Computed signed: a record with more wins than matches gives no losses, not a wrap.
        net.ratedLosses = count16(static_cast<int64_t>(matches) - static_cast<int64_t>(wins));
    }
    if (bestScore > arcadePlayState.saBestScore)
        arcadePlayState.saBestScore = std::min(bestScore, ArcadePlayState::kMaxScore);
    if (bestCount > arcadePlayState.saBestWins) arcadePlayState.saBestWins = std::min(bestCount, ArcadePlayState::kMaxWins);
}

} // namespace

HitorideSelectTask::HitorideSelectTask(TaskBase* parent, MessageManager* const* managers)
    : RuleSelectScreen(parent, managers)
{
    prepareMatch(SceneKind::Single);
    loadRuleScene(kRuleDrawLayer);
    loadStyleProject(kStyleArchive);
    if (styleProject) {
        stylePlayer = new FlitmarkScenePlayer(this, styleProject, kStyleScene);
        stylePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        stylePlayer->layer = kStyleDrawLayer;
        stylePlayer->mode = 0;
        stylePlayer->setVisible(true);
    }

    nameItems(kItemTable);
    if (ButtonGuide* guide = guideBar()) {
        guide->setGuide(kGuideCaption);
        guide->pendingMaskMode = 0;
        guide->pendingMask = 0;
        guide->shownMask = 0;
        guide->updateControllerPanels();
        guide->showUserName(parent);
    }

    // Both windows start closed.
    restAtEnd(scenePlayer, "window_hint", "out");
    restAtEnd(stylePlayer, "window_mode_select", "out");

    if (scenePlayer) {
        scenePlayer->applyLayerAnimationPose("index", "typ_hitoride");
        scenePlayer->applyLayerAnimationPose("index", "sab_index_off");
    }
    playLayerAnimation(0, "index", "in");
    playLayerAnimation(0, "message_window", "in");
    messageDirty = 1;
    for (const char* logo : kLogos) playLayerAnimation(0, logo, "in");
    for (const char* panel : kPanels) setLayerHidden(scenePlayer, panel, false);
    setLayerHidden(stylePlayer, "window_one_play", true);
    setLayerHidden(stylePlayer, "window_kachnuki", true);

    cursor = 0;
    if (menuResumeState.pending && menuResumeState.reason != MenuResumeState::kReasonNone) {
        // A remembered item outside the table starts on the first panel.
        cursor = prevCursor = kItemTable.contains(menuResumeState.cursor) ? menuResumeState.cursor : 0;
        menuResumeState.pending = 0;
        for (int32_t panel = 0; panel < 2; ++panel) playPanel(panel, panel == cursor ? "back_in_on" : "back_in_off");
    } else {
        for (int32_t panel = 0; panel < 2; ++panel) playPanel(panel, panel == cursor ? "in_on" : "in_off");
        setLayerHidden(scenePlayer, kLogos[1 - cursor], true);
    }
    showRuleLogo(cursor);
    state = kStateFadeInThenInput;
    setCursorTable(&kItemTable);
    settlePending = 1;
    soundLoadSeGroup(kSeGroupRequest);
    soundPlayBgm(kBgmMenu);
}

HitorideSelectTask::~HitorideSelectTask()
{
    if (soundSystem) soundSystem->unloadVoiceBanks();
    delete stylePlayer;
    stylePlayer = nullptr;
    releaseScenes();
    if (vyn3SystemDisp) vyn3SystemDisp->hideTimer();
}

bool HitorideSelectTask::isDecidePressed()
{
    if (countdownOver() && cursor != kItemHint) return true;
    return input->isTriggered(0, decideMask);
}

int32_t HitorideSelectTask::hitTestPointer(int16_t x, int16_t y)
{
    // Only in the idle sub-state, through the hit map (which this screen does not load).
    if (hitorideSubState != kSubIdle) return kHitNone;
    const int32_t item = hitMapCursor(x, y);
    if (item < 0) return kHitNone;
    cursor = item;
    return item + 10;
}

void HitorideSelectTask::update()
{
    if (ButtonGuide* guide = guideBar()) guide->update();
    // Inside the sequencer a screen that has left is the sequencer's to delete: it must not
    // change the scene itself.
    if (state == kStateLeave && inSequencer) return;

    if (state == kStateInput) {
        updateTexts();
        if (!openingDone) {
            if (!panelsOpened()) return;
            openingDone = 1;
        }
    } else if (state == kStateDecided) {
        updateTexts();
    }

    if (state == kStateFadeInThenInput) {
        if (fadeStepIn(kFadeInFrames)) {
            state = kStateInput;
            if (vyn3SystemDisp) vyn3SystemDisp->startTimer(kCountdownSeconds, kCountdownAnchor);
        }
        return;
    }
    OutgameTask::update();
    if (state == kStateInput) choosingStep();
    else if (state == kStateDecided) decidedStep();
}

void HitorideSelectTask::choosingStep()
{
    if (cursor == kItemHint) {
        if (key3Pressed || countdownOver()) onBack(kItemHint);
        return;
    }
    if (cursor != kRuleClassic && cursor != kRuleBlaze) return;
    if (settleRulePanels()) messageDirty = 1;
    if (key3Pressed) {
        openRuleHint(cursor);
    } else if (decided) {
        decided = 0;
    } else if (cursorMoved) {
        moveRulePanels();
    }
}

void HitorideSelectTask::decidedStep()
{
    if (cursor == kItemHint) {
        state = kStateInput;
        return;
    }
    if (cursor != kRuleClassic && cursor != kRuleBlaze) {
        state = kStateInput;
        return;
    }
    if (!layerDone(kPanels[cursor])) return;
    switch (hitorideSubState) {
    case kSubIdle:
        rememberedRule = cursor;
        rememberedPrevCursor = prevCursor;
        hitorideSubState = kSubPressed;
        break;
    case kSubPressed:
        closeStylePopup();
        inputLock = 1;
        cursorMoved = decided = backPressed = 0;
        hitorideSubState = kSubLeaving;
        playLeaveAnimation();
        break;
    case kSubLeaving:
        messageDirty = 1;
        if (layerDone("blaze_panel")) {
            commitSelection();
            if (state == kStateDecided) state = kStateFadeOut;
        }
        break;
    default:
        break;
    }
}

void HitorideSelectTask::onDecide(int32_t at)
{
    if (at == kRuleClassic || at == kRuleBlaze) {
        soundPlaySe(kSeDecide);
        playPanel(at, "press");
    } else {
        soundPlaySe(kSeRefused);
    }
    if (at != kItemOnePlay && at != kItemKachinuki) {
        menuResumeState.pending = 1;
        menuResumeState.reason = MenuResumeState::kReasonSingleSelect;
        menuResumeState.cursor = at;
    }
}

void HitorideSelectTask::onBack(int32_t)
{
    soundPlaySe(kSeCancel);
    playLayerAnimation(lockValue, "window_hint", "out");
    hintOpen = 0;
    hintDirty = 1;
    backPressed = key2Pressed = key3Pressed = decided = cursorMoved = 0;
    cursor = rememberedRule;
    playPanel(cursor, "loop_on");
    hitorideSubState = kSubIdle;
    menuResumeState.pending = 1;
    menuResumeState.cursor = 0;
    menuResumeState.reason = MenuResumeState::kReasonNone;
}

void HitorideSelectTask::enterHintState()
{
    cursor = kItemHint;
    hitorideSubState = kSubHint;
}

void HitorideSelectTask::closeStylePopup()
{
    if (Flitmark::LayerHandle item = popupFindLayer(stylePlayer, "window_one_play")) popupPlay(item, "out_off");
    if (Flitmark::LayerHandle item = popupFindLayer(stylePlayer, "window_kachnuki")) popupPlay(item, "out_off");
    if (Flitmark::LayerHandle window = popupFindLayer(stylePlayer, "window_mode_select")) popupPlay(window, "out");
    if (hintMessage) hintMessage->setMessageText(nullptr, nullptr);
    stylePopupOpen = 0;
}

void HitorideSelectTask::playLeaveAnimation()
{
    cursor = rememberedRule;
    prevCursor = rememberedPrevCursor;
    messageDirty = 1;
    for (int32_t i = 0; i < 2; ++i) {
        playPanel(i, "next_off");
        playLayerAnimation(lockValue, kLogos[i], "out");
    }
    playPanel(rememberedRule, "next_on");
    playLayerAnimation(lockValue, "message_window", "out");
    playLayerAnimation(lockValue, "index", "out");
    if (stylePopupOpen) closeStylePopup();
    if (vyn3SystemDisp) vyn3SystemDisp->closeTimer();
}

void HitorideSelectTask::commitSelection()
{
    // A bought play ends in the game over, which books it and closes the platform's play.
    // A play begun from the main menu was never bought: it comes back to the main menu
    // (where the sequence stood before character select) and books nothing, since the game
    // over would count it as a nationwide play. The single-player select offers no way back,
    // so the return opens the main menu, not this screen.
    if (Nubi::Main::arcadePlay) {
        Nubi::Main::matchReturnSceneId = SceneId::GameOver;
    } else {
        Nubi::Main::matchReturnSceneId = SceneId::MainMenu;
        menuResumeState.pending = 1;
        menuResumeState.reason = MenuResumeState::kReasonNone;
        menuResumeState.cursor = 0;
    }
    const CardPlayerRecord& card = arcadePlayState.cardPlayer;
    if (rememberedRule == kRuleClassic) {
        if (menuSequencer) menuSequencer->requestScreen(kScreenEndClassic);
        matchSetupSingle(1);
        presenceStatus.setKind(kPresenceClassic);
        copyCardRecords(card.classicRating, card.classicGames, card.classicWins, card.classicSaScore,
                        card.classicSaWins);
        arcadePlayState.rule = 1;
    } else if (rememberedRule == kRuleBlaze) {
        if (menuSequencer) menuSequencer->requestScreen(kScreenEndBlaze);
        matchSetupSingle(0);
        presenceStatus.setKind(kPresenceBlaze);
        copyCardRecords(card.blazeRating, card.blazeGames, card.blazeWins, card.blazeSaScore, card.blazeSaWins);
        arcadePlayState.rule = 0;
    } else {
        state = kStateInput;
        settlePending = 1;
    }
}

void HitorideSelectTask::updateTexts()
{
    const int32_t rule = hintOpen ? rememberedRule : cursor;
    const int32_t base = ruleMessage(rule);
    putWindowText(&messageDirty, "message_window", "sysfont0", messageWindow, messageBoxOffset, &messageBoxKnown, base,
                  true);
    putWindowText(&hintDirty, "window_hint", "sysfont1", hintMessage, hintBoxOffset, &hintBoxKnown, base + 1,
                  hintOpen != 0);
}
