/*
 * Runs the dialog as a small state machine over what open stored. A message moves from opening to
 * showing, where answer, called by update on a key or directly by a caller, records the result and
 * then waits to be closed. Closing takes two updates and ends in the ready state.
 */
#include "match/ReplaySaveDialog.h"

#include "runtime/Input.h"

namespace ReplayDlg {

ReplaySaveDialog* replaySaveDialog = nullptr;

ReplaySaveDialog::ReplaySaveDialog(TaskBase* owner) : TaskBase(3, owner)
{
    replaySaveDialog = this;
}

ReplaySaveDialog::~ReplaySaveDialog()
{
    if (replaySaveDialog == this) replaySaveDialog = nullptr;
}

void ReplaySaveDialog::open(int newKind, int newButtons, const char16_t* newText, int length)
{
    kind = newKind;
    // An unknown button set counts as none, and answer ignores such a message, so only close ends
    // it.
    buttons = newButtons == kButtonsOne || newButtons == kButtonsTwo ? newButtons : kButtonsNone;
    result = 0;
    step = 0;
    finished = 0;
    ++opened;
    textLength = 0;
    if (newText && length > 0) {
        textLength = length < kTextUnits - 1 ? length : kTextUnits - 1;
        for (int i = 0; i < textLength; ++i) text[i] = newText[i];
    }
    text[textLength] = 0;
    state = kStateOpening;
}

void ReplaySaveDialog::answer(int chosen)
{
    if (state != kStateShowing || buttons == kButtonsNone) return;
    // A one-button message can only be ended; a question is accepted or declined.
    if (buttons == kButtonsOne) result = kResultDone;
    else result = chosen == kResultYes ? kResultYes : kResultNo;
    finished = 1;
    state = kStateAnswered;
}

bool ReplaySaveDialog::isShowing() const
{
    return (state >= kStateOpening && state <= kStateAnswered) || state == kStateClosing;
}

void ReplaySaveDialog::update()
{
    switch (state) {
    case kStateOpening:
        // open set step to 0, so the fourth update shows the message; keys pressed before that are
        // not read.
        if (++step >= kOpeningSteps) state = kStateShowing;
        break;
    case kStateShowing: {
        // An index outside the table means that no player can answer by key.
        const int player = ::menuInputPlayer;
        if (player < 0 || player >= ::Input::kPlayerCount) break;
        const uint32_t trigger = ::Input::inputPlayerStates[player].trigger;
        if (trigger & ::Input::kButtonKey0) answer(kResultYes);
        else if (trigger & ::Input::kButtonKey1) answer(kResultNo);
        break;
    }
    case kStateClose:
        // Lets a caller that polls finished see the end of a message closed unanswered.
        finished = 1;
        state = kStateClosing;
        break;
    case kStateClosing:
        state = kStateReady;
        break;
    default:
        break;
    }
}

} // namespace ReplayDlg
