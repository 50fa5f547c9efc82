/*
 * Shows a small window with two choices and lets the first player pick one or cancel. After open,
 * update walks through opening, active, decided and closing, each change waiting on a row's
 * animation except where input drives it. The owner polls openFlag, which falls only when the
 * window has gone, and then reads result and selection. The help text manager is borrowed from the
 * owner: open notes its layer, putHelp brings it forward and close puts it back.
 */
#include "setup/ModeSelectDialog.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int kDialogGroup = 1;
// Two bits are set here, and either one alone counts as a decide because the test is a plain AND.
constexpr uint32_t kMaskDecide = 0x9;
constexpr uint32_t kMaskBack = 0x2;
constexpr uint32_t kMaskRight = 0x10;
constexpr uint32_t kMaskLeft = 0x20;
constexpr int32_t kHelpVersus = 54;
constexpr int32_t kHelpTournament = 50;
constexpr uint8_t kHelpDrawLayer = 1;  // in front of the screen's own texts while open

struct ChoiceRow {
    const char* layer;
    int32_t value;  // -1: the window, always "selected"
    const char* inSelected;
    const char* inOther;
    const char* outSelected;
    const char* outOther;
};

// Row 0 is the window itself, so the row of a choice is selection + 1. pressStep and update rely
// on this order.
constexpr ChoiceRow kChoiceRows[ModeSelectDialog::kRows] = {
    {"window_mode_select", -1, "in", "in", "out", "out"},
    {"window_vs", ModeSelectDialog::kVersus, "in_on", "in_off", "out_on", "out_off"},
    {"window_tournament", ModeSelectDialog::kTournament, "in_on", "in_off", "out_on", "out_off"},
};

} // namespace

ModeSelectDialog::ModeSelectDialog(TaskBase* parent, ResFlitmarkProject* project, MessageManager* help)
    : TaskBase(kDialogGroup, parent), helpManager(help)
{
    if (project) {
        player = new FlitmarkScenePlayer(this, project, "style_select01_popup");
        player->layer = kDrawLayer;
        player->mode = 0;
        player->setVisible(false);
    }
    for (int32_t i = 0; i < kRows; ++i) rows[i] = popupFindLayer(player, kChoiceRows[i].layer);
}

ModeSelectDialog::~ModeSelectDialog()
{
    // The handles refer to layers of the player, so they are let go before it is deleted.
    for (Flitmark::LayerHandle& row : rows) row = Flitmark::LayerHandle();
    delete player;
    player = nullptr;
}

bool ModeSelectDialog::rowSelected(int32_t row) const
{
    return kChoiceRows[row].value == -1 || kChoiceRows[row].value == selection;
}

// A row whose layer was not found counts as done; otherwise update would wait forever on an
// animation that cannot play.
bool ModeSelectDialog::rowDone(int32_t row) const { return !rows[row] || menuLayerPlayDone(*rows[row]); }

// The selection is not reset, so the dialog reopens on the last choice. The layer of the help text
// is saved before anything changes it, because close restores from that value.
void ModeSelectDialog::open()
{
    if (helpManager) savedHelpLayer = helpManager->layer;
    if (player) player->setVisible(true);
    for (int32_t i = 0; i < kRows; ++i)
        popupPlay(rows[i], rowSelected(i) ? kChoiceRows[i].inSelected : kChoiceRows[i].inOther);
    applySelectionPose(true);
    openFlag = true;
    state = kStateOpening;
}

void ModeSelectDialog::applySelectionPose(bool poseOnly)
{
    for (int32_t i = 0; i < kRows; ++i) {
        const char* animation = kChoiceRows[i].value == selection ? "on" : "off";
        if (poseOnly) {
            if (player && rows[i]) player->applyAnimationPose(rows[i], animation, true, 0.0f);
        } else {
            popupPlayUnlessCurrent(rows[i], animation);
        }
    }
    if (poseOnly) popupApplyPose(player);
}

// Only starts the out animations. openFlag stays true until update sees row 0 finish, so the owner
// does not move on early. The layer is restored on both the manager and its writer, since putHelp
// changed both.
void ModeSelectDialog::close()
{
    for (int32_t i = 0; i < kRows; ++i)
        popupPlay(rows[i], rowSelected(i) ? kChoiceRows[i].outSelected : kChoiceRows[i].outOther);
    if (helpManager) {
        helpManager->setMessageText(nullptr, nullptr);
        helpManager->layer = savedHelpLayer;
        if (TextWriter* writer = helpManager->writer()) {
            writer->reset();  // the typed help line goes with the window
            writer->layer = savedHelpLayer;
        }
    }
    state = kStateClosing;
}

void ModeSelectDialog::putHelp()
{
    if (!helpManager) return;
    Flitmark::CastHandle cast = rows[0] ? rows[0]->findCast("sysfont2") : Flitmark::CastHandle();
    float offset[2] = {};
    if (cast) {
        Flitmark::CastHandle measured = cast;  // the measure lets go of the handle it gets
        menuCastBoxOffset(offset, measured);
    }
    menuTextPutMessage(helpManager, cast, 0, 0, selection == kVersus ? kHelpVersus : kHelpTournament, offset);
    helpManager->layer = kHelpDrawLayer;
    if (helpManager->writer()) helpManager->writer()->layer = kHelpDrawLayer;
    helpManager->visible = true;
}

// The selected row is first posed as on, so that the press starts from the lit look even if
// another animation was still running. A different row still lit is switched off with the cursor
// sound.
void ModeSelectDialog::pressStep()
{
    const int32_t selected = selection + 1;
    popupPlay(rows[selected], "on");
    popupApplyPose(player);
    popupPlay(rows[selected], "press");
    for (int32_t i = 1; i < kRows; ++i) {
        if (i == selected) continue;
        if (popupIsCurrent(rows[i], "on") || popupIsCurrent(rows[i], "in_on")) {
            popupPlay(rows[i], "off");
            soundPlaySe(kSeCursor);
        }
    }
}

// Decide wins over back, and back over movement, when several arrive in one frame; left wins over
// right. result is set before the window starts to close, ready for the owner.
void ModeSelectDialog::inputStep()
{
    const uint32_t trigger = Input::inputPlayerStates[0].trigger;
    if (trigger & kMaskDecide) {
        result = kResultDecided;
        pressStep();
        soundPlaySe(kSeDecide);
        state = kStateDecided;
    } else if (trigger & kMaskBack) {
        result = kResultCancelled;
        close();
        soundPlaySe(kSeCancel);
    } else if (trigger & (kMaskLeft | kMaskRight)) {
        const int32_t step = (trigger & kMaskLeft) ? -1 : 1;
        // Adding choiceCount keeps the left side from going negative: with two choices, left from
        // 0 gives (0 - 1 + 2) % 2 = 1, and right from 1 gives (1 + 1 + 2) % 2 = 0.
        selection = (selection + step + choiceCount) % choiceCount;
        applySelectionPose(false);
        putHelp();
        soundPlaySe(kSeCursor);
    }
}

// Input is read only in the active state, so a press during the opening or closing animation does
// nothing. A decision waits for the press animation of the chosen row before close, while a cancel
// closes at once.
void ModeSelectDialog::update()
{
    switch (state) {
    case kStateOpening:
        if (rowDone(0)) {
            putHelp();
            state = kStateActive;
        }
        break;
    case kStateActive: inputStep(); break;
    case kStateDecided:
        if (rowDone(selection + 1)) close();
        break;
    case kStateClosing:
        if (rowDone(0)) {
            if (player) player->setVisible(false);
            openFlag = false;
            state = kStateClosed;
        }
        break;
    default: break;
    }
}
