/*
 * Holds the shared window pointer and the installed maker, without which a creation request does
 * nothing.
 */
#include "match/MatchDialog.h"

namespace ReplayDlg {

MatchDialog* matchDialog = nullptr;

namespace {

MatchDialogMaker g_maker = nullptr;

} // namespace

void setMatchDialogMaker(MatchDialogMaker maker) { g_maker = maker; }

void createMatchDialog(TaskBase* owner)
{
    if (g_maker) g_maker(owner);
}

} // namespace ReplayDlg
