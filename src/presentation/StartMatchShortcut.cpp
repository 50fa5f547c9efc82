// The cabinet setting start_match: straight into a match at start-up, slot 0 on the
// keyboard against a computer (or four computers in the 8-player layout), for operators and
// testers. Leaving the match plays it again.
#include "match/InGameScene.h"
#include "match/MatchSceneFactory.h"
#include "match/MatchSetup.h"
#include "platform/vyn/Vyn.h"
#include "presentation/cNubi2P.h"
#include "runtime/SceneId.h"

namespace {
}

int32_t matchStartShortcut(int32_t firstScene, bool testMode)
{
    if (testMode) return firstScene;
    const int rule = vynStartMatchRule() == 0 ? 0 : 1;
    // Four computers in the 8-player layout, to look at it.
    if (vynStartMatch() == 2) {
        matchSetupLocal(rule, 4, 4);
        Nubi::Main::matchReturnSceneId = SceneId::Match8P;
        return SceneId::Match8P;
    }
    if (vynStartMatch() != 1) return firstScene;
    matchSetupSolo(rule, 2);
    Nubi::P2P::cNubi2P::handicapMatch = vynStartMatchHandicap();
    Nubi::Main::matchReturnSceneId = SceneId::Match2P;
    return SceneId::Match2P;
}
