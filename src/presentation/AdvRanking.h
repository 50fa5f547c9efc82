#pragma once

#include "graphic/Flitmark/Handle.h"
#include "menu/SystemTextControl.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResDatPrefetch;
class ResFlitmarkProject;
struct RankingCache;

// The ranking panel over the attract demo's match: the twenty players of a stored ranking
// with their ratings, five at a time, turning to the next five every 300 frames, headed by
// the ranking's date. Successive demos alternate between the home-region and the nationwide
// ranking when the player has a home region. Without a stored ranking the panel hides all of
// its layers.

namespace Nubi::P2P {

class MadeAhead;

class AdvRanking : public TaskBase {
public:
    static constexpr uint16_t kPageFrames = 300;
    // The panel and its texts.
    static constexpr uint8_t kDrawLayer = 1;
    static constexpr int kPages = 4;
    static constexpr int kRows = 5;
    static constexpr int kEntries = kPages * kRows;
    static constexpr int kShownUnits = 16;
    // The system texts of the panel's title and of the label before a rating.
    static constexpr int kRankingTitleText = 110;
    static constexpr int kRatingLabelText = 111;
    static constexpr const char* kArchive = "title/Advertisedemo.narc";

    explicit AdvRanking(TaskBase* scene);
    ~AdvRanking() override;
    // Queue the layout and its pictures, to be read ahead of the panel's making.
    static void prefetchLayout(ResDatPrefetch& reads);
    // Queue the layout to be made ahead of the panel's making.
    static void makeLayoutAhead(MadeAhead& store);

    void update() override;

    // The table a demo shows (0 nationwide, 1 home region) given whether the player has a
    // home region, flipping the program-wide toggle; -1 when the nationwide table it falls
    // back to is empty (nothing is shown).
    static int chooseTable(bool homeRegionSet, uint8_t& toggle, const RankingCache tables[2]);
    // A stored name as a row shows it: control codes left out, at most 16 units, a longer
    // name cut to 16 followed by an ellipsis; `out` holds 18 units.
    static void shownName(const char16_t* name, char16_t* out);
    // The entry of a row (1 to 5) of a page (0 to 3).
    static int entryOf(int page, int row) { return page * kRows + row - 1; }
    // The crop of the home-region picture: region h (1 to 182) shows crop h - 1, others 0.
    static int homeRegionCrop(int region) { return region >= 1 && region <= 182 ? region - 1 : 0; }
    // The header: " <yy/mm/dd> <title>" from a packed date (day bits 11-15, month 16-19,
    // year 20-26); `out` holds `capacity` units.
    static void formatHeader(uint32_t date, const char16_t* title, char16_t* out, int capacity);
    // A rating row: "<label> <rating>"; `out` holds `capacity` units.
    static void formatRating(const char16_t* label, int rating, char16_t* out, int capacity);

    // The toggle of the program (which table the next demo shows).
    static uint8_t tableToggle;

    int mode() const { return mode_; }
    int pageIndex() const { return page_; }
    uint16_t pageTimer() const { return timer_; }
    int table() const { return table_; }
    const char16_t* nameText(int entry) const { return entry >= 0 && entry < kEntries ? names_[entry] : nullptr; }
    const char16_t* ratingText(int entry) const { return entry >= 0 && entry < kEntries ? ratings_[entry] : nullptr; }
    const char16_t* headerText() const { return header_; }
    const SystemTextControl* nameControl(int entry) const { return entry >= 0 && entry < kEntries ? &nameControls_[entry] : nullptr; }
    const SystemTextControl* ratingControl(int entry) const
    {
        return entry >= 0 && entry < kEntries ? &ratingControls_[entry] : nullptr;
    }
    // Whether the texts of an entry are shown now.
    bool entryShown(int entry) const;
    FlitmarkScenePlayer* scenePlayer() const { return player_; }
    int homeCrop() const { return homeCrop_; }

private:
    enum Layer : int { kBase, kPanel, kPanel2, kRank1, kRank2, kRank3, kRank4, kStart, kFade, kLayers };

    void loadLayout();
    void showPage(int page, bool shown);
    void setLayerHidden(int layer, bool hidden);

    ResFlitmarkProject* project_ = nullptr;
    FlitmarkScenePlayer* player_ = nullptr;
    Flitmark::LayerHandle layers_[kLayers];
    uint16_t timer_ = kPageFrames;
    int16_t page_ = 3;
    uint8_t mode_ = 0;
    int8_t table_ = -1;
    int homeCrop_ = -1;
    SystemTextControl nameControls_[kEntries];
    SystemTextControl ratingControls_[kEntries];
    SystemTextControl headerControl_;
    char16_t header_[128] = {};
    char16_t names_[kEntries][18] = {};
    char16_t ratings_[kEntries][20] = {};
};

} // namespace Nubi::P2P
