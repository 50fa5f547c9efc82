#pragma once

#include "rules/GameMode.h"

// The match's player factory: how the game modes' players are built with their fields,
// gauges, next queues, scores, input sources, piece operators and thinks. The match manager
// hands it to the rules engine through the match context.

namespace Nubi::GameMode {

// The one factory of the match (it holds no state).
PlayerFactory& matchPlayerFactory();

} // namespace Nubi::GameMode
