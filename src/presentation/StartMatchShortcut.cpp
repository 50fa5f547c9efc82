// The cabinet setting start_match: straight into a match at start-up, slot 0 on the
// keyboard against a computer, for operators and testers. Leaving the match plays it again.
#include "match/InGameScene.h"
#include "match/MatchSceneFactory.h"
#include "match/MatchSettings.h"
#include "platform/vyn/Vyn.h"
#include "presentation/Nubi2P.h"

namespace {
constexpr int32_t kMatchScene = 9;
}

int32_t matchStartShortcut(int32_t firstScene, bool testMode)
{
    if (testMode || vynStartMatch() != 1) return firstScene;
    matchSetupSolo(vynStartMatchRule() == 0 ? 0 : 1, 2);
    Nubi::P2P::cNubi2P::handicapMatch = vynStartMatchHandicap();
    Nubi::Main::matchReturnSceneId = kMatchScene;
    return kMatchScene;
}
