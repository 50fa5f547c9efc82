#pragma once

#include <cstdint>

#include "mydata/MydataPlayer_TabBase.h"
#include "presentation/DecoChoiceLists.h"

struct DecorationSetting;

namespace MydataPlayerTab {

// The decoration tab (tab 2): the match background (42-82 the built-in ones in menu order, 83
// random), the piece skin (0-14, 15 random), the music (4 + its slot, 50 random, 51 off) and
// the voices (0 on, 1 off). One set of choices is shown, read from the third decoration record
// and written into all three; only what the choice lists hold can be chosen. A thumbnail shows
// the background and skin; decide on the music row plays the music, and leaving the rows
// brings the screen's music back from its start.
class MydataPlayer_DecorateTab : public MydataPlayer_TabBase {
public:
    static constexpr int32_t kFirstBackground = 42;
    static constexpr int32_t kRandomBackground = 83;
    static constexpr int32_t kRandomSkin = 15;
    static constexpr int32_t kMusicBase = 4;
    static constexpr int32_t kRandomMusic = 50;
    static constexpr int32_t kMusicOff = 51;
    static constexpr int32_t kDefaultMusicSlot = 6;
    static const MydataRowTabSpec kSpec;

    explicit MydataPlayer_DecorateTab(MydataPlayerTask* owner);
    ~MydataPlayer_DecorateTab() override;

    void enterPanel() override;
    void leavePanel() override;
    void playScreenInOut(bool in) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool acceptValue(int32_t row, int32_t value) override;
    void showPreview() override;
    void hidePreview() override;
    void updatePreview() override;
    void loadValues() override;
    void storeValues() override;

    void storeSettings();
    void storeDefaults();
    // Play the music row's music on stream slot 0 (decide on the music row).
    void previewMusic();
    // Stop what stream slot 0 plays and mark it as holding nothing.
    static void stopPreviewStream();
    // The stored skin code of a row value: 1-14 as they are, 15 random (-1), else 0.
    static int32_t decoSkinCode(int32_t value);
    // The music id whose slot + 4 is the row value (-1: none in the lists).
    int32_t musicOfValue(int32_t value) const;

    Nubi::P2P::DecoChoiceLists lists;
    int32_t previewSlot = 0;
    uint8_t resetPending = 0;
};

} // namespace MydataPlayerTab
