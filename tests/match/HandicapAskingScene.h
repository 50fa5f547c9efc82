#pragma once

// A headless match scene that wants the handicap menu whenever the scene base asks, as a
// handicap match does; the base asks only when a match begins.

#include "match/InGameScene.h"

namespace match_test_support {

class HandicapAskingScene : public Nubi::Main::HeadlessScene {
public:
    using HeadlessScene::HeadlessScene;
    bool pollHandicapRequest() override
    {
        handicapRequested = 1;
        return true;
    }
};

} // namespace match_test_support
