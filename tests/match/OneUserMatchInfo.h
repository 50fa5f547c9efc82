#pragma once

#include "online/MatchSettings.h"
#include "runtime/SceneId.h"
#include "runtime/Stats.h"

// The statistics' view of an ordinary match of two players in scene kind `kSceneKind`, the
// first of them signed in (a source for statsSetMatchInfoSource).
template <int kSceneKind>
bool oneUserMatchInfo(StatsMatchInfo* out)
{
    out->sceneKind = kSceneKind;
    out->matchKind = MatchKind::Ordinary;
    out->rule = 1;
    out->playerCount = 2;
    out->hasUser[0] = true;
    out->userId[0] = 5;
    return true;
}
