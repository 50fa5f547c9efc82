/*
 * Runs the screen around one current page, which is a tab or, while a popup is open, the popup.
 * The base task delivers cursor moves, buttons and finished layer presses; they are handled here
 * or passed to currentPage, so a popup takes the input by replacing the tab, which previousPage
 * remembers. Most decisions are only noted, in pendingPopup or a request flag, and carried out by
 * a later step of update() or when the popup closes. A subclass has to build the scene, fill tabs
 * and tabCount and make the popup before startScreen.
 */
#include "mydata/MydataRowScreen.h"

#include <cstdio>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/FlitmarkScenePlayerWithObserver.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataRowPopup.h"
#include "mydata/MydataRowTab.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/MydataTextArchives.h"
#include "mydata/Text/TextManagerRows.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

using namespace mydata;
using MyData::Text::TextManagerRows;

constexpr const char* kWindowLayers[] = {"window_popup_bg", "button_ok", "button_yes_no"};

// A player number outside the pad table reads as no buttons instead of indexing past the array.
uint32_t rowScreenTriggered(int player)
{
    return player >= 0 && player < Input::kPlayerCount ? Input::inputPlayerStates[player].trigger : 0;
}

constexpr int32_t kSeGroupOne = 1;

// Enter a sound-effect group in the first free entry of the needed groups unless an entry
// before it holds it already.
void rowScreenNeedSeGroup(int32_t group)
{
    if (!soundSystem) return;
    for (int32_t& entry : soundSystem->seGroups) {
        if (entry == group) return;
        // Entries fill from the front, so the first -1 ends the used part: {2, -1, -1} with group
        // 1 becomes {2, 1, -1}. A full list stays as it is.
        if (entry == -1) {
            entry = group;
            return;
        }
    }
}

// Without a project the result is null, which is how both windows stay unset when the archive
// could not be opened. The caller owns the player.
FlitmarkScenePlayer* makeWindowPlayer(TaskBase* owner, ResFlitmarkProject* project, const char* scene)
{
    if (!project) return nullptr;
    auto* player = new FlitmarkScenePlayer(owner, project, scene);
    player->layer = MydataRowScreen::kPopupLayer;
    player->setVisible(true);
    return player;
}

} // namespace

// pendingPopup has to start as popupNone: the header's default of 0 equals kPopupDiscard, which
// the first update would open on any screen whose popupNone is another value.
MydataRowScreen::MydataRowScreen(TaskBase* parent, int32_t popupNone_)
    : CommonPopupOwnerMenuTask(parent), pendingPopup(popupNone_), popupNone(popupNone_)
{
}

MydataRowScreen::~MydataRowScreen()
{
    internetResetMenuState(false);
    currentPage = previousPage = nullptr;
    // Tabs go before the scene players, because a tab's destructor still hides panel layers that
    // live in scenePlayer.
    for (MydataRowTab*& t : tabs) {
        delete t;
        t = nullptr;
    }
    delete popup;
    popup = nullptr;
    delete textManager;
    textManager = nullptr;
    delete popupWindow;
    delete savingWindow;
    popupWindow = savingWindow = nullptr;
    windowPlayer = nullptr;
    delete scenePlayer;
    scenePlayer = nullptr;
    mydataReleaseTextArchives();
    if (soundSystem) {
        // Puts back the free mark that rowScreenNeedSeGroup looks for, so the groups entered here
        // do not stay listed.
        for (int32_t& group : soundSystem->seGroups) group = -1;
        soundSystem->unloadVoiceBanks();
    }
}

void MydataRowScreen::buildScene(const char* archive, const char* scene, const char* const* hidden, int hiddenCount)
{
    mydataLoadTextArchives();
    const uint32_t handle = fileOpenArchive(archive, 0, true);
    if (handle != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, handle, 0, 1);
        scenePlayer = createScenePlayerWithObserver(this, this, project, scene);
        scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        scenePlayer->layer = kSceneLayer;
        scenePlayer->setVisible(true);
    }
    // Also reached when the archive failed to open; makeWindowPlayer then gets no project and
    // returns null.
    popupWindow = makeWindowPlayer(this, project, "window01");
    for (int i = 0; i < hiddenCount; ++i) mydataShowLayer(scenePlayer, hidden[i], false);
    for (const char* name : kWindowLayers) mydataShowLayer(popupWindow, name, false);
    savingWindow = makeWindowPlayer(this, project, "window02_popup1");
    mydataShowLayer(savingWindow, "window_popup_bg", false);
    windowPlayer = scenePlayer;
    if (handle != kArchiveHandleNone) fileCloseArchive(handle);
}

void MydataRowScreen::startScreen(const char* tabStripLayer, bool effectGroupTwo)
{
    // A tab's constructor runs its open(), which leaves its rows visible, so all of them are
    // hidden before the first tab is opened again.
    for (int32_t t = 0; t < tabCount; ++t) tabs[t]->setVisible(false);
    currentTab = 0;
    currentPage = tabs[0];
    if (currentPage) currentPage->open(currentTab);
    Flitmark::LayerHandle strip = popupFindLayer(scenePlayer, tabStripLayer);
    mydataShowLayer(strip, true);
    char loop[16];
    std::snprintf(loop, sizeof loop, "loop_off%d", static_cast<int>(currentTab));
    popupPlay(strip, loop);
    if (scenePlayer) scenePlayer->updateScene();
    popupPlay(popupFindLayer(scenePlayer, "setting_arrow"), "in");
    guideCaption = kGuideCaption;
    whiteBoxVisible = 1;
    if (currentPage) currentPage->playScreenInOut(true);
    if (effectGroupTwo) soundLoadSeGroup(kSeGroupsOneAndTwo);
    else rowScreenNeedSeGroup(kSeGroupOne);
    soundPlayBgm(kMusicMenu);
}

// Null while a popup is open, since the popup is never an entry of tabs.
MydataRowTab* MydataRowScreen::currentRowTab() const
{
    for (int32_t t = 0; t < tabCount; ++t)
        if (currentPage == tabs[t]) return tabs[t];
    return nullptr;
}

void MydataRowScreen::playLeaveAnimations()
{
    if (currentPage) currentPage->playTabOut();
}

void MydataRowScreen::update()
{
    CommonPopupOwnerMenuTask::update();
    if (currentPage) currentPage->update();
    // playScreenInOut(false) requests a press with kPressOut; the screen ends only when that press
    // finishes and onPressFinished calls requestBack.
    if (leaveScreenRequested) {
        if (currentPage) currentPage->playScreenInOut(false);
        playLeaveAnimations();
        popupPlay(popupFindLayer(scenePlayer, "setting_arrow"), "out");
        leaveScreenRequested = 0;
        soundPlaySe(kSoundBack);
    }
    // Raised by a confirmed discard or by the tab's restoreCursor after a finished save.
    // leavePanel then reloads the rows, which drops uncommitted values.
    if (leaveRowsRequested) {
        tabSelectMode = 1;
        leaveRowsRequested = 0;
        if (currentPage) currentPage->leavePanel();
    }
    // A popup's result can queue the next popup while the first is still open, as saving does with
    // its result message; it waits here until popupOpen is 0. The slot is emptied first so that
    // the request opens once.
    if (!popupOpen && pendingPopup != popupNone) {
        const int32_t kind = pendingPopup;
        pendingPopup = popupNone;
        openPopup(kind);
    }
    Flitmark::LayerHandle arrow = popupFindLayer(scenePlayer, "setting_arrow");
    // Finished "in", "press_r" and "press_l" animations fall into the loop, but "out" must not, or
    // the arrow would come back while the screen leaves.
    if (arrow && menuLayerPlayDone(*arrow) && !popupIsCurrent(arrow, "out")) popupPlayUnlessCurrent(arrow, "loop");
    mydataShowLayer(arrow, tabSelectMode != 0);
    if (state == kStateInput && !pressPending && tabSelectMode && !popupOpen && cursor != tabStripBlockedCursor) {
        const uint32_t pressed = rowScreenTriggered(menuInputPlayer);
        if (pressed & Input::kButtonRight) {
            switchTab(true);
        } else if (pressed & Input::kButtonLeft) {
            switchTab(false);
        } else if (pressed & Input::kButtonDown) {
            // Down enters the tab through the same path as the decide button, with the cursor
            // sound played here.
            onButton(kButtonKindDecide, 0);
            soundPlaySe(kSoundCursor);
        }
    }
    if (textManager) textManager->update();
}

void MydataRowScreen::switchTab(bool right)
{
    if (tabCount <= 0) return;
    cursor = prevCursor = 0;
    popupPlay(popupFindLayer(scenePlayer, "setting_arrow"), right ? "press_r" : "press_l");
    // Going left adds tabCount - 1 rather than subtracting 1, so the remainder never turns
    // negative: with 3 tabs, left from 0 gives (0 + 2) % 3 = 2, and right from 2 gives 3 % 3 = 0.
    const int32_t next = (currentTab + (right ? 1 : tabCount - 1)) % tabCount;
    if (currentPage) currentPage->close();
    currentTab = next;
    currentPage = tabs[next];
    currentPage->open(next);
    requestLayerPress(scenePlayer, "setteing_panel", kPressTabSwitch);
    // Silent until the first kPressShown has finished.
    if (introDone) soundPlaySe(kSoundCursor);
}

void MydataRowScreen::onButton(int32_t kind, int32_t at)
{
    if (!currentPage) return;
    // tabSelectMode is cleared before enterPanel, because the tab's help text depends on it. The
    // decide sound is left out when no button decided this frame, as when Down led here.
    if (kind == kButtonKindDecide && tabSelectMode && !popupOpen) {
        if (decidedThisFrame) soundPlaySe(kSoundDecide);
        tabSelectMode = 0;
        currentPage->enterPanel();
        return;
    }
    if (kind == kButtonKindBack && !popupOpen) {
        if (tabSelectMode) {
            leaveScreenRequested = 1;
        } else if (rowsChanged) {
            pendingPopup = kPopupDiscard;
        } else {
            tabSelectMode = 1;
            // leavePanel is called directly below, so a request still standing would make update()
            // run it a second time.
            leaveRowsRequested = 0;
            currentPage->leavePanel();
            soundPlaySe(kSoundBack);
        }
        return;
    }
    if (kind == kButtonKindKey2) {
        if (!tabSelectMode && !popupOpen) openPopup(kPopupReset);
        return;
    }
    if (kind != kButtonKindDecide && kind != kButtonKindBack) return;
    // What gets this far is a decision in the rows, or decide and back while a popup is open; the
    // current page settles it.
    currentPage->decideByButton = decidedThisFrame;
    currentPage->onButton(kind, at);
}

bool MydataRowScreen::onCursorMoved(int32_t to)
{
    if (popupOpen) {
        // For a popup the sound is played here if it accepts the move; a tab plays its own, so the
        // other branch stays silent.
        if (currentPage && currentPage->onCursorMoved(to)) soundPlaySe(kSoundCursor);
    } else if (!tabSelectMode && currentPage) {
        currentPage->onCursorMoved(to);
    }
    return true;
}

bool MydataRowScreen::onPressFinished(const char* layerName, uint8_t value)
{
    const bool keep = currentPage ? currentPage->onPressFinished(layerName, value) : false;
    if (value == kPressShown) introDone = 1;
    else if (value == kPressOut) requestBack();
    return keep;
}

int32_t MydataRowScreen::popupMessage(int32_t kind) const
{
    switch (kind) {
    case kPopupDiscard: return 124;
    case kPopupSaving: return 125;
    case kPopupSaved: return 61;
    case kPopupNoChange: return 126;
    case kPopupSaveFailed: return 173;
    case kPopupNothingToSave: return 174;
    case kPopupReset: return 151;
    default: return -1;
    }
}

void MydataRowScreen::applyPopupResult(int32_t kind, int32_t button)
{
    switch (kind) {
    case kPopupDiscard:
        if (button == MydataRowPopup::kButtonConfirm) {
            leaveRowsRequested = 1;
            soundPlaySe(kSoundBack);
        }
        break;
    // Only queues the result message. saveFailed is tested before nothingToSave, so a failure wins
    // if both are set.
    case kPopupSaving:
        // "Saved." only when something was stored: without a local player there was nothing.
        pendingPopup = !popup                ? kPopupSaved
                       : popup->saveFailed    ? kPopupSaveFailed
                       : popup->nothingToSave ? kPopupNothingToSave
                                              : kPopupSaved;
        break;
    case kPopupSaveFailed:
        // Needs previousPage, so this has to run before closePopupAndReturn clears it and calls
        // restoreCursor, which would otherwise leave the rows.
        for (int32_t t = 0; t < tabCount; ++t)
            if (previousPage == tabs[t]) tabs[t]->keepEditingAfterFailedSave();
        break;
    case kPopupReset:
        // Only noted, because the popup is still the current page; closePopupAndReturn passes the
        // reset to the tab.
        if (button == MydataRowPopup::kButtonConfirm) resetRequested = 1;
        break;
    default: break;
    }
}

// Expects no popup to be open: a second call would store the popup itself as previousPage and lose
// the tab. Without a popup or page the request is dropped.
void MydataRowScreen::openPopup(int32_t kind)
{
    if (!popup || !currentPage) return;
    if (textManager) {
        if (kind == kPopupSaving) {
            textManager->setPopupMessage(TextManagerRows::kSavingMessage, popupMessage(kind));
        } else {
            textManager->setPopupMessage(TextManagerRows::kPopupMessage, popupMessage(kind));
            MyData::Text::setTextVisible(textManager->savingText, false);
        }
    }
    currentPage->saveCursor();
    previousPage = currentPage;
    currentPage = popup;
    // The window has to be set before open(), which drives it.
    popup->setScenePlayer(kind == kPopupSaving ? savingWindow : popupWindow);
    popup->open(kind);
    popupOpen = 1;
}

void MydataRowScreen::closePopupAndReturn()
{
    if (!previousPage) return;
    if (currentPage) currentPage->close();
    currentPage = previousPage;
    previousPage = nullptr;
    currentPage->restoreCursor();
    popupOpen = 0;
    // Done last, when the tab is current again and popupOpen is 0, so that the saving window the
    // tab queues can open on a later update.
    if (resetRequested) {
        resetRequested = 0;
        currentPage->onButton(kButtonKindKey2, cursor);
    }
}
