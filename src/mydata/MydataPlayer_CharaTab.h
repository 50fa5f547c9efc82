#pragma once

#include <cstdint>

#include "mydata/MydataPlayer_TabBase.h"

class ResTex;

namespace MydataPlayerTab {

// The character tab (tab 1): the favourite character (row value = character + 24), the home
// region (row value = its display slot) and the preferred rule (3-5), with a large portrait of
// the chosen character read in the background. One portrait read is in flight at a time:
// characters passed while it runs are skipped, and the tab lets go of both the shown and the
// loading archive when it goes.
class MydataPlayer_CharaTab : public MydataPlayer_TabBase {
public:
    static constexpr int32_t kCharacters = 24;
    static constexpr int32_t kFirstCharaValue = 24;
    static constexpr int32_t kLastRegion = 182;
    static constexpr int32_t kLastPrefecture = 47;
    static constexpr int kPortraitTexture = 20;
    static const MydataRowTabSpec kSpec;

    explicit MydataPlayer_CharaTab(MydataPlayerTask* owner);
    ~MydataPlayer_CharaTab() override;

    void playScreenInOut(bool in) override;
    void showPreview() override;
    void hidePreview() override;
    void updatePreview() override;
    void loadValues() override;
    void storeValues() override;
    void adjustLimits() override;
    int32_t stepValue(int32_t row, bool up) override;

    // Adopt a finished portrait read, then start the next one when the row moved on.
    void updatePortrait();

    // The display slot of a home-region id (ids above 182 show slot 0) and back.
    static int32_t regionSlot(int32_t id);
    static int32_t regionIdOfSlot(int32_t slot);
    // "common/chara_tex_L_kNN.narc" of a character index 0-23 (null outside).
    static const char* portraitArchive(int32_t character);

    uint32_t loadingArchive = 0xFFFFFFFFu;
    uint32_t shownArchive = 0xFFFFFFFFu;
    int32_t loadingCharacter = -1;
    int32_t shownCharacter = -1;
    ResTex* portrait = nullptr;
};

} // namespace MydataPlayerTab
