// Where the menu sequencer's button-guide bar lies on the screen (y down): the band along the
// bottom that a screen's own pictures keep clear of.
#pragma once

#include "graphic/FlitmarkScenePlayer.h"
#include "menu/ButtonGuide.h"
#include "menu/MainMenuSeq.h"
#include "support/CastRect.h"

// Invalid without a sequencer, guide or bar.
inline LayoutRect guideBarRect(MainMenuSeq* sequence)
{
    ButtonGuide* guide = sequence ? sequence->buttonGuide() : nullptr;
    if (!guide || !guide->scenePlayer) return LayoutRect{};
    Flitmark::LayerHandle menu = guide->scenePlayer->findLayer("menu");
    return castRect(menu ? menu->findCast("bar") : Flitmark::CastHandle());
}
