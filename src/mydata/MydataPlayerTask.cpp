/*
 * Assembles the player screen on the shared row screen: scene, text manager, three tabs and popup,
 * then startScreen(). It adds one popup of its own, the question before saving, by overriding the
 * message and the result of that kind and passing the other kinds to the base class.
 */
#include "mydata/MydataPlayerTask.h"

#include <iterator>

#include "mydata/MydataPlayer_CharaTab.h"
#include "mydata/MydataPlayer_DecorateTab.h"
#include "mydata/MydataPlayer_IconTab.h"
#include "mydata/MydataPlayer_Popup.h"
#include "mydata/Text/TextManagerPlayer.h"

namespace {

constexpr const char* kPlayerHiddenAtStart[] = {
    "setteing_panel", "base_pink_panel", "base_pink_panel_icon", "long_panel_bg", "long_panel_location",
    "long_panel_rule", "long_panel_chara", "long_panel_icon", "short_panel_cmn", "short_panel_nubi", "setting_arrow",
    "setting_arrow_right", "setting_arrow_left", "playertop_panel", "mydeco_thumbnail", "mychara_thumbnail",
    "playericon_thumbnail", "message_window", "index_player", "ok_panel"};
constexpr int32_t kSaveQuestionMessage = 148;

} // namespace

MydataPlayerTask::MydataPlayerTask(TaskBase* parent) : MydataRowScreen(parent, kPopupNone)
{
    buildScene(kArchive, kScene, kPlayerHiddenAtStart, static_cast<int>(std::size(kPlayerHiddenAtStart)));
    textManager = new MyData::Text::Player::TextManagerPlayer(this, scenePlayer, popupWindow, savingWindow);
    // The order must match iconTab(), charaTab() and decorateTab(), which cast these slots without
    // checking the type.
    tabs[0] = new MydataPlayerTab::MydataPlayer_IconTab(this);
    tabs[1] = new MydataPlayerTab::MydataPlayer_CharaTab(this);
    tabs[2] = new MydataPlayerTab::MydataPlayer_DecorateTab(this);
    tabCount = 3;
    popup = new MydataPlayer_Popup(this, popupWindow);
    startScreen("setteing_panel", false);
}

MydataPlayerTask::~MydataPlayerTask() = default;

int32_t MydataPlayerTask::popupMessage(int32_t kind) const
{
    return kind == kPopupSaveQuestion ? kSaveQuestionMessage : MydataRowScreen::popupMessage(kind);
}

// Confirming the question does not save here: it only makes the saving window the pending popup.
// With another button pendingPopup is left as it is, so nothing is queued by this answer. The
// kinds the base class knows must still reach it.
void MydataPlayerTask::applyPopupResult(int32_t kind, int32_t button)
{
    if (kind != kPopupSaveQuestion) {
        MydataRowScreen::applyPopupResult(kind, button);
        return;
    }
    if (button == MydataRowPopup::kButtonConfirm) pendingPopup = kPopupSaving;
}

MydataPlayerTab::MydataPlayer_IconTab* MydataPlayerTask::iconTab() const
{
    return static_cast<MydataPlayerTab::MydataPlayer_IconTab*>(tabs[0]);
}

MydataPlayerTab::MydataPlayer_CharaTab* MydataPlayerTask::charaTab() const
{
    return static_cast<MydataPlayerTab::MydataPlayer_CharaTab*>(tabs[1]);
}

MydataPlayerTab::MydataPlayer_DecorateTab* MydataPlayerTask::decorateTab() const
{
    return static_cast<MydataPlayerTab::MydataPlayer_DecorateTab*>(tabs[2]);
}
