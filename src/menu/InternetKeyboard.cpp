/*
 * Runs a text-entry request as a state machine: open only stores the request, and later update
 * calls start it on the controller, poll it, take over its result and close it.
 */
#include "menu/InternetKeyboard.h"

#include "menu/internet_keyboard_ctrl.h"

namespace {

constexpr int kUpdateGroup = 1;

} // namespace

InternetKeyboard::InternetKeyboard(TaskBase* parent) : TaskBase(kUpdateGroup, parent)
{
    controller = new internet_keyboard_ctrl(this);
}

InternetKeyboard::~InternetKeyboard()
{
    delete controller;
    controller = nullptr;
}

bool InternetKeyboard::open(int32_t newKind, int32_t newMaxLength, const char16_t* newTitle)
{
    if (isBusy()) return false;
    kind = newKind;
    maxLength = newMaxLength;
    int i = 0;
    for (; newTitle && newTitle[i] && i < kTitleUnits - 1; ++i) title[i] = newTitle[i];
    title[i] = 0;
    state = kStateOpening;
    return true;
}

void InternetKeyboard::update()
{
    switch (state) {
    case kStateOpening:
        // The flags of the previous request last until this step, not until open, so they say
        // nothing about the new request while isBusy is true.
        accepted = aborted = 0;
        if (controller && controller->open(kind, maxLength, title)) {
            state = kStateRunning;
        } else {
            // A start that fails skips the closing state; unless the controller reports
            // openFailed, both flags stay 0.
            state = kStateIdle;
            if (controller && controller->openFailed()) aborted = 1;
        }
        break;
    case kStateRunning:
        // Waits only while poll returns true and the controller is not done; without a controller
        // the request ends with both flags 0.
        if (controller && controller->poll() && !controller->isDone()) break;
        accepted = controller && controller->wasAccepted() ? 1 : 0;
        aborted = controller && controller->wasAborted() ? 1 : 0;
        // The result is copied before close, which runs on the next update, and isBusy stays true
        // until then.
        state = kStateClosing;
        break;
    case kStateClosing:
        if (controller) controller->close();
        state = kStateIdle;
        break;
    default: break;
    }
}

void InternetKeyboard::getText(char16_t* buffer, int32_t length)
{
    if (!buffer || length <= 0) return;
    for (int32_t i = 0; i < length; ++i) buffer[i] = 0;
    // The controller may fill what it is given to the last unit: keep one for the terminator.
    if (controller) controller->getText(buffer, length - 1);
    buffer[length - 1] = 0;
}

bool InternetKeyboard::query() { return controller && controller->query(); }
