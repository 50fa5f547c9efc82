/*
 * Holds what the two option tabs share: the row kinds with their layer names, and the handling of
 * the mascot layer "nubi". The basic-settings tab uses the mascot loop as it is, while the
 * key-layout tab replaces it with its controller steps.
 */
#include "mydata/MydataOption_TabBase.h"

#include "graphic/Flitmark/Layer.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataLayerParts.h"
#include "mydata/MydataOptionTask.h"

namespace MydataOptionTab {

namespace {

// Turns a row value into a small index: long rows give 0-8, so 12 gives 3, and short rows give 2
// for on and 3 for off. Other values give 0.
int32_t longFocused(int32_t value) { return value >= 9 && value <= 17 ? value - 9 : 0; }
int32_t shortFocused(int32_t value) { return value == 0 || value == 1 ? value + 2 : 0; }

} // namespace

const MydataRowKind MydataOption_TabBase::kRowKinds[2] = {
    {"long_panel", "long_panel", "long_panel_txt", "base_pink_panel", "pos_arrow_%s_key_0", longFocused},
    {"short_panel", "short_panel", "short_panel_txt", "base_pink_panel", "pos_arrow_%s%d", shortFocused},
};

MydataOption_TabBase::MydataOption_TabBase(MydataOptionTask* owner_, const MydataRowTabSpec* spec_)
    : MydataRowTab(owner_, spec_)
{
}

void MydataOption_TabBase::playTabOut()
{
    playPreviewOut();
    popupPlay(popupFindLayer(owner->mainPlayer(), "nubi"), "out");
}

void MydataOption_TabBase::updateTabAnimations()
{
    Flitmark::LayerHandle nubi = popupFindLayer(owner->mainPlayer(), "nubi");
    if (!nubi) return;
    mydataShowLayer(nubi, true);
    // An animation is left to finish before the next one starts, so "in" is never cut short here.
    if (!menuLayerPlayDone(*nubi)) return;
    if (popupIsCurrent(nubi, "in")) popupPlay(nubi, "loop");
    else if (popupIsCurrent(nubi, "out")) popupPlay(nubi, "in");
}

} // namespace MydataOptionTab
