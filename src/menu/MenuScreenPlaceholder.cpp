/*
 * Asks the installed sequencer, if there is one, for the previous screen on the first update and
 * then lets itself be left.
 */
#include "menu/MenuScreenPlaceholder.h"

#include "menu/MenuSequencerLink.h"

namespace {

constexpr int32_t kStateWaiting = 1;

} // namespace

MenuScreenPlaceholder::MenuScreenPlaceholder(TaskBase* parent, int32_t id) : CommonMenuTask(parent), screenId(id)
{
    state = kStateWaiting;
}

void MenuScreenPlaceholder::update()
{
    if (requested) return;
    requested = 1;
    if (menuSequencer) menuSequencer->requestScreen(MenuSequencerLink::kScreenBack);
    state = kStateLeave;
}
