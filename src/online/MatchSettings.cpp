/*
 * Holds the process-wide match settings and roster, the installed profile source, and the step
 * that readies the settings for a replay.
 */
#include "online/MatchSettings.h"

#include "online/ReplayFormat.h"

MatchSettings matchSettings;
MatchRoster matchRoster;

namespace {

MatchProfileSource* g_profileSource = nullptr;

} // namespace

// The pointer is borrowed and not deleted here, so its owner must install null before the source
// dies.
void matchSetProfileSource(MatchProfileSource* source) { g_profileSource = source; }

MatchProfileSource* matchProfileSource() { return g_profileSource; }

int MatchSettings::matchSetupReplay(const Nubi::Replay::ReplayHeader& header, uint8_t endAtList, uint8_t recordedOwnName)
{
    constexpr int kSceneNone = 29;
    constexpr int kSceneEndless = 6;
    constexpr int kSceneTwoPlayers = 9;
    constexpr int kSceneEightPlayers = 20;
    constexpr int kSceneEightPlayersEndless = 23;
    constexpr uint8_t kSceneKindEndless = 2;
    // Tested before the first write, so a refused header leaves the previous settings whole.
    if (header.magic != Nubi::Replay::kReplayMagic || header.playerCount < 1 || header.playerCount > kEntries)
        return kSceneNone;
    matchKind = 3;
    rule = header.rule;
    playerCount = header.playerCount;
    options[kListPlaybackOption] = endAtList;
    options[kReplayCheckOption] = recordedOwnName;
    const bool few = header.playerCount < 3;
    // `sceneKind` itself is not written; the header's kind only picks the returned scene.
    if (header.sceneKind == kSceneKindEndless) return few ? kSceneEndless : kSceneEightPlayersEndless;
    return few ? kSceneTwoPlayers : kSceneEightPlayers;
}
