#pragma once

// Four computers in an 8-player scene on the generated asset root, for the tests of that
// scene: the fixture starts the match and hands out the scene and its field views.
#include "GeneratedMatchScene.h"

#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "presentation/cNubi8P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"

class EightPlayerScene : public GeneratedMatchScene {
protected:
    void TearDown() override
    {
        setPresentGfx(nullptr);
        GeneratedMatchScene::TearDown();
    }
    // Four computers in scene `id` under a rule (1 classic, 0 Blaze), in play.
    Nubi::P8P::cNubi8P* startFour(int id, int rule = 1)
    {
        matchSetupLocal(rule, 4, 4);
        if (!sceneSwitchStart(id) || !runUntilState(Nubi::Main::SceneState::Play, 600)) return nullptr;
        return dynamic_cast<Nubi::P8P::cNubi8P*>(Nubi::Main::inGameScene);
    }

public:
    static Nubi::P2P::NubiField2P* fieldOf(Nubi::P8P::cNubi8P* scene, int player)
    {
        return dynamic_cast<Nubi::P2P::NubiField2P*>(scene->getFieldView(player));
    }
};
