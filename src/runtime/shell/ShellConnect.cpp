#include "runtime/shell/ShellConnect.h"

#include "cabinet/CabinetOverlays.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/NetworkPopupServices.h"
#include "online/LeagueMatch.h"
#include "online/MatchSettings.h"
#include "presentation/PointGet.h"
#include "runtime/MatchSceneKind.h"
#include "runtime/UserIdTable.h"
#include "runtime/shell/MenuScreenTable.h"
#include "runtime/shell/SceneTable.h"
#include "solo/ReplaySaveDialog.h"

namespace {

NetworkPopupServices popupServices;

void resetOnlineMenus() { internetResetMenuState(true); }

} // namespace

void shellConnect()
{
    sceneSwitchSetTable(sceneTable);
    mainMenuSeqSetScreenTable(menuScreenTable, menuScreenTableRows);
    matchSceneKindBind(&matchSettings.sceneKind);
    matchSettingsMatchKindBind(&matchSettings.matchKind);
    // A player signed out of a network match sends the menus back to their start.
    userIdOnlineMenuReset = &resetOnlineMenus;
    // The match reaches its message window and the arcade overlays through their makers.
    ReplayDlg::setMatchDialogMaker(ReplayDlg::ReplaySaveDialog::make);
    Nubi::Main::setArcadeOverlaysMaker(Nubi::Main::CabinetOverlays::make);
    // The result of a match that counts for the league is the league display with its rating.
    Nubi::leagueMatchQuery = &leagueMatchOf;
    // The popups see the players of the network manager's connection while one runs.
    popupSetOnlineServices(&popupServices);
}
