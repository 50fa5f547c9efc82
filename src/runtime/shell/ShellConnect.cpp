#include "runtime/shell/ShellConnect.h"

#include "match/MatchSettings.h"
#include "online/NetworkManager.h"
#include "runtime/MatchSceneKind.h"
#include "runtime/UserIdTable.h"
#include "runtime/shell/MenuScreenTable.h"
#include "runtime/shell/SceneTable.h"

namespace {

bool internetMatchRunning()
{
    const NetworkManager* net = networkManager;
    return net && net->isInternetConnection() && net->matching && net->matching->isNetworkMatchRunning();
}

} // namespace

void shellConnect()
{
    sceneSwitchSetTable(sceneTable);
    mainMenuSeqSetScreenTable(menuScreenTable, menuScreenTableRows);
    matchSceneKindBind(&matchSettings.sceneKind);
    userIdInternetMatchRunning = &internetMatchRunning;
}
