/*
 * Pairs menu screen ids with small factory functions, so code that creates a screen needs neither
 * its class nor its header. Each row's function comes from one of two templates, picked by whether
 * that screen's constructor takes the text managers. Both templates return the new screen as a
 * CommonMenuTask, and the table is constant data with no state of its own.
 */
#include "runtime/shell/MenuScreenTable.h"

#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubPrevTask.h"
#include "lobby/InternetClubSelectTask.h"
#include "lobby/InternetClubStandByTask.h"
#include "lobby/InternetMatchingTask.h"
#include "lobby/InternetMenuTask.h"
#include "lobby/InternetRoomMakingTask.h"
#include "menu/MainMenuTask.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataMenuTask.h"
#include "mydata/MydataOptionTask.h"
#include "mydata/MydataPlayerTask.h"
#include "mydata/MydataSeisekiTask.h"
#include "ranking/InternetPuzzleLeagueTask.h"
#include "ranking/InternetRateRankingTask.h"
#include "ranking/InternetStandbyPuzzleLeagueTask.h"
#include "ranking/InternetToukouTask.h"
#include "ranking/NubinubiBSTask.h"
#include "setup/HitorideSelectTask.h"
#include "setup/MinnadeSelectTask.h"

namespace {

// Both makers share one signature so that either fits the table's single function pointer type;
// this one compiles only if Screen can be constructed from the parent and the managers.
template <class Screen>
CommonMenuTask* makeScreen(TaskBase* parent, MessageManager* const* managers)
{
    return new Screen(parent, managers);
}

// The online screens take no text managers of the sequencer.
template <class Screen>
CommonMenuTask* makeOnlineScreen(TaskBase* parent, MessageManager* const*)
{
    return new Screen(parent);
}

} // namespace

// The ids have gaps (8 is followed by 12), so a row's position is not its id. Two ids may share a
// class, as 25 and 29 do.
const MenuScreenTableRow menuScreenTable[] = {
    {MainMenuSeq::kScreenMainMenu, &makeScreen<MainMenuTask>},
    {MainMenuSeq::kScreenSingleSelect, &makeScreen<HitorideSelectTask>},
    {MainMenuSeq::kScreenMultiSelect, &makeScreen<MinnadeSelectTask>},
    {MainMenuSeq::kScreenOnlineTop, &makeOnlineScreen<InternetMenuTask>},
    {4, &makeOnlineScreen<MydataMenuTask>},
    {5, &makeOnlineScreen<MydataPlayerTask>},
    {6, &makeOnlineScreen<MydataSeisekiTask>},
    {7, &makeOnlineScreen<MydataOptionTask>},
    {8, &makeOnlineScreen<MydataKansyouTask>},
    {12, &makeOnlineScreen<InternetPuzzleLeagueTask>},
    {13, &makeScreen<InternetClubSelectTask>},
    {15, &makeScreen<InternetClubPrevTask>},
    {16, &makeScreen<InternetRoomMakingTask>},
    {17, &makeScreen<InternetMatchingTask>},
    {18, &makeScreen<InternetClubMatchingTask>},
    {19, &makeScreen<InternetStandbyPuzzleLeagueTask>},
    {20, &makeOnlineScreen<InternetClubStandByTask>},
    {24, &makeOnlineScreen<NubinubiBSTask>},
    {25, &makeOnlineScreen<InternetToukouTask>},
    {26, &makeOnlineScreen<InternetRateRankingTask>},
    {29, &makeOnlineScreen<InternetToukouTask>},
};

// Counted here because the header declares the array without a bound, so sizeof cannot work
// elsewhere; the 21 rows give 21.
const int32_t menuScreenTableRows = int32_t(sizeof(menuScreenTable) / sizeof(menuScreenTable[0]));
