#pragma once

#include "mydata/MydataRowScreen.h"

namespace MydataPlayerTab {
class MydataPlayer_IconTab;
class MydataPlayer_CharaTab;
class MydataPlayer_DecorateTab;
}

// The player screen (menu screen 5): the icon tab (frame, picture and background of the
// player's icon), the character tab (favourite character, home region, preferred rule) and
// the decoration tab (background, piece skin, music and voices of the player's matches), all
// kept in the local player's save data. OK saves through the saving window, which waits for
// the save writer; the decoration tab asks first. Back asks when a value changed; the first
// extra button restores the defaults.
class MydataPlayerTask : public MydataRowScreen {
public:
    static constexpr int32_t kPopupNone = 8;
    // The decoration tab's question before saving.
    static constexpr int32_t kPopupSaveQuestion = 7;
    static constexpr const char* kArchive = "mydata/player/player.narc";
    static constexpr const char* kScene = "player";

    explicit MydataPlayerTask(TaskBase* parent);
    ~MydataPlayerTask() override;

    int32_t popupMessage(int32_t kind) const override;
    void applyPopupResult(int32_t kind, int32_t button) override;

    MydataPlayerTab::MydataPlayer_IconTab* iconTab() const;
    MydataPlayerTab::MydataPlayer_CharaTab* charaTab() const;
    MydataPlayerTab::MydataPlayer_DecorateTab* decorateTab() const;
};
