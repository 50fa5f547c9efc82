#pragma once

#include "presentation/Bg2P.h"

class ResTex;

namespace Nubi::P8P { class cBgBase; }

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
    // Builds the background; its layout then draws the stage frame right after itself
    // whenever the frame is what the draw pass draws next, and the two are kept together.
    void prepare(const Choice& choice) override;

    // Everything the stage's pixels come from besides the clear colour and the covers over
    // it, padding zeroed: the layout's player and placement, the background, the frame
    // sheet and the places framed. False while the layout plays an animation or draws
    // through the stencil or texture overrides, or a texture is still to be made.
    struct StageKey {
        const void* player;
        uint64_t frameSheet;
        float position[2], offset[2], scale[2], pivot[2];
        int32_t background;
        uint16_t playerFlags;
        int16_t rotation;
        uint8_t alpha, places, pad[2];
    };
    bool stageKey(StageKey* key) const;

private:
    static void beforeStage(void* self);
    static void afterStage(void* self);

    cBgBase* frame_ = nullptr;
    // The frame is drawn with the layout in this draw.
    bool frameWithStage_ = false;
};

// The 8-player stage background while it lives (null otherwise).
extern Bg8P* bg8P;

} // namespace Nubi::P8P
