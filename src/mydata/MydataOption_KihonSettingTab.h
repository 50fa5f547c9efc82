#pragma once

#include "mydata/MydataOption_TabBase.h"

namespace MydataOptionTab {

// The basic-settings tab (tab 0): four on/off options, option n in bit 9 + n of the local
// player's profile word. Row value 0 is on, 1 off. Turning option 0 on asks the menu
// player's input device for a short feedback, so the player feels what it enables.
class MydataOption_KihonSettingTab : public MydataOption_TabBase {
public:
    static constexpr int32_t kRows = 4;
    static constexpr int kFirstOptionBit = 9;
    static constexpr int32_t kFeedbackValue = 8;
    static const MydataRowTabSpec kSpec;

    explicit MydataOption_KihonSettingTab(MydataOptionTask* owner);

    void updatePreview() override;
    void loadValues() override;
    void storeValues() override;

    // Whether row 0 showed "on" when last seen.
    int32_t feedbackOn = 0;
};

} // namespace MydataOptionTab
