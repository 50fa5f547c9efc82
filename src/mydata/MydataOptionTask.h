#pragma once

#include "mydata/MydataRowScreen.h"

class MydataOption_Popup;
namespace MydataOptionTab {
class MydataOption_KihonSettingTab;
class MydataOption_KeyConfigTab;
}

// The option screen (menu screen 7): the basic-settings tab (four on/off options) and the
// key-layout tab (nine button layouts with a picture of the controller), both kept in the
// local player's profile word. OK saves through the saving window, which waits for the save
// writer; back asks first when a value changed; the first extra button restores the defaults.
class MydataOptionTask : public MydataRowScreen {
public:
    static constexpr int32_t kPopupNone = 7;
    static constexpr const char* kArchive = "mydata/option/option.narc";
    static constexpr const char* kScene = "option";

    explicit MydataOptionTask(TaskBase* parent);
    ~MydataOptionTask() override;

    MydataOptionTab::MydataOption_KihonSettingTab* kihonTab() const;
    MydataOptionTab::MydataOption_KeyConfigTab* keyConfigTab() const;
};
