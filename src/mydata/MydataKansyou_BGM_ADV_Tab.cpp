/*
 * Runs two tabs of the viewing screen with one object: page 2 offers the staff roll, page 3 lets
 * the player pick and play music, sound effects and voices. Both pages share one set of layers,
 * one cursor table and the owner's cursor, so `open` must set the page before anything is shown or
 * placed. In a normal frame `update` places the panels on their anchors, applies left and right to
 * `entryValues`, redraws the numbers and then moves the arrows. The owner's `tabSelectMode` tells
 * whether the focus is still on the tab row, which blocks stepping and dims the values. Starting
 * the staff roll is split in two: `startStaffRoll` records where to return, and `update` hands the
 * screen over once the fade has ended.
 */
#include "mydata/MydataKansyou_BGM_ADV_Tab.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "menu/ButtonGuide.h"
#include "menu/CursorTable.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataScreenConstants.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/AdventureStaffRoll.h"

namespace {

using namespace mydata;

// Bits tested in the input words of `soundTestInputWord`; `stepLeftRight` ignores the frame while
// both are held.
constexpr uint32_t kStepRight = 0x10, kStepLeft = 0x20;
constexpr uint32_t kSoundCursorValue = 29;
// Cursor indexes past the rows: a return to the tab row with the cursor on 0, 3 or 4.
constexpr int32_t kLeaveFromTop = 5, kLeaveFromBottom = 6, kLeaveFromStaffRoll = 7;

// The first two numbers link the rows: 0 to 3 form a chain whose upper end is `kLeaveFromTop`,
// while the staff roll has `kLeaveFromStaffRoll` on both sides, so no link joins it to the sound
// rows. `onCursorMoved` turns these leave indexes into a request to go back.
constexpr CursorTableEntry kSoundEntries[MydataKansyou_BGM_ADV_Tab::kEntries] = {
    {"KANSYOU_INDEX_BGM", kLeaveFromTop, 1, -1, -1, 0, 1, 0, 0, kSoundCursorValue},
    {"KANSYOU_INDEX_SE", 0, 2, -1, -1, 1, 1, 0, 0, kSoundCursorValue},
    {"KANSYOU_INDEX_VOICE_CHARA", 1, 3, -1, -1, 1, 1, 0, 0, kSoundCursorValue},
    {"KANSYOU_INDEX_VOICE_NO", 2, -1, -1, -1, 1, 0, 0, 0, kSoundCursorValue},
    {"KANSYOU_INDEX_STAFFROLL", kLeaveFromStaffRoll, kLeaveFromStaffRoll, -1, -1, 1, 0, 0, 0, kSoundCursorValue},
};
constexpr CursorTable kSoundTable = {kSoundEntries, MydataKansyou_BGM_ADV_Tab::kEntries};

// Casts moved inside the panel layers, indexed like `panels`. Entries 0, 1 and 3 repeat a name
// because those panels are copies of one layer.
constexpr const char* kSoundPanelRoots[MydataKansyou_BGM_ADV_Tab::kPanels] = {"short_panel", "short_panel", "long_panel",
                                                                        "short_panel", "staff_roll_panel"};
// Target casts inside "setting_panel", parallel to `kSoundPanelRoots`: the two arrays must keep
// the same order, or a panel lands on another row's place.
constexpr const char* kSoundPanelAnchors[MydataKansyou_BGM_ADV_Tab::kPanels] = {
    "pos_short_panel01", "pos_short_panel02", "pos_long_panel", "pos_short_panel03", "pos_staff_roll_panel"};
constexpr const char* kSoundLabelRoots[MydataKansyou_BGM_ADV_Tab::kLabels] = {
    "null_base_pink_panel_small", "null_base_pink_panel_small", "null_base_pink_panel_large_snd"};
constexpr const char* kSoundLabelAnchors[MydataKansyou_BGM_ADV_Tab::kLabels] = {
    "pos_base_pink_panel_small1", "pos_base_pink_panel_small2", "pos_base_pink_panel_large_snd"};
// Indexed by the cursor entry 0 to 3. The staff roll has no arrows, so `placeArrows` must filter
// entry 4 out before reading these.
constexpr const char* kArrowRightAnchors[4] = {"pos_setting_arrow_right1", "pos_setting_arrow_right2",
                                               "pos_setting_arrow_right3", "pos_setting_arrow_right4"};
constexpr const char* kArrowLeftAnchors[4] = {"pos_setting_arrow_left1", "pos_setting_arrow_left2",
                                              "pos_setting_arrow_left3", "pos_setting_arrow_left4"};
// Label of each sound entry (the two voice entries share one).
constexpr int kSoundEntryLabel[4] = {0, 1, 2, 2};
constexpr float kStaffRollFadeStep = -1.0f;
// Largest stored value of a row that keeps twice its index. With 45 table entries the last index
// is 44, stored as 88 and shown as 88 / 2 + 1 = 45.
constexpr int32_t kSeMaxDoubled = 2 * MydataKansyou_BGM_ADV_Tab::kSeTableSize - 2;
constexpr int32_t kVoiceMaxDoubled = 2 * MydataKansyou_BGM_ADV_Tab::kVoicesPerChara - 2;
// Sound-effect groups the sound test needs.
constexpr int32_t kSoundTestSeGroups[] = {2, 0, 3, 5, 1};

// Registers a sound-effect group in the first free slot, where -1 means free. A group met before
// that slot is not added twice, and when no slot is free the request is dropped silently.
void soundTestAddSeGroup(int32_t group)
{
    if (!soundSystem) return;
    for (int32_t& slot : soundSystem->seGroups) {
        if (slot == group) return;
        if (slot == -1) {
            slot = group;
            return;
        }
    }
}

// Input of the player who operates the menu: the held buttons, or the repeat pulses that drive the
// stepping. An invalid player index reads as no input.
uint32_t soundTestInputWord(bool held)
{
    if (menuInputPlayer < 0 || menuInputPlayer >= Input::kPlayerCount) return 0;
    const Input::InputPlayerState& s = Input::inputPlayerStates[menuInputPlayer];
    return held ? s.held : s.repeat;
}

void soundTestImage(const Flitmark::LayerHandle& layer, const char* cast, int32_t image)
{
    mydataSelectImage(layer, cast, image);
}

// The voice last started from voice-bank slot 0, stopped when it is still heard.
void soundTestStopBankZeroVoice()
{
    // Channels are matched by the serial of the voice they carry, so a channel that meanwhile
    // holds another serial is left alone.
    if (!soundSystem) return;
    const uint32_t serial = soundSystem->voiceBanks[0].lastSerial;
    if (serial == kSoundNoSerial) return;
    for (int c = 0; c < kSoundVoiceChannels; ++c)
        if (soundSystem->voiceChannels[c].serial == serial) soundSystem->stopVoice(c, soundSystem->voiceChannels[c].cue);
}

// One step of a doubled value inside 0..max: a fresh press wraps, a held one stops.
void soundTestClampDoubled(int16_t& value, int32_t max, MydataKansyouTask* owner)
{
    // Steps are 2 wide, so with a maximum of 88 a step right from 88 arrives here as 90: it
    // becomes 0 if wrapping is allowed, otherwise it returns to 88 and `stepStopped` blocks
    // further steps. A value already in range changes nothing.
    if (value > max) {
        if (owner->wrapAllowed) value = 0;
        else {
            value = static_cast<int16_t>(max);
            owner->stepStopped = 1;
        }
    } else if (value < 0) {
        if (owner->wrapAllowed) value = static_cast<int16_t>(max);
        else {
            value = 0;
            owner->stepStopped = 1;
        }
    }
}

} // namespace

// The position decides the number on the panel: number 1 plays id 39, number 21 plays id 5.
// Reordering therefore renumbers the list for the player. Ids may repeat, as 58 and 75 do at the
// end, so an id does not identify one position.
const int32_t MydataKansyou_BGM_ADV_Tab::kSeTable[kSeTableSize] = {
    39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 61, 63, 62, 5, 146, 147,
    148, 58, 59, 93, 70, 72, 73, 74, 75, 76, 77, 60, 58, 58, 58, 58, 58, 75, 75, 75, 75, 75};

const CursorTable* MydataKansyou_BGM_ADV_Tab::cursorTable() { return &kSoundTable; }

// Gives -1 for an index outside the table, which `playSe` takes as nothing to start.
int32_t MydataKansyou_BGM_ADV_Tab::seIdAt(int32_t index)
{
    return index >= 0 && index < kSeTableSize ? kSeTable[index] : -1;
}

MydataKansyou_BGM_ADV_Tab::MydataKansyou_BGM_ADV_Tab(MydataKansyouTask* owner_) : owner(owner_)
{
    // Set before `showValues` below, which compares the cursor with each row to choose between lit
    // and dim images.
    owner->cursor = kansyouSavedSoundEntry;
    FlitmarkScenePlayer* player = owner->scenePlayer;
    panels[0] = popupFindLayer(player, "short_panel");
    // The scene has one short panel and the tab needs three, so two are inserted as copies. If the
    // layer or the player is absent the copies stay empty, and `placePanels` skips them.
    if (panels[0] && player) {
        panels[1] = player->insertLayerCopy(panels[0]);
        panels[3] = player->insertLayerCopy(panels[0]);
    }
    panels[2] = popupFindLayer(player, "long_panel");
    panels[4] = popupFindLayer(player, "staff_roll_panel");
    for (const Flitmark::LayerHandle& panel : panels) popupPlayUnlessCurrent(panel, "loop_off");
    labelPanels[0] = popupFindLayer(player, "base_pink_panel_small");
    if (labelPanels[0] && player) labelPanels[1] = player->insertLayerCopy(labelPanels[0]);
    labelPanels[2] = popupFindLayer(player, "base_pink_panel_large_snd");
    soundTestImage(labelPanels[0], "base_pink_panel_small_txt", 0);
    // The second label is a copy of the first and would show the same caption without its own
    // image.
    soundTestImage(labelPanels[1], "base_pink_panel_small_txt", 2);
    soundTestImage(labelPanels[2], "base_pink_panel_large_txt", 0);
    for (const Flitmark::LayerHandle& label : labelPanels) popupPlayUnlessCurrent(label, "off");
    showValues();
    for (int32_t group : kSoundTestSeGroups) soundTestAddSeGroup(group);
    // Fills voice-bank slot 0 with character 0 at once; after a change of character, `playVoice`
    // reloads the slot on demand.
    if (soundSystem) soundSystem->loadVoiceBank(0, 0);
}

MydataKansyou_BGM_ADV_Tab::~MydataKansyou_BGM_ADV_Tab()
{
    // Sounds are stopped before their banks and groups go. The loop clears all group slots,
    // including any filled before this tab added its own.
    if (soundSystem) {
        soundSystem->stopAllSe();
        soundSystem->unloadVoiceBanks();
        for (int32_t& group : soundSystem->seGroups) group = -1;
    }
    for (Flitmark::LayerHandle& label : labelPanels) label.release();
    for (Flitmark::LayerHandle& panel : panels) panel.release();
}

void MydataKansyou_BGM_ADV_Tab::open(int32_t page_)
{
    // Any value other than 2 selects the sound test.
    page = page_ == 2 ? 2 : 3;
    owner->setCursorTable(&kSoundTable);
    Flitmark::LayerHandle frame = popupFindLayer(owner->scenePlayer, "setting_panel");
    if (page == 3) {
        popupPlayUnlessCurrent(frame, "next_on3");
        // `onCursorMoved` plays "on" for the row, so the "loop_off" that follows must come after
        // it: the focus is still on the tab row and the row has to rest unlit.
        onCursorMoved(kEntryMusic);
        popupPlayUnlessCurrent(panels[kEntryMusic], "loop_off");
    } else {
        popupPlayUnlessCurrent(frame, "next_on2");
        onCursorMoved(kEntryStaffRoll);
        popupPlayUnlessCurrent(panels[kEntryStaffRoll], "loop_off");
    }
    setVisible(true);
    placePanels();
}

void MydataKansyou_BGM_ADV_Tab::close() { setVisible(false); }

// Takes the focus from the tab row into the page and starts at its first entry. `onCursorMoved`
// reads `tabSelectMode`, so that flag must already be 0 for the label to light up.
void MydataKansyou_BGM_ADV_Tab::enterPanel()
{
    Flitmark::LayerHandle frame = popupFindLayer(owner->scenePlayer, "setting_panel");
    if (page == 3) {
        popupPlayUnlessCurrent(frame, "off3");
        onCursorMoved(kEntryMusic);
        // The menu music would otherwise play on under the test; `leavePanel` starts it again.
        if (soundSystem) soundSystem->stopAllStreams();
    } else {
        popupPlayUnlessCurrent(frame, "off2");
        onCursorMoved(kEntryStaffRoll);
    }
    owner->guideCaption = kGuideCaption;
    owner->whiteBoxVisible = 1;
}

void MydataKansyou_BGM_ADV_Tab::leavePanel()
{
    // Read before `onCursorMoved` overwrites the cursor. It decides below whether the first row
    // fades out from its lit state with "off" or simply rests in "loop_off".
    const int32_t was = owner->cursor;
    Flitmark::LayerHandle frame = popupFindLayer(owner->scenePlayer, "setting_panel");
    if (page == 3) {
        popupPlayUnlessCurrent(frame, "on3");
        onCursorMoved(kEntryMusic);
        popupPlayUnlessCurrent(panels[kEntryMusic], was == kEntryMusic ? "off" : "loop_off");
        restartMusic(kMusicMenu);
    } else {
        popupPlayUnlessCurrent(frame, "on2");
        onCursorMoved(kEntryStaffRoll);
        popupPlayUnlessCurrent(panels[kEntryStaffRoll], was == kEntryStaffRoll ? "off" : "loop_off");
    }
    owner->onpuMode = 0;
    popupPlayUnlessCurrent(popupFindLayer(owner->scenePlayer, "onpu_effect"), "out");
    stopLastSe();
}

void MydataKansyou_BGM_ADV_Tab::saveCursor() { savedCursor = owner->cursor; }

// Puts back the row kept by `saveCursor` together with this tab's table. It bypasses
// `onCursorMoved`, so no row animation restarts and no playing effect is cut off.
void MydataKansyou_BGM_ADV_Tab::restoreCursor()
{
    owner->cursor = savedCursor;
    owner->setCursorTable(&kSoundTable);
}

void MydataKansyou_BGM_ADV_Tab::setVisible(bool visible)
{
    // Everything is hidden first because the two pages share these layers; switching from one page
    // to the other would otherwise leave the first one's rows on screen.
    for (const Flitmark::LayerHandle& panel : panels) mydataShowLayer(panel, false);
    for (const Flitmark::LayerHandle& label : labelPanels) mydataShowLayer(label, false);
    if (page == 2) {
        mydataShowLayer(panels[kEntryStaffRoll], visible);
        return;
    }
    for (int p = 0; p < 4; ++p) mydataShowLayer(panels[p], visible);
    for (const Flitmark::LayerHandle& label : labelPanels) mydataShowLayer(label, visible);
}

void MydataKansyou_BGM_ADV_Tab::playScreenInOut(bool in)
{
    FlitmarkScenePlayer* player = owner->scenePlayer;
    // The press carries the direction as its value, and `onPressFinished` gets that value back
    // when it ends. Leaving the screen depends on it.
    owner->requestLayerPress(player, "setting_panel", in ? MydataKansyouTask::kPressIn : MydataKansyouTask::kPressOut);
    static const char* const kFrames[] = {"setting_panel", "index_kansyou", "info_panel", "setting_arrow_left",
                                          "setting_arrow_right"};
    for (const char* name : kFrames) {
        Flitmark::LayerHandle layer = popupFindLayer(player, name);
        popupPlayUnlessCurrent(layer, in ? "in" : "out");
        mydataShowLayer(layer, true);
    }
}

void MydataKansyou_BGM_ADV_Tab::onButton(int32_t kind, int32_t at)
{
    if (kind == 1) {
        // Back merely starts the exit animation; the screen is left in `onPressFinished` when the
        // out press ends.
        owner->playScreenInOut(false);
        if (owner->introDone) soundPlaySe(kSoundBack);
        return;
    }
    if (kind != 0) return;
    if (page == 2) {
        if (owner->introDone) soundPlaySe(kSoundDecide);
        // The pending flag keeps repeated presses during the fade from starting the roll again.
        if (at == kEntryStaffRoll && !staffRollPending) startStaffRoll();
        return;
    }
    playEntry(at);
}

void MydataKansyou_BGM_ADV_Tab::playEntry(int32_t entry)
{
    switch (entry) {
    case kEntryMusic: playMusic(); break;
    case kEntrySe: playSe(); break;
    // Both voice rows play the same thing, the chosen number of the chosen character, so decide
    // works on either.
    case kEntryVoiceChara:
    case kEntryVoiceNo: playVoice(); break;
    default: break;
    }
}

bool MydataKansyou_BGM_ADV_Tab::onCursorMoved(int32_t to)
{
    // Indexes 5 to 7 are no rows but ways out. They ask the owner to go back and leave the cursor
    // on a real row: 7 - 5 = 2 picks 4, the staff roll.
    if (to >= kLeaveFromTop && to <= kLeaveFromStaffRoll) {
        owner->backRequested = 1;
        static const int32_t kCursorAfter[] = {0, 3, 4};
        owner->cursor = kCursorAfter[to - kLeaveFromTop];
        return true;
    }
    if (to < 0 || to >= kEntries) return true;
    stopLastSe();
    // A new row starts with fresh stepping state, so an end reached on the previous row does not
    // block this one.
    owner->stepStopped = 0;
    owner->wrapAllowed = 1;
    owner->cursor = to;
    popupPlay(panels[to], "on");
    // Rows in a lit animation get "off"; the others are skipped, or their fade-out would replay on
    // each cursor move.
    for (int p = 0; p < kPanels; ++p)
        if (p != to && mydataCurrentIsAny(panels[p], kLitAnimations, kLitAnimationCount)) popupPlay(panels[p], "off");
    // On the tab row no label is lit. Testing for the staff roll here also keeps entry 4 from
    // indexing `kSoundEntryLabel`, which has four elements.
    const int lit = owner->tabSelectMode || to == kEntryStaffRoll ? -1 : kSoundEntryLabel[to];
    for (int l = 0; l < kLabels; ++l) popupPlayUnlessCurrent(labelPanels[l], l == lit ? "on" : "off");
    return true;
}

bool MydataKansyou_BGM_ADV_Tab::onPressFinished(const char* layerName, uint8_t value)
{
    (void)layerName;
    if (value == MydataKansyouTask::kPressIn) {
        kansyouBackFromStaffRoll = 0;
        flitSetCastAlpha(popupFindLayer(owner->scenePlayer, "setting_arrow_right")->findCast("null_setting_arrow_right"), 255);
        flitSetCastAlpha(popupFindLayer(owner->scenePlayer, "setting_arrow_left")->findCast("null_setting_arrow_left"), 255);
    } else if (value == MydataKansyouTask::kPressOut && !staffRollPending) {
        // The roll's hand-over comes first: the leave press has no effect while it is pending.
        owner->leaveScreen();
    }
    return false;
}

// Restores the focus after the staff roll and does nothing on a normal entry. `enterPanel` puts
// the cursor on the page's first entry, so the saved one has to be applied after it. The flag
// stays set until the in press has ended.
void MydataKansyou_BGM_ADV_Tab::resumeAfterStaffRoll()
{
    if (!kansyouBackFromStaffRoll) return;
    owner->tabSelectMode = 0;
    enterPanel();
    owner->cursor = owner->prevCursor = kansyouSavedSoundEntry;
    onCursorMoved(kansyouSavedSoundEntry);
}

void MydataKansyou_BGM_ADV_Tab::update()
{
    if (staffRollPending) {
        if (fadeStep(kStaffRollFadeStep)) {
            handOverToStaffRoll();
            staffRollPending = 0;
            // Stop here for this frame: the hand-over has released the scene players that the
            // calls below work with.
            return;
        }
    }
    placePanels();
    // During the fade the panels still follow their anchors, but the values no longer react to
    // input.
    if (!staffRollPending) stepLeftRight();
    showValues();
    placeArrows();
}

void MydataKansyou_BGM_ADV_Tab::placePanels()
{
    FlitmarkScenePlayer* player = owner->scenePlayer;
    Flitmark::LayerHandle frame = popupFindLayer(player, "setting_panel");
    if (!frame) return;
    // The anchors belong to an animated layer, so its pose is applied before their positions are
    // read; otherwise the rows could trail the frame.
    popupApplyPose(player);
    float at[2];
    for (int p = 0; p < kPanels; ++p) {
        if (!panels[p]) continue;
        // Cleared per panel so that the previous panel's position cannot carry over if the read
        // writes nothing.
        at[0] = at[1] = 0.0f;
        popupCastWorldPosition(frame->findCast(kSoundPanelAnchors[p]), at);
        flitSetCastPosition(panels[p]->findCast(kSoundPanelRoots[p]), at[0], at[1]);
    }
    for (int l = 0; l < kLabels; ++l) {
        if (!labelPanels[l]) continue;
        at[0] = at[1] = 0.0f;
        popupCastWorldPosition(frame->findCast(kSoundLabelAnchors[l]), at);
        flitSetCastPosition(labelPanels[l]->findCast(kSoundLabelRoots[l]), at[0], at[1]);
    }
}

// Changes the selected row's value by one step. `wrapAllowed` and `stepStopped` separate a fresh
// press from a held one: releasing both directions sets them to 1 and 0, a step clears
// `wrapAllowed`, and reaching an end while holding sets `stepStopped`. So holding right runs to
// the last value and stays there, and pressing again wraps to the first.
void MydataKansyou_BGM_ADV_Tab::stepLeftRight()
{
    const uint32_t held = soundTestInputWord(true);
    const uint32_t pulse = soundTestInputWord(false) & (kStepRight | kStepLeft);
    if ((held & (kStepRight | kStepLeft)) == (kStepRight | kStepLeft)) return;
    if ((held & (kStepRight | kStepLeft)) == 0) {
        owner->wrapAllowed = 1;
        owner->stepStopped = 0;
    }
    if (owner->stepStopped || owner->tabSelectMode) return;
    const int32_t entry = owner->cursor;
    if (entry < 0 || entry >= kEntries) return;
    if (pulse & kStepRight) {
        if (entry == kEntryMusic) {
            const int32_t start = entryValues[kEntryMusic] / 2;
            int32_t index = start;
            // Moves to the next slot whose index is below `kMusicShown`. With 30 slots of which 25
            // are shown, right from index 24 passes 25 to 29 and reaches the end: a fresh press
            // wraps to 0, a held one goes back to 24 and stops.
            for (;;) {
                if (index + 1 > musicSlotCount - 1) {
                    if (owner->wrapAllowed) index = 0;
                    else {
                        index = start;
                        owner->stepStopped = 1;
                    }
                    break;
                }
                ++index;
                if (index < kMusicShown) break;
            }
            entryValues[kEntryMusic] = static_cast<int16_t>(2 * index);
        } else if (entry == kEntryVoiceChara) {
            bool changed = true;
            // The character is stored as a plain index and moves by 1, unlike the other rows,
            // which hold twice their index.
            if (entryValues[entry] < kVoiceCharas - 1) ++entryValues[entry];
            else if (owner->wrapAllowed) entryValues[entry] = 0;
            else {
                owner->stepStopped = 1;
                changed = false;
            }
            if (changed) {
                soundTestStopBankZeroVoice();
                // The bank is merely marked here and loaded in `playVoice`, so scrolling through
                // the characters loads nothing.
                reloadVoiceBank = 1;
            }
        } else if (entry != kEntryStaffRoll) {
            // May leave the range for now; the clamps at the end of the method bring it back.
            entryValues[entry] = static_cast<int16_t>(entryValues[entry] + 2);
        }
        popupPlay(popupFindLayer(owner->scenePlayer, "setting_arrow_right"), "press_r");
    } else if (pulse & kStepLeft) {
        if (entry == kEntryMusic) {
            int32_t index = entryValues[kEntryMusic] / 2;
            for (;;) {
                --index;
                if (index < 0) {
                    if (owner->wrapAllowed) {
                        index = musicSlotCount - 1;
                        continue;
                    }
                    index = 0;
                    owner->stepStopped = 1;
                    break;
                }
                if (index < kMusicShown) break;
            }
            entryValues[kEntryMusic] = static_cast<int16_t>(2 * index);
        } else if (entry == kEntryVoiceChara) {
            bool changed = true;
            if (entryValues[entry] > 0) --entryValues[entry];
            else if (owner->wrapAllowed) entryValues[entry] = kVoiceCharas - 1;
            else {
                owner->stepStopped = 1;
                changed = false;
            }
            if (changed) {
                if (soundSystem) soundSystem->stopAllVoices();
                reloadVoiceBank = 1;
            }
        } else if (entry != kEntryStaffRoll) {
            entryValues[entry] = static_cast<int16_t>(entryValues[entry] - 2);
        }
        popupPlay(popupFindLayer(owner->scenePlayer, "setting_arrow_left"), "press_l");
    } else {
        return;
    }
    // Both values are checked whichever row moved. One that did not change is in range already and
    // passes through untouched.
    soundTestClampDoubled(entryValues[kEntrySe], kSeMaxDoubled, owner);
    soundTestClampDoubled(entryValues[kEntryVoiceNo], kVoiceMaxDoubled, owner);
    if (entry < kEntryStaffRoll && owner->introDone && !owner->stepStopped) soundPlaySe(kSoundCursor);
    // This press has used up its right to wrap until the buttons are released or the cursor moves.
    owner->wrapAllowed = 0;
}

void MydataKansyou_BGM_ADV_Tab::showValues()
{
    static const int kNumberPanels[] = {kEntryMusic, kEntrySe, kEntryVoiceNo};
    FlitmarkScenePlayer* player = owner->scenePlayer;
    for (int entry : kNumberPanels) {
        const Flitmark::LayerHandle& panel = panels[entry];
        if (!panel) continue;
        const int32_t dim = (!owner->tabSelectMode && owner->cursor == entry) ? 0 : 1;
        // Stored values are twice a zero-based index, and the player sees numbers from 1.
        const int32_t n = entryValues[entry] / 2 + 1;
        mydataShowCast(panel, "short_panel_txt_No", true);
        soundTestImage(panel, "short_panel_txt_No", dim);
        mydataShowCast(panel, "short_panel_txt_Scene", false);
        // Digit images come in pairs, lit then dim. A stored 88 gives n = 45: lit it uses image 10
        // for the ones and 8 for the tens, dim 11 and 9.
        soundTestImage(panel, "short_panel_txt_ones", dim + 2 * (n % 10));
        soundTestImage(panel, "short_panel_txt_tens", dim + 2 * (n / 10));
        // Pose the digits for one or two places without losing the panel's own animation.
        const int32_t animation = panel->getCurrentAnimationId();
        // Animation and frame must be read before the digit pose replaces them.
        const float frame = panel->frame();
        popupPlay(panel, n >= 10 ? "typ_num_xx" : "typ_num_x");
        popupApplyPose(player);
        if (animation >= 0) {
            panel->playAnimationById(static_cast<uint32_t>(animation));
            panel->setFrame(frame);
        }
    }
    const int32_t dim = (!owner->tabSelectMode && owner->cursor == kEntryVoiceChara) ? 0 : 1;
    // Same lit and dim pairs as the digits, but the character value is not doubled in storage:
    // character 3 uses image 6 or 7.
    soundTestImage(panels[kEntryVoiceChara], "long_panel_txt_chara_", dim + 2 * entryValues[kEntryVoiceChara]);
}

void MydataKansyou_BGM_ADV_Tab::placeArrows()
{
    if (owner->tabSelectMode) {
        owner->placeTabArrows(nullptr, nullptr);
        return;
    }
    const int32_t entry = owner->cursor;
    // The staff roll has nothing to step through, so its arrows are hidden.
    if (entry < 0 || entry > kEntryVoiceNo) {
        mydataShowLayer(owner->scenePlayer, "setting_arrow_right", false);
        mydataShowLayer(owner->scenePlayer, "setting_arrow_left", false);
        return;
    }
    owner->placeTabArrows(kArrowRightAnchors[entry], kArrowLeftAnchors[entry]);
}

// Stops what plays in `streamSlot` and starts the given track in slot 0, both for a chosen track
// and for the menu music on leaving. With sound muted for the attract mode the track is prepared
// but not started.
void MydataKansyou_BGM_ADV_Tab::restartMusic(int32_t id)
{
    if (!soundSystem) return;
    if (streamSlot < 0 || streamSlot >= kSoundStreamSlots) return;
    SoundSystemXAudio2::StreamSlot& slot = soundSystem->streams[streamSlot];
    if (slot.player) {
        // A paused player is resumed first, or the stop would leave it paused.
        if (AudioKit::PlayerIsPaused(slot.player)) AudioKit::PlayerPause(slot.player, false);
        AudioKit::PlayerStop(slot.player);
        slot.playbackId = AudioKit::kInvalidPlaybackId;
    }
    slot.fadeFrames = 0;
    soundSystem->prepareStream(0, id);
    if (soundIsAttractMuted()) return;
    SoundSystemXAudio2::StreamSlot& first = soundSystem->streams[0];
    if (first.preparedId == -1) return;
    if (!first.player) soundSystem->prepareStream(0, first.preparedId);
    // The start itself takes the name from the music table with a bounded copy and starts
    // nothing for a name that is not a wave name; the sound test always restarts.
    soundSystem->playPrepared(0);
}

void MydataKansyou_BGM_ADV_Tab::playMusic()
{
    const int32_t id = musicId();
    if (id < 0 || id >= kMusicShown) return;
    if (soundSystem && soundSystem->nextVoiceSerial != 0) soundSystem->stopAllVoices();
    if (soundSystem) soundSystem->unloadVoiceBanks();
    // The banks have just been unloaded, so the next `playVoice` must load the character again
    // even if the selection has not changed.
    reloadVoiceBank = 1;
    restartMusic(id);
    owner->showOnpuEffect(1);
}

void MydataKansyou_BGM_ADV_Tab::playSe()
{
    stopLastSe();
    if (soundSystem) soundSystem->stopAllSe();
    const int32_t id = seIdAt(seIndex());
    if (id < 0) return;
    // A serial of -1 stands for nothing started, because of muting, no sound system or a refused
    // sound. `seStarted` then stays 0 and `stopLastSe` has nothing to stop, though the note effect
    // still shows.
    if (soundIsAttractMuted()) lastSeSerial = -1;
    else lastSeSerial = soundSystem ? soundSystem->playSe(id, 1.0f) : -1;
    seStarted = lastSeSerial >= 0 ? 1 : 0;
    owner->showOnpuEffect(2);
}

void MydataKansyou_BGM_ADV_Tab::playVoice()
{
    const int32_t chara = voiceChara();
    const int32_t voice = voiceIndex();
    if (chara < 0 || chara >= kVoiceCharas || voice < 0 || voice >= kVoicesPerChara) return;
    soundTestStopBankZeroVoice();
    // The old voice is stopped above before its bank in slot 0 is replaced.
    if (reloadVoiceBank) {
        if (soundSystem) soundSystem->loadVoiceBank(0, chara);
        reloadVoiceBank = 0;
    }
    if (!soundVoicesMuted) soundPlayVoice(0, voiceCue());
    owner->showOnpuEffect(2);
}

void MydataKansyou_BGM_ADV_Tab::stopLastSe()
{
    // The flag decides, not the serial: `playSe` accepts 0 as a valid serial, so the reset value
    // below could be mistaken for a real sound.
    if (!seStarted) return;
    if (soundSystem) soundSystem->stopSe(lastSeSerial);
    lastSeSerial = 0;
    seStarted = 0;
}

void MydataKansyou_BGM_ADV_Tab::startStaffRoll()
{
    // While this is set, the end of the out press requested next does not leave the screen, which
    // stays alive until the hand-over.
    staffRollPending = 1;
    owner->playScreenInOut(false);
    bool online = false;
    // Only the live part of the stack: the entries above its depth are left over from
    // screens already gone, and an online top menu the player has left would otherwise
    // bring him back under it.
    if (mainMenuSeq) {
        for (uint32_t i = 0; i < mainMenuSeq->depth && i < MainMenuSeq::kStackSize; ++i)
            if (mainMenuSeq->screenStack[i] == MainMenuSeq::kScreenOnlineTop) online = true;
    }
    // Records which way the menu is to be rebuilt after the roll, together with the flag and the
    // row that `resumeAfterStaffRoll` reads.
    menuResumeState.reason = online ? MenuResumeState::kReasonOnline : MenuResumeState::kReasonViewing;
    menuResumeState.pending = 1;
    kansyouBackFromStaffRoll = 1;
    kansyouSavedSoundEntry = owner->cursor;
}

// Runs once when the fade has ended: silences the music, hides this screen, the menu background
// and the button guide, then creates the roll.
void MydataKansyou_BGM_ADV_Tab::handOverToStaffRoll()
{
    if (kansyouSavedSoundEntry != kEntryStaffRoll) return;
    if (soundSystem) soundSystem->stopAllStreams();
    if (owner->scenePlayer) owner->scenePlayer->setVisible(false);
    if (mainMenuSeq) {
        if (mainMenuSeq->background && mainMenuSeq->background->ready && mainMenuSeq->background->scenePlayer)
            mainMenuSeq->background->scenePlayer->setVisible(false);
        if (ButtonGuide* guide = mainMenuSeq->guide) {
            if (guide->scenePlayer) guide->scenePlayer->setVisible(false);
            if (guide->hasDelegate) guide->pressCount = 0;
        }
    }
    // Comes after the hiding above, which still needs the scene player.
    owner->releaseScenes();
    owner->staffRollStarted = 1;
    owner->staffRoll = Adventure::StaffRoll::staffRollCreate(owner, true);
}
