#pragma once

#include "mydata/MydataOption_TabBase.h"

namespace MydataOptionTab {

// The key-layout tab (tab 1): one row choosing one of the nine button layouts (row value =
// layout + 9), kept in bits 13 and up of the local player's profile word, and a picture of
// the controller with the chosen layout. The picture comes in over two frames of set-up,
// then follows the row's value; when the tab closes in the middle of its entrance it leaves
// from the mirrored frame rather than jumping.
class MydataOption_KeyConfigTab : public MydataOption_TabBase {
public:
    static constexpr int32_t kFirstValue = 9;
    static constexpr int32_t kLastValue = 17;
    static const MydataRowTabSpec kSpec;
    static const char* const kLayoutAnimations[kLastValue - kFirstValue + 1];

    explicit MydataOption_KeyConfigTab(MydataOptionTask* owner);

    void updateTabAnimations() override;
    void showPreview() override;
    void hidePreview() override;
    void playPreviewOut() override;
    void loadValues() override;
    void storeValues() override;
    void updateHelpText() override;

    // The row value's animation on "control" and "control_list" (each unless current).
    void playLayoutAnimation();
    void setControllerAlpha(uint8_t alpha);
    // The animation of a row value ("normalA" for any value outside 9-17).
    static const char* layoutAnimation(int32_t value);

    uint8_t previewDone = 0;
    int32_t previewStep = 0;
};

} // namespace MydataOptionTab
