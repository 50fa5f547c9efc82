// The cabinet setting start_match: straight into a match at start-up, slot 0 on the
// keyboard against a computer (or four computers in the 8-player layout), for operators and
// testers. Leaving the match plays it again.
#include "match/InGameScene.h"
#include "match/MatchSceneFactory.h"
#include "match/MatchSetup.h"
#include "online/MatchSettings.h"
#include "platform/vyn/Vyn.h"
#include "presentation/cNubi2P.h"
#include "runtime/SceneId.h"

namespace {

// Every player of the shortcut's match at the plain game's handicap level, as character select
// leaves them before an ordinary match: the handicap menu then starts on NORMAL and the
// computers play at their own strength.
void setPlainHandicaps()
{
    constexpr uint16_t kPlainLevel = 2;
    for (int i = 0; i < matchSettings.playerCount && i < MatchSettings::kEntries; ++i) {
        MatchEntry& e = matchSettings.entries[i];
        e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | kPlainLevel);
    }
}

} // namespace

int32_t matchStartShortcut(int32_t firstScene, bool testMode)
{
    if (testMode) return firstScene;
    const int rule = vynStartMatchRule() == 0 ? 0 : 1;
    // Four computers in the 8-player layout, to look at it.
    if (vynStartMatch() == 2) {
        matchSetupLocal(rule, 4, 4);
        setPlainHandicaps();
        Nubi::Main::matchReturnSceneId = SceneId::Match8P;
        return SceneId::Match8P;
    }
    if (vynStartMatch() != 1) return firstScene;
    matchSetupSolo(rule, 2);
    setPlainHandicaps();
    Nubi::P2P::cNubi2P::handicapMatch = vynStartMatchHandicap();
    Nubi::Main::matchReturnSceneId = SceneId::Match2P;
    return SceneId::Match2P;
}
