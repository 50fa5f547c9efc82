/*
 * Edits the rows of one tab: working values sit in rows, change by left and right, and are drawn
 * through layer copies moved onto casts of the settings panel. Opening the tab or leaving its
 * panel fills the rows from the templates and then loads the values; commitValues is the way back
 * to storage. The cursor, the mode and the change and stepping flags belong to the owning screen,
 * so its tabs share them. update() redraws from this state each frame, and popups are requested
 * through the screen's pendingPopup.
 */
#include "mydata/MydataRowTab.h"

#include <cstdio>
#include <initializer_list>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/ButtonGuide.h"
#include "menu/CursorTable.h"
#include "menu/MenuSequencerLink.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataRowScreen.h"
#include "mydata/MydataScreenConstants.h"
#include "mydata/Text/TextManagerRows.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

using namespace mydata;

constexpr int32_t kEditGuideCaption = 2;
constexpr uint32_t kArrowLayerIndex = 100;

// Joins stem and number, so "next_on" with index 2 plays "next_on2".
void playRowPanelIndexed(FlitmarkScenePlayer* player, const char* layer, const char* stem, int32_t index)
{
    char name[24];
    std::snprintf(name, sizeof name, "%s%d", stem, static_cast<int>(index));
    popupPlay(popupFindLayer(player, layer), name);
}

// Puts a cast of one layer at the world position of a cast in the frame layer. If a layer or cast
// is missing, nothing moves.
void moveRowCastTo(const Flitmark::LayerHandle& layer, const char* castName, const Flitmark::LayerHandle& frame,
                const char* targetName)
{
    if (!layer || !frame || !targetName) return;
    Flitmark::CastHandle target = frame->findCast(targetName);
    Flitmark::CastHandle moved = layer->findCast(castName);
    if (!target || !moved) return;
    float position[2];
    popupCastWorldPosition(target, position);
    flitSetCastPosition(moved, position[0], position[1]);
}

uint32_t rowHeld(int player)
{
    return player >= 0 && player < Input::kPlayerCount ? Input::inputPlayerStates[player].held : 0;
}

uint32_t rowRepeat(int player)
{
    return player >= 0 && player < Input::kPlayerCount ? Input::inputPlayerStates[player].repeat : 0;
}

// The caption is also stored in the owner, so it is kept when there is no sequencer or guide to
// show it.
void setRowGuide(MydataRowScreen* owner, int32_t caption)
{
    if (owner->inSequencer && menuSequencer) {
        if (ButtonGuide* guide = menuSequencer->buttonGuide()) {
            guide->setGuide(static_cast<uint8_t>(caption));
            guide->setWhiteBoxVisible(owner->whiteBoxVisible);
        }
    }
    owner->guideCaption = caption;
    owner->whiteBoxVisible = 1;
}

} // namespace

MydataRowTab::MydataRowTab(MydataRowScreen* owner_, const MydataRowTabSpec* spec_) : owner(owner_), spec(spec_)
{
    if (spec && spec->rowCount > 0) {
        rowCount = spec->rowCount;
        labelCount = rowCount;
        // OK takes the cursor position right after the rows: with 4 rows, positions 0 to 3 are
        // values and 4 is OK.
        okRow = rowCount;
        tabIndex = spec->tabIndex;
        rows = new MydataRow[rowCount]();
    }
    okPanel = popupFindLayer(owner->mainPlayer(), "ok_panel");
    mydataShowLayer(okPanel, true);
    popupPlay(okPanel, "in_off");
    // While this constructor runs, virtual calls inside open() do not reach a subclass's
    // overrides. Those first take part when the screen opens the tab again, in startScreen or
    // switchTab.
    MydataRowTab::open(tabIndex);
    if (spec) owner->setCursorTable(spec->cursorTable);
}

MydataRowTab::~MydataRowTab()
{
    delete[] rows;
    rows = nullptr;
    // The panel copies were appended to the main player, which the screen deletes after its tabs,
    // so they are hidden before the handles are dropped. Either array may be null if no panels
    // were built.
    for (Flitmark::LayerHandle* panels : {valuePanels, labelPanels}) {
        if (!panels) continue;
        for (int32_t i = 0; i < rowCount; ++i) mydataShowLayer(panels[i], false);
    }
    delete[] valuePanels;
    delete[] labelPanels;
    valuePanels = labelPanels = nullptr;
    rightArrow.release();
    leftArrow.release();
    okPanel.release();
}

// Null for the OK position, for a row outside the table and for a kind number the spec does not
// have; callers skip such rows.
const MydataRowKind* MydataRowTab::kindOf(int32_t row) const
{
    if (!spec || row < 0 || row >= rowCount) return nullptr;
    const int32_t kind = rows[row].kind;
    return kind >= 0 && kind < spec->kindCount ? &spec->kinds[kind] : nullptr;
}

bool MydataRowTab::onValueRow() const { return owner->cursor >= 0 && owner->cursor < rowCount; }

// Runs on every switch to the tab, but the panels and arrows are made only the first time. The
// index is ignored in favour of the tab's own tabIndex.
void MydataRowTab::open(int32_t index)
{
    (void)index;
    playRowPanelIndexed(owner->mainPlayer(), "setteing_panel", "next_on", tabIndex);
    owner->requestLayerPress(owner->mainPlayer(), "setteing_panel", kPressShown);
    showPreview();
    // Templates come first because they bring each row's kind, limits and position cast;
    // loadValues then works on complete rows. Panels and texts follow, as they read these rows.
    resetRows();
    loadValues();
    buildRowPanels();
    setupArrows();
    placeRowPanels();
    refreshRowTexts();
    setVisible(true);
}

void MydataRowTab::close()
{
    hidePreview();
    setVisible(false);
}

void MydataRowTab::update()
{
    highlightLabels(!owner->tabSelectMode && onValueRow() ? owner->cursor : -1);
    refreshRowTexts();
    placeRowPanels();
    placeArrows();
    updateArrowAnimations();
    updatePreview();
    updateTabAnimations();
    updateHelpText();
    // Stepping comes after the drawing calls, so a changed value appears with the next update.
    stepFocusedRow();
}

void MydataRowTab::stepFocusedRow()
{
    if (owner->pressPending) return;
    const uint32_t held = rowHeld(menuInputPlayer);
    // With both directions held nothing steps, and the wrap and stop flags keep their state.
    if ((held & (Input::kButtonRight | Input::kButtonLeft)) == (Input::kButtonRight | Input::kButtonLeft)) return;
    // Releasing both directions ends a stop at the limit and allows the next press to wrap.
    if (!(held & (Input::kButtonRight | Input::kButtonLeft))) {
        owner->wrapAllowed = 1;
        owner->stepStopped = 0;
    }
    if (owner->stepStopped || owner->tabSelectMode || !onValueRow()) return;
    const uint32_t pulse = rowRepeat(menuInputPlayer);
    bool up;
    if (pulse & Input::kButtonRight) {
        up = true;
        popupPlay(rightArrow, "press_r");
    } else if (pulse & Input::kButtonLeft) {
        up = false;
        popupPlay(leftArrow, "press_l");
    } else {
        return;
    }
    const int32_t row = owner->cursor;
    const int32_t value = stepValue(row, up);
    if (value != rows[row].value) soundPlaySe(kSoundCursor);
    owner->rowsChanged = 1;
    rows[row].value = value;
    // Wrapping is off until the direction is released, so a held button stops at the end. With a
    // range of 0 to 3 and value 2, holding right gives 3 and then stops; releasing and pressing
    // right again wraps to 0.
    owner->wrapAllowed = 0;
}

// Returns the value one step away without storing it, but may set stepStopped when a limit is hit
// and wrapping is off.
int32_t MydataRowTab::stepValue(int32_t row, bool up)
{
    const MydataRow& r = rows[row];
    int32_t candidate = r.value + (up ? 1 : -1);
    if (candidate > r.max) {
        if (owner->wrapAllowed) candidate = r.min;
        else {
            candidate = r.max;
            owner->stepStopped = 1;
        }
    } else if (candidate < r.min) {
        if (owner->wrapAllowed) candidate = r.max;
        else {
            candidate = r.min;
            owner->stepStopped = 1;
        }
    }
    // At most one pass over the range: a row that refuses every value keeps its own.
    const int64_t span = static_cast<int64_t>(r.max) - r.min + 1;
    // Refused values are skipped in the direction of the step: from 1 going up in 0 to 3, with 2
    // refused, the result is 3. This search passes the ends of the range whatever wrapAllowed
    // says. The span is 64-bit because max - min + 1 can exceed 32 bits.
    for (int64_t tries = 0; tries < span && !acceptValue(row, candidate); ++tries) {
        candidate += up ? 1 : -1;
        if (candidate > r.max) candidate = r.min;
        if (candidate < r.min) candidate = r.max;
    }
    // The loop can also end because its tries ran out, so the candidate is checked once more.
    return acceptValue(row, candidate) ? candidate : r.value;
}

// The screen has to clear tabSelectMode first; otherwise updateHelpText would still choose the
// tab-select help.
void MydataRowTab::enterPanel()
{
    if (spec) owner->setCursorTable(spec->cursorTable);
    // Set before updateHelpText, which shows no row help without it.
    helpEditing = 1;
    owner->cursor = 0;
    updateHelpText();
    playRowPanelIndexed(owner->mainPlayer(), "setteing_panel", "off", tabIndex);
    setRowGuide(owner, kEditGuideCaption);
    arrowEditing = 1;
}

void MydataRowTab::leavePanel()
{
    owner->cursor = 0;
    owner->rowsChanged = 0;
    // Called after the cursor has left the OK position, so that a highlighted OK panel turns off.
    updateOkPanel();
    // Reading the stored values again over fresh templates is what discards edits that were not
    // committed.
    resetRows();
    loadValues();
    playRowPanelIndexed(owner->mainPlayer(), "setteing_panel", "on", tabIndex);
    setRowGuide(owner, kGuideCaption);
    helpEditing = 0;
    arrowEditing = 0;
}

void MydataRowTab::playTabOut() { playPreviewOut(); }

void MydataRowTab::saveCursor()
{
    // A cursor outside the tab's positions is saved as 0, so the return from a popup starts on the
    // first row.
    savedCursor = owner->cursor >= 0 && owner->cursor < positionCount() ? owner->cursor : 0;
}

void MydataRowTab::restoreCursor()
{
    if (spec) owner->setCursorTable(spec->cursorTable);
    // Leaving after a save takes two popup closings. The saving window's closing turns committed
    // into leaveAfterSave; the result message's closing turns that into leaveRowsRequested, which
    // the screen's update carries out. After any other popup both flags are 0 and editing goes on.
    if (committed) {
        committed = 0;
        leaveAfterSave = 1;
    } else if (leaveAfterSave) {
        leaveAfterSave = 0;
        owner->leaveRowsRequested = 1;
    }
    owner->cursor = savedCursor;
}

void MydataRowTab::setVisible(bool visible)
{
    for (Flitmark::LayerHandle* panels : {valuePanels, labelPanels}) {
        // The arrays stay null until buildRowPanels has run, and for a tab without rows.
        if (!panels) continue;
        for (int32_t i = 0; i < rowCount; ++i) mydataShowLayer(panels[i], visible);
    }
}

void MydataRowTab::playScreenInOut(bool in)
{
    FlitmarkScenePlayer* player = owner->mainPlayer();
    // The screen is left when this press finishes, so the out animation needs it; coming in uses
    // the press that open() requested.
    if (!in) owner->requestLayerPress(player, "setteing_panel", kPressOut);
    for (int32_t i = 0; spec && i < spec->frameLayerCount; ++i) {
        Flitmark::LayerHandle layer = popupFindLayer(player, spec->frameLayers[i]);
        popupPlay(layer, in ? "in" : "out");
        mydataShowLayer(layer, true);
    }
    if (MyData::Text::TextManagerRows* text = owner->textManager) {
        text->hidePopupTexts();
        Flitmark::LayerHandle watched = popupFindLayer(player, "ok_panel");
        text->showPopupTextAfter(watched, false, MyData::Text::TextManagerRows::kPopupMessage);
    }
    if (player) player->updateScene();
    if (owner->textManager) owner->textManager->update();
}

void MydataRowTab::onButton(int32_t kind, int32_t cursor)
{
    (void)cursor;
    if (kind == 0 && owner->cursor == okRow) {
        // OK leads to a save only if a value changed and canCommit agrees; in all other cases the
        // no-change notice opens.
        owner->pendingPopup = owner->rowsChanged && canCommit() ? MydataRowScreen::kPopupSaving : MydataRowScreen::kPopupNoChange;
        popupPlay(okPanel, "press");
        soundPlaySe(kSoundDecide);
    } else if (kind == 2) {
        // No loadValues follows here, so the template values themselves are committed and then
        // saved.
        resetRows();
        commitValues();
        owner->pendingPopup = MydataRowScreen::kPopupSaving;
    }
}

bool MydataRowTab::onCursorMoved(int32_t to)
{
    if (to >= 0 && to < positionCount()) {
        // A new row starts with wrapping allowed and no stop, even if the direction is still held.
        owner->stepStopped = 0;
        owner->wrapAllowed = 1;
        refreshRowTexts();
        highlightLabels(to < rowCount ? to : -1);
        placeArrows();
        updateOkPanel();
        updateHelpText();
        soundPlaySe(kSoundCursor);
    } else if (owner->rowsChanged) {
        owner->pendingPopup = MydataRowScreen::kPopupDiscard;
    } else {
        owner->tabSelectMode = 1;
        owner->leaveRowsRequested = 0;
        leavePanel();
        soundPlaySe(kSoundCursor);
    }
    return true;
}

bool MydataRowTab::onPressFinished(const char* layerName, uint8_t value)
{
    (void)layerName;
    // Once the panel's "next_on" has finished, it goes on with "on" for the same tab.
    if (value == kPressShown) playRowPanelIndexed(owner->mainPlayer(), "setteing_panel", "on", tabIndex);
    else if (value == kPressOut) owner->requestBack();
    return false;
}

// committed tells the next restoreCursor that a save took place. Clearing rowsChanged is
// provisional: keepEditingAfterFailedSave sets it again if the data did not get stored.
void MydataRowTab::commitValues()
{
    owner->rowsChanged = 0;
    committed = 1;
    storeValues();
}

// Runs between the two closings that follow a save. Clearing both flags keeps restoreCursor from
// leaving the rows, and rowsChanged = 1 lets OK try the save again and makes back ask before
// discarding.
void MydataRowTab::keepEditingAfterFailedSave()
{
    committed = 0;
    leaveAfterSave = 0;
    owner->rowsChanged = 1;
    updateOkPanel();
}

void MydataRowTab::resetRows()
{
    // Copies the whole template, limits included, so adjustLimits has to be applied again after
    // every reset. A rowCount above 0 implies that spec is set.
    for (int32_t r = 0; r < rowCount; ++r) rows[r] = spec->templates[r];
    adjustLimits();
}

void MydataRowTab::buildRowPanels()
{
    FlitmarkScenePlayer* player = owner->mainPlayer();
    // The copies are made once per tab. Without a player the arrays still exist but hold empty
    // handles, and later calls return here.
    if (valuePanels || labelPanels || rowCount == 0) return;
    valuePanels = new Flitmark::LayerHandle[rowCount];
    labelPanels = new Flitmark::LayerHandle[rowCount];
    if (!player) return;
    for (int32_t r = 0; r < rowCount; ++r) {
        const MydataRowKind* kind = kindOf(r);
        if (!kind) continue;
        labelPanels[r] = player->appendLayerCopy(popupFindLayer(player, kind->labelLayer));
        mydataSelectImage(labelPanels[r], "base_pink_panel_txt", spec->labelImages[r]);
        popupPlay(labelPanels[r], "off");
    }
    // A second loop, so that every value copy is appended after all the label copies.
    for (int32_t r = 0; r < rowCount; ++r) {
        const MydataRowKind* kind = kindOf(r);
        if (!kind) continue;
        valuePanels[r] = player->appendLayerCopy(popupFindLayer(player, kind->panelLayer));
        popupPlay(valuePanels[r], "loop_off");
    }
}

// Repeated each frame so that the copies follow the casts of the settings panel while it animates.
void MydataRowTab::placeRowPanels()
{
    if (!valuePanels || !labelPanels) return;
    Flitmark::LayerHandle frame = popupFindLayer(owner->mainPlayer(), "setteing_panel");
    for (int32_t r = 0; r < rowCount; ++r) {
        const MydataRowKind* kind = kindOf(r);
        if (!kind) continue;
        moveRowCastTo(valuePanels[r], kind->moveCast, frame, rows[r].positionCast);
        moveRowCastTo(labelPanels[r], "null_base_pink_panel", frame, spec->labelPositionCasts[r]);
    }
}

int32_t MydataRowTab::rowImage(int32_t row, bool focused) const
{
    const MydataRowKind* kind = kindOf(row);
    if (!kind) return 0;
    // The value itself is the image number, unless the row has the focus and its kind supplies a
    // separate mapping.
    return focused && kind->focusedImage ? kind->focusedImage(rows[row].value) : rows[row].value;
}

void MydataRowTab::refreshRowTexts()
{
    if (!valuePanels) return;
    for (int32_t r = 0; r < rowCount; ++r) {
        const MydataRowKind* kind = kindOf(r);
        if (!kind) continue;
        const bool focused = !owner->tabSelectMode && owner->cursor == r;
        mydataSelectImage(valuePanels[r], kind->valueCast, rowImage(r, focused));
        popupPlayUnlessCurrent(valuePanels[r], focused ? "on" : "off");
    }
}

// An index of -1, or that of the OK position, matches no row and turns every label off.
void MydataRowTab::highlightLabels(int32_t index)
{
    if (!labelPanels) return;
    for (int32_t r = 0; r < rowCount; ++r) popupPlayUnlessCurrent(labelPanels[r], r == index ? "on" : "off");
}

void MydataRowTab::setupArrows()
{
    // The arrows are looked up by name in the main player, so the tabs of a screen work with the
    // same two layers. Once both are found, later openings leave their animation alone.
    if (rightArrow && leftArrow) return;
    FlitmarkScenePlayer* player = owner->mainPlayer();
    rightArrow = popupFindLayer(player, "setting_arrow_right");
    leftArrow = popupFindLayer(player, "setting_arrow_left");
    popupPlay(rightArrow, "in");
    popupPlay(leftArrow, "in");
    // Both arrows posed at the end of the left one's "in" (whole and in place) before they
    // loop, so that the pair moves as one from the first frame it shows.
    if (leftArrow) {
        const float end = leftArrow->endFrame();
        leftArrow->setFrame(end);
        if (rightArrow) rightArrow->setFrame(end);
    }
    if (player) player->updateScene();
    for (Flitmark::LayerHandle* arrow : {&rightArrow, &leftArrow}) {
        popupPlay(*arrow, "loop");
        flitSetLayerIndex(*arrow, kArrowLayerIndex);
        mydataShowLayer(*arrow, true);
    }
}

void MydataRowTab::placeArrows()
{
    // A pending leave hides the arrows already, before the screen's update has called leavePanel.
    const bool shown = !owner->tabSelectMode && onValueRow() && !owner->leaveRowsRequested;
    mydataShowLayer(rightArrow, shown);
    mydataShowLayer(leftArrow, shown);
    if (!shown || !arrowEditing) return;
    const MydataRowKind* kind = kindOf(owner->cursor);
    if (!kind || !kind->arrowFormat) return;
    Flitmark::LayerHandle frame = popupFindLayer(owner->mainPlayer(), "setteing_panel");
    char name[40];
    // The format has to take the side as a string first and the row number second; for row 2 it
    // gets "right" and 2. The result names the cast to stand on, at most 39 characters long.
    std::snprintf(name, sizeof name, kind->arrowFormat, "right", static_cast<int>(owner->cursor));
    moveRowCastTo(rightArrow, "null_arrow_R", frame, name);
    std::snprintf(name, sizeof name, kind->arrowFormat, "left", static_cast<int>(owner->cursor));
    moveRowCastTo(leftArrow, "null_arrow_L", frame, name);
}

void MydataRowTab::updateArrowAnimations()
{
    for (Flitmark::LayerHandle* arrow : {&rightArrow, &leftArrow})
        if (*arrow && popupIsCurrent(*arrow, "in") && menuLayerPlayDone(**arrow)) popupPlay(*arrow, "loop");
    // A pressed arrow joins the other one's loop where it stands.
    if (rightArrow && leftArrow) {
        if (popupIsCurrent(rightArrow, "press_r") && menuLayerPlayDone(*rightArrow)) {
            popupPlay(rightArrow, "loop");
            rightArrow->setFrame(leftArrow->frame());
        }
        if (popupIsCurrent(leftArrow, "press_l") && menuLayerPlayDone(*leftArrow)) {
            popupPlay(leftArrow, "loop");
            leftArrow->setFrame(rightArrow->frame());
        }
    }
}

void MydataRowTab::updateOkPanel()
{
    if (owner->cursor == okRow) {
        popupPlayUnlessCurrent(okPanel, "on");
        okHighlighted = 1;
    } else if (okHighlighted) {
        popupPlayUnlessCurrent(okPanel, "off");
    }
}

void MydataRowTab::updateHelpText()
{
    if (!spec) return;
    if (owner->tabSelectMode) {
        // Tab-select help waits until the panel has come in.
        if (owner->introDone) showHelp(spec->tabSelectHelp);
        return;
    }
    if (!helpEditing) return;
    if (owner->cursor == okRow) showHelp(kHelpOk);
    else if (onValueRow()) showHelp(spec->rowHelp[owner->cursor]);
}

void MydataRowTab::showHelp(int32_t id)
{
    // A negative id keeps the help shown last, so a row without its own text leaves the previous
    // one standing; nothing is shown before the first valid id.
    if (id >= 0) shownHelp = id;
    if (owner->textManager && shownHelp >= 0) owner->textManager->showHelp(shownHelp);
}
