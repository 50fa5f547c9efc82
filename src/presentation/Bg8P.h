#pragma once

#include "presentation/Bg2P.h"

class ResTex;

// The stage background of the 8-player scene: the same table of layouts and the same
// builder as the 2-player stage, with its own choice rule (no online rule, no random pick for
// the cabinet's multi-play, a random pick among the whole list) and the stage frame drawn over
// it. The scene makes one at every match start and kills it at the match end.

namespace Nubi::P8P {

class Bg8P : public P2P::Bg2P {
public:
    // A task of the scene; `frameTexture` (the scene's 8-player frame sheet, not owned) is
    // what the stage frame draws.
    Bg8P(TaskBase* scene, ResTex* frameTexture);
    ~Bg8P() override;

    // The 8-player choice: scene kind 4 gives 3, a replay its stored background (3 when the
    // replay holds none the table knows), else the rule's decoration; a random pick draws
    // among every entry of the list (an empty list gives 3).
    static int selectIndex(const Choice& choice);
    void prepare(const Choice& choice) override;
};

// The 8-player stage background while it lives (null otherwise).
extern Bg8P* bg8P;

} // namespace Nubi::P8P
