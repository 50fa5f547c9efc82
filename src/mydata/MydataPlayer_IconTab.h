#pragma once

#include <cstdint>

#include "mydata/MydataPlayer_TabBase.h"
#include "mydata/Text/TextManagerBase.h"

class PlayerIconResource;
class ResArchiveFont;
class ResText;

namespace MydataPlayerTab {

// The icon tab (tab 0): the frame (0-29), picture (0-155) and background (0-29) of the
// player's icon, kept in bits 23-30, 7-14 and 15-22 of the profile's second word. Each row
// shows the part's name from the icon-name table; the thumbnail shows the composed icon once
// its parts have arrived. The icon resource is asked for the next icon only after the last
// one has fully arrived, so at most one request is outstanding.
class MydataPlayer_IconTab : public MydataPlayer_TabBase {
public:
    enum Part : int32_t { kFrame = 0, kPicture = 1, kBackground = 2, kParts = 3 };
    static constexpr int32_t kPartCounts[kParts] = {30, 156, 30};
    static constexpr int kFrameShift = 23;
    static constexpr int kPictureShift = 7;
    static constexpr int kBackgroundShift = 15;
    static constexpr uint32_t kIconBits = 0x7FFFFF80u;  // bits 7-30
    static constexpr int32_t kSizeMaskLL = 1;
    static constexpr const char* kTextFolder = "vost/text/mydata/";
    static constexpr const char* kTextBase = "myicon";
    static constexpr const char* kLanguage = "Japanese";
    static const MydataRowTabSpec kSpec;
    static const char* const kThumbnailTextures[kParts];

    explicit MydataPlayer_IconTab(MydataPlayerTask* owner);
    ~MydataPlayer_IconTab() override;

    void update() override;
    void close() override;
    void onButton(int32_t kind, int32_t cursor) override;
    void showPreview() override;
    void loadValues() override;
    void storeValues() override;

    void loadIconTexts();
    void setIconTextsVisible(bool visible);
    void setIconThumbnailVisible(bool visible);
    // Put the row's part on the thumbnail once the resource holds it.
    void applyIconPart(int32_t part);
    // Whether the resource holds the LL texture of every part last requested.
    bool requestArrived() const;
    void requestIcon(const int32_t parts[kParts]);
    // The name of a row's value in the icon-name table (null: none).
    const char16_t* partName(int32_t part, int32_t value) const;
    // Take a row's name for its value, and lay it out where its panel's text cast is now.
    void refreshName(int32_t part);

    uint8_t resetPending = 0;
    ResArchiveFont* iconFont = nullptr;
    ResText* iconTable = nullptr;
    MyData::Text::CastText names[kParts];
    int32_t namedValue[kParts] = {-1, -1, -1};
    PlayerIconResource* icons = nullptr;
    int32_t sizeMask = kSizeMaskLL;
    int32_t rowValues[kParts] = {};
    int32_t shownParts[kParts] = {-1, -1, -1};
    int32_t requestedParts[kParts] = {};
    uint8_t thumbnailVisible = 0;
    uint8_t textsVisible = 0;
};

} // namespace MydataPlayerTab
