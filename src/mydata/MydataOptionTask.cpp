/*
 * Assembles the option screen on top of the shared row screen. The constructor builds the scene,
 * then makes the text manager, the two tabs and the popup, and calls startScreen() last, when the
 * members it set are in place. The tabs find their layers through the screen they are given as
 * owner.
 */
#include "mydata/MydataOptionTask.h"

#include <iterator>

#include "mydata/MydataOption_KeyConfigTab.h"
#include "mydata/MydataOption_KihonSettingTab.h"
#include "mydata/MydataOption_Popup.h"
#include "mydata/Text/TextManagerOption.h"

namespace {

constexpr const char* kOptionHiddenAtStart[] = {
    "setteing_panel", "base_pink_panel", "long_panel", "short_panel", "setting_arrow", "setting_arrow_right",
    "setting_arrow_left", "optiontop_panel", "message_window", "index_option", "nubi", "ok_panel", "control",
    "control_list"};
// The cursor past the key-layout tab's positions: no tab switch while it stands there.
constexpr int32_t kOptionTabStripBlockedCursor = 4;

} // namespace

MydataOptionTask::MydataOptionTask(TaskBase* parent) : MydataRowScreen(parent, kPopupNone)
{
    buildScene(kArchive, kScene, kOptionHiddenAtStart, static_cast<int>(std::size(kOptionHiddenAtStart)));
    textManager = new MyData::Text::Option::TextManagerOption(this, scenePlayer, popupWindow, savingWindow);
    // The slots are fixed: kihonTab() and keyConfigTab() cast tabs[0] and tabs[1] without a check,
    // so a change of order must be made there too. The key-layout tab looks up layers in its
    // constructor, hence the scene is built first.
    tabs[0] = new MydataOptionTab::MydataOption_KihonSettingTab(this);
    tabs[1] = new MydataOptionTab::MydataOption_KeyConfigTab(this);
    tabCount = 2;
    popup = new MydataOption_Popup(this, popupWindow);
    tabStripBlockedCursor = kOptionTabStripBlockedCursor;
    startScreen("setteing_panel", true);
}

MydataOptionTask::~MydataOptionTask() = default;

MydataOptionTab::MydataOption_KihonSettingTab* MydataOptionTask::kihonTab() const
{
    return static_cast<MydataOptionTab::MydataOption_KihonSettingTab*>(tabs[0]);
}

MydataOptionTab::MydataOption_KeyConfigTab* MydataOptionTask::keyConfigTab() const
{
    return static_cast<MydataOptionTab::MydataOption_KeyConfigTab*>(tabs[1]);
}
